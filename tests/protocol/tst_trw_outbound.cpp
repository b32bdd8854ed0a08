// SPDX-License-Identifier: GPL-3.0-or-later

// Outbound half of the protocol client: framing, the login, every command's exact
// bytes on the wire, and the event sequences of failing connections.
#include "closedport.h"
#include "eventrecorder.h"
#include "napserver.h"
#include "protocol/trw.h"
#include "socksproxy.h"
#include "testframes.h"
#include "transport/socks5.h"

#include <functional>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
// Gives the expected text of one event, with a bar before each argument: line("DisConnected") has
// none, and {"Host unreachable", "4"} after ConnectionError gives ConnectionError|Host
// unreachable|4. It has to match what the recorder writes.
QByteArray line(const char* name, const QByteArrayList& args = {})
{
    QByteArray l(name);
    for (const QByteArray& a : args)
        l += '|' + a;
    return l;
}

// A logged-in client and the server it talks to.
struct Session
{
    NapServer server;
    trw client;
    // Declared last because it is built from the client's address. Members are destroyed in
    // reverse, so the recorder goes first, then the client, then the server.
    EventRecorder rec{&client};

    // Listens, connects and runs the event loop until the login is acknowledged. It returns false
    // if listening fails or five seconds pass, so callers wrap it in QVERIFY. Login settings must
    // be made before this call, as the login is sent during it.
    bool start()
    {
        if (!server.listen()) return false;
        client.setNapsterUsername("alice"_ba);
        client.setNapsterPassword("s3cret"_ba);
        client.Napster_Connect("127.0.0.1"_ba, server.port());
        return QTest::qWaitFor([&] { return rec.lines.contains(line("Connected")); }, 5000);
    }
};
} // namespace

using Command = std::function<bool(trw&)>;
// Needed to keep the std::function in a test table and to fetch it again per row.
Q_DECLARE_METATYPE(Command)

class TstTrwOutbound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Slots run as tests one after another, and a slot ending in _data supplies the rows for its
    // namesake.
    void framesPackets();
    void loginBytes_data();
    void loginBytes();
    void commandPayloads_data();
    void commandPayloads();
    void oversizedPayloadIsRefused();
    void missingLoginData_data();
    void missingLoginData();
    void unusablePortOrder_data();
    void unusablePortOrder();
    void refusedConnection();
    void throughProxy();
    void proxyRefusal();
    void sendWithoutConnection();
    void socksPropertiesAreTheConnectors();
    void reconnectInsideErrorIsNotUndone();
    void connectWhileConnectedStartsAfreshQuietly();
    void pingFloodFromAServerThatDoesNotRead();
};

void TstTrwOutbound::framesPackets()
{
    Session s;
    QVERIFY(s.start());
    // The server has read the whole login by now, since its acknowledgement is what ended start().
    // The size marks where this test's own bytes begin.
    const qsizetype before = s.server.rawReceived(1).size();
    QVERIFY(s.client.Send_Napster_Packed(2, QByteArray()));
    QVERIFY(s.client.Send_Napster_Packed(200, QByteArray(300, 'x')));
    // Sent last on purpose: TCP keeps the order, so once this packet has arrived the two before it
    // are there as well.
    QVERIFY(s.client.OpenNap_GetLinkedServer());
    QTRY_COMPARE(s.server.receivedOfType(10112).size(), 1);
    const QByteArray wire = s.server.rawReceived(1).sliced(before);
    QCOMPARE(wire.first(4), "\x00\x00\x02\x00"_ba);
    // Both header fields have the low byte first: 300 is 0x012c and becomes 2c 01, 200 becomes c8
    // 00. The packet starts at offset 4, right behind the empty one.
    QCOMPARE(wire.sliced(4, 4), "\x2c\x01\xc8\x00"_ba);
    QCOMPARE(wire.sliced(8, 300), QByteArray(300, 'x'));
    // Offset 308 is 4 for the first packet plus 4 and 300 for the second. Type 10112 is 0x2780, so
    // it is written 80 27. Comparing everything that is left also shows that nothing follows.
    QCOMPARE(wire.sliced(308), "\x00\x00\x80\x27"_ba);
}

