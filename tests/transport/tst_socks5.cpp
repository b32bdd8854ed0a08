// SPDX-License-Identifier: GPL-3.0-or-later

#include "closedport.h"
#include "socksproxy.h"
#include "transport/socks5.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

namespace {

const QByteArray kGreeting = QByteArray::fromHex("050100");

// 0x00..0xFF repeated, so every byte value crosses the connection many times.
QByteArray allByteValues(int rounds)
{
    QByteArray bytes;
    for (int r = 0; r < rounds; ++r) {
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    }
    return bytes;
}

QByteArray arrival(const QByteArray& bytes)
{
    return "DataArrival " + bytes.toHex();
}

QByteArray error(const char* event, int num, const QByteArray& text)
{
    return event + (' ' + QByteArray::number(num)) + ' ' + text;
}

// Writes every event of one connector down as a line, so that whole sequences compare at
// once. Consecutive arrivals merge into one line: how the bytes are cut is the network's
// business, their order and content are the connector's.
class Recorder : public QObject
{
public:
    explicit Recorder(socks5* connector) : connector(connector)
    {
        connect(connector, &socks5::DataArrival, this,
                [this](const QByteArray& data, qint32 bytesTotal) {
                    if (bytesTotal != data.size()) totalsMatch = false;
                    received += data;
                    if (!events.isEmpty() && events.last().startsWith("DataArrival "))
                        events.last() += data.toHex();
                    else
                        events.append(arrival(data));
                    notify("DataArrival");
                });
        connect(connector, &socks5::Close, this, [this] { record("Close"); });
        connect(connector, qOverload<>(&socks5::Connect), this, [this] { record("Connect"); });
        const auto errorEvent = [this](const char* name) {
            return [this, name](qint32 num, const QByteArray& desc) {
                record(error(name, num, desc));
            };
        };
        connect(connector, &socks5::SocksError, this, errorEvent("SocksError"));
        connect(connector, &socks5::SocksConnectError, this, errorEvent("SocksConnectError"));
        connect(connector, &socks5::SocksConnectionError, this, errorEvent("SocksConnectionError"));
        connect(connector, &socks5::ConError, this, errorEvent("ConError"));
    }

    QPointer<socks5> connector;
    QByteArrayList events;
    QByteArray received;
    bool totalsMatch = true;
    // Runs inside the connector's signal, after the event has been written down.
    std::function<void(const QByteArray& event)> inside;

private:
    void record(const QByteArray& line)
    {
        events.append(line);
        const qsizetype blank = line.indexOf(' ');
        notify(blank < 0 ? line : line.left(blank));
    }
    void notify(const QByteArray& event)
    {
        if (inside) inside(event);
    }
};

// The remote host: a plain listener on 127.0.0.1 that keeps what it receives and can
// greet each connection and hang up.
class Target : public QObject
{
public:
    Target()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* peer = server.nextPendingConnection()) {
                peers.append(peer);
                received.append(QByteArray());
                const qsizetype index = peers.size() - 1;
                connect(peer, &QTcpSocket::readyRead, this,
                        [this, peer, index] { received[index] += peer->readAll(); });
                if (greeting) peer->write(greeting(int(peers.size())));
                if (closeAfterGreeting) peer->disconnectFromHost();
            }
        });
        server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return server.serverPort(); }
    bool peerClosed(int connection) const
    {
        const QTcpSocket* peer = peers.value(connection - 1);
        return peer && peer->state() == QAbstractSocket::UnconnectedState;
    }

    QTcpServer server;
    QList<QPointer<QTcpSocket>> peers;
    QByteArrayList received; // per connection, 0-based
    std::function<QByteArray(int connection)> greeting;
    bool closeAfterGreeting = false;
};

// "g1", "g2", ...: tells the connections apart on the receiving side.
QByteArray numberedGreeting(int connection)
{
    return "g" + QByteArray::number(connection);
}

void throughProxy(socks5& connector, const SocksProxy& proxy)
{
    connector.setSocksHost("127.0.0.1");
    connector.setSocksPort(proxy.port());
    connector.setUseproxy(true);
}

QByteArray connectRequest(const QByteArray& address, quint16 port)
{
    return QByteArray::fromHex("05010001") + address + socks5::PortToBytes(port);
}

const QByteArray kLoopback = QByteArray::fromHex("7f000001");

// Stands for the target's port in a table of numeric port arguments.
constexpr qlonglong kTargetPortNumber = std::numeric_limits<qlonglong>::min();

} // namespace

