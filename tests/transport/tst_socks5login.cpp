// SPDX-License-Identifier: GPL-3.0-or-later

// The connector's username/password login (RFC 1929) and its CONNECT by host name, against
// the project's SOCKS5 proxy fixture: what goes on the wire, what the proxy grants or
// refuses, and that the tunnel carries bytes once it is up.
#include "socksproxy.h"
#include "transport/socks5.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// The remote host: keeps what every connection sends.
class Target : public QObject
{
public:
    Target()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* peer = server.nextPendingConnection()) {
                ++connections;
                connect(peer, &QTcpSocket::readyRead, this,
                        [this, peer] { received += peer->readAll(); });
            }
        });
        server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return server.serverPort(); }

    QTcpServer server;
    int connections = 0;
    QByteArray received;
};

// Every event of the connector as one line.
struct Events
{
    explicit Events(socks5& connector)
    {
        QObject::connect(&connector, qOverload<>(&socks5::Connect), &connector,
                         [this] { lines << "Connect"; });
        const auto error = [this](const char* name) {
            return [this, name](qint32 num, const QByteArray& desc) {
                lines << QByteArray(name) + ' ' + QByteArray::number(num) + ' ' + desc;
            };
        };
        QObject::connect(&connector, &socks5::SocksError, &connector, error("SocksError"));
        QObject::connect(&connector, &socks5::SocksConnectError, &connector,
                         error("SocksConnectError"));
        QObject::connect(&connector, &socks5::SocksConnectionError, &connector,
                         error("SocksConnectionError"));
    }
    QByteArrayList lines;
};

QByteArray login(const QByteArray& user, const QByteArray& password)
{
    return QByteArray(1, '\x01') + char(user.size()) + user + char(password.size()) + password;
}

QByteArray byAddress(quint16 port)
{
    return QByteArray::fromHex("050100017f000001") + socks5::PortToBytes(port);
}

QByteArray byName(const QByteArray& name, quint16 port)
{
    return QByteArray::fromHex("05010003") + char(name.size()) + name + socks5::PortToBytes(port);
}

const QByteArray kPlainGreeting = QByteArray::fromHex("050100");
const QByteArray kLoginGreeting = QByteArray::fromHex("05020002");

} // namespace

class TestSocks5Login : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tunnelOpens_data();
    void tunnelOpens();
    void refusals_data();
    void refusals();
};

void TestSocks5Login::tunnelOpens_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("chunk");      // the proxy's replies in pieces of this size (0: whole)
    QTest::addColumn<bool>("proxyAuth"); // the proxy wants the login

    QTest::newRow("login, numeric address")
        << QByteArray("alice") << QByteArray("s3cr\xe9t") << QByteArray("127.0.0.1") << 0 << true;
    QTest::newRow("login, replies byte by byte")
        << QByteArray("alice") << QByteArray("pw") << QByteArray("127.0.0.1") << 1 << true;
    QTest::newRow("login at the longest, empty password")
        << QByteArray(255, 'u') << QByteArray() << QByteArray("127.0.0.1") << 0 << true;
    // Offering the login does not force it: a proxy without one takes method 0.
    QTest::newRow("user name set, proxy without login")
        << QByteArray("alice") << QByteArray("pw") << QByteArray("127.0.0.1") << 0 << false;
    QTest::newRow("no user name, host name")
        << QByteArray() << QByteArray() << QByteArray("napster.test") << 0 << false;
    QTest::newRow("login and host name, in pieces")
        << QByteArray("alice") << QByteArray("pw") << QByteArray("napster.test") << 3 << true;
}

