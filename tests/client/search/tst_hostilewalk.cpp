// SPDX-License-Identifier: GPL-3.0-or-later

// The search walk against servers that try to hold it or fill its memory: each such
// server loses its turn in bounded time, the next server still gets its own, and the
// result list stops at its cap.
#include "walkrig.h"

namespace {

const QByteArray kTimeout = "<STAT>Timeout reached. Switching to next Server.";

// A framed result packet whose payload is exactly `payloadBytes` long (padded path).
QByteArray resultPacket(qsizetype payloadBytes)
{
    const qsizetype base = NapServer::resultPayload(shared("song .mp3")).size();
    const QByteArray payload =
        NapServer::resultPayload(shared("song " + QByteArray(payloadBytes - base, 'x') + ".mp3"));
    return NapServer::frame(201, payload);
}

QByteArrayList linesMatching(const QByteArrayList& lines, const QByteArray& prefix,
                             const QByteArray& suffix)
{
    QByteArrayList found;
    for (const QByteArray& line : lines)
        if (line.startsWith(prefix) && line.endsWith(suffix)) found.append(line);
    return found;
}

} // namespace

class TestHostileWalk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tricklingServerLosesItsTurn_data();
    void tricklingServerLosesItsTurn();
    void everyWordOfAWordListGetsTheLimit();
    void fullResultListIsReportedOncePerWalk();
};

void TestHostileWalk::tricklingServerLosesItsTurn_data()
{
    QTest::addColumn<QByteArray>("packet"); // empty: an empty result packet
    QTest::addColumn<int>("trickleBytes");  // every 10 ms
    QTest::addColumn<int>("turnLimit");     // 0: the default
    QTest::addColumn<bool>("fromConnect");  // ticks counted from the turn's start, else login
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("dropLine");

    // The countdown after a result is set so long that a reset by anything the server
    // trickles would hold the turn past the test's own wait.
    QTest::newRow("empty result packets, a byte at a time")
        << QByteArray() << 1 << 0 << false << 21 << false;
    QTest::newRow("packets past 2048 bytes, in pieces")
        << resultPacket(2049) << 600 << 0 << false << 21 << true;
    QTest::newRow("well-formed results that never end")
        << resultPacket(100) << 8 << 40 << true << 40 << false;
    QTest::newRow("results of exactly 2048 bytes are results")
        << resultPacket(2048) << 600 << 40 << true << 40 << false;
    // A turn takes its login once, and the turn's own limit counts from its start,
    // however often the server acknowledges it.
    QTest::newRow("login acknowledgements again and again")
        << NapServer::frame(3, {}) + NapServer::frame(201, {}) << 8 << 40 << true << 40 << false;
}

void TestHostileWalk::tricklingServerLosesItsTurn()
{
    QFETCH(QByteArray, packet);
    QFETCH(int, trickleBytes);
    QFETCH(int, turnLimit);
    QFETCH(bool, fromConnect);
    QFETCH(int, ticks);
    QFETCH(bool, dropLine);

    Server hostile;
    Server second;
    QVERIFY(hostile.listen());
    QVERIFY(second.listen());
    hostile.nap.searchMode = NapServer::SearchMode::Trickle;
    hostile.nap.tricklePacket = packet;
    hostile.nap.trickleBytes = trickleBytes;
    hostile.nap.trickleMs = 10; // not the countdown's interval, so its ticks are not counted
    // Only the first search starts the trickle: one stream of packets, however often a
    // search were sent.
    int hostileSearches = 0;
    hostile.nap.handler = [&hostileSearches](int, int type, const QByteArray&) {
        return type == 200 && hostileSearches++ > 0;
    };
    second.nap.files = {shared("song two.mp3")};

    Rig rig;
    rig.driver.resultTicks = 100000;
    if (turnLimit > 0) {
        rig.driver.turnTicks = 100000;
        rig.driver.turnLimitTicks = turnLimit;
    }
    rig.add(hostile);
    rig.add(second);

    TickCounter counter;
    int ticksAtTimeout = -1;
    int resultsSeen = 0;
    // Connected after the driver's own handlers, so these run once the countdown was set.
    if (fromConnect)
        QObject::connect(&rig.client, &trw::NapsterConnecting, [&counter] { counter.ticks = 0; });
    else
        QObject::connect(&rig.client, &trw::NapsterConnected, [&counter] { counter.ticks = 0; });
    // The hostile server's answers: those before its turn ended.
    QObject::connect(&rig.client, &trw::NapsterSearchRespond, [&](const SearchRespond&) {
        if (ticksAtTimeout < 0) ++resultsSeen;
    });
    QObject::connect(&rig.log, &MessageLog::lineAdded, [&](const MessageLog::Line& line) {
        if (line.text == kTimeout && ticksAtTimeout < 0) ticksAtTimeout = counter.ticks;
    });

    QVERIFY(rig.search("song"));
    QVERIFY(rig.waitForCompletion());

    // The server kept sending through its whole turn.
    QVERIFY2(resultsSeen >= 2, QByteArray::number(resultsSeen).constData());
    QCOMPARE(ticksAtTimeout, ticks);
    QCOMPARE(rig.linesStartingWith(kTimeout).size(), 1);
    QCOMPARE(hostileSearches, 1);
    QCOMPARE(second.searches, 1);
    QCOMPARE(rig.linesStartingWith("<STAT>Connecting: "),
             (QByteArrayList{"<STAT>Connecting: " + hostile.row(),
                             "<STAT>Connecting: " + second.row()}));
    QCOMPARE(rig.completions, 1);

    const QByteArrayList finished = rig.linesStartingWith("<STAT>Finished. ");
    // Every answer but a dropped one counts as received, broken or not.
    QCOMPARE(finished.size(), dropLine ? 1 : 2);
    const QByteArrayList dropped =
        linesMatching(rig.lines, "<STAT>Dropped ", " search results larger than 2048 bytes.");
    if (dropLine) {
        // One line for the turn, with the count of what was dropped.
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped.first(), "<STAT>Dropped " + QByteArray::number(resultsSeen) +
                                      " search results larger than 2048 bytes.");
        // Nothing of it reached the list: only the second server's row is there.
        QCOMPARE(rig.results.rowCount(), 1);
    } else {
        QVERIFY(dropped.isEmpty());
    }
}

