// SPDX-License-Identifier: GPL-3.0-or-later

// The download manager's queue run: real `trwdownload --headless` engines against a
// fixture server and sharing peers in this test's event loop.
#include "client/queue/enginereport.h"
#include "closedport.h"
#include "common/locknames.h"
#include "queuerig.h"
#include "testfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using State = QueueRunState;

namespace {

// In milliseconds. Engines are real processes, so waits are generous; they end as soon as the
// condition holds.
constexpr int kWait = 30000;

// Open connections per sharer, sampled whenever one of them reads a request.
struct Concurrency
{
    // Both are highest values over the whole run and are not reset. One counts over all sharers,
    // the other for the busiest single sharer.
    int most = 0;
    int mostOfOneUser = 0;

    void watch(std::vector<std::unique_ptr<SharingPeer>>& peers)
    {
        // Call this once all peers are there. A peer added later would be counted in the samples
        // but would not trigger one.
        for (auto& peer : peers) {
            SharingPeer* p = peer.get();
            QObject::connect(p, &SharingPeer::requestRead, p, [this, &peers] {
                int all = 0;
                for (auto& other : peers) {
                    int open = 0;
                    // Connections are numbered from 1 and stay in the count after they close, so
                    // each is asked whether it is still open.
                    for (int c = 1; c <= other->connectionCount(); ++c)
                        if (other->isOpen(c)) ++open;
                    all += open;
                    mostOfOneUser = std::max(mostOfOneUser, open);
                }
                most = std::max(most, all);
            });
        }
    }
};

// Goes on sending after a short pause, so that downloads overlap.
void resumeAfterPause(SharingPeer& peer)
{
    // The sharer stops after 1,000 bytes of a connection and goes on 1.5 seconds later. The peer
    // is the context of both the signal and the timer, so nothing fires for a peer that is gone.
    peer.pauseAfterBytes = 1000;
    QObject::connect(&peer, &SharingPeer::sendingPaused, &peer, [&peer](int connection) {
        QTimer::singleShot(1500ms, &peer, [&peer, connection] { peer.resumeSending(connection); });
    });
}

} // namespace

class TestQueueRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineSplitterIsBounded();
    void statusLinesParse_data();
    void statusLinesParse();
    void judgeTellsFinalFromPassing_data();
    void judgeTellsFinalFromPassing();
    void stateMovesAreChecked();

    void limitsHoldAtTheSharers_data();
    void limitsHoldAtTheSharers();
    void entriesStartInListOrder();
    void endStatesAndReasons_data();
    void endStatesAndReasons();
    void retriesWaitTheScaledTimesThenFail();
    void secondLoginNeverCutsAnExchange();
    void stopEndsTheEnginesAndCompleteFilesAreDone();
    void leftRunningEnginesFinishAndTheNextStartTakesThemBack();
    void aSecondStartWaitsForTheEngineLeftRunning();
    void anEngineLeftRunningThatDiesHandsTheFileBack();
    void stoppingAnEntryEndsTheEngineLeftRunning();
    void aRunKeepsTheStartedEntriesItDidNotTakeUp();
};

void TestQueueRunner::lineSplitterIsBounded()
{
    EngineLineSplitter split;
    // Only ended lines are handed out, without their line ends. "tw" is held back until the next
    // piece brings the "o" and the end of the line.
    QCOMPARE(split.feed("one\r\ntw"), QByteArrayList{"one"});
    QCOMPARE(split.feed("o\nthree"), QByteArrayList{"two"});
    // "three" has no line end and comes out when the input is over. A second call finds nothing
    // left.
    QCOMPARE(split.finish(), QByteArrayList{"three"});
    QCOMPARE(split.finish(), QByteArrayList{});
    // A line without an end keeps its first kMaxLine bytes however much follows.
    const QByteArray flood(EngineLineSplitter::kMaxLine, 'x');
    // A hundred pieces of the maximum length arrive without a line end, and none of them may
    // produce a line.
    for (int i = 0; i < 100; ++i)
        QVERIFY(split.feed(flood).isEmpty());
    // The "y" still belongs to the overlong line and is dropped with the rest. Its line end
    // delivers the kept part, and the splitter is back in step for "next".
    const QByteArrayList lines = split.feed("y\nnext\n");
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], flood);
    QCOMPARE(lines[1], QByteArray("next"));
}

