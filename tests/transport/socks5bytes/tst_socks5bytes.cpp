// SPDX-License-Identifier: GPL-3.0-or-later

#include "transport/socketerrors.h"
#include "transport/socks5.h"
#include "transport/socks5reply.h"

#include <QTest>

// The connector's byte-level routines: the address and port bytes of the CONNECT
// request, the position routine they are built on, the reader of the proxy's replies,
// and the error numbers users see.
class TestSocks5Bytes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ipToBytes_data();
    void ipToBytes();
    void portToBytes_data();
    void portToBytes();
    void pos_data();
    void pos();
    void proxyReply_data();
    void proxyReply();
    void socketErrorNumbers_data();
    void socketErrorNumbers();
};

void TestSocks5Bytes::ipToBytes_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("bytes"); // empty: fails
    QTest::addColumn<int>("errorNumber");

    QTest::newRow("private") << QByteArray("192.168.0.1") << QByteArray::fromHex("c0a80001") << 0;
    QTest::newRow("fifth part ignored")
        << QByteArray("10.0.0.1.99") << QByteArray::fromHex("0a000001") << 0;
    QTest::newRow("lowest") << QByteArray("0.0.0.0") << QByteArray::fromHex("00000000") << 0;
    QTest::newRow("highest") << QByteArray("255.255.255.255") << QByteArray::fromHex("ffffffff")
                             << 0;
    QTest::newRow("leading zeros")
        << QByteArray("010.001.000.009") << QByteArray::fromHex("0a010009") << 0;
    QTest::newRow("minus zero") << QByteArray("-0.1.2.3") << QByteArray::fromHex("00010203") << 0;

    QTest::newRow("part above 255") << QByteArray("1.2.3.256") << QByteArray() << 5;
    QTest::newRow("first part above 255") << QByteArray("300.2.x.4") << QByteArray() << 5;
    QTest::newRow("negative part") << QByteArray("1.-2.3.4") << QByteArray() << 5;
    QTest::newRow("beyond 64 bits")
        << QByteArray("1.2.3.99999999999999999999999") << QByteArray() << 5;
    QTest::newRow("empty part") << QByteArray("1..3.4") << QByteArray() << 13;
    QTest::newRow("empty last part") << QByteArray("1.2.3.") << QByteArray() << 13;
    QTest::newRow("three parts") << QByteArray("1.2.3") << QByteArray() << 13;
    QTest::newRow("empty") << QByteArray() << QByteArray() << 13;
    QTest::newRow("host name") << QByteArray("example.com") << QByteArray() << 13;
    QTest::newRow("letters after digits") << QByteArray("1.2.3.4x") << QByteArray() << 13;
    QTest::newRow("blank in a part") << QByteArray("1.2. 3.4") << QByteArray() << 13;
    QTest::newRow("minus alone") << QByteArray("1.2.-.4") << QByteArray() << 13;
    QTest::newRow("plus sign") << QByteArray("1.2.+3.4") << QByteArray() << 13;
}

void TestSocks5Bytes::ipToBytes()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, bytes);
    QFETCH(int, errorNumber);

    const socks5::AddressBytes result = socks5::IpToBytes(host);
    QCOMPARE(result.ok, !bytes.isEmpty());
    if (result.ok) {
        QCOMPARE(result.bytes, bytes);
        return;
    }
    QCOMPARE(result.errorNumber, errorNumber);
    QCOMPARE(result.errorText, errorNumber == 13
                                   ? QByteArray("Error only Real IP's (no DNS) allowed!")
                                   : QByteArray("Invalid procedure call or argument"));
}

void TestSocks5Bytes::portToBytes_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0") << 0 << QByteArray::fromHex("0000");
    QTest::newRow("255") << 255 << QByteArray::fromHex("00ff");
    QTest::newRow("256") << 256 << QByteArray::fromHex("0100");
    QTest::newRow("1080") << 1080 << QByteArray::fromHex("0438");
    QTest::newRow("6699") << 6699 << QByteArray::fromHex("1a2b");
    QTest::newRow("65535") << 65535 << QByteArray::fromHex("ffff");
}

void TestSocks5Bytes::portToBytes()
{
    QFETCH(int, port);
    QFETCH(QByteArray, bytes);
    QCOMPARE(socks5::PortToBytes(quint16(port)), bytes);
}

void TestSocks5Bytes::pos_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<qsizetype>("result");
    QTest::newRow("dot inside") << QByteArray("192.168") << QByteArray(".") << qsizetype(3);
    QTest::newRow("first of several") << QByteArray("1.2.3") << QByteArray(".") << qsizetype(1);
    QTest::newRow("at the start") << QByteArray(".1") << QByteArray(".") << qsizetype(0);
    QTest::newRow("absent") << QByteArray("abc") << QByteArray(".") << qsizetype(3);
    QTest::newRow("empty text") << QByteArray() << QByteArray(".") << qsizetype(0);
    // Position minus length: for a longer search text that is not the count before it.
    QTest::newRow("longer search text") << QByteArray("xxxab") << QByteArray("ab") << qsizetype(2);
    // The formula would give -1 here; no count of characters is below 0.
    QTest::newRow("longer search text at the start")
        << QByteArray("abx") << QByteArray("ab") << qsizetype(0);
}

