// SPDX-License-Identifier: GPL-3.0-or-later

// The lock file processes share for an exchange: taken at once when free, waited for
// without blocking while held, taken over when stale, and never in anyone's way when it
// cannot be made.
#include "common/exchangelock.h"

#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class TstExchangeLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freeLockIsTakenAtOnce();
    void heldLockIsWaitedForUntilReleased();
    void staleLockIsTakenOver();
    void lockThatCannotBeMadeHoldsNobodyUp();
};

void TstExchangeLock::freeLockIsTakenAtOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.lock"_s);
    ExchangeLock lock;
    QSignalSpy acquired(&lock, &ExchangeLock::acquired);
    QSignalSpy waiting(&lock, &ExchangeLock::waiting);
    lock.acquire(path);
    QCOMPARE(acquired.size(), 1);
    QCOMPARE(waiting.size(), 0);
    QVERIFY(lock.held());
    // Another process (here another lock object) finds it taken.
    QLockFile other(path);
    QVERIFY(!other.tryLock(0));
    QVERIFY(lock.tryAcquire(path));
    lock.release();
    QVERIFY(!lock.held());
    QVERIFY(other.tryLock(0));
}

void TstExchangeLock::heldLockIsWaitedForUntilReleased()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.lock"_s);
    QLockFile other(path);
    QVERIFY(other.tryLock(0));
    ExchangeLock lock;
    lock.pollInterval = 10ms;
    QSignalSpy acquired(&lock, &ExchangeLock::acquired);
    QSignalSpy waiting(&lock, &ExchangeLock::waiting);
    QVERIFY(!lock.tryAcquire(path));
    lock.acquire(path);
    QCOMPARE(waiting.size(), 1);
    QVERIFY(lock.waitingForIt());
    // Several polls later: still waiting, and said so once.
    QVERIFY(!acquired.wait(100));
    QCOMPARE(waiting.size(), 1);
    other.unlock();
    QTRY_COMPARE(acquired.size(), 1);
    QVERIFY(lock.held());

    // A release while waiting ends the wait.
    ExchangeLock second;
    second.pollInterval = 10ms;
    QSignalSpy secondAcquired(&second, &ExchangeLock::acquired);
    second.acquire(path);
    QVERIFY(second.waitingForIt());
    second.release();
    lock.release();
    QVERIFY(!secondAcquired.wait(100));
}

void TstExchangeLock::staleLockIsTakenOver()
{
    // Lock files no process holds: one of a process that has died, and a damaged one that
    // has been lying there longer than the stale time.
    QTemporaryDir dir;
    const QString dead = dir.filePath(u"dead.lock"_s);
    {
        QProcess gone;
        gone.start(u"true"_s, {});
        QVERIFY(gone.waitForStarted(10000));
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished(10000));
        QFile file(dead);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(pid) + "\ntrw\n" + QSysInfo::machineHostName().toUtf8() +
                   "\n");
    }
    const QString damaged = dir.filePath(u"damaged.lock"_s);
    {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("?");
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    }
    for (const QString& path : {dead, damaged}) {
        ExchangeLock lock;
        QSignalSpy acquired(&lock, &ExchangeLock::acquired);
        lock.acquire(path);
        QVERIFY2(acquired.size() == 1, qPrintable(path));
        QVERIFY(lock.held());
    }
    // A live holder keeps its lock past the stale time.
    const QString live = dir.filePath(u"live.lock"_s);
    QLockFile other(live);
    QVERIFY(other.tryLock(0));
    ExchangeLock lock;
    lock.pollInterval = 20ms;
    lock.staleTime = 100ms;
    QSignalSpy acquired(&lock, &ExchangeLock::acquired);
    lock.acquire(live);
    QVERIFY(!acquired.wait(400));
}

void TstExchangeLock::lockThatCannotBeMadeHoldsNobodyUp()
{
    QTemporaryDir dir;
    ExchangeLock lock;
    QSignalSpy acquired(&lock, &ExchangeLock::acquired);
    QSignalSpy unavailable(&lock, &ExchangeLock::unavailable);
    lock.acquire(dir.filePath(u"no such folder/x.lock"_s));
    QCOMPARE(unavailable.size(), 1);
    QCOMPARE(acquired.size(), 1);
    QVERIFY(!lock.held());
}

QTEST_GUILESS_MAIN(TstExchangeLock)
#include "tst_exchangelock.moc"