// An empty version means that the test leaves the client's default alone, which is why "TRW v2" is
// expected in those rows.
void TstTrwOutbound::loginBytes_data()
{
    QTest::addColumn<bool>("firewalled");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("defaults") << false << 6699 << QByteArray()
                              << "alice s3cret 6699 \"TRW v2\" 0"_ba;
    // The port is set to 7000 but the login says 0: being firewalled overrides the number.
    QTest::newRow("firewalled announces port 0")
        << true << 7000 << QByteArray() << "alice s3cret 0 \"TRW v2\" 0"_ba;
    QTest::newRow("own port and version") << false << 6257 << "Other 1.0"_ba
                                          << "alice s3cret 6257 \"Other 1.0\" 0"_ba;
}

void TstTrwOutbound::loginBytes()
{
    QFETCH(bool, firewalled);
    QFETCH(int, port);
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, payload);
    Session s;
    s.client.setBehindaFirewall(firewalled);
    s.client.setPort(port);
    if (!version.isEmpty()) s.client.setNapsterVersionString(version);
    QVERIFY(s.start());
    QCOMPARE(s.rec.lines.first(), line("Connecting"));
    // The login is the first and only thing the client sent on its own.
    QCOMPARE(s.server.rawReceived(1), pkt(2, payload));
}

void TstTrwOutbound::commandPayloads_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");

    // The client puts the quotes round the words and the blank before the second argument. The
    // later clauses bring their own leading blank and are joined as they are, so the empty one
    // leaves no gap.
    QTest::newRow("search with every clause")
        << Command([](trw& c) {
               return c.Napster_Search("two words"_ba, "MAX_RESULTS 100"_ba,
                                       " LINESPEED \"AT LEAST\" 4"_ba, QByteArray(),
                                       " BITRATE \"AT BEST\" 128"_ba);
           })
        << 200
        << "FILENAME CONTAINS \"two words\" MAX_RESULTS 100 LINESPEED \"AT LEAST\" 4 BITRATE \"AT BEST\" 128"_ba;
    // The frequency clause is passed before the bitrate clause but is written after it. Swapping
    // the two arguments would go unnoticed in the row above, where one of them is empty.
    QTest::newRow("search bitrate before freq")
        << Command([](trw& c) {
               return c.Napster_Search("x"_ba, "MAX_RESULTS 5"_ba, QByteArray(),
                                       " FREQ \"EQUAL TO\" 44100"_ba,
                                       " BITRATE \"EQUAL TO\" 320"_ba);
           })
        << 200
        << "FILENAME CONTAINS \"x\" MAX_RESULTS 5 BITRATE \"EQUAL TO\" 320 FREQ \"EQUAL TO\" 44100"_ba;
    // The name is put in quotes because of its blank; the backslash is sent as it is, not doubled.
    QTest::newRow("download request")
        << Command([](trw& c) { return c.Napster_RequestDownload("bob"_ba, "C:\\a b.mp3"_ba); })
        << 203 << "bob \"C:\\a b.mp3\""_ba;
    QTest::newRow("private message")
        << Command([](trw& c) { return c.Napster_SendPrivMSG("bob"_ba, "hi there"_ba); }) << 205
        << "bob hi there"_ba;
    QTest::newRow("browse") << Command([](trw& c) { return c.Napster_BrowseFiles("bob"_ba); })
                            << 211 << "bob"_ba;
    QTest::newRow("join") << Command([](trw& c) { return c.Napster_Join_Channel("#c"_ba); }) << 400
                          << "#c"_ba;
    QTest::newRow("part") << Command([](trw& c) { return c.Napster_Part_Channel("#c"_ba); }) << 401
                          << "#c"_ba;
    QTest::newRow("say") << Command([](trw& c) {
        return c.Napster_Say_to_Channel("#c"_ba, "hello all"_ba);
    }) << 402 << "#c hello all"_ba;
    QTest::newRow("alt download") << Command([](trw& c) {
        return c.Napster_RequestAltDownload("bob"_ba, "f.mp3"_ba);
    }) << 500 << "bob \"f.mp3\""_ba;
    QTest::newRow("whois") << Command([](trw& c) { return c.Napster_WhoisRequest("bob"_ba); })
                           << 603 << "bob"_ba;
    QTest::newRow("accept download")
        << Command([](trw& c) { return c.Napster_Accept_Download("bob"_ba, "f.mp3"_ba); }) << 608
        << "bob \"f.mp3\""_ba;
    QTest::newRow("queue limit") << Command([](trw& c) {
        return c.Napster_Not_Accept_Download_Querylimit("bob"_ba, "f.mp3"_ba, "3"_ba);
    }) << 619 << "bob \"f.mp3\" 3"_ba;
    QTest::newRow("ping") << Command([](trw& c) { return c.Napster_Ping_User("bob"_ba); }) << 751
                          << "bob"_ba;
    // The client inserts a fixed field of ten zeros between the name and the size; no argument
    // supplies it.
    QTest::newRow("share") << Command([](trw& c) {
        return c.Napster_ADD_ShareFile("C:\\s.mp3"_ba, "1234"_ba, "128"_ba, "44100"_ba, "60"_ba);
    }) << 100 << "\"C:\\s.mp3\" 0000000000 1234 128 44100 60"_ba;
    // Here the name goes out without quotes, unlike in the share command.
    QTest::newRow("unshare") << Command([](trw& c) {
        return c.Napster_Remove_ShareFile("C:\\s.mp3"_ba);
    }) << 102 << "C:\\s.mp3"_ba;
    QTest::newRow("linked servers")
        << Command([](trw& c) { return c.OpenNap_GetLinkedServer(); }) << 10112 << QByteArray();
}