void TestSocks5Bytes::pos()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, what);
    QFETCH(qsizetype, result);
    QCOMPARE(socks5::pos(in, what), result);
}

void TestSocks5Bytes::proxyReply_data()
{
    QTest::addColumn<bool>("connect"); // false: the reply to the method selection
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");

    const auto row = [](const char* name, bool connect, const QByteArray& reply,
                        SocksReply::Status status, int code) {
        QTest::newRow(name) << connect << reply << int(status) << code;
    };
    row("method 0", false, QByteArray::fromHex("0500"), SocksReply::Accepted, 0);
    row("method 2", false, QByteArray::fromHex("0502"), SocksReply::Refused, 2);
    row("no acceptable method", false, QByteArray::fromHex("05ff"), SocksReply::Refused, 255);
    row("version not examined", false, QByteArray::fromHex("0400"), SocksReply::Accepted, 0);
    row("granted, IPv4", true, QByteArray::fromHex("050000017f0000010438"), SocksReply::Accepted,
        0);
    row("granted, IPv6", true,
        QByteArray::fromHex("05000004") + QByteArray(16, '\1') + QByteArray::fromHex("0438"),
        SocksReply::Accepted, 0);
    row("granted, domain", true, QByteArray::fromHex("0500000309") + "localhost" + "\4\x38",
        SocksReply::Accepted, 0);
    row("granted, empty domain", true, QByteArray::fromHex("05000003000438"), SocksReply::Accepted,
        0);
    row("granted, longest domain", true,
        QByteArray::fromHex("05000003ff") + QByteArray(255, 'd') + "\4\x38", SocksReply::Accepted,
        0);
    row("refused", true, QByteArray::fromHex("0505"), SocksReply::Refused, 5);
    row("refused, code 255", true, QByteArray::fromHex("05ff"), SocksReply::Refused, 255);
    row("address type 2", true, QByteArray::fromHex("05000002"), SocksReply::UnknownAddressType, 0);
    row("address type 0", true, QByteArray::fromHex("05000000"), SocksReply::UnknownAddressType, 0);
}

// Each reply is complete exactly at its last byte: any shorter piece waits for more, and
// bytes behind it (the remote host's data, a second reply) are never part of it. So
// however the proxy's bytes are cut, they read the same.
void TestSocks5Bytes::proxyReply()
{
    QFETCH(bool, connect);
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(int, code);
    const SocksReplyStep step = connect ? SocksReplyStep::Connect : SocksReplyStep::Method;
    QVERIFY(reply.size() <= kMaxSocksReply);

    for (qsizetype cut = 0; cut < reply.size(); ++cut) {
        const SocksReply part = ReadSocksReply(step, QByteArrayView(reply).first(cut));
        QCOMPARE(int(part.status), int(SocksReply::Incomplete));
        QCOMPARE(part.consumed, qsizetype(0));
    }
    for (const QByteArray& behind :
         {QByteArray(), QByteArray::fromHex("0500000100"), QByteArray(300, '\xff')}) {
        const SocksReply read = ReadSocksReply(step, reply + behind);
        QCOMPARE(int(read.status), status);
        QCOMPARE(int(read.code), code);
        QCOMPARE(read.consumed, reply.size());
    }
}

void TestSocks5Bytes::socketErrorNumbers_data()
{
    QTest::addColumn<QAbstractSocket::SocketError>("error");
    QTest::addColumn<int>("number");
    QTest::newRow("refused") << QAbstractSocket::ConnectionRefusedError << 10061;
    QTest::newRow("host not found") << QAbstractSocket::HostNotFoundError << 11001;
    QTest::newRow("timeout") << QAbstractSocket::SocketTimeoutError << 10060;
    QTest::newRow("address in use") << QAbstractSocket::AddressInUseError << 10048;
    QTest::newRow("access") << QAbstractSocket::SocketAccessError << 10013;
    QTest::newRow("remote closed") << QAbstractSocket::RemoteHostClosedError << 10054;
}

// Users of the connector compare against these numbers.
void TestSocks5Bytes::socketErrorNumbers()
{
    QFETCH(QAbstractSocket::SocketError, error);
    QFETCH(int, number);
    QCOMPARE(SocketErrorNumber(error), number);
}

QTEST_GUILESS_MAIN(TestSocks5Bytes)
#include "tst_socks5bytes.moc"
