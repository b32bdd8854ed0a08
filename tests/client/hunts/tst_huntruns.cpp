// SPDX-License-Identifier: GPL-3.0-or-later

// Hunt runs over scriptable servers on 127.0.0.1: only files not reported before are new,
// servers that refused or dropped the login wait a whole interval, a run gives way to the
// user's own search and goes on after it, and new files reach the download manager.
#include "../search/walkrig.h"
#include "client/hunts/huntrecord.h"
#include "client/hunts/huntrun.h"
#include "client/hunts/huntscheduler.h"
#include "client/queue/downloadqueue.h"
#include "client/settings/clientsettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kInterval = 10 * 60 * 1000;

Hunt songHunt(const QByteArray& name = "Songs")
{
    Hunt h;
    h.name = name;
    h.text = "song";
    h.every = 10;
    return h;
}

QByteArrayList keysOf(const std::vector<ResultRow>& rows)
{
    QByteArrayList keys;
    for (const ResultRow& row : rows)
        keys << row.text(ResultRow::Key).toByteArray();
    std::sort(keys.begin(), keys.end());
    return keys;
}

QByteArray keyOf(const QByteArray& path)
{
    const NapServer::SharedFile file = shared(path);
    return "\"" + path + "\" " + QByteArray::number(file.size);
}

// One hunt's runs, one after another, on a clock the test moves.
struct RunRig
{
    Hunt hunt = songHunt();
    HuntRecord record;
    trw account;
    qint64 clockMs = 1798750000000;
    int passedOver = 0;

    RunRig()
    {
        account.setNapsterUsername("tester");
        account.setNapsterPassword("secret");
    }

    // One run to its end; its new rows.
    std::vector<ResultRow> run(const QList<ServerRow>& rows, bool explicitRun)
    {
        HuntRun r(hunt, record, kInterval);
        r.clock = [this] { return clockMs; };
        r.setAccount(account);
        r.driver().tickMs = kTickMs;
        QSignalSpy finished(&r, &HuntRun::finished);
        QByteArray problem;
        if (!r.start(rows, explicitRun, &problem)) {
            qWarning("run did not start: %s", problem.constData());
            return {};
        }
        if (!finished.wait(kWalkTimeoutMs)) {
            qWarning("run did not finish");
            return {};
        }
        passedOver = r.passedOver();
        return r.takeNewRows();
    }
};

QList<ServerRow> rowsOf(std::initializer_list<const Server*> servers)
{
    QList<ServerRow> rows;
    for (const Server* s : servers)
        rows.append({s->row(), "TestNet"});
    return rows;
}

} // namespace

class TestHuntRuns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyFilesNotReportedBeforeAreNew();
    void refusingServerWaitsAWholeInterval_data();
    void refusingServerWaitsAWholeInterval();
    void runGivesWayToTheUserSearchAndGoesOn();
    void noRunStartsWhileTheUserSearchWalks();
    void newFilesGoIntoTheCategory();
};

void TestHuntRuns::onlyFilesNotReportedBeforeAreNew()
{
    Server first, second;
    QVERIFY(first.listen() && second.listen());
    first.nap.files = sharedFiles({"C:\\mp3\\one song.mp3", "C:\\mp3\\two song.mp3"});
    second.nap.files = sharedFiles({"C:\\mp3\\two song.mp3"}); // the same file elsewhere

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString path = HuntRecord::filePath(home.path(), "Songs");
    RunRig rig;
    const QList<ServerRow> rows = rowsOf({&first, &second});
    QCOMPARE(keysOf(rig.run(rows, true)),
             (QByteArrayList{keyOf("C:\\mp3\\one song.mp3"), keyOf("C:\\mp3\\two song.mp3")}));
    QCOMPARE(rig.record.save(path), QString());

    // Read back from the file, as a later start of the client would.
    second.nap.files.append(shared("C:\\mp3\\three song.mp3"));
    QVERIFY(rig.record.load(path).usable);
    QCOMPARE(keysOf(rig.run(rows, true)), QByteArrayList{keyOf("C:\\mp3\\three song.mp3")});
    QCOMPARE(rig.record.save(path), QString());

    QVERIFY(rig.record.load(path).usable);
    QVERIFY(rig.run(rows, true).empty());
    QCOMPARE(first.searchPayloads().size(), 3);
    QCOMPARE(second.searchPayloads().size(), 3);
    QCOMPARE(rig.record.keyCount(), 3);
}