// The server's own replies are switched off where the commands would trigger them, then one
// command runs on a logged-in session and its exact bytes are compared.
void TstTrwOutbound::commandPayloads()
{
    QFETCH(Command, command);
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    Session s;
    s.server.searchMode = NapServer::SearchMode::Silent;
    s.server.answerPings = false;
    s.server.downloadMode = NapServer::DownloadMode::Silent;
    s.server.altDownloadMode = NapServer::DownloadMode::Silent;
    QVERIFY(s.start());
    const qsizetype before = s.server.rawReceived(1).size();
    QVERIFY(command(s.client));
    // Waits for the four header bytes and the payload. The comparison below then takes everything
    // after the login, so surplus bytes that have arrived by then fail as well.
    QTRY_COMPARE(s.server.rawReceived(1).size(), before + 4 + payload.size());
    QCOMPARE(s.server.rawReceived(1).sliced(before), pkt(type, payload));
}

void TstTrwOutbound::oversizedPayloadIsRefused()
{
    Session s;
    QVERIFY(s.start());
    const qsizetype before = s.server.rawReceived(1).size();
    // The limit of 32767 covers the whole payload: "bob " adds four bytes and makes 32771, which
    // is refused. The refusal is the return value alone, with no error event and no disconnect.
    QVERIFY(!s.client.Napster_SendPrivMSG("bob"_ba, QByteArray(32767, 'x')));
    // Exactly at the limit, so it must go out. Its arrival also marks the point at which a wrongly
    // sent first packet would have been seen.
    QVERIFY(s.client.Send_Napster_Packed(205, QByteArray(32767, 'y')));
    QTRY_COMPARE(s.server.receivedOfType(205).size(), 1);
    // Only the packet that fitted went out.
    QCOMPARE(s.server.rawReceived(1).size(), before + 4 + 32767);
    QCOMPARE(s.server.receivedOfType(205).first().payload, QByteArray(32767, 'y'));
    QCOMPARE(s.rec.count("ConnectionError"), 0);
}