class TestSocks5 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newComponentAndProperties();
    void modeIsFixedAtConnect_data();
    void modeIsFixedAtConnect();

    void directConnection();
    void proxyConnection();
    void connectRequestBytes_data();
    void connectRequestBytes();

    void methodRefused_data();
    void methodRefused();
    void connectRefused_data();
    void connectRefused();
    void unusableRemoteHost_data();
    void unusableRemoteHost();
    void replyInPieces_data();
    void replyInPieces();

    void portArgument_data();
    void portArgument();
    void connectionRefused_data();
    void connectionRefused();
    void disconnectRaisesNothing_data();
    void disconnectRaisesNothing();
    void sentBeforeDisConnect_data();
    void sentBeforeDisConnect();
    void sendWithoutConnection_data();
    void sendWithoutConnection();
    void remoteClose_data();
    void remoteClose();
    void receiverReenters_data();
    void receiverReenters();
    void peerThatDoesNotRead();
    void movesOfAConnection_data();
    void movesOfAConnection();
};

void TestSocks5::newComponentAndProperties()
{
    socks5 connector;
    QCOMPARE(connector.State(), 0);
    QCOMPARE(connector.SockState(), 0);
    QCOMPARE(connector.SocksHost(), QByteArray("127.0.0.1"));
    QCOMPARE(connector.SocksPort(), 1080);
    QCOMPARE(connector.useproxy(), false);

    QSignalSpy changed(&connector, &socks5::propertiesChanged);
    connector.setSocksHost("10.1.2.3");
    QCOMPARE(changed.count(), 1);
    connector.setSocksPort(1081);
    QCOMPARE(changed.count(), 2);
    connector.setUseproxy(true);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(connector.property("SocksHost").toByteArray(), QByteArray("10.1.2.3"));
    QCOMPARE(connector.property("SocksPort").toInt(), 1081);
    QCOMPARE(connector.property("useproxy").toBool(), true);
    QVERIFY(connector.setProperty("SocksPort", 1082));
    QCOMPARE(changed.count(), 4);
}

void TestSocks5::modeIsFixedAtConnect_data()
{
    QTest::addColumn<bool>("proxyAtConnect");
    QTest::newRow("proxy, switched off while negotiating") << true;
    QTest::newRow("direct, switched to proxy while connected") << false;
}

// A settings change must not reinterpret a connection that is already running: the
// proxy's reply would otherwise leak out as data, or data be taken for a proxy reply.
void TestSocks5::modeIsFixedAtConnect()
{
    QFETCH(bool, proxyAtConnect);
    Target target;
    target.greeting = numberedGreeting;
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    socks5 connector;
    Recorder rec(&connector);
    if (proxyAtConnect)
        throughProxy(connector, proxy);
    else
        connector.setSocksPort(proxy.port());

    connector.Connect("127.0.0.1", target.port());
    connector.setUseproxy(!proxyAtConnect);

    QTRY_COMPARE(rec.events, (QByteArrayList{"Connect", arrival("g1")}));
    QCOMPARE(connector.State(), proxyAtConnect ? 7 : 0);
    QCOMPARE(proxy.connectionCount(), proxyAtConnect ? 1 : 0);
}

void TestSocks5::directConnection()
{
    Target target;
    socks5 connector;
    Recorder rec(&connector);
    connector.Connect("127.0.0.1", QByteArray::number(target.port()));
    QCOMPARE(connector.stage(), socks5::Stage::Connecting);
    QCOMPARE(connector.State(), 1);
    QCOMPARE(connector.SockState(), 1);

    QTRY_COMPARE(rec.events, QByteArrayList{"Connect"});
    QCOMPARE(connector.stage(), socks5::Stage::Direct);
    QCOMPARE(connector.State(), 0);
    QCOMPARE(connector.SockState(), 7);
    QTRY_COMPARE(target.peers.size(), 1);

    const QByteArray up = allByteValues(256);
    connector.SendData(up);
    QTRY_COMPARE(target.received.value(0).size(), up.size());
    QCOMPARE(target.received.value(0), up);

    const QByteArray down = allByteValues(256);
    target.peers.at(0)->write(down);
    QTRY_COMPARE(rec.received.size(), down.size());
    QCOMPARE(rec.received, down);
    QCOMPARE(rec.events, (QByteArrayList{"Connect", arrival(down)}));
    QVERIFY(rec.totalsMatch);
}

void TestSocks5::proxyConnection()
{
    Target target;
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    socks5 connector;
    Recorder rec(&connector);
    throughProxy(connector, proxy);

    connector.Connect("127.0.0.1", target.port());
    QCOMPARE(connector.stage(), socks5::Stage::ReachingProxy);
    QTRY_COMPARE(rec.events, QByteArrayList{"Connect"});
    QCOMPARE(connector.stage(), socks5::Stage::Tunnel);
    QCOMPARE(connector.State(), 7);
    QCOMPARE(connector.SockState(), 4);
    QCOMPARE(proxy.negotiationBytes(1), kGreeting + connectRequest(kLoopback, target.port()));
    QCOMPARE(proxy.requestedHost(1), QByteArray("127.0.0.1"));
    QCOMPARE(proxy.requestedPort(1), target.port());
    QTRY_COMPARE(target.peers.size(), 1);

    const QByteArray up = allByteValues(256);
    connector.SendData(up);
    QTRY_COMPARE(target.received.value(0).size(), up.size());
    QCOMPARE(target.received.value(0), up);

    const QByteArray down = allByteValues(256);
    target.peers.at(0)->write(down);
    QTRY_COMPARE(rec.received.size(), down.size());
    QCOMPARE(rec.events, (QByteArrayList{"Connect", arrival(down)}));
    QVERIFY(rec.totalsMatch);
}