void TestHostileWalk::everyWordOfAWordListGetsTheLimit()
{
    // Every answer, the login's too, comes 100 ms after its request: each word is done
    // well within the limit of 30 ticks (510 ms), the six of them together are not.
    Server server;
    QVERIFY(server.listen());
    server.nap.files = {shared("alpha beta gamma delta epsilon zeta.mp3")};
    server.nap.replyDelayMs = 100;
    Rig rig;
    rig.driver.turnLimitTicks = 30;
    rig.add(server);

    const QByteArrayList words{"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
    rig.driver.setWordList(words);
    QVERIFY(rig.driver.go());
    QVERIFY(rig.waitForCompletion());
    QByteArrayList searched;
    for (const QByteArray& word : words)
        searched.append("<STAT>Searching for: " + word);
    QCOMPARE(rig.linesStartingWith("<STAT>Searching for: "), searched);
    QVERIFY(rig.linesStartingWith(kTimeout).isEmpty());
    QCOMPARE(server.searches, 6);
    QCOMPARE(rig.linesStartingWith("<STAT>Finished. "),
             QByteArrayList{"<STAT>Finished. 6 Files Recieved!"});
}

void TestHostileWalk::fullResultListIsReportedOncePerWalk()
{
    Server servers[3];
    Rig rig;
    const QByteArrayList files[3] = {{"song a.mp3", "song b.mp3", "song c.mp3", "song d.mp3"},
                                     {"song e.mp3", "song f.mp3"},
                                     {"song g.mp3"}};
    for (int i = 0; i < 3; ++i) {
        QVERIFY(servers[i].listen());
        servers[i].nap.files = sharedFiles(files[i]);
        rig.add(servers[i]);
    }
    rig.results.maxRows = 3;
    const QByteArray full = "<STAT>The result list is full (3 rows or 64 MiB of text): further "
                            "results are not taken.";

    QVERIFY(rig.search("song"));
    QVERIFY(rig.waitForCompletion());
    QCOMPARE(rig.results.rowCount(), 3);
    QCOMPARE(rig.results.displayNameAt(2), QByteArray("song c.mp3"));
    QCOMPARE(rig.linesStartingWith(full), QByteArrayList{full});
    // The walk goes on to the end and still counts what each server sent.
    for (const Server& s : servers)
        QCOMPARE(s.searches, 1);
    QCOMPARE(
        rig.linesStartingWith("<STAT>Finished. "),
        (QByteArrayList{"<STAT>Finished. 4 Files Recieved!", "<STAT>Finished. 2 Files Recieved!",
                        "<STAT>Finished. 1 Files Recieved!"}));
    QCOMPARE(rig.driver.status2(), QByteArray("3 Files found!"));

    // A new walk says so again, once; rows cleared meanwhile make room.
    QVERIFY(rig.results.clearRow(0));
    QVERIFY(rig.search("song"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.completions, 2, kWalkTimeoutMs);
    QCOMPARE(rig.linesStartingWith(full).size(), 2);
    QCOMPARE(rig.results.rowCount(), 3);
    QCOMPARE(rig.results.displayNameAt(2), QByteArray("song a.mp3"));
}

QTEST_GUILESS_MAIN(TestHostileWalk)
#include "tst_hostilewalk.moc"
