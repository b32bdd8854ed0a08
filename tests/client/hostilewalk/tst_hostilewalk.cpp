// The search walk against servers that try to hold it: each such server loses its turn in
// bounded time, and the next server still gets its own.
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

} // namespace

class TestHostileWalk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tricklingServerLosesItsTurn_data();
    void tricklingServerLosesItsTurn();
};

void TestHostileWalk::tricklingServerLosesItsTurn_data()
{
    QTest::addColumn<QByteArray>("packet"); // empty: an empty result packet
    QTest::addColumn<int>("trickleBytes");  // every 10 ms
    QTest::addColumn<int>("turnLimit");     // 0: the default
    QTest::addColumn<bool>("fromConnect");  // ticks counted from the turn's start, else login
    QTest::addColumn<int>("ticks");

    // The countdown after a result is set so long that a reset by anything the server
    // trickles would hold the turn past the test's own wait.
    QTest::newRow("empty result packets, a byte at a time")
        << QByteArray() << 1 << 0 << false << 21;
    QTest::newRow("well-formed results that never end")
        << resultPacket(100) << 8 << 40 << true << 40;
    // A turn takes its login once, and the turn's own limit counts from its start,
    // however often the server acknowledges it.
    QTest::newRow("login acknowledgements again and again")
        << NapServer::frame(3, {}) + NapServer::frame(201, {}) << 8 << 40 << true << 40;
}

void TestHostileWalk::tricklingServerLosesItsTurn()
{
    QFETCH(QByteArray, packet);
    QFETCH(int, trickleBytes);
    QFETCH(int, turnLimit);
    QFETCH(bool, fromConnect);
    QFETCH(int, ticks);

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

    // Every answer counts as received, broken or not.
    QCOMPARE(rig.linesStartingWith("<STAT>Finished. ").size(), 2);
}

QTEST_GUILESS_MAIN(TestHostileWalk)
#include "tst_hostilewalk.moc"
