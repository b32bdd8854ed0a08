// SPDX-License-Identifier: GPL-3.0-or-later

// The built `trw` window, run offscreen as its own process, ended by a signal: it closes
// as its close button closes it, keeping the queue and writing TRW.ini, and exits 0.
#include "testfiles.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Whether the process has a handler of its own for `number` (Linux's view of it).
bool catches(qint64 pid, int number)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask >> (number - 1) & 1u) != 0;
    }
    return false;
}

} // namespace

class TestSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalClosesTheWindowAsItsCloseButtonDoes_data();
    void signalClosesTheWindowAsItsCloseButtonDoes();
};

void TestSignals::signalClosesTheWindowAsItsCloseButtonDoes_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM (kill)") << int(SIGTERM);
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    QTest::newRow("SIGHUP (logout)") << int(SIGHUP);
}

void TestSignals::signalClosesTheWindowAsItsCloseButtonDoes()
{
    QFETCH(int, number);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString ini = home.filePath(u"TRW.ini"_s);
    const QString que = home.filePath(u"TRW.que"_s);
    writeFixture(ini, "[CFG]\r\ntname=searcher\r\ntpass=pw\r\n[SearchHistory]\r\n1=kept\r\n");
    const QByteArray queue = "[QUERYNAMES]\r\n1=music\r\n[1]\r\n1=\"C:\\a.mp3\" 5 s:1 ann\r\n";
    writeFixture(que, queue);

    QProcess trw;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.remove(u"TRW_HOME"_s);
    trw.setProcessEnvironment(env);
    trw.start(qEnvironmentVariable("TRW_BIN"), {u"--home"_s, home.path()});
    QVERIFY(trw.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(catches(trw.processId(), number), 30000);
    QCOMPARE(::kill(pid_t(trw.processId()), number), 0);
    QVERIFY2(trw.waitForFinished(30000), trw.readAllStandardError().constData());

    const QByteArray err = trw.readAllStandardError();
    QCOMPARE(trw.exitStatus(), QProcess::NormalExit);
    QVERIFY2(trw.exitCode() == 0, err.constData());
    // The close path saved the settings (only it writes the window's place) and the queue.
    const QByteArray saved = readFile(ini);
    QVERIFY2(saved.contains("[Window]\r\nleft="), saved.constData());
    QVERIFY(saved.contains("tname=searcher\r\n"));
    QVERIFY(saved.contains("[SearchHistory]\r\n1=kept\r\n"));
    QCOMPARE(readFile(que), queue);
}

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_e2e_signals.moc"