void TestSocks5::connectRequestBytes_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("loopback") << QByteArray("127.0.0.1") << QByteArray("1080")
                              << QByteArray::fromHex("050100017f0000010438");
    QTest::newRow("every byte of the address") << QByteArray("127.1.2.3") << QByteArray("6699")
                                               << QByteArray::fromHex("050100017f0102031a2b");
    QTest::newRow("highest port") << QByteArray("127.0.0.1") << QByteArray("65535")
                                  << QByteArray::fromHex("050100017f000001ffff");
    QTest::newRow("port zero") << QByteArray("127.0.0.1") << QByteArray("0")
                               << QByteArray::fromHex("050100017f0000010000");
}

void TestSocks5::connectRequestBytes()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, port);
    QFETCH(QByteArray, request);
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    proxy.sendConnectReply = false;
    socks5 connector;
    Recorder rec(&connector);
    throughProxy(connector, proxy);
    QSignalSpy negotiated(&proxy, &SocksProxy::negotiated);

    connector.Connect(host, port);
    QVERIFY(negotiated.wait());
    QCOMPARE(proxy.negotiationBytes(1), kGreeting + request);
    QCOMPARE(connector.stage(), socks5::Stage::ConnectSent);
    QCOMPARE(connector.State(), 1);
    QCOMPARE(connector.SockState(), 3);
    QCOMPARE(rec.events, QByteArrayList{});
}

void TestSocks5::methodRefused_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("no acceptable methods") << 0xFF << QByteArray("No Acceptable Methods");
    // Not offered without a user name; a proxy that picks it anyway wants one.
    QTest::newRow("user name and password")
        << 0x02
        << QByteArray("The SOCKS5 proxy asks for a Username and Password: give them with the "
                      "proxy settings.");
    QTest::newRow("GSSAPI") << 0x01 << QByteArray("ProxletError: Method Not understood!");
    QTest::newRow("private method") << 0x80 << QByteArray("ProxletError: Method Not understood!");
}

// After a refusal the connector sends nothing more of its own, keeps the proxy connection
// open, and ignores whatever the proxy says next.
void TestSocks5::methodRefused()
{
    QFETCH(int, method);
    QFETCH(QByteArray, text);
    Target target;
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    proxy.methodReply = quint8(method);
    socks5 connector;
    Recorder rec(&connector);
    throughProxy(connector, proxy);

    connector.Connect("127.0.0.1", target.port());
    QTRY_COMPARE(rec.events, QByteArrayList{error("SocksError", method, text)});
    QCOMPARE(connector.stage(), socks5::Stage::MethodRefused);
    QCOMPARE(connector.State(), 1);
    QCOMPARE(connector.SockState(), 2);

    // Anything the connector had sent after the refusal would be on the wire before this.
    connector.SendData("mark");
    QTRY_COMPARE(proxy.negotiationBytes(1), kGreeting + "mark");
    QVERIFY(proxy.clientConnected(1));

    proxy.sendToClient(1, QByteArray::fromHex("050005000001000000000000") + "late");
    proxy.closeClient(1);
    QTRY_COMPARE(rec.events, (QByteArrayList{error("SocksError", method, text), "Close"}));
    QCOMPARE(target.peers.size(), 0);
}

void TestSocks5::connectRefused_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("text");

    const QByteArray what = "What?!?!?! What the fucking SocksServer meen?!?!!?";
    QTest::newRow("1") << 1 << QByteArray("general SOCKS server failure");
    QTest::newRow("2") << 2 << QByteArray("connection not allowed by ruleset");
    QTest::newRow("3") << 3 << QByteArray("Network unreachable");
    QTest::newRow("4") << 4 << QByteArray("Host unreachable");
    QTest::newRow("5") << 5 << QByteArray("Connection refused");
    QTest::newRow("6") << 6 << QByteArray("TTL expired");
    QTest::newRow("7") << 7 << QByteArray("Command not supported");
    QTest::newRow("8") << 8 << QByteArray("Address type not supported");
    QTest::newRow("9") << 9 << what;
    QTest::newRow("200") << 200 << what;
    QTest::newRow("255") << 255 << what;
}

