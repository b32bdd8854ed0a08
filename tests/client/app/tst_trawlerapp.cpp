// SPDX-License-Identifier: GPL-3.0-or-later

// The application object without a window: the start-up steps over a data folder, the
// hand-off it wires to the result list, and the quit signals of the windowed form.
#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/queue/downloadhandoff.h"
#include "client/queue/downloadqueue.h"
#include "client/queue/queuerunner.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "client/search/resultlistmodel.h"
#include "client/settings/clientsettings.h"
#include "common/downloadinfo.h"
#include "protocol/searchrespond.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kKeyA = "\"C:\\mp3\\a.mp3\" 10 10.0.0.1:8888";
const QByteArray kKeyB = "\"C:\\mp3\\b.mp3\" 10 10.0.0.1:8888";

} // namespace

class TstTrawlerApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // TRW.que, TRW.ini and the queue run's settings come in before the files a former run
    // completed are looked for: the stored download folder decides which are whole.
    void startupStepsRunWithoutAWindow()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString save = home.filePath(u"save"_s);
        QVERIFY(QDir().mkpath(save));
        writeFixture(QDir(save).filePath(u"a.mp3"_s), "0123456789");
        writeFixture(QDir(save).filePath(u"b.mp3"_s), "01234");
        writeFixture(home.filePath(u"TRW.ini"_s), "[CFG]\r\nsavepath=" + save.toLocal8Bit() +
                                                      "\r\n[Options]\r\ndownloads=4\r\n");
        writeFixture(home.filePath(u"TRW.que"_s), "[QUERYNAMES]\r\n1=music\r\n[1]\r\n1=" + kKeyA +
                                                      " carol\r\n2=" + kKeyB + " dave\r\n");

        TrawlerApp app(home.path());
        app.loadFiles();
        QCOMPARE(app.queue().all().entries().size(), 2);
        QCOMPARE(app.runner().downloadFolder, save);
        QCOMPARE(app.runner().downloadsAtOnce(), 4);
        QCOMPARE(app.runner().state(kKeyA), QueueRunState::Done);
        QVERIFY(app.runner().state(kKeyB) != QueueRunState::Done);

        // A changed setting reaches the run at once, without "Apply".
        QVERIFY(app.core().settings().set(SettingsKeys::Setting::downloads, "7"));
        QCOMPARE(app.runner().downloadsAtOnce(), 7);

        // The shutdown's queue step writes what the table holds now.
        app.queue().all().removeCategory(1);
        app.saveQueue();
        QFile que(home.filePath(u"TRW.que"_s));
        QVERIFY(que.open(QIODevice::ReadOnly));
        QVERIFY(!que.readAll().contains("carol"));
    }

    // Every download the application hands off, from whichever window, names the other
    // sources the result list knows, up to the info file's limit.
    void theHandOffTakesTheOtherSourcesOfTheList()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        TrawlerApp app(home.path());
        app.handoff().enginePath = home.filePath(u"no-engine-here"_s); // the file comes first
        ResultBuffer buffer;
        QByteArrayList nicks; // the answer's fields are views into these
        for (int i = 0; i < 20; ++i)
            nicks << "user" + QByteArray::number(i);
        for (const QByteArray& nick : std::as_const(nicks)) {
            SearchRespond r;
            r.filename = "C:\\m\\Tune.mp3";
            r.checksum = "00000000000000000000000000000000";
            r.tsize = "500";
            r.bitrate = "128";
            r.freq = "44100";
            r.tlength = "200";
            r.nick = nick;
            r.Tspeed = "8";
            takeSearchRespond(buffer, {}, r, "h:1");
        }
        ResultListModel& results = app.core().results();
        results.addrespondtolist(buffer, false);
        QCOMPARE(results.rowCount(), 1);

        const HandoffResult result = app.handoff().startdownload(
            HandoffCaller::ResultList, "Tune.mp3", results.keyAt(0), "user0", "h:1", home.path());
        QVERIFY(result.infoFileWritten);
        QString refusal;
        const std::optional<DownloadInfo> read = readDownloadInfo(result.infoFilePath, &refusal);
        QVERIFY2(read, qPrintable(refusal));
        const QList<DownloadSource> sources = read->sources();
        QCOMPARE(sources.size(), kMaxDownloadSources);
        QCOMPARE(sources.at(0).username, "user0"_ba);
        QVERIFY(sources.at(1).username != "user0"_ba);
        QCOMPARE(sources.at(1).server, "h:1"_ba);
    }

    // Only the windowed form asks for them; from then on a logout ends the client through
    // its own close path instead of killing it.
    void aQuitSignalBecomesQuitRequested()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        TrawlerApp app(home.path());
        app.catchQuitSignals();
        QSignalSpy quit(&app, &TrawlerApp::quitRequested);
        QCOMPARE(std::raise(SIGHUP), 0);
        QVERIFY(quit.wait(5000));
        QCOMPARE(quit.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TstTrawlerApp)
#include "tst_trawlerapp.moc"