// The greeting offers the login only with a user name; the CONNECT names the host as it
// was given when it is no address, so the proxy resolves it; the tunnel then carries data.
void TestSocks5Login::tunnelOpens()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, host);
    QFETCH(int, chunk);
    QFETCH(bool, proxyAuth);
    Target target;
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    proxy.replyChunkSize = chunk;
    proxy.names.insert("napster.test", "127.0.0.1");
    if (proxyAuth) {
        proxy.loginUser = user;
        proxy.loginPassword = password;
    }
    socks5 connector;
    Events events(connector);
    connector.setSocksHost("127.0.0.1");
    connector.setSocksPort(proxy.port());
    connector.setUseproxy(true);
    connector.setSocksUser(user);
    connector.setSocksPassword(password);

    connector.Connect(host, target.port());
    QTRY_COMPARE(events.lines, QByteArrayList{"Connect"});
    QCOMPARE(connector.State(), 7);
    QCOMPARE(connector.SockState(), 4);
    const bool numeric = host == "127.0.0.1";
    QByteArray wire = user.isEmpty() ? kPlainGreeting : kLoginGreeting;
    if (proxyAuth) wire += login(user, password);
    wire += numeric ? byAddress(target.port()) : byName(host, target.port());
    QCOMPARE(proxy.negotiationBytes(1), wire);
    QCOMPARE(proxy.requestedAddressType(1), numeric ? 1 : 3);
    QCOMPARE(proxy.requestedHost(1), host);
    if (proxyAuth) QCOMPARE(proxy.loginPasswordSent(1), password);

    connector.SendData("hello");
    QTRY_COMPARE(target.received, QByteArray("hello"));
    QCOMPARE(target.connections, 1);
}

void TestSocks5Login::refusals_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("wire"); // what the proxy receives; %P is the target's port
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<int>("sockState");
    QTest::addColumn<socks5::Stage>("stage");

    const QByteArray wrongLogin = login("alice", "wrong");
    QTest::newRow("wrong password")
        << QByteArray("alice") << QByteArray("wrong") << QByteArray("127.0.0.1")
        << kLoginGreeting + wrongLogin
        << QByteArray("SocksError 1 The SOCKS5 proxy refused the login of \"alice\" (status 1): "
                      "check the proxy's Username and Password.")
        << 5 << socks5::Stage::LoginRefused;
    // Without a user name the login is not offered; the proxy has nothing to choose.
    QTest::newRow("no user name for a proxy that wants one")
        << QByteArray() << QByteArray() << QByteArray("127.0.0.1") << kPlainGreeting
        << QByteArray("SocksError 255 No Acceptable Methods") << 2 << socks5::Stage::MethodRefused;
    QTest::newRow("user name too long")
        << QByteArray(256, 'u') << QByteArray("pw") << QByteArray("127.0.0.1") << kLoginGreeting
        << QByteArray("SocksError 5 The SOCKS5 Username and Password may hold at most 255 "
                      "characters each.")
        << 2 << socks5::Stage::LoginUnsendable;
    QTest::newRow("name the proxy cannot resolve")
        << QByteArray("alice") << QByteArray("secret") << QByteArray("nowhere.test")
        << kLoginGreeting + login("alice", "secret") + byName("nowhere.test", 0)
        << QByteArray("SocksConnectError 4 Host unreachable") << 0 << socks5::Stage::ConnectRefused;
    QTest::newRow("name too long")
        << QByteArray("alice") << QByteArray("secret") << QByteArray(256, 'h')
        << kLoginGreeting + login("alice", "secret")
        << QByteArray("SocksError 5 A host name for the SOCKS5 proxy may hold at most 255 "
                      "characters.")
        << 3 << socks5::Stage::RequestUnsendable;
}

// Each refusal is one event that names what went wrong (never the password), nothing
// more is sent, and the remote host is never reached.
void TestSocks5Login::refusals()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, event);
    QFETCH(int, sockState);
    QFETCH(socks5::Stage, stage);
    Target target;
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    proxy.loginUser = "alice";
    proxy.loginPassword = "secret";
    socks5 connector;
    Events events(connector);
    connector.setSocksHost("127.0.0.1");
    connector.setSocksPort(proxy.port());
    connector.setUseproxy(true);
    connector.setSocksUser(user);
    connector.setSocksPassword(password);

    // The unresolvable name's CONNECT carries the port 0; the others do not get that far.
    connector.Connect(host, host == "nowhere.test" ? 0 : target.port());
    QTRY_COMPARE(events.lines, QByteArrayList{event});
    QVERIFY(!event.contains("wrong") && !event.contains("secret"));
    QCOMPARE(connector.SockState(), sockState);
    QCOMPARE(connector.stage(), stage);
    // Anything sent after the refusal would be on the wire before this mark.
    connector.SendData("mark");
    QTRY_COMPARE(proxy.negotiationBytes(1), wire + "mark");
    QCOMPARE(events.lines.size(), 1);
    QCOMPARE(target.connections, 0);
}

QTEST_GUILESS_MAIN(TestSocks5Login)
#include "tst_socks5login.moc"
