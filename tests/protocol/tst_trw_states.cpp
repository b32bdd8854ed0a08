// SPDX-License-Identifier: GPL-3.0-or-later

// The protocol client's connection states against a real server: where each event finds
// the connection, how an end waits behind the packets received before it, and the moves
// the connection may make.
#include "closedport.h"
#include "eventrecorder.h"
#include "napserver.h"
#include "protocol/trw.h"
#include "testframes.h"
#include "transport/socks5.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using S = trw::ConnectionState;

QByteArray stateName(S state)
{
    switch (state) {
    case S::NotConnected:
        return "NotConnected";
    case S::Connecting:
        return "Connecting";
    case S::LoggingIn:
        return "LoggingIn";
    case S::LoggedIn:
        return "LoggedIn";
    case S::Closing:
        return "Closing";
    case S::Failing:
        return "Failing";
    }
    return "?";
}

// The event's name without its arguments.
QByteArray eventName(const QByteArray& line)
{
    return line.split('|').first();
}

} // namespace

class TstTrwStates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventsFindTheirState_data();
    void eventsFindTheirState();
    void endWaitsBehindEarlierPackets_data();
    void endWaitsBehindEarlierPackets();
    void movesOfAConnection_data();
    void movesOfAConnection();
};

void TstTrwStates::eventsFindTheirState_data()
{
    QTest::addColumn<QByteArray>("server"); // "accepts", "refuses" the login, or "absent"
    QTest::addColumn<QByteArrayList>("expected");
    // "login" marks the moment the server reads the login; the ack is not sent yet then.
    QTest::newRow("logged in, then the server closes")
        << "accepts"_ba
        << QByteArrayList{"Connecting@Connecting", "login@LoggingIn", "Connected@LoggedIn",
                          "DisConnected@NotConnected"};
    QTest::newRow("login refused")
        << "refuses"_ba
        << QByteArrayList{"Connecting@Connecting", "login@LoggingIn", "ConnectionError@LoggingIn",
                          "DisConnected@NotConnected"};
    QTest::newRow("nobody listens")
        << "absent"_ba
        << QByteArrayList{"Connecting@Connecting", "ConnectionError@Connecting",
                          "DisConnected@NotConnected"};
}

void TstTrwStates::eventsFindTheirState()
{
    QFETCH(QByteArray, server);
    QFETCH(QByteArrayList, expected);
    NapServer nap;
    QVERIFY(nap.listen());
    if (server == "refuses") nap.loginRefusal = "Invalid password"_ba;
    quint16 port = nap.port();
    if (server == "absent") {
        port = closedPort();
        QVERIFY(port != 0);
    }
    trw client;
    QCOMPARE(client.connectionState(), S::NotConnected);
    client.setNapsterUsername("alice"_ba);
    client.setNapsterPassword("s3cret"_ba);
    EventRecorder rec(&client);
    QByteArrayList seen;
    // The connection events, and the first of the rest (the MOTD), with the state each
    // finds the connection in.
    rec.onEvent = [&](const QByteArray& line) {
        const QByteArray name = eventName(line);
        if (name == "Connecting" || name == "Connected" || name == "DisConnected" ||
            name == "ConnectionError")
            seen << name + '@' + stateName(client.connectionState());
        else if (client.connectionState() != S::LoggedIn)
            seen << name + "@not logged in";
    };
    connect(&nap, &NapServer::packetReceived, this, [&](int, int type, const QByteArray&) {
        if (type == 2) seen << "login@" + stateName(client.connectionState());
    });

    client.Napster_Connect("127.0.0.1"_ba, port);
    if (server == "accepts") {
        QTRY_VERIFY(seen.contains("Connected@LoggedIn"));
        QTRY_VERIFY(rec.count("Stats") == 1);
        nap.closeConnection(1);
    }
    QTRY_COMPARE(seen.size(), expected.size());
    QCOMPARE(seen, expected);
    QCOMPARE(client.connectionState(), S::NotConnected);
}

void TstTrwStates::endWaitsBehindEarlierPackets_data()
{
    QTest::addColumn<bool>("errorFirst"); // the connector's first word: a failure or a close
    QTest::addColumn<QByteArrayList>("tail");
    // The ping in the rest gets no answer: the connection it came on is gone.
    QTest::newRow("a close, then an error")
        << false << QByteArrayList{"PingRequest|flooder", "Motd|c", "DisConnected"};
    QTest::newRow("an error, then a close")
        << true
        << QByteArrayList{"PingRequest|flooder", "Motd|c", "ConnectionError|reset|10054",
                          "DisConnected"};
}

