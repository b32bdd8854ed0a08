// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/ui/unwrappool.h"
#include "download/ui/unwrapwindow.h"
#include "download/wrapster/unwrapster.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A one-entry archive holding `data` under `name`.
QByteArray archive(const QByteArray& name, const QByteArray& data)
{
    // The archive header takes 32 bytes: 10 filler bytes, a 10-byte signature, an 8-byte version
    // and a 4-byte little-endian file count, here 1.
    QByteArray bytes(10, '\0');
    // The explicit lengths keep the padding zeros, which a plain C string conversion would cut
    // off.
    bytes += QByteArray("wrapster\0\0", 10);
    bytes += QByteArray("2.0\0\0\0\0\0", 8);
    QByteArray number(4, '\0');
    qToLittleEndian(quint32(1), number.data());
    bytes += number;
    // The entry header takes 296 bytes: a 256-byte name field, 36 filler bytes and the data size.
    // The data therefore starts at byte 328. A name needs to stay under 256 bytes so that a zero
    // still ends it.
    bytes += name + QByteArray(256 - name.size(), '\0');
    bytes += QByteArray(36, '\0');
    qToLittleEndian(quint32(data.size()), number.data());
    bytes += number;
    bytes += data;
    return bytes;
}

} // namespace

// The cases share one temporary folder, so each names its archive differently to keep its output
// folder apart from the others.
class TstUnwrapfr : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString writeArchive(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // A helper that returns a value cannot use QVERIFY, so a failed write aborts the whole
        // run. The file closes on return, which flushes the bytes before the archive is opened for
        // reading.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the archive");
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void windowShowsTheExpansionAndCloses()
    {
        UnwrapPool pool;
        const QByteArray data(5000, 'd');
        const QString path = writeArchive(u"show.wrp"_s, archive("inside.txt"_ba, data));
        UnwrapWindow* w = pool.expand(path, m_dir.path());
        QVERIFY(w);
        QCOMPARE(w, pool.window(0));
        QVERIFY(w->isVisible());
        QCOMPARE(w->size(), QSize(UnwrapWindow::windowWidth, UnwrapWindow::windowHeight));
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(w->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(w->windowTitle(), u"Expanding: show.wrp - wrapster 2.0"_s);
        QCOMPARE(w->findChild<QLabel*>(u"Label2"_s)->text(), u"All Files:"_s);
        auto* all = w->findChild<QProgressBar*>(u"all"_s);
        auto* ak = w->findChild<QProgressBar*>(u"ak"_s);
        QVERIFY(all && ak);
        // The overall bar counts archive bytes, headers included: 32 + 296 + 5000 = 5328.
        QCOMPARE(all->maximum(), int(QFileInfo(path).size()));

        // Attaching the spy after expand() misses nothing, because the copying waits for the event
        // loop, which first runs in wait().
        QSignalSpy done(w, &UnwrapWindow::finished);
        QVERIFY(done.wait(10000));
        QVERIFY(!w->isVisible());
        QCOMPARE(w->findChild<QLabel*>(u"st"_s)->text(), u"Current File: inside.txt"_s);
        QCOMPARE(ak->maximum(), 5000);
        // With chunks of 2000 the values are 0, 2000 and 4000, and the last 1000 bytes bring no
        // further update.
        QCOMPARE(ak->value(), 4000); // set before the last chunk, as the copy loop does
        QFile out(m_dir.filePath(u"show/inside.txt"_s));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), data);
    }

    void poolTakesTheFirstFreeWindow()
    {
        UnwrapPool pool;
        // Big enough that none of them ends before the event loop runs.
        const QString path = writeArchive(u"pool.wrp"_s, archive("p"_ba, QByteArray(20000, 'p')));
        QList<UnwrapWindow*> busy;
        // No events are handled inside this loop, so the earlier windows stay busy and each
        // request gets the next index.
        for (int i = 0; i < UnwrapPool::kPoolSize; ++i) {
            UnwrapWindow* w = pool.expand(path, m_dir.path());
            QCOMPARE(w, pool.window(i));
            busy << w;
        }
        // All twenty shown: the request does nothing.
        QCOMPARE(pool.expand(path, m_dir.path()), nullptr);

        QTRY_VERIFY_WITH_TIMEOUT(
            std::none_of(busy.begin(), busy.end(), [](UnwrapWindow* w) { return w->isVisible(); }),
            20000);
        // A hidden window counts as free again, and the search starts over at the lowest index.
        QCOMPARE(pool.expand(path, m_dir.path()), pool.window(0));
        QSignalSpy done(pool.window(0), &UnwrapWindow::finished);
        QVERIFY(done.wait(10000));
    }

    // No close box, and a close request from outside does not interrupt the expansion.
    void closeRequestWhileExpandingIsRefused()
    {
        UnwrapPool pool;
        const QByteArray data(20000, 'c');
        const QString path = writeArchive(u"busy.wrp"_s, archive("busy.txt"_ba, data));
        UnwrapWindow* w = pool.expand(path, m_dir.path());
        QVERIFY(w);
        QSignalSpy done(w, &UnwrapWindow::finished);
        // close() returns false when the window ignores the close event.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        // A pool request meanwhile does not take the busy window.
        UnwrapWindow* other = pool.expand(path, m_dir.path());
        QCOMPARE(other, pool.window(1));
        QSignalSpy otherDone(other, &UnwrapWindow::finished);
        QVERIFY(done.wait(10000));
        QVERIFY(!w->isVisible());
        QFile out(m_dir.filePath(u"busy/busy.txt"_s));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.size(), qint64(data.size()));
        // The second expansion may already have ended during the wait for the first. A new wait()
        // would then miss its signal and time out, so the recorded count is polled instead.
        QTRY_COMPARE_WITH_TIMEOUT(otherDone.count(), 1, 10000);
    }

    void failedExpansionStillCloses()
    {
        UnwrapPool pool;
        UnwrapWindow* w = pool.expand(m_dir.filePath(u"absent.wrp"_s), m_dir.path());
        QVERIFY(w);
        // The caption changes only once an archive has been read, so the initial title remains
        // here.
        QCOMPARE(w->windowTitle(), u"Loading..."_s);
        QSignalSpy done(w, &UnwrapWindow::finished);
        QVERIFY(done.wait(10000));
        QVERIFY(!w->isVisible());
    }
};

QTEST_MAIN(TstUnwrapfr)
#include "tst_unwrapfr.moc"