void TestSocks5::connectRefused()
{
    QFETCH(int, code);
    QFETCH(QByteArray, text);
    Target target;
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    proxy.connectReply = quint8(code);
    socks5 connector;
    Recorder rec(&connector);
    throughProxy(connector, proxy);

    connector.Connect("127.0.0.1", target.port());
    const QByteArray refusal = error("SocksConnectError", code, text);
    QTRY_COMPARE(rec.events, QByteArrayList{refusal});
    QCOMPARE(connector.stage(), socks5::Stage::ConnectRefused);
    QCOMPARE(connector.State(), 1);
    QCOMPARE(connector.SockState(), 0);
    QCOMPARE(proxy.negotiationBytes(1), kGreeting + connectRequest(kLoopback, target.port()));
    QVERIFY(proxy.clientConnected(1));

    // A grant after the refusal changes nothing.
    proxy.sendToClient(1, QByteArray::fromHex("05000001000000000000") + "late");
    proxy.closeClient(1);
    QTRY_COMPARE(rec.events, (QByteArrayList{refusal, "Close"}));
    QCOMPARE(connector.SockState(), 0);
}

void TestSocks5::unusableRemoteHost_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("num");
    QTest::addColumn<QByteArray>("text");

    const QByteArray noDns = "Error only Real IP's (no DNS) allowed!";
    const QByteArray invalid = "Invalid procedure call or argument";
    QTest::newRow("empty") << QByteArray() << 13 << noDns;
    QTest::newRow("three parts") << QByteArray("127.0.1") << 13 << noDns;
    QTest::newRow("part above 255") << QByteArray("127.0.0.256") << 5 << invalid;
}

// An address that is no address (a host name goes to the proxy as a name) never becomes a
// CONNECT, and the connection to the proxy stays open for the user to close.
void TestSocks5::unusableRemoteHost()
{
    QFETCH(QByteArray, host);
    QFETCH(int, num);
    QFETCH(QByteArray, text);
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    socks5 connector;
    Recorder rec(&connector);
    throughProxy(connector, proxy);

    connector.Connect(host, 80);
    QTRY_COMPARE(rec.events, QByteArrayList{error("SocksError", num, text)});
    QCOMPARE(connector.stage(), socks5::Stage::RequestUnsendable);
    QCOMPARE(connector.State(), 1);
    QCOMPARE(connector.SockState(), 3);

    connector.SendData("mark");
    QTRY_COMPARE(proxy.negotiationBytes(1), kGreeting + "mark");
    QVERIFY(proxy.clientConnected(1));
}

void TestSocks5::replyInPieces_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("methodReply");
    QTest::addColumn<int>("connectReply");
    QTest::addColumn<QByteArray>("grantedReply");
    QTest::addColumn<QByteArray>("trailing");
    QTest::addColumn<QByteArrayList>("expected");

    const QByteArray v4 = QByteArray::fromHex("050000017f0000010438");
    const QByteArray v6 =
        QByteArray::fromHex("05000004") + QByteArray(15, '\0') + '\1' + QByteArray::fromHex("0438");
    const QByteArray name =
        QByteArray::fromHex("0500000309") + "localhost" + QByteArray::fromHex("0438");
    const QByteArray emptyName = QByteArray::fromHex("05000003000438");
    // No length is known for this address type, so no byte after it can be data.
    const QByteArray unknownType = QByteArray::fromHex("050000097f0000010438");
    // The target greets once the relay is up, so it always comes after the reply.
    const QByteArray payload = QByteArray::fromHex("00ff05000001") + "data";

    for (const int chunk : {0, 1, 3}) {
        const QByteArray pieces =
            chunk ? QByteArray::number(chunk) + " byte pieces" : QByteArray("whole");
        const auto row = [&pieces](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", name, pieces.constData());
        };
        row("granted") << chunk << 0 << 0 << v4 << QByteArray()
                       << QByteArrayList{"Connect", arrival("g1")};
        row("granted, payload behind") << chunk << 0 << 0 << v4 << payload
                                       << QByteArrayList{"Connect", arrival(payload + "g1")};
        row("IPv6 bound address, payload behind")
            << chunk << 0 << 0 << v6 << payload
            << QByteArrayList{"Connect", arrival(payload + "g1")};
        row("domain bound address, payload behind")
            << chunk << 0 << 0 << name << payload
            << QByteArrayList{"Connect", arrival(payload + "g1")};
        row("empty domain, payload behind") << chunk << 0 << 0 << emptyName << payload
                                            << QByteArrayList{"Connect", arrival(payload + "g1")};
        row("unknown address type, payload behind")
            << chunk << 0 << 0 << unknownType << payload
            << QByteArrayList{error("SocksConnectError", 8, "Address type not supported"), "Close"};
        row("method refused") << chunk << 0xFF << 0 << QByteArray() << QByteArray()
                              << QByteArrayList{error("SocksError", 255, "No Acceptable Methods"),
                                                "Close"};
        row("CONNECT refused") << chunk << 0 << 5 << QByteArray() << QByteArray()
                               << QByteArrayList{
                                      error("SocksConnectError", 5, "Connection refused"), "Close"};
    }
}