void TestQueueRunner::statusLinesParse_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<qint64>("bytes");
    using K = EngineStatusLine::Kind;
    QTest::newRow("state") << "#TRW state Requested"_ba << int(K::State) << "Requested"_ba
                           << qint64(0);
    QTest::newRow("progress") << "#TRW progress 10 200"_ba << int(K::Progress) << QByteArray()
                              << qint64(10);
    QTest::newRow("end") << "#TRW end failed Refused"_ba << int(K::End) << "Refused"_ba
                         << qint64(0);
    QTest::newRow("log line") << "Download Complete"_ba << int(K::None) << QByteArray()
                              << qint64(0);
    // Numbers that contradict each other make the whole line a plain log line: 300 of 200 is not
    // cut to 200.
    QTest::newRow("more than the size")
        << "#TRW progress 300 200"_ba << int(K::None) << QByteArray() << qint64(0);
    QTest::newRow("signed") << "#TRW progress -1 200"_ba << int(K::None) << QByteArray()
                            << qint64(0);
    // The number does not fit in 64 bits. It must be refused, not wrapped round into a plausible
    // count.
    QTest::newRow("huge") << "#TRW progress 99999999999999999999 1"_ba << int(K::None)
                          << QByteArray() << qint64(0);
    // The word behind "end" has to be a known one; a reason that is known does not make up for it.
    QTest::newRow("unknown end") << "#TRW end maybe Refused"_ba << int(K::None) << QByteArray()
                                 << qint64(0);
    // The count of words must match too, so a valid start of a line is not enough.
    QTest::newRow("extra word") << "#TRW state Requested now"_ba << int(K::None) << QByteArray()
                                << qint64(0);
}

void TestQueueRunner::statusLinesParse()
{
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QFETCH(QByteArray, state);
    QFETCH(qint64, bytes);
    const EngineStatusLine status = EngineStatusLine::parse(line);
    QCOMPARE(int(status.kind), kind);
    QCOMPARE(status.state, state);
    QCOMPARE(status.bytes, bytes);
}

// Each row gives an exit status and the engine's last lines. The verdict decides whether the entry
// is done, fails for good, is tried again, needs a whois or is followed in another engine.
void TestQueueRunner::judgeTellsFinalFromPassing_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArrayList>("log");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QByteArray>("reasonStart");
    using V = EngineEnd::Verdict;
    const QByteArray failed = "#TRW end failed ";
    QTest::newRow("complete") << 0
                              << QByteArrayList{"Download Complete", "#TRW end complete Complete"}
                              << int(V::Complete) << QByteArray();
    // A line that looks like the end of a complete run does not beat the exit status.
    QTest::newRow("complete line, failed exit")
        << 1
        << QByteArrayList{"#TRW end complete Complete", "Transfer Error!", failed + "TransferError"}
        << int(V::MayPass) << "Transfer broke off"_ba;
    // Status 3 means that the file was there already. That is success for the queue, although the
    // engine itself reports a failed, cancelled run.
    QTest::newRow("already whole")
        << 3
        << QByteArrayList{"File already exists - But have the same Size - Cancel Download!",
                          failed + "Cancelled"}
        << int(V::Complete) << QByteArray();
    // The status alone says so, whatever the lines.
    QTest::newRow("already whole, status only")
        << 3 << QByteArrayList{failed + "Cancelled"} << int(V::Complete) << QByteArray();
    // The line about the same size is enough as well, even with the general failure status.
    QTest::newRow("whole line, but status 1")
        << 1
        << QByteArrayList{"File already exists - But have the same Size - Cancel Download!",
                          failed + "Cancelled"}
        << int(V::Complete) << QByteArray();
    // Neither a failure nor a success: the entry goes on in the other engine, so it gets a verdict
    // of its own.
    QTest::newRow("another engine has the file")
        << 4
        << QByteArrayList{"Another engine is downloading /s/a.mp3 already - Cancel Download!",
                          failed + "Cancelled"}
        << int(V::Elsewhere) << "downloading in an engine started before"_ba;
    // One refusal stands for two causes, the user being offline or the file not being shared. The
    // log cannot tell them apart, so the verdict asks for a whois.
    QTest::newRow("206") << 1
                         << QByteArrayList{"Download not Accepted (User Offline?)",
                                           failed + "Refused"}
                         << int(V::AskWhois) << "User offline or file not shared"_ba;
    QTest::newRow("queue full") << 1
                                << QByteArrayList{"Download not Accepted (Querylimit reached)",
                                                  failed + "Refused"}
                                << int(V::MayPass) << "Remote queue full"_ba;
    QTest::newRow("unreachable") << 1
                                 << QByteArrayList{"Giving up after 5 reconnects!",
                                                   failed + "GaveUp"}
                                 << int(V::MayPass) << "Server unreachable"_ba;
    // The log also says "Transfer Error!", which alone would read as a broken transfer. The more
    // precise line wins and gives the reason.
    QTest::newRow("silent")
        << 1
        << QByteArrayList{"No data from Client for 3 sec. - Client went silent!", "Transfer Error!",
                          failed + "TransferError"}
        << int(V::MayPass) << "Peer silent"_ba;
    // The same general lines as in the case above, but here the sharer's own answer makes it
    // final, since asking again would bring the same refusal.
    QTest::newRow("peer says not shared")
        << 1 << QByteArrayList{"FILE NOT SHARED", "Transfer Error!", failed + "TransferError"}
        << int(V::Final) << "File not shared"_ba;
    QTest::newRow("different file")
        << 1 << QByteArrayList{"Wrong Offset - Ignoring Download", failed + "Aborted"}
        << int(V::Final) << "Different file"_ba;
    // The engine's message is carried into the reason, so the user sees which path could not be
    // written.
    QTest::newRow("folder") << 1
                            << QByteArrayList{"Can not write to \"/x\": denied", "Transfer Error!",
                                              failed + "TransferError"}
                            << int(V::Final) << "Folder cannot be written: Can not write to"_ba;
    QTest::newRow("settings") << 1
                              << QByteArrayList{"Your nick is missing in TRW.ini",
                                                failed + "Cancelled"}
                              << int(V::Final)
                              << "The engine refused to start: Your nick is missing"_ba;
    QTest::newRow("crash") << -1 << QByteArrayList{"Downloading..."} << int(V::MayPass)
                           << "The engine ended unexpectedly"_ba;
}