void TestHuntRuns::refusingServerWaitsAWholeInterval_data()
{
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<bool>("waits");
    QTest::newRow("login refused") << "refuse"_ba << true;
    QTest::newRow("closed during the search") << "close"_ba << true;
    QTest::newRow("timed out, searched") << "silent"_ba << false;
}

void TestHuntRuns::refusingServerWaitsAWholeInterval()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(bool, waits);
    Server odd, good;
    QVERIFY(odd.listen() && good.listen());
    good.nap.files = sharedFiles({"C:\\mp3\\good song.mp3"});
    if (behaviour == "refuse") odd.nap.loginRefusal = "Invalid password";
    if (behaviour == "close") odd.nap.searchMode = NapServer::SearchMode::Close;
    if (behaviour == "silent") odd.nap.searchMode = NapServer::SearchMode::Silent;

    RunRig rig;
    const QList<ServerRow> rows = rowsOf({&odd, &good});
    const qint64 start = rig.clockMs;
    rig.run(rows, true);
    QCOMPARE(odd.nap.connectionCount(), 1);
    QCOMPARE(rig.record.servers.value(odd.row()).waitUntil, waits ? start + kInterval : 0);

    // Asked for explicitly a moment before the interval is over: the server that refused
    // is still left alone, the other one is searched again.
    rig.clockMs = start + kInterval - 1;
    rig.run(rows, true);
    QCOMPARE(odd.nap.connectionCount(), waits ? 1 : 2);
    QCOMPARE(good.nap.connectionCount(), 2);
    QCOMPARE(rig.passedOver, waits ? 1 : 0);

    // By itself a hunt searches no server within the interval of its last search.
    rig.run(rows, false);
    QCOMPARE(rig.passedOver, 2);
    QCOMPARE(good.nap.connectionCount(), 2);

    rig.clockMs = start + 2 * kInterval;
    rig.run(rows, false);
    QCOMPARE(rig.passedOver, 0);
    QCOMPARE(odd.nap.connectionCount(), waits ? 2 : 3);
    QCOMPARE(good.nap.connectionCount(), 3);
}

namespace {

// The scheduler on the rig of the user's own search, with the hunt's walks shortened.
struct SchedulerRig
{
    QTemporaryDir home;
    Rig user;
    ClientSettings settings;
    std::unique_ptr<DownloadQueue> queue;
    std::unique_ptr<HuntScheduler> hunts;

    explicit SchedulerRig(bool withQueue = false)
    {
        if (withQueue) queue = std::make_unique<DownloadQueue>(home.path(), user.log);
        HuntScheduler::Sources sources;
        sources.account = &user.client;
        sources.servers = &user.servers;
        sources.settings = &settings;
        sources.userSearch = &user.driver;
        sources.log = &user.log;
        sources.queue = queue.get();
        hunts = std::make_unique<HuntScheduler>(home.path(), sources);
        hunts->startDelayMs = 0;
        hunts->tuneWalk = [](SearchDriver& walk) { walk.tickMs = kTickMs; };
        hunts->load();
    }
};

} // namespace

void TestHuntRuns::runGivesWayToTheUserSearchAndGoesOn()
{
    Server slow, later;
    QVERIFY(slow.listen() && later.listen());
    slow.nap.files = sharedFiles({"C:\\mp3\\slow song.mp3"});
    later.nap.files = sharedFiles({"C:\\mp3\\later song.mp3"});
    // The hunt's search on `slow` is still unanswered when the user starts a search.
    slow.scripts = {{}};
    SchedulerRig rig;
    rig.user.add(slow);
    rig.user.add(later);
    QCOMPARE(rig.hunts->addHunt(songHunt()), QByteArray());
    QSignalSpy found(rig.hunts.get(), &HuntScheduler::newFilesFound);
    QSignalSpy closed(&slow.nap, &NapServer::clientDisconnected);
    rig.hunts->runNow("Songs");
    QCOMPARE(rig.hunts->state("Songs"), HuntState::Running);
    QTRY_COMPARE_WITH_TIMEOUT(slow.searches, 1, kWalkTimeoutMs);

    QVERIFY(rig.user.search("song"));
    // Given way before the user's walk connects: the hunt's login on `slow` is gone.
    QCOMPARE(rig.hunts->state("Songs"), HuntState::Paused);
    QVERIFY(!rig.hunts->currentRun()->driver().searching());
    QVERIFY(closed.wait(kWalkTimeoutMs));
    QCOMPARE(closed.first().first().toInt(), 1);
    QVERIFY(rig.user.waitForCompletion());
    QCOMPARE(rig.user.results.rowCount(), 2);

    // Then it goes on with the server it had not searched yet, and `slow`, whose search
    // went out already, is not searched again within the interval.
    QVERIFY(found.wait(kWalkTimeoutMs));
    QCOMPARE(found.first().at(0).toByteArray(), "Songs"_ba);
    QCOMPARE(found.first().at(1).toInt(), 1);
    QCOMPARE(rig.hunts->state("Songs"), HuntState::Idle);
    QCOMPARE(slow.nap.receivedOfType(200).size(), 2); // the hunt's and the user's
    QCOMPARE(later.nap.receivedOfType(200).size(), 2);
    ResultListModel& finds = rig.hunts->finds();
    QCOMPARE(finds.rowCount(), 1);
    QCOMPARE(finds.keyAt(0), keyOf("C:\\mp3\\later song.mp3"));
    QCOMPARE(finds.text(0, ResultListModel::OriginColumn), "Songs"_ba);
    QCOMPARE(finds.caption(ResultListModel::OriginColumn), "Hunt"_ba);
    // The user's own list has only the user's rows.
    QCOMPARE(rig.user.results.rowCount(), 2);
}