// However the proxy cuts its replies, the events are the same and no reply byte is
// taken for data, nor a data byte for part of a reply.
void TestSocks5::replyInPieces()
{
    QFETCH(int, chunk);
    QFETCH(int, methodReply);
    QFETCH(int, connectReply);
    QFETCH(QByteArray, grantedReply);
    QFETCH(QByteArray, trailing);
    QFETCH(QByteArrayList, expected);
    Target target;
    target.greeting = numberedGreeting;
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    proxy.replyChunkSize = chunk;
    proxy.methodReply = quint8(methodReply);
    proxy.connectReply = quint8(connectReply);
    proxy.grantedReply = grantedReply;
    proxy.trailingAfterReply = trailing;
    socks5 connector;
    Recorder rec(&connector);
    throughProxy(connector, proxy);

    connector.Connect("127.0.0.1", target.port());
    QTRY_VERIFY(!rec.events.isEmpty());
    if (expected.last() == "Close") proxy.closeClient(1);
    QTRY_COMPARE(rec.events, expected);
    QVERIFY(rec.totalsMatch);
}

void TestSocks5::portArgument_data()
{
    QTest::addColumn<QVariant>("port"); // text ("%1" stands for the target's port) or number
    QTest::addColumn<int>("socksPort"); // 0: the proxy's
    QTest::addColumn<QByteArray>("failure");

    const QByteArray mismatch = error("SocksConnectError", 13, "Type mismatch");
    const QByteArray overflow = error("SocksConnectError", 6, "Overflow");
    QTest::newRow("text") << QVariant(QByteArray("%1")) << 0 << QByteArray();
    QTest::newRow("blanks around") << QVariant(QByteArray(" \t%1  ")) << 0 << QByteArray();
    QTest::newRow("number") << QVariant(kTargetPortNumber) << 0 << QByteArray();
    QTest::newRow("not a number") << QVariant(QByteArray("abc")) << 0 << mismatch;
    QTest::newRow("empty") << QVariant(QByteArray()) << 0 << mismatch;
    QTest::newRow("blanks only") << QVariant(QByteArray("  ")) << 0 << mismatch;
    QTest::newRow("digits then letters") << QVariant(QByteArray("80x")) << 0 << mismatch;
    QTest::newRow("blank inside") << QVariant(QByteArray("1 2")) << 0 << mismatch;
    QTest::newRow("hexadecimal") << QVariant(QByteArray("0x50")) << 0 << mismatch;
    QTest::newRow("minus alone") << QVariant(QByteArray("-")) << 0 << mismatch;
    QTest::newRow("negative text") << QVariant(QByteArray("-1")) << 0 << overflow;
    QTest::newRow("above 65535") << QVariant(QByteArray("65536")) << 0 << overflow;
    QTest::newRow("beyond 64 bits")
        << QVariant(QByteArray("99999999999999999999")) << 0 << overflow;
    QTest::newRow("negative number") << QVariant(qlonglong(-2)) << 0 << overflow;
    QTest::newRow("number above 65535") << QVariant(qlonglong(65536)) << 0 << overflow;
    QTest::newRow("proxy port above 65535") << QVariant(QByteArray("%1")) << 70000 << overflow;
}

// Through the proxy, so that any connection attempt at all would show up at it.
void TestSocks5::portArgument()
{
    QFETCH(QVariant, port);
    QFETCH(int, socksPort);
    QFETCH(QByteArray, failure);
    Target target;
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    socks5 connector;
    Recorder rec(&connector);
    throughProxy(connector, proxy);
    if (socksPort) connector.setSocksPort(socksPort);

    if (port.typeId() == QMetaType::QByteArray) {
        connector.Connect("127.0.0.1",
                          port.toByteArray().replace("%1", QByteArray::number(target.port())));
    } else {
        const qint64 number = port.toLongLong();
        connector.Connect("127.0.0.1", number == kTargetPortNumber ? target.port() : number);
    }

    if (failure.isEmpty()) {
        QTRY_COMPARE(rec.events, QByteArrayList{"Connect"});
        QCOMPARE(proxy.requestedPort(1), target.port());
        return;
    }
    QCOMPARE(rec.events, QByteArrayList{failure});
    QCOMPARE(connector.stage(), socks5::Stage::PortRefused);
    QCOMPARE(connector.State(), 1);
    QCOMPARE(connector.SockState(), 1);

    // The component is still usable, and the failed call never reached the proxy.
    connector.setSocksPort(proxy.port());
    connector.Connect("127.0.0.1", target.port());
    QTRY_COMPARE(rec.events, (QByteArrayList{failure, "Connect"}));
    QCOMPARE(proxy.connectionCount(), 1);
}

void TestSocks5::connectionRefused_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::newRow("direct") << false;
    QTest::newRow("proxy") << true;
}