// The connector's close or failure comes while a burst that arrived before it is still
// being dispatched: the rest of the burst goes first, then the first end, once; the
// second end changes nothing. The connector has let go of its socket by then, as it does
// behind a close or a failure.
void TstTrwStates::endWaitsBehindEarlierPackets()
{
    QFETCH(bool, errorFirst);
    QFETCH(QByteArrayList, tail);
    NapServer nap;
    QVERIFY(nap.listen());
    trw client;
    client.setNapsterUsername("alice"_ba);
    client.setNapsterPassword("s3cret"_ba);
    EventRecorder rec(&client);
    QSignalSpy gone(&nap, &NapServer::clientDisconnected);
    client.Napster_Connect("127.0.0.1"_ba, nap.port());
    QTRY_COMPARE(rec.count("Stats"), 1);
    QCOMPARE(client.connectionState(), S::LoggedIn);

    QList<S> inside;
    rec.onEvent = [&](const QByteArray& line) {
        if (line != "Motd|a") return;
        socks5* connector = client.tcp();
        if (errorFirst) {
            Q_EMIT connector->SocksConnectionError(10054, "reset"_ba);
            connector->DisConnect();
        } else {
            connector->DisConnect();
            Q_EMIT connector->Close();
        }
        inside << client.connectionState();
        if (errorFirst)
            Q_EMIT connector->Close();
        else
            Q_EMIT connector->SocksConnectionError(10054, "reset"_ba);
        inside << client.connectionState();
    };
    rec.lines.clear();
    const QByteArray burst = pkt(621, "a"_ba) + pkt(751, "flooder"_ba) + pkt(621, "c"_ba);
    Q_EMIT client.tcp()->DataArrival(burst, qint32(burst.size()));

    const S waiting = errorFirst ? S::Failing : S::Closing;
    QCOMPARE(inside, (QList<S>{waiting, waiting}));
    QCOMPARE(rec.lines, QByteArrayList{"Motd|a"} + tail);
    QCOMPARE(client.connectionState(), S::NotConnected);
    // The real connection went with the end.
    QCOMPARE(client.tcp()->stage(), socks5::Stage::Idle);
    QTRY_COMPARE(gone.count(), 1);
}

void TstTrwStates::movesOfAConnection_data()
{
    QTest::addColumn<S>("from");
    QTest::addColumn<S>("to");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("connected: the login goes out") << S::Connecting << S::LoggingIn << true;
    QTest::newRow("the login acknowledged") << S::LoggingIn << S::LoggedIn << true;
    QTest::newRow("a close behind the packets") << S::LoggedIn << S::Closing << true;
    QTest::newRow("a failure behind the packets") << S::LoggingIn << S::Failing << true;
    QTest::newRow("the waiting end reported") << S::Closing << S::NotConnected << true;
    QTest::newRow("a new server while one waits to end") << S::Failing << S::Connecting << true;
    QTest::newRow("Napster_DisConnect while logging in") << S::LoggingIn << S::NotConnected << true;
    QTest::newRow("Napster_Connect while logged in") << S::LoggedIn << S::Connecting << true;

    QTest::newRow("no login before the connection") << S::NotConnected << S::LoggingIn << false;
    QTest::newRow("no acknowledgement before the login") << S::Connecting << S::LoggedIn << false;
    QTest::newRow("no second login") << S::LoggedIn << S::LoggingIn << false;
    QTest::newRow("the first end counts") << S::Closing << S::Failing << false;
    QTest::newRow("nor does a failure turn into a close") << S::Failing << S::Closing << false;
    QTest::newRow("an ending connection is not logged in") << S::Closing << S::LoggedIn << false;
}

void TstTrwStates::movesOfAConnection()
{
    QFETCH(S, from);
    QFETCH(S, to);
    QFETCH(bool, allowed);
    QCOMPARE(trw::moveAllowed(from, to), allowed);
}

QTEST_GUILESS_MAIN(TstTrwStates)
#include "tst_trw_states.moc"