void TstTrwOutbound::missingLoginData_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("no user") << QByteArray() << "pw"_ba
                             << "No Username"_ba;
    QTest::newRow("no password") << "me"_ba << QByteArray() << "No Password"_ba;
    // The user name is checked first, so one error is reported even though both are missing.
    QTest::newRow("neither") << QByteArray() << QByteArray() << "No Username"_ba;
}

void TstTrwOutbound::missingLoginData()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, text);
    // A real listener, so that a connection attempt would find somebody to talk to and could not
    // pass for a failed one.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    trw client;
    EventRecorder rec(&client);
    client.setNapsterUsername(user);
    client.setNapsterPassword(password);
    client.Napster_Connect("127.0.0.1"_ba, listener.serverPort());
    QCOMPARE(rec.lines,
             (QByteArrayList{line("ConnectionError", {text, "0"_ba}), line("DisConnected")}));
    // No connection attempt was started.
    QCOMPARE(client.tcp()->State(), 0);
    QCOMPARE(client.tcp()->SockState(), 0);
}

void TstTrwOutbound::unusablePortOrder_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::newRow("too large") << "70000"_ba;
    QTest::newRow("not a number") << "abc"_ba;
    QTest::newRow("empty") << QByteArray();
}

// An unusable port is reported from inside Napster_Connect, before that call gets to raise
// Connecting. The error and the disconnect therefore come first, and all three lines are there
// without running the event loop.
void TstTrwOutbound::unusablePortOrder()
{
    QFETCH(QByteArray, port);
    trw client;
    EventRecorder rec(&client);
    client.setNapsterUsername("me"_ba);
    client.setNapsterPassword("pw"_ba);
    client.Napster_Connect("127.0.0.1"_ba, port);
    QCOMPARE(rec.lines.size(), 3);
    QVERIFY(rec.lines.at(0).startsWith("ConnectionError|"));
    QCOMPARE(rec.lines.at(1), line("DisConnected"));
    QCOMPARE(rec.lines.at(2), line("Connecting"));
}

void TstTrwOutbound::refusedConnection()
{
    const quint16 port = closedPort();
    // 0 means that no closed port was found, in which case the test could prove nothing.
    QVERIFY(port != 0);
    trw client;
    EventRecorder rec(&client);
    client.setNapsterUsername("me"_ba);
    client.setNapsterPassword("pw"_ba);
    client.Napster_Connect("127.0.0.1"_ba, port);
    QTRY_COMPARE(rec.lines.size(), 3);
    QCOMPARE(rec.lines.at(0), line("Connecting"));
    // The text between name and code is left open; what counts is the code 10061 for a refusal.
    // Here Connecting comes first, because the refusal arrives later through the event loop.
    QVERIFY2(rec.lines.at(1).startsWith("ConnectionError|") && rec.lines.at(1).endsWith("|10061"),
             rec.lines.at(1).constData());
    QCOMPARE(rec.lines.at(2), line("DisConnected"));
}

void TstTrwOutbound::throughProxy()
{
    NapServer server;
    QVERIFY(server.listen());
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    trw client;
    EventRecorder rec(&client);
    client.setNapsterUsername("alice"_ba);
    client.setNapsterPassword("s3cret"_ba);
    client.setUseSocks5(true);
    client.setSocksHost("127.0.0.1"_ba);
    client.setSocksPort(proxy.port());
    client.Napster_Connect("127.0.0.1"_ba, server.port());
    QTRY_VERIFY(rec.lines.contains(line("Connected")));
    // The proxy must be asked for the server's address and port, not its own. Comparing the
    // server's raw bytes afterwards shows that nothing of the proxy handshake leaks into the
    // stream.
    QCOMPARE(proxy.requestedHost(), "127.0.0.1"_ba);
    QCOMPARE(proxy.requestedPort(), server.port());
    QCOMPARE(server.rawReceived(1), pkt(2, "alice s3cret 6699 \"TRW v2\" 0"_ba));
}