void TestSocks5::connectionRefused()
{
    QFETCH(bool, proxy);
    const quint16 refusing = closedPort();
    QVERIFY(refusing != 0);
    socks5 connector;
    Recorder rec(&connector);
    if (proxy) {
        connector.setUseproxy(true);
        connector.setSocksPort(refusing);
        connector.Connect("127.0.0.1", 80);
    } else {
        connector.Connect("127.0.0.1", refusing);
    }

    QTRY_COMPARE(rec.events.size(), 1);
    const QByteArray prefix = "SocksConnectionError 10061 ";
    QVERIFY2(rec.events.at(0).startsWith(prefix), rec.events.at(0).constData());
    QVERIFY(rec.events.at(0).size() > prefix.size());
    // The stage stays where the failure found it, and the failed socket is let go.
    QCOMPARE(connector.stage(), proxy ? socks5::Stage::ReachingProxy : socks5::Stage::Connecting);
    QCOMPARE(connector.State(), 1);
    QCOMPARE(connector.SockState(), 1);
    connector.SendData("x");
    QCOMPARE(rec.events.last(), error("ConError", 10057, "Socket is not connected"));
    QCOMPARE(rec.events.size(), 2);
}

void TestSocks5::disconnectRaisesNothing_data()
{
    QTest::addColumn<QByteArray>("stage");
    QTest::newRow("never connected") << QByteArray("new");
    QTest::newRow("still connecting") << QByteArray("connecting");
    QTest::newRow("direct, connected") << QByteArray("direct");
    QTest::newRow("proxy, waiting for the CONNECT reply") << QByteArray("negotiating");
    QTest::newRow("proxy, relaying") << QByteArray("relaying");
}

void TestSocks5::disconnectRaisesNothing()
{
    QFETCH(QByteArray, stage);
    Target target;
    target.greeting = numberedGreeting;
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    proxy.sendConnectReply = stage != "negotiating";
    socks5 connector;
    Recorder rec(&connector);
    if (stage == "negotiating" || stage == "relaying") throughProxy(connector, proxy);

    QByteArrayList before;
    if (stage != "new") connector.Connect("127.0.0.1", target.port());
    if (stage == "direct" || stage == "relaying") {
        before = {"Connect", arrival("g1")};
        QTRY_COMPARE(rec.events, before);
    } else if (stage == "negotiating") {
        QTRY_COMPARE(connector.SockState(), 3);
    }

    connector.DisConnect();
    QCOMPARE(connector.State(), 0);
    QCOMPARE(connector.SockState(), 0);
    QCOMPARE(rec.events, before);

    if (stage == "direct" || stage == "relaying") QTRY_VERIFY(target.peerClosed(1));
    if (stage == "negotiating" || stage == "relaying") QTRY_VERIFY(!proxy.clientConnected(1));
    if (stage == "connecting") {
        // Whatever the dropped attempt still had in flight must not surface in the next one.
        // The dropped attempt may or may not have reached the target; the greeting
        // received must be the one of its last connection.
        connector.Connect("127.0.0.1", target.port());
        QTRY_COMPARE(rec.events.size(), 2);
        before = {"Connect", arrival(numberedGreeting(int(target.peers.size())))};
    }
    QCOMPARE(rec.events, before);
}

void TestSocks5::sentBeforeDisConnect_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QByteArray>("closeBy"); // DisConnect, Connect (elsewhere) or delete
    for (const bool proxy : {false, true}) {
        for (const char* closeBy : {"DisConnect", "Connect", "delete"})
            QTest::addRow("%s, %s", proxy ? "proxy" : "direct", closeBy)
                << proxy << QByteArray(closeBy);
    }
}

// Closing right after the last SendData, as a user does with a final message, must still
// deliver that message: closing a connection is not throwing its output away.
void TestSocks5::sentBeforeDisConnect()
{
    QFETCH(bool, proxy);
    QFETCH(QByteArray, closeBy);
    Target target;
    Target elsewhere;
    SocksProxy socksProxy;
    QVERIFY(socksProxy.listen());
    auto connector = std::make_unique<socks5>();
    Recorder rec(connector.get());
    if (proxy) throughProxy(*connector, socksProxy);

    connector->Connect("127.0.0.1", target.port());
    QTRY_COMPARE(rec.events, QByteArrayList{"Connect"});
    QTRY_COMPARE(target.peers.size(), 1);

    const QByteArray last = allByteValues(16);
    connector->SendData(last);
    if (closeBy == "DisConnect")
        connector->DisConnect();
    else if (closeBy == "Connect")
        connector->Connect("127.0.0.1", elsewhere.port());
    else
        connector.reset();

    QTRY_VERIFY(target.peerClosed(1));
    QCOMPARE(target.received.value(0).size(), last.size());
    QCOMPARE(target.received.value(0), last);
    if (closeBy == "Connect")
        QTRY_COMPARE(rec.events, (QByteArrayList{"Connect", "Connect"}));
    else
        QCOMPARE(rec.events, QByteArrayList{"Connect"});
}

void TestSocks5::sendWithoutConnection_data()
{
    QTest::addColumn<bool>("afterDisConnect");
    QTest::newRow("new component") << false;
    QTest::newRow("after DisConnect") << true;
}