void TestHuntRuns::noRunStartsWhileTheUserSearchWalks()
{
    Server server;
    QVERIFY(server.listen());
    server.nap.files = sharedFiles({"C:\\mp3\\a song.mp3"});
    server.scripts = {{}}; // the user's search waits for its countdown
    SchedulerRig rig;
    rig.user.add(server);
    rig.user.driver.turnTicks = 20;
    QVERIFY(rig.user.search("song"));
    QTRY_COMPARE_WITH_TIMEOUT(server.searches, 1, kWalkTimeoutMs);
    // A new hunt is due at once, but waits.
    QCOMPARE(rig.hunts->addHunt(songHunt()), QByteArray());
    QCOMPARE(rig.hunts->state("Songs"), HuntState::Due);
    rig.hunts->runNow("Songs");
    QCOMPARE(rig.hunts->state("Songs"), HuntState::Due);
    QVERIFY(!rig.hunts->currentRun());
    QCOMPARE(server.nap.connectionCount(), 1);

    QSignalSpy found(rig.hunts.get(), &HuntScheduler::newFilesFound);
    QVERIFY(rig.user.waitForCompletion());
    QVERIFY(found.wait(kWalkTimeoutMs));
    QCOMPARE(server.nap.connectionCount(), 2);
    QCOMPARE(rig.hunts->record("Songs")->keyCount(), 1);
}

void TestHuntRuns::newFilesGoIntoTheCategory()
{
    Server server;
    QVERIFY(server.listen());
    server.nap.files = sharedFiles({"C:\\mp3\\a song.mp3", "C:\\mp3\\b song.mp3"});
    SchedulerRig rig(true);
    rig.user.add(server);
    rig.queue->all().addCategory("Kept");
    Hunt h = songHunt();
    h.category = "Hunted";
    QCOMPARE(rig.hunts->addHunt(h), QByteArray());
    QSignalSpy found(rig.hunts.get(), &HuntScheduler::newFilesFound);

    rig.hunts->runNow("Songs");
    QVERIFY(found.wait(kWalkTimeoutMs));
    QCOMPARE(found.first().at(1).toInt(), 2);
    const QueueModel& all = rig.queue->all();
    QCOMPARE(all.categories(), (QByteArrayList{"Kept", "Hunted"}));
    const std::vector<QueueEntry> filed = all.entriesOf(2);
    QCOMPARE(filed.size(), size_t(2));
    for (const QueueEntry& e : filed) {
        QCOMPARE(e.user, "alice"_ba);
        QCOMPARE(e.server, server.row());
        QVERIFY(e.key.startsWith("\"C:\\mp3\\"));
    }

    // Nothing new the next time: nothing more is filed, and the tray has nothing to say.
    QSignalSpy changed(rig.hunts.get(), &HuntScheduler::huntsChanged);
    rig.hunts->runNow("Songs");
    QTRY_VERIFY_WITH_TIMEOUT(rig.hunts->state("Songs") == HuntState::Idle && changed.size() > 1,
                             kWalkTimeoutMs);
    QCOMPARE(found.size(), 1);
    QCOMPARE(all.entriesOf(2).size(), size_t(2));
    QCOMPARE(rig.hunts->record("Songs")->newFiles, 0);
    // Written as the manager writes its edits.
    QTRY_VERIFY(DownloadQueue(rig.home.path(), rig.user.log).loadQuery().contains("Hunted"));
}

QTEST_GUILESS_MAIN(TestHuntRuns)
#include "tst_huntruns.moc"