void TstTrwOutbound::proxyRefusal()
{
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    // Reply 5 is the SOCKS5 code for a refused connection. The client passes the number on as the
    // error code, together with a text for it.
    proxy.connectReply = 5;
    trw client;
    EventRecorder rec(&client);
    client.setNapsterUsername("me"_ba);
    client.setNapsterPassword("pw"_ba);
    client.setUseSocks5(true);
    client.setSocksPort(proxy.port());
    client.Napster_Connect("127.0.0.1"_ba, "6699"_ba);
    QTRY_COMPARE(rec.lines.size(), 3);
    QCOMPARE(rec.lines, (QByteArrayList{line("Connecting"),
                                        line("ConnectionError", {"Connection refused"_ba, "5"_ba}),
                                        line("DisConnected")}));
    // A host name goes to the proxy as it is, never resolved here; this proxy knows none.
    rec.lines.clear();
    // The proxy is no longer told to refuse, so the next failure comes from the unknown name and
    // carries code 4 instead of 5.
    proxy.connectReply = 0;
    client.Napster_Connect("napster.test"_ba, "6699"_ba);
    QTRY_COMPARE(rec.lines.size(), 3);
    QCOMPARE(rec.lines.at(1), line("ConnectionError", {"Host unreachable"_ba, "4"_ba}));
    // Address type 3 is a domain name in SOCKS5. The 2 selects the proxy's second connection, as
    // the first belonged to the refused attempt.
    QCOMPARE(proxy.requestedAddressType(2), 3);
    QCOMPARE(proxy.requestedHost(2), "napster.test"_ba);
}

void TstTrwOutbound::sendWithoutConnection()
{
    trw client;
    EventRecorder rec(&client);
    // The command returns true although nothing is connected; the failure is told through the
    // events, which have come by the time it returns. An oversized payload behaves the other way
    // round.
    QVERIFY(client.Napster_BrowseFiles("bob"_ba));
    QCOMPARE(rec.lines.size(), 2);
    QVERIFY(rec.lines.at(0).startsWith("ConnectionError|"));
    QCOMPARE(rec.lines.at(1), line("DisConnected"));
}

// The client keeps no proxy host or port of its own. Values set on the connector show up in the
// client and the reverse, so the two cannot drift apart.
void TstTrwOutbound::socksPropertiesAreTheConnectors()
{
    trw client;
    QCOMPARE(client.SocksHost(), "127.0.0.1"_ba);
    QCOMPARE(client.SocksPort(), 1080);
    client.tcp()->setSocksPort(4321);
    client.tcp()->setSocksHost("10.1.2.3"_ba);
    QCOMPARE(client.SocksPort(), 4321);
    QCOMPARE(client.SocksHost(), "10.1.2.3"_ba);
    client.setSocksPort(1111);
    QCOMPARE(client.tcp()->SocksPort(), 1111);
    // The proxy switch is handed to the connector when a connection starts.
    client.setUseSocks5(true);
    QVERIFY(!client.tcp()->useproxy());
    client.setNapsterUsername("u"_ba);
    client.setNapsterPassword("p"_ba);
    // The event loop does not run between here and the disconnect, so whether anything listens on
    // port 1 does not matter.
    client.Napster_Connect("127.0.0.1"_ba, "1"_ba);
    QVERIFY(client.tcp()->useproxy());
    client.Napster_DisConnect();
}