void TestSocks5::sendWithoutConnection()
{
    QFETCH(bool, afterDisConnect);
    Target target;
    socks5 connector;
    Recorder rec(&connector);
    if (afterDisConnect) {
        connector.Connect("127.0.0.1", target.port());
        QTRY_COMPARE(rec.events, QByteArrayList{"Connect"});
        connector.DisConnect();
        rec.events.clear();
    }
    connector.SendData("x");
    QCOMPARE(rec.events, QByteArrayList{error("ConError", 10057, "Socket is not connected")});
}

void TestSocks5::remoteClose_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::newRow("direct") << false;
    QTest::newRow("proxy") << true;
}

// The peer's last bytes come first, then Close; the close is not an error, and the
// state stays as it was.
void TestSocks5::remoteClose()
{
    QFETCH(bool, proxy);
    const QByteArray last = allByteValues(64);
    Target target;
    target.greeting = [last](int) { return last; };
    target.closeAfterGreeting = true;
    SocksProxy socksProxy;
    QVERIFY(socksProxy.listen());
    socks5 connector;
    Recorder rec(&connector);
    if (proxy) throughProxy(connector, socksProxy);

    connector.Connect("127.0.0.1", target.port());
    QTRY_COMPARE(rec.events, (QByteArrayList{"Connect", arrival(last), "Close"}));
    QCOMPARE(connector.State(), proxy ? 7 : 0);
    QCOMPARE(connector.SockState(), proxy ? 4 : 7);

    connector.SendData("x");
    QCOMPARE(rec.events.last(), error("ConError", 10057, "Socket is not connected"));
}

void TestSocks5::receiverReenters_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QByteArray>("trailing"); // what the proxy sends behind its grant
    QTest::addColumn<bool>("targetHangsUp");  // after its greeting
    QTest::addColumn<QByteArray>("during");   // the event the receiver acts in, once
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArrayList>("expected");

    const QByteArray none;
    QTest::newRow("direct: DisConnect in Connect")
        << false << none << false << QByteArray("Connect") << QByteArray("DisConnect")
        << QByteArrayList{"Connect"};
    QTest::newRow("direct: Connect in Connect")
        << false << none << false << QByteArray("Connect") << QByteArray("Connect")
        << QByteArrayList{"Connect", "Connect", arrival("g2")};
    QTest::newRow("direct: DisConnect in DataArrival before the close")
        << false << none << true << QByteArray("DataArrival") << QByteArray("DisConnect")
        << QByteArrayList{"Connect", arrival("g1")};
    QTest::newRow("direct: Connect in DataArrival before the close")
        << false << none << true << QByteArray("DataArrival") << QByteArray("Connect")
        << QByteArrayList{"Connect", arrival("g1"), "Connect", arrival("g2"), "Close"};
    QTest::newRow("direct: Connect in Close")
        << false << none << true << QByteArray("Close") << QByteArray("Connect")
        << QByteArrayList{"Connect", arrival("g1"), "Close", "Connect", arrival("g2"), "Close"};
    QTest::newRow("direct: delete in DataArrival before the close")
        << false << none << true << QByteArray("DataArrival") << QByteArray("delete")
        << QByteArrayList{"Connect", arrival("g1")};
    QTest::newRow("direct: delete in Close")
        << false << none << true << QByteArray("Close") << QByteArray("delete")
        << QByteArrayList{"Connect", arrival("g1"), "Close"};

    // The payload behind the grant would be raised from the same notification as Connect.
    QTest::newRow("proxy: DisConnect in Connect, payload behind the grant")
        << true << QByteArray("T") << false << QByteArray("Connect") << QByteArray("DisConnect")
        << QByteArrayList{"Connect"};
    QTest::newRow("proxy: Connect in Connect, payload behind the grant")
        << true << QByteArray("T") << false << QByteArray("Connect") << QByteArray("Connect")
        << QByteArrayList{"Connect", "Connect", arrival("Tg2")};
    QTest::newRow("proxy: delete in Connect, payload behind the grant")
        << true << QByteArray("T") << false << QByteArray("Connect") << QByteArray("delete")
        << QByteArrayList{"Connect"};
    QTest::newRow("proxy: DisConnect in DataArrival of the payload behind the grant")
        << true << QByteArray("T") << false << QByteArray("DataArrival") << QByteArray("DisConnect")
        << QByteArrayList{"Connect", arrival("T")};
}