void TestQueueRunner::judgeTellsFinalFromPassing()
{
    QFETCH(int, exitCode);
    QFETCH(QByteArrayList, log);
    QFETCH(int, verdict);
    QFETCH(QByteArray, reasonStart);
    // Rows use -1 for a process that did not exit by itself. The first argument is then false, and
    // the log holds no end line to go by.
    const EngineEnd end = EngineEnd::judge(exitCode >= 0, exitCode, log);
    QCOMPARE(int(end.verdict), verdict);
    // An empty start matches any reason, so for the complete rows the verdict alone is checked.
    QVERIFY2(end.reason.startsWith(reasonStart), end.reason.constData());
}

void TestQueueRunner::stateMovesAreChecked()
{
    // Done is the end; a failed entry only moves when the user starts or stops it.
    QVERIFY(!QueueRunMoveAllowed(State::Done, State::Waiting));
    QVERIFY(!QueueRunMoveAllowed(State::Failed, State::Running));
    // An entry due for a retry has to pass through Waiting, which is allowed below, so that it
    // takes its turn under the limits like the others.
    QVERIFY(!QueueRunMoveAllowed(State::Retry, State::Running));
    QVERIFY(!QueueRunMoveAllowed(State::Idle, State::Running));
    QVERIFY(QueueRunMoveAllowed(State::Running, State::Retry));
    QVERIFY(QueueRunMoveAllowed(State::Retry, State::Waiting));
    QVERIFY(QueueRunMoveAllowed(State::Failed, State::Waiting));
    // The engine a running entry was left to has gone: its turn comes again.
    QVERIFY(QueueRunMoveAllowed(State::Running, State::Waiting));
}

void TestQueueRunner::limitsHoldAtTheSharers_data()
{
    QTest::addColumn<int>("limit");
    // The limits stay below the four users of the test, so each of them can be reached with one
    // download per user.
    QTest::newRow("1") << 1;
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
}

void TestQueueRunner::limitsHoldAtTheSharers()
{
    QFETCH(int, limit);
    QueueRig rig;
    QVERIFY(rig.setUp());
    const qint64 size = 20000;
    // Two files from each of three users, and one from a fourth: more than any limit.
    for (const QByteArray& nick : {"anna"_ba, "bert"_ba, "cleo"_ba})
        resumeAfterPause(rig.addPeer(nick, size, 2));
    resumeAfterPause(rig.addPeer("dora", size));
    // The list goes round the users: anna, bert, cleo, then their second files, then dora.
    // Neighbours come from different users, so the limit per user does not keep the run from
    // filling up.
    QByteArrayList keys;
    for (int n = 1; n <= 2; ++n)
        for (const QByteArray& nick : {"anna"_ba, "bert"_ba, "cleo"_ba})
            keys << rig.addEntry(nick, n, size);
    keys << rig.addEntry("dora", 1, size);
    Concurrency seen;
    // All four peers exist by now, and no engine has started.
    seen.watch(rig.peers);

    // The limit and both spies have to be in place before the start, or early downloads would
    // escape them.
    rig.runner->setDownloadsAtOnce(limit);
    QSignalSpy finished(rig.runner.get(), &QueueRunner::finished);
    QSignalSpy announced(rig.runner.get(), &QueueRunner::downloadComplete);
    rig.runner->startCategory(1);
    // Longer than the usual wait: with a limit of 1 the seven files come one after another, and
    // their pauses alone add up to 10.5 seconds.
    QVERIFY2(finished.wait(60000), rig.describe().constData());
    for (const QByteArray& key : keys)
        QVERIFY2(rig.state(key) == State::Done, (key + ": " + rig.reason(key)).constData());
    // One download at a time per user holds at all three limits, even where a second slot is free.
    QCOMPARE(seen.mostOfOneUser, 1);
    // Reached, never passed (four users could go at once).
    QCOMPARE(seen.most, limit);
    for (const auto& peer : rig.peers)
        QCOMPARE(peer->connectionCount(), peer->nick == "dora" ? 1 : 2);
    for (const QByteArray& key : keys)
        QCOMPARE(QFileInfo(rig.runner->localFile(key)).size(), size);
    // The tray message: once per file.
    QSet<QByteArray> names;
    for (const QList<QVariant>& call : announced)
        names.insert(call.at(0).toByteArray());
    // Both numbers are needed: seven signals show that none is extra, and seven different names
    // that none is missing.
    QCOMPARE(announced.size(), keys.size());
    QCOMPARE(names.size(), keys.size());
}