void TstTrwOutbound::reconnectInsideErrorIsNotUndone()
{
    // A receiver that moves on to the next server from inside the error event must
    // keep its new connection: the error's own disconnect handling is skipped.
    const quint16 deadPort = closedPort();
    QVERIFY(deadPort != 0);
    NapServer server;
    QVERIFY(server.listen());
    trw client;
    EventRecorder rec(&client);
    client.setNapsterUsername("me"_ba);
    client.setNapsterPassword("pw"_ba);
    bool moved = false;
    // The flag goes up before the connect, so a further error cannot start a third connection.
    rec.onEvent = [&](const QByteArray& l) {
        if (!moved && l.startsWith("ConnectionError|")) {
            moved = true;
            client.Napster_Connect("127.0.0.1"_ba, server.port());
        }
    };
    client.Napster_Connect("127.0.0.1"_ba, deadPort);
    QTRY_VERIFY(rec.lines.contains(line("Connected")));
    // One DisConnected would mean that the first connection's error handling went on after the
    // callback and tore down the new connection.
    QCOMPARE(rec.count("DisConnected"), 0);
    QCOMPARE(rec.lines.first(), line("Connecting"));
    QCOMPARE(rec.count("Connecting"), 2);
}

void TstTrwOutbound::connectWhileConnectedStartsAfreshQuietly()
{
    // The open connection ends without a disconnect event: a receiver counting
    // disconnects as "this server is done" must not see one for a connection it replaced.
    Session s;
    // Without statistics the second login causes just two lines, which allows an exact comparison
    // below.
    s.server.sendStats = false;
    QVERIFY(s.start());
    // Watches from the server's side: the client raises no event for the replaced connection, so
    // the server is where its end can be seen.
    QSignalSpy gone(&s.server, &NapServer::clientDisconnected);
    s.rec.lines.clear();
    s.client.Napster_Connect("127.0.0.1"_ba, s.server.port());
    QTRY_VERIFY(s.rec.lines.contains(line("Connected")));
    QCOMPARE(s.rec.lines, (QByteArrayList{line("Connecting"), line("Connected")}));
    QTRY_COMPARE(gone.size(), 1);
    QCOMPARE(gone.first().first().toInt(), 1);
    // The count includes the connection that has already ended, so 2 means one replacement and no
    // extra attempt. The new one has to log in again from the start.
    QCOMPARE(s.server.connectionCount(), 2);
    QCOMPARE(s.server.rawReceived(2), pkt(2, "alice s3cret 6699 \"TRW v2\" 0"_ba));
}

// The test defined below this line still runs, because the class declares it as a slot.
QTEST_GUILESS_MAIN(TstTrwOutbound)
#include "tst_trw_outbound.moc"

// A server that floods pings and never reads what comes back: the pongs would pile up in
// the client's send queue. They stop once a little waits, every ping is still taken.
void TstTrwOutbound::pingFloodFromAServerThatDoesNotRead()
{
    Session s;
    constexpr int kPings = 50000; // of 1,000 bytes: 50 MB of pongs unanswered
    s.server.pingFloodCount = kPings;
    s.server.pingFloodPayload = 1000;
    int pings = 0;
    qint64 mostQueued = 0;
    // Connected before start(), so pings that arrive right behind the login are counted too. The
    // queue is measured in each event, after the client has had its chance to answer that ping.
    connect(&s.client, &trw::NapsterGetPingRequest, this, [&] {
        ++pings;
        mostQueued = std::max(mostQueued, s.client.tcp()->QueuedBytes());
    });
    bool unanswered = false;
    connect(&s.client, &trw::NapsterGetPingRequest, this,
            [&] { unanswered = unanswered || s.client.unansweredPings() > 0; });
    QSignalSpy gone(&s.client, &trw::NapsterDisConnected);
    QVERIFY(s.start());
    QVERIFY(gone.wait(60000));
    // The limit is checked before a pong is queued, so one more can go on top of it: 1000 bytes
    // and a 4-byte header make 1004, which the margin of 1100 covers.
    QVERIFY2(mostQueued < s.client.maxAutomaticBacklog + 1100,
             QByteArray::number(mostQueued).constData());
    QCOMPARE(pings, kPings);
    // Proves that the limit was really reached. Otherwise a server that did read the pongs would
    // let the test pass without trying anything.
    QVERIFY(unanswered);
    // The connection itself stays usable: the error is not reported for automatic answers.
    QVERIFY(!s.rec.lines.join(' ').contains("ConnectionError"));
}