void TestSocks5::receiverReenters()
{
    QFETCH(bool, proxy);
    QFETCH(QByteArray, trailing);
    QFETCH(bool, targetHangsUp);
    QFETCH(QByteArray, during);
    QFETCH(QByteArray, action);
    QFETCH(QByteArrayList, expected);
    Target target;
    // A greeting coming in right behind the payload could share its arrival.
    if (trailing.isEmpty() || during != "DataArrival") target.greeting = numberedGreeting;
    target.closeAfterGreeting = targetHangsUp;
    SocksProxy socksProxy;
    QVERIFY(socksProxy.listen());
    socksProxy.trailingAfterReply = trailing;
    auto connector = std::make_unique<socks5>();
    Recorder rec(connector.get());
    if (proxy) throughProxy(*connector, socksProxy);

    bool acted = false;
    rec.inside = [&](const QByteArray& event) {
        if (acted || event != during) return;
        acted = true;
        if (action == "DisConnect")
            connector->DisConnect();
        else if (action == "Connect")
            connector->Connect("127.0.0.1", target.port());
        else
            connector.reset();
    };
    connector->Connect("127.0.0.1", target.port());

    QTRY_COMPARE(rec.events, expected);
    QVERIFY(acted);
    if (action == "delete") {
        QVERIFY(rec.connector.isNull());
        return;
    }
    if (action == "DisConnect") {
        QCOMPARE(connector->State(), 0);
        QCOMPARE(connector->SockState(), 0);
        // The peer sees the connection go, and nothing more reaches the receiver.
        if (proxy)
            QTRY_VERIFY(!socksProxy.clientConnected(1));
        else
            QTRY_VERIFY(target.peerClosed(1));
        QCOMPARE(rec.events, expected);
    }
}

// What waits to be sent to a peer that reads nothing stays bounded, and the sender hears
// why its data went nowhere.
void TestSocks5::peerThatDoesNotRead()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QPointer<QTcpSocket> peer;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        peer = server.nextPendingConnection();
        peer->setReadBufferSize(1024); // Qt stops reading, the kernel's buffers fill
    });
    socks5 connector;
    connector.maxQueuedBytes = 1024 * 1024;
    Recorder rec(&connector);
    connector.Connect("127.0.0.1", server.serverPort());
    QTRY_COMPARE(rec.events, QByteArrayList{"Connect"});

    const QByteArray chunk(256 * 1024, 'x');
    qint64 mostQueued = 0;
    const auto refused = [&] {
        return rec.events.size() > 1 && rec.events.last().startsWith("ConError 10055 ");
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < 4 && !refused(); ++i) {
                connector.SendData(chunk);
                mostQueued = std::max(mostQueued, connector.QueuedBytes());
            }
            return refused();
        },
        10000));
    QVERIFY2(mostQueued <= connector.maxQueuedBytes, QByteArray::number(mostQueued).constData());
    QVERIFY2(rec.events.last().contains("does not read"), rec.events.last().constData());
}

void TestSocks5::movesOfAConnection_data()
{
    using S = socks5::Stage;
    QTest::addColumn<S>("from");
    QTest::addColumn<S>("to");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("direct: connected") << S::Connecting << S::Direct << true;
    QTest::newRow("proxy reached: methods offered") << S::ReachingProxy << S::MethodSent << true;
    QTest::newRow("no acceptable method") << S::MethodSent << S::MethodRefused << true;
    QTest::newRow("login chosen") << S::MethodSent << S::LoginSent << true;
    QTest::newRow("login too long to send") << S::MethodSent << S::LoginUnsendable << true;
    QTest::newRow("no login: CONNECT") << S::MethodSent << S::ConnectSent << true;
    QTest::newRow("host not sendable") << S::MethodSent << S::RequestUnsendable << true;
    QTest::newRow("login refused") << S::LoginSent << S::LoginRefused << true;
    QTest::newRow("login accepted: CONNECT") << S::LoginSent << S::ConnectSent << true;
    QTest::newRow("CONNECT refused") << S::ConnectSent << S::ConnectRefused << true;
    QTest::newRow("CONNECT granted") << S::ConnectSent << S::Tunnel << true;
    QTest::newRow("DisConnect from the tunnel") << S::Tunnel << S::Idle << true;
    QTest::newRow("Connect after a refusal") << S::LoginRefused << S::ReachingProxy << true;
    QTest::newRow("a bad port after a connection") << S::Direct << S::PortRefused << true;

    QTest::newRow("no tunnel without CONNECT") << S::MethodSent << S::Tunnel << false;
    QTest::newRow("no CONNECT before the methods") << S::ReachingProxy << S::ConnectSent << false;
    QTest::newRow("a direct connection negotiates nothing")
        << S::Connecting << S::MethodSent << false;
    QTest::newRow("a proxied one is never direct") << S::ReachingProxy << S::Direct << false;
    QTest::newRow("the method is not refused after the login")
        << S::LoginSent << S::MethodRefused << false;
    QTest::newRow("no second login") << S::ConnectSent << S::LoginSent << false;
    QTest::newRow("a refusal stays a refusal") << S::ConnectRefused << S::Tunnel << false;
    QTest::newRow("nor does a refused method go on") << S::MethodRefused << S::ConnectSent << false;
    QTest::newRow("a granted tunnel is not refused") << S::Tunnel << S::ConnectRefused << false;
    QTest::newRow("nothing follows a refused port") << S::PortRefused << S::Direct << false;
}

void TestSocks5::movesOfAConnection()
{
    QFETCH(socks5::Stage, from);
    QFETCH(socks5::Stage, to);
    QFETCH(bool, allowed);
    QCOMPARE(socks5::moveAllowed(from, to), allowed);
}

QTEST_GUILESS_MAIN(TestSocks5)
#include "tst_socks5.moc"
