// SPDX-License-Identifier: GPL-3.0-or-later

// `--run-queue` in this process, on the application object as main() builds it, with the
// built engine against a fixture server and sharing peer in this test's event loop.
#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/headless/headlessqueue.h"
#include "client/queue/downloadhandoff.h"
#include "client/queue/queuemodel.h"
#include "client/queue/queuerunner.h"
#include "client/results/resultkey.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "client/search/resultlistmodel.h"
#include "napserver.h"
#include "protocol/searchrespond.h"
#include "sharingpeer.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = 60000;
constexpr qint64 kSize = 6000;
const QByteArray kPath = "C:\\MP3\\amy - Song.mp3";
const QByteArray kLaterPath = "C:\\MP3\\cy - Later.mp3";

// What a run wrote to one of its streams.
QByteArray readBack(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, qsizetype(n));
    return bytes;
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using Stream = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

class TstHeadlessQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The entry names amy, whom the server does not know; the result list of the
    // application also has the file from bo. The windowless run goes through the
    // application's hand-off, so the engine is given bo as well and completes. Its line
    // shows the entry as it ended, though the application takes completed entries out of
    // the queue as the run finishes. An entry of another category that the last session
    // had started is not run: the window takes it up at its next start.
    void theRunTakesTheApplicationsSourcesAndOnlyWhatItIsAsked()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString home = dir.filePath(u"home"_s);
        const QString save = dir.filePath(u"save"_s);
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(save));
        NapServer server;
        QVERIFY(server.listen());
        const QByteArray address = "127.0.0.1:" + QByteArray::number(server.port());
        SharingPeer bo;
        bo.nick = "bo";
        bo.patternSize = kSize;
        QVERIFY(bo.listen());
        NapServer::SharedFile shared;
        shared.nick = "bo";
        shared.path = kPath;
        shared.size = kSize;
        shared.dataPort = bo.port();
        server.files << shared;

        const QByteArray key = queueKey(resultKey(kPath, QByteArray::number(kSize)), address);
        const QByteArray later = queueKey(resultKey(kLaterPath, "700"), address);
        writeFixture(QDir(home).filePath(u"TRW.ini"_s),
                     "[CFG]\r\nsavepath=" + save.toLocal8Bit() +
                         "\r\ntname=me\r\ntpass=secret\r\nuseproxy=0\r\nsocksproxy=0\r\n"
                         "closedlwind=0\r\nqueryreconnect=0\r\n[Options]\r\ndownloads=5\r\n");
        const QByteArray laterCategory = "[2]\r\n1=" + later + " cy\r\n";
        writeFixture(QDir(home).filePath(u"TRW.que"_s),
                     "[QUERYNAMES]\r\n1=Music\r\n2=Later\r\n[1]\r\n1=" + key + " amy\r\n" +
                         laterCategory);
        const QByteArray lastSession = "TRW queue run 1\r\n" + later + "\r\n";
        const QString runFile = QDir(home).filePath(u"TRW.que.run"_s);
        writeFixture(runFile, lastSession);

        TrawlerApp app(home);
        app.handoff().enginePath = qEnvironmentVariable("TRW_DOWNLOAD_BIN");
        app.runner().whoisTimeout = std::chrono::seconds(2);
        ResultBuffer buffer;
        const QByteArrayList nicks{"amy", "bo"}; // the answer's fields are views into these
        for (const QByteArray& nick : nicks) {
            SearchRespond r;
            r.filename = kPath;
            r.checksum = "00000000000000000000000000000000";
            r.tsize = "6000";
            r.bitrate = "128";
            r.freq = "44100";
            r.tlength = "200";
            r.nick = nick;
            r.Tspeed = "8";
            takeSearchRespond(buffer, {}, r, address);
        }
        app.core().results().addrespondtolist(buffer, false);
        QCOMPARE(app.core().results().rowCount(), 1);

        const Stream out(std::tmpfile());
        const Stream err(std::tmpfile());
        QVERIFY(out && err);
        HeadlessQueue headless(app.core(), app.queue(), app.runner(), out.get(), err.get());
        headless.engineOptions = {u"--time-scale"_s, u"0.01"_s};
        headless.retryScale = 0.001; // a run that goes wrong ends soon instead of waiting
        QSignalSpy finished(&headless, &HeadlessQueue::finished);
        QVERIFY(headless.start("Music"));
        QVERIFY2(finished.wait(kWait), readBack(err.get()).constData());

        const QByteArray log = readBack(err.get());
        QCOMPARE(readBack(out.get()), "Done\t\t6000\t" + key + '\n');
        QCOMPARE(finished.at(0).at(0).toInt(), int(HeadlessQueue::Completed));
        QCOMPARE(QFileInfo(QDir(save).filePath(u"amy - Song.mp3"_s)).size(), kSize);
        // amy was asked first, then bo.
        QVERIFY2(server.receivedOfType(203).size() == 2, log.constData());
        QVERIFY(server.receivedOfType(203).at(0).payload.startsWith("amy "));
        QVERIFY(server.receivedOfType(203).at(1).payload.startsWith("bo "));
        // The application's run follows TRW.ini.
        QVERIFY2(log.contains("Running 1 entries, 5 at once.\n"), log.constData());
        // The run's own lines reach stderr once, through the application's log.
        QCOMPARE(log.count("Starting download of amy - Song.mp3 from amy"), 1);

        QCOMPARE(readFile(QDir(home).filePath(u"TRW.que"_s)),
                 "[QUERYNAMES]\r\n1=Music\r\n2=Later\r\n[1]\r\n" + laterCategory);
        QCOMPARE(app.runner().state(later), QueueRunState::Idle);
        QTRY_COMPARE(readFile(runFile), lastSession);
    }
};

QTEST_GUILESS_MAIN(TstHeadlessQueue)
#include "tst_headlessqueue.moc"