void TestQueueRunner::entriesStartInListOrder()
{
    QueueRig rig;
    QVERIFY(rig.setUp());
    // The nicks are out of alphabetical order, so a run sorted by name would be noticed.
    QByteArrayList nicks{"zed", "amy", "mo", "bo"};
    for (const QByteArray& nick : nicks)
        rig.addPeer(nick, 3000);
    QByteArrayList keys;
    for (const QByteArray& nick : nicks)
        keys << rig.addEntry(nick, 1, 3000);
    // One at a time makes the order of the requests at the server the order in which the entries
    // were started.
    rig.runner->setDownloadsAtOnce(1);
    QSignalSpy finished(rig.runner.get(), &QueueRunner::finished);
    // Started from the back: the list's order counts, not the order of the start.
    QByteArrayList reversed(keys.crbegin(), keys.crend());
    rig.runner->start(reversed);
    QVERIFY(finished.wait(kWait));
    QByteArrayList asked;
    for (const NapServer::Received& r :
         rig.server.receivedOfType(int(MessageType::DownloadRequest)))
        asked << r.payload.left(r.payload.indexOf(' '));
    QCOMPARE(asked, nicks);
}

void TestQueueRunner::endStatesAndReasons_data()
{
    QTest::addColumn<QByteArray>("nick");
    // The function prepares server, peers or folder on a rig that is already set up, before the
    // entry is added and started.
    QTest::addColumn<std::function<void(QueueRig&)>>("arrange");
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("reasonStart");
    using Arrange = std::function<void(QueueRig&)>;
    QTest::newRow("done") << "amy"_ba << Arrange([](QueueRig& rig) { rig.addPeer("amy", 5000); })
                          << int(State::Done) << QByteArray();
    // The same refusal twice; only the whois tells which it was.
    QTest::newRow("offline") << "gone"_ba << Arrange([](QueueRig& rig) {
        rig.server.offlineNicks << "gone";
    }) << int(State::Retry) << "User offline (the server says: not currently online)"_ba;
    // A probe may answer inside its own start, and hand back no handle at all.
    QTest::newRow("whois answers at once") << "gone"_ba << Arrange([](QueueRig& rig) {
        rig.server.offlineNicks << "gone";
        rig.runner->whoisProbe = [](const QByteArray&, const QByteArray&,
                                    const std::function<void(const WhoisAnswer&)>& done) {
            // The server still has the nick offline, but the probe says online, and the entry
            // fails instead of waiting for a retry. This shows that the probe's answer decides. It
            // arrives before the probe returns, so the runner must cope with being called back
            // that early.
            done({WhoisAnswer::Kind::Online, {}});
            return std::unique_ptr<QObject>();
        };
    }) << int(State::Failed) << "File not shared (the user is online)"_ba;
    QTest::newRow("not shared") << "amy"_ba << Arrange([](QueueRig& rig) {
        rig.addPeer("amy", 5000);
        // The user stays online while the server lists another path, so the request is refused
        // just as for an offline user. The whois then settles it.
        rig.server.files.first().path = "C:\\MP3\\another.mp3";
    }) << int(State::Failed) << "File not shared (the user is online)"_ba;
    QTest::newRow("queue full") << "amy"_ba << Arrange([](QueueRig& rig) {
        rig.addPeer("amy", 5000);
        rig.server.downloadMode = NapServer::DownloadMode::QueueLimit;
    }) << int(State::Retry) << "Remote queue full"_ba;
    QTest::newRow("peer silent") << "amy"_ba << Arrange([](QueueRig& rig) {
        // Nothing resumes this sharer, so the engine's own silence limit has to end the download.
        rig.addPeer("amy", 5000).pauseAfterBytes = 100;
    }) << int(State::Retry) << "Peer silent"_ba;
    QTest::newRow("peer refuses") << "amy"_ba << Arrange([](QueueRig& rig) {
        rig.addPeer("amy", 5000).refusal = SharingPeer::Refusal::FileNotShared;
    }) << int(State::Failed) << "File not shared (the user's client says so)"_ba;
    QTest::newRow("different file") << "amy"_ba << Arrange([](QueueRig& rig) {
        rig.addPeer("amy", 5000);
        // A part of another file under the same name: the resume check refuses it.
        QFile part(QDir(rig.save()).filePath(QStringLiteral("amy - Song 1.mp3")));
        QVERIFY(part.open(QIODevice::WriteOnly));
        // The part is shorter than the file, so the engine tries to resume it and compares its
        // bytes. The file is closed when the function ends, which puts them on the disk before the
        // engine looks.
        part.write(QByteArray(100, 'Q'));
    }) << int(State::Failed) << "Different file"_ba;
    QTest::newRow("folder") << "amy"_ba << Arrange([](QueueRig& rig) {
        rig.addPeer("amy", 5000);
        // A regular file stands where the folder should be, so nothing can be created below it,
        // whatever the user's rights are.
        QFile blocker(rig.dir.filePath(QStringLiteral("afile")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        rig.runner->downloadFolder = blocker.fileName();
    }) << int(State::Failed) << "Folder cannot be written"_ba;
}

void TestQueueRunner::endStatesAndReasons()
{
    QFETCH(QByteArray, nick);
    QFETCH(std::function<void(QueueRig&)>, arrange);
    QFETCH(int, state);
    QFETCH(QByteArray, reasonStart);
    QueueRig rig;
    QVERIFY(rig.setUp());
    arrange(rig);
    // Retries far off: the entry stays in Retry for the test to look at.
    for (auto& delay : rig.runner->retryDelays)
        delay = std::chrono::hours(1);
    // The delays above have to be set first, because the time of the next try is worked out when
    // the engine ends.
    const QByteArray key = rig.addEntry(nick, 1, 5000);
    rig.runner->start({key});
    // start() returns with the entry still Waiting. It moves on once the event loop runs.
    QCOMPARE(rig.state(key), State::Waiting);
    // Done, Failed and Retry are the states at which an entry rests, so leaving both Waiting and
    // Running is the sign to look.
    QTRY_VERIFY_WITH_TIMEOUT(rig.state(key) != State::Waiting && rig.state(key) != State::Running,
                             kWait);
    QVERIFY2(int(rig.state(key)) == state, rig.runner->run(key)->stateText().constData());
    QVERIFY2(rig.reason(key).startsWith(reasonStart), rig.reason(key).constData());
    const QueueRun* run = rig.runner->run(key);
    if (state == int(State::Retry)) {
        // The next try was set an hour ahead when the engine ended. Up to 100 seconds may have
        // gone by since, and a time beyond the hour would be wrong.
        const qint64 ahead = QDateTime::currentDateTime().secsTo(run->nextTry);
        QVERIFY2(ahead > 3500 && ahead <= 3600, QByteArray::number(ahead).constData());
        QVERIFY(run->stateText().startsWith("Retry at "));
    }
    if (state == int(State::Done)) QCOMPARE(run->bytes, 5000);
    // The engine's lines are kept for the log view (no engine ran for a folder that
    // cannot take the information file).
    if (!reasonStart.startsWith("Folder")) QVERIFY(!run->log.isEmpty());
}

void TestQueueRunner::retriesWaitTheScaledTimesThenFail()
{
    QueueRig rig;
    QVERIFY(rig.setUp());
    rig.addPeer("amy", 5000);
    rig.server.downloadMode = NapServer::DownloadMode::QueueLimit;
    // 2, 4, 8, 16 and 32 minutes, scaled to 100 ms for each two minutes.
    rig.runner->scaleRetryDelays(100.0 / 120000.0);
    // 32 minutes are 1,920,000 ms; times 100 / 120,000 that gives 1,600 ms.
    QCOMPARE(rig.runner->retryDelays[4], 1600ms);
    QList<qint64> requests;
    QElapsedTimer clock;
    clock.start();
    // The time is taken as the request arrives at the server, so the gaps are measured from
    // outside the runner.
    QObject::connect(&rig.server, &NapServer::packetReceived, &rig.server,
                     [&](int, int type, const QByteArray&) {
                         if (type == int(MessageType::DownloadRequest)) requests << clock.elapsed();
                     });
    const QByteArray key = rig.addEntry("amy", 1, 5000);
    QSignalSpy finished(rig.runner.get(), &QueueRunner::finished);
    rig.runner->start({key});
    QVERIFY(finished.wait(kWait));
    QCOMPARE(rig.state(key), State::Failed);
    // Six tries are the first one and one for each of the five delays. When the last delay is used
    // up the passing reason becomes a failure.
    QCOMPARE(rig.reason(key), "Remote queue full (tried 6 times)"_ba);
    QCOMPARE(requests.size(), 6);
    for (int n = 1; n < requests.size(); ++n) {
        // The wait doubles: 100 ms before the second request, 1,600 ms before the sixth. The gap
        // also holds the engine's start and login, hence the 3 seconds of room above; below the
        // wait there is none.
        const qint64 wait = 100 << (n - 1);
        const qint64 gap = requests[n] - requests[n - 1];
        QVERIFY2(gap >= wait && gap < wait + 3000,
                 (QByteArray::number(n) + ": " + QByteArray::number(gap)).constData());
    }
}

void TestQueueRunner::secondLoginNeverCutsAnExchange()
{
    QueueRig rig;
    QVERIFY(rig.setUp());
    // A new login under a nick ends that nick's older session. All engines use one account, so two
    // of them talking to the server at once would cut each other off.
    rig.server.oneSessionPerNick = true;
    // A far server: each exchange takes long enough for a second login to overlap it.
    rig.server.replyDelayMs = 150;
    QByteArrayList keys;
    for (const QByteArray& nick : {"anna"_ba, "bert"_ba, "cleo"_ba, "dora"_ba}) {
        rig.addPeer(nick, 4000);
        keys << rig.addEntry(nick, 1, 4000);
    }
    // One 206 among them: its whois logs in with the same account as well.
    rig.server.files.last().path = "C:\\MP3\\another.mp3";
    // Four slots for four users: the limits hold nothing back, and only the handling of the logins
    // keeps the exchanges apart.
    rig.runner->setDownloadsAtOnce(4);
    QSignalSpy finished(rig.runner.get(), &QueueRunner::finished);
    rig.runner->startCategory(1);
    QVERIFY2(finished.wait(kWait), rig.describe().constData());
    for (int n = 0; n < 3; ++n)
        QVERIFY2(rig.state(keys[n]) == State::Done, rig.reason(keys[n]).constData());
    QCOMPARE(rig.state(keys[3]), State::Failed);
    QVERIFY(rig.reason(keys[3]).startsWith("File not shared"));
    // Ended sessions are counted by the server. The files alone would not tell, because an engine
    // could log in again and still finish.
    QCOMPARE(rig.server.sessionsEndedByLogin(), 0);
    // Each asked once: no exchange had to start over.
    QCOMPARE(rig.server.receivedOfType(int(MessageType::DownloadRequest)).size(), 4);
}

void TestQueueRunner::stopEndsTheEnginesAndCompleteFilesAreDone()
{
    QueueRig rig;
    QVERIFY(rig.setUp());
    SharingPeer& slow = rig.addPeer("amy", 50000);
    // The sharer is not resumed in this test, so the engine stays in the middle of the file until
    // it is stopped.
    slow.pauseAfterBytes = 2000;
    const QByteArray running = rig.addEntry("amy", 1, 50000);
    rig.runner->start({running});
    QTRY_VERIFY_WITH_TIMEOUT(slow.connectionCount() == 1 && slow.dataBytesSent(1) == 2000, kWait);
    // The sharer having sent the bytes is not enough: the engine's progress line has to reach the
    // runner too, and that takes its own time.
    QTRY_VERIFY_WITH_TIMEOUT(rig.runner->run(running)->bytes > 0, kWait);
    QVERIFY(rig.runner->run(running)->stateText().startsWith("Running "));
    rig.runner->stopCategory(1);
    // The state changes at once, while the process may need a moment to go, so the closing of the
    // connection is waited for.
    QCOMPARE(rig.state(running), State::Idle);
    // The engine is gone: the sharer sees its connection closed.
    QTRY_VERIFY_WITH_TIMEOUT(!slow.isOpen(1), kWait);

    // At the next start a whole local file is Done at once, announced no more; a part is not.
    QueueRig next;
    QVERIFY(next.setUp());
    // No peer is added to this rig. Both entries are judged by the local file alone, against their
    // size of 10 bytes.
    const QByteArray whole = next.addEntry("amy", 1, 10);
    const QByteArray part = next.addEntry("amy", 2, 10);
    QFile wholeFile(next.runner->localFile(whole));
    QVERIFY(wholeFile.open(QIODevice::WriteOnly) && wholeFile.write("0123456789") == 10);
    // Closing writes the bytes out. Before that the file on disk could still look shorter than it
    // is.
    wholeFile.close();
    QFile partFile(next.runner->localFile(part));
    QVERIFY(partFile.open(QIODevice::WriteOnly) && partFile.write("01234") == 5);
    partFile.close();
    QSignalSpy announced(next.runner.get(), &QueueRunner::downloadComplete);
    next.runner->markCompleteFiles();
    QCOMPARE(next.state(whole), State::Done);
    QCOMPARE(next.state(part), State::Idle);
    QCOMPARE(announced.size(), 0);
    // Taking out the completed entries must leave the part in the queue, since it is still to be
    // downloaded.
    next.runner->removeCompleted();
    QVERIFY(!next.queue->all().contains(whole));
    QVERIFY(next.queue->all().contains(part));
}

void TestQueueRunner::leftRunningEnginesFinishAndTheNextStartTakesThemBack()
{
    QueueRig rig;
    QVERIFY(rig.setUp());
    const qint64 size = 60000;
    SharingPeer& amy = rig.addPeer("amy", size);
    amy.pauseAfterBytes = 2000;
    rig.addPeer("bo", 3000);
    const QByteArray left = rig.addEntry("amy", 1, size);
    const QByteArray waiting = rig.addEntry("bo", 1, 3000);
    const QByteArray idle = rig.addEntry("bo", 2, 3000);
    // With one slot, bo's entry has to wait behind amy's, which gives one running and one waiting
    // entry to leave behind.
    rig.runner->setDownloadsAtOnce(1);
    // No short limits: the engine left running waits for the sharer as long as it takes.
    rig.runner->engineOptions = {u"--time-scale"_s, u"0.01"_s};
    rig.runner->start({left, waiting});
    QTRY_VERIFY_WITH_TIMEOUT(amy.connectionCount() == 1 && amy.dataBytesSent(1) == 2000, kWait);
    QCOMPARE(rig.state(waiting), State::Waiting);
    // The started entries are in the run file as soon as they change, the idle one is not.
    const QString runFile = QDir(rig.home()).filePath(u"TRW.que.run"_s);
    QTRY_COMPARE(QueueRunFile::parse(readFile(runFile)), (QByteArrayList{left, waiting}));

    // The client quits and leaves the engine running.
    rig.runner->leaveRunning();
    rig.runner.reset();
    QVERIFY(amy.isOpen(1));
    // The rest of the file is sent while no runner exists, so the engine has to finish without
    // anybody reading its output.
    amy.resumeSending(1);
    // The engine finishes the file on its own, and lets go of it.
    const QString local = QDir(rig.save()).filePath(u"amy - Song 1.mp3"_s);
    // The size alone would be too early: the engine still holds its lock when the last byte is
    // written, and the next start must find the file free.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo(local).size() == size && !QFileInfo::exists(LocalFileLockPath(local)), kWait);

    // The next start: the finished file is Done and leaves the queue, the one that waited
    // runs, the one never started stays as it was.
    rig.runner = std::make_unique<QueueRunner>(*rig.queue, *rig.handoff);
    // A new runner starts with its own settings, so the folder and the options have to be given
    // again before it takes anything up.
    rig.runner->downloadFolder = rig.save();
    rig.runner->engineOptions = {u"--time-scale"_s, u"0.01"_s};
    QSignalSpy finished(rig.runner.get(), &QueueRunner::finished);
    // The removal is called within the same signal that ends the wait below, so the queue is
    // already cleared when the test looks at it.
    QObject::connect(rig.runner.get(), &QueueRunner::finished, rig.runner.get(),
                     &QueueRunner::removeCompleted);
    rig.runner->resumeAtStart();
    // The local file has the full size, so this entry is Done without an engine. The one that
    // waited takes its turn again, and the idle one was not in the run file.
    QCOMPARE(rig.state(left), State::Done);
    QCOMPARE(rig.state(waiting), State::Waiting);
    QCOMPARE(rig.state(idle), State::Idle);
    QVERIFY2(finished.wait(kWait), rig.describe().constData());
    QVERIFY(!rig.queue->all().contains(left));
    QVERIFY(!rig.queue->all().contains(waiting));
    QVERIFY(rig.queue->all().contains(idle));
    QCOMPARE(QFileInfo(QDir(rig.save()).filePath(u"bo - Song 1.mp3"_s)).size(), 3000);
    // Still the one connection from before the quit: the finished file was not fetched a second
    // time.
    QCOMPARE(amy.connectionCount(), 1);
    // The file stays and holds an empty list. A missing or foreign file would not compare equal.
    QTRY_COMPARE(QueueRunFile::parse(readFile(runFile)), QByteArrayList{});
}

void TestQueueRunner::aSecondStartWaitsForTheEngineLeftRunning()
{
    QueueRig rig;
    QVERIFY(rig.setUp());
    const qint64 size = 60000;
    SharingPeer& amy = rig.addPeer("amy", size);
    amy.pauseAfterBytes = 2000;
    const QByteArray key = rig.addEntry("amy", 1, size);
    rig.runner->engineOptions = {u"--time-scale"_s, u"0.01"_s};
    rig.runner->start({key});
    QTRY_VERIFY_WITH_TIMEOUT(amy.connectionCount() == 1 && amy.dataBytesSent(1) == 2000, kWait);
    rig.runner->leaveRunning();
    rig.runner.reset();

    // Started again while that engine still downloads: the new engine refuses, and the
    // entry runs on in the other one, followed through the file.
    rig.runner = std::make_unique<QueueRunner>(*rig.queue, *rig.handoff);
    rig.runner->downloadFolder = rig.save();
    // The runner cannot read the output of an engine it did not start, so it looks at the file and
    // its lock at this interval. A short one keeps the test quick.
    rig.runner->elsewhereInterval = 50ms;
    QSignalSpy finished(rig.runner.get(), &QueueRunner::finished);
    rig.runner->resumeAtStart();
    QTRY_VERIFY_WITH_TIMEOUT(rig.reason(key) == "downloading in an engine started before", kWait);
    QCOMPARE(rig.state(key), State::Running);
    // The line comes from the engine that this runner started, which found the file taken and gave
    // up.
    QVERIFY(rig.runner->run(key)->log.contains("Another engine is downloading " +
                                               QFile::encodeName(rig.runner->localFile(key)) +
                                               " already - Cancel Download!"));
    // The 2,000 bytes are what the sharer sent before its pause. They are read off the local file,
    // since the other engine reports nothing to this runner.
    QTRY_COMPARE_WITH_TIMEOUT(rig.runner->run(key)->bytes, 2000, kWait);
    amy.resumeSending(1);
    QVERIFY2(finished.wait(kWait), rig.describe().constData());
    QCOMPARE(rig.state(key), State::Done);
    // The reason keeps apart a file that was finished elsewhere from one that this runner
    // downloaded.
    QCOMPARE(rig.reason(key), "completed by an engine started before"_ba);
    // One download connection: no second engine fetched the file.
    QCOMPARE(amy.connectionCount(), 1);
    QCOMPARE(QFileInfo(rig.runner->localFile(key)).size(), size);
}

void TestQueueRunner::anEngineLeftRunningThatDiesHandsTheFileBack()
{
    QueueRig rig;
    QVERIFY(rig.setUp());
    const qint64 size = 60000;
    SharingPeer& amy = rig.addPeer("amy", size);
    amy.pauseAfterBytes = 2000;
    const QByteArray key = rig.addEntry("amy", 1, size);
    // Another engine holds the file, as one left running would.
    const QString local = rig.runner->localFile(key);
    // The test takes the lock that an engine would take, and tryLock(0) does not wait for it. The
    // pointer lets it be given up in the middle of the test, because the destructor of QLockFile
    // unlocks.
    auto other = std::make_unique<QLockFile>(LocalFileLockPath(local));
    QVERIFY(other->tryLock(0));
    rig.runner->elsewhereInterval = 50ms;
    rig.runner->start({key});
    QTRY_VERIFY_WITH_TIMEOUT(rig.reason(key) == "downloading in an engine started before", kWait);
    // While the lock is held the sharer must not be asked at all.
    QCOMPARE(amy.connectionCount(), 0);
    // It goes without the whole file: the entry takes its turn again, with no retry used.
    other.reset();
    QTRY_VERIFY_WITH_TIMEOUT(amy.connectionCount() == 1, kWait);
    // Waiting for another engine is no failed try, so the entry keeps all its retries. Its reason
    // is cleared as well once it runs in an engine of its own.
    QCOMPARE(rig.runner->run(key)->retriesUsed, 0);
    QCOMPARE(rig.state(key), State::Running);
    QVERIFY(rig.reason(key).isEmpty());
}

void TestQueueRunner::stoppingAnEntryEndsTheEngineLeftRunning()
{
    QueueRig rig;
    QVERIFY(rig.setUp());
    SharingPeer& amy = rig.addPeer("amy", 60000);
    amy.pauseAfterBytes = 2000;
    const QByteArray key = rig.addEntry("amy", 1, 60000);
    rig.runner->engineOptions = {u"--time-scale"_s, u"0.01"_s};
    rig.runner->start({key});
    QTRY_VERIFY_WITH_TIMEOUT(amy.connectionCount() == 1 && amy.dataBytesSent(1) == 2000, kWait);
    rig.runner->leaveRunning();
    rig.runner.reset();
    rig.runner = std::make_unique<QueueRunner>(*rig.queue, *rig.handoff);
    rig.runner->downloadFolder = rig.save();
    rig.runner->resumeAtStart();
    QTRY_VERIFY_WITH_TIMEOUT(rig.reason(key) == "downloading in an engine started before", kWait);
    // The connection is that of the engine from before, which shows that the stop below has
    // something to end.
    QVERIFY(amy.isOpen(1));
    // Stopped by the user: the engine left running goes as well, and the entry is idle.
    rig.runner->stop({key});
    QCOMPARE(rig.state(key), State::Idle);
    // The runner did not start this process, yet stopping the entry has to reach it. The sharer
    // sees the result as a closed connection.
    QTRY_VERIFY_WITH_TIMEOUT(!amy.isOpen(1), kWait);
    // No further connection was made, so stopping did not lead to another engine taking up the
    // file.
    QCOMPARE(amy.connectionCount(), 1);
}

void TestQueueRunner::aRunKeepsTheStartedEntriesItDidNotTakeUp()
{
    // The last session started two entries; a windowless run of one of them leaves the
    // other in the file for the window's next start.
    QueueRig rig;
    QVERIFY(rig.setUp());
    rig.addPeer("amy", 3000);
    const QByteArray other = rig.addEntry("amy", 2, 3000);
    const QByteArray run = rig.addEntry("amy", 1, 3000);
    const QString runFile = QDir(rig.home()).filePath(u"TRW.que.run"_s);
    // The file is written by hand to stand for the last session, before this runner has started
    // anything.
    QVERIFY(writeFile(runFile, QueueRunFile::serialize({other, run})));
    QSignalSpy finished(rig.runner.get(), &QueueRunner::finished);
    // start() is called and not resumeAtStart(), so "other" is not taken up and stays Idle.
    rig.runner->start({run});
    QVERIFY2(finished.wait(kWait), rig.describe().constData());
    QCOMPARE(rig.state(run), State::Done);
    // The finished entry is taken out of the list, while the one from the last session must
    // survive the rewriting of the file.
    QTRY_COMPARE(QueueRunFile::parse(readFile(runFile)), QByteArrayList{other});
}

// The engines are separate processes, and server and peers live in this event loop, so a core
// application without a display is enough.
QTEST_GUILESS_MAIN(TestQueueRunner)
#include "tst_queuerunner.moc"
