// SPDX-License-Identifier: GPL-3.0-or-later

#include "socksproxy.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

// Accepts SOCKS5 clients on the loopback interface and drives each one through a small state
// machine held in a Session. onNewConnection creates the session, onClientData routes arriving
// bytes by stage, and the greeting, login and request handlers take one complete message off inbox
// before calling the next handler directly, so messages that arrive together still work. Bytes for
// the client pass through outbox, which flushOne empties one item per event-loop turn, and a close
// requested meanwhile waits until it is empty. Sessions stay in m_sessions until the proxy is
// destroyed, so a test can still query a connection after it has closed.
struct SocksProxy::Session
{
    enum class Stage
    {
        Greeting, // waiting for the method selection
        Login,    // method 2 chosen, waiting for the username/password request
        Request,  // waiting for the CONNECT request
        Opening,  // CONNECT granted in principle, target connection under way
        Relay,    // bytes flow both ways
        Stopped,  // refused or left unanswered; the client's bytes are only recorded
    };

    int number = 0;
    Stage stage = Stage::Greeting;
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> target;
    QByteArray inbox;       // client bytes not parsed yet
    QByteArray negotiation; // everything the client sent before relaying began
    QByteArray toTarget;    // client bytes that came before the target connection
    QByteArray host;
    quint16 port = 0;
    int addressType = 0;
    QByteArray user;
    QByteArray password;
    // What still has to go to the client, one write per item and event-loop turn.
    QList<QByteArray> outbox;
    bool flushScheduled = false;
    bool closeWhenFlushed = false;
};

SocksProxy::SocksProxy(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &SocksProxy::onNewConnection);
}

SocksProxy::~SocksProxy()
{
    for (Session* s : std::as_const(m_sessions)) {
        for (QTcpSocket* socket : {s->client.data(), s->target.data()}) {
            if (socket) {
                // Deleting a connected socket makes it emit disconnected, and the handlers hold
                // raw Session pointers. Cutting the connections first keeps them from running
                // during teardown, and the session is deleted after both sockets.
                socket->disconnect(this);
                delete socket;
            }
        }
        delete s;
    }
}

bool SocksProxy::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 SocksProxy::port() const
{
    return m_server->serverPort();
}

SocksProxy::Session* SocksProxy::session(int connection) const
{
    // Connection numbers start at 1 in order of acceptance, so number 1 is index 0. For a number
    // out of range the public accessors turn the null into an empty value, 0 or false.
    if (connection < 1 || connection > m_sessions.size()) return nullptr;
    return m_sessions.at(connection - 1);
}

QByteArray SocksProxy::negotiationBytes(int connection) const
{
    const Session* s = session(connection);
    return s ? s->negotiation : QByteArray();
}

int SocksProxy::requestedAddressType(int connection) const
{
    const Session* s = session(connection);
    return s ? s->addressType : 0;
}

QByteArray SocksProxy::loginUserSent(int connection) const
{
    const Session* s = session(connection);
    return s ? s->user : QByteArray();
}

QByteArray SocksProxy::loginPasswordSent(int connection) const
{
    const Session* s = session(connection);
    return s ? s->password : QByteArray();
}

int SocksProxy::connectionCount() const
{
    return int(m_sessions.size());
}

QByteArray SocksProxy::requestedHost(int connection) const
{
    const Session* s = session(connection);
    return s ? s->host : QByteArray();
}

quint16 SocksProxy::requestedPort(int connection) const
{
    const Session* s = session(connection);
    return s ? s->port : 0;
}

bool SocksProxy::clientConnected(int connection) const
{
    const Session* s = session(connection);
    return s && s->client && s->client->state() == QAbstractSocket::ConnectedState;
}

void SocksProxy::sendToClient(int connection, const QByteArray& bytes)
{
    if (Session* s = session(connection)) queueToClient(s, bytes);
}

void SocksProxy::closeClient(int connection)
{
    if (Session* s = session(connection)) {
        // Works with an empty outbox too: the flush scheduled here then finds nothing to write and
        // goes straight to the disconnect.
        s->closeWhenFlushed = true;
        scheduleFlush(s);
    }
}

void SocksProxy::onNewConnection()
{
    while (QTcpSocket* client = m_server->nextPendingConnection()) {
        auto* s = new Session;
        m_sessions.append(s);
        s->number = int(m_sessions.size());
        s->client = client;
        connect(client, &QTcpSocket::readyRead, this, [this, s] { onClientData(s); });
        // Ends the target side along with the client. The session itself stays, since its records
        // may still be read.
        connect(client, &QTcpSocket::disconnected, this, [s] {
            if (s->target) s->target->disconnectFromHost();
        });
        // Bytes that came in before readyRead was connected would otherwise sit unread until the
        // client sent more.
        if (client->bytesAvailable() > 0) onClientData(s);
    }
}

void SocksProxy::onClientData(Session* s)
{
    const QByteArray data = s->client->readAll();
    // Recorded before the dispatch, under the stage the bytes arrived in. If greeting and CONNECT
    // come in one read, the whole read is kept here, including payload sent early behind the
    // request.
    if (s->stage != Session::Stage::Relay) s->negotiation += data;
    switch (s->stage) {
    case Session::Stage::Greeting:
        s->inbox += data;
        handleGreeting(s);
        break;
    case Session::Stage::Login:
        s->inbox += data;
        handleLogin(s);
        break;
    case Session::Stage::Request:
        s->inbox += data;
        handleRequest(s);
        break;
    case Session::Stage::Opening:
        s->toTarget += data;
        break;
    case Session::Stage::Relay:
        if (s->target) s->target->write(data);
        break;
    case Session::Stage::Stopped:
        break;
    }
}

void SocksProxy::handleGreeting(Session* s)
{
    if (s->inbox.size() < 2) return;
    // The second byte counts the offered methods: 05 02 00 02 gives 2 + 2 = 4 bytes. The cast
    // matters because a plain char may be signed and turn a count above 127 negative.
    const qsizetype length = 2 + quint8(s->inbox.at(1));
    if (s->inbox.size() < length) return;
    const QByteArray offered = s->inbox.mid(2, length - 2);
    s->inbox.remove(0, length);
    if (!loginUser.isEmpty()) {
        const bool login = offered.contains('\x02');
        queueReply(s, login ? QByteArray("\x05\x02", 2) : QByteArray("\x05\xff", 2));
        if (!login) {
            s->stage = Session::Stage::Stopped;
            s->inbox.clear();
            return;
        }
        s->stage = Session::Stage::Login;
        // The login may already be in inbox behind the greeting, and no further readyRead would
        // come for it.
        handleLogin(s);
        return;
    }
    queueReply(s, QByteArray("\x05", 1) + char(methodReply));
    // Without a configured login the offered methods are not looked at. A non-zero methodReply is
    // sent and ends the negotiation.
    if (methodReply != 0) {
        s->stage = Session::Stage::Stopped;
        s->inbox.clear();
        return;
    }
    s->stage = Session::Stage::Request;
    handleRequest(s);
}

// Version 1, the name's length and bytes, the password's length and bytes.
void SocksProxy::handleLogin(Session* s)
{
    const QByteArray& in = s->inbox;
    if (in.size() < 2) return;
    const qsizetype userLength = quint8(in.at(1));
    // The password's length byte sits behind the name, so it must have arrived before it can be
    // read. With 01 02 m e 02 p w the name length is 2, the password length is at index 4 and the
    // message takes 7 bytes.
    if (in.size() < 2 + userLength + 1) return;
    const qsizetype passwordLength = quint8(in.at(2 + userLength));
    const qsizetype length = 2 + userLength + 1 + passwordLength;
    if (in.size() < length) return;
    // Read before the message is removed, because in is a reference to inbox and shifts with it.
    const bool version1 = in.at(0) == 1;
    s->user = in.mid(2, userLength);
    s->password = in.mid(3 + userLength, passwordLength);
    s->inbox.remove(0, length);
    const bool granted = version1 && s->user == loginUser && s->password == loginPassword;
    queueReply(s, granted ? QByteArray("\x01\x00", 2) : QByteArray("\x01\x01", 2));
    if (!granted) {
        s->stage = Session::Stage::Stopped;
        s->inbox.clear();
        return;
    }
    s->stage = Session::Stage::Request;
    handleRequest(s);
}

void SocksProxy::handleRequest(Session* s)
{
    const QByteArray& in = s->inbox;
    if (in.size() < 4) return;
    const quint8 command = quint8(in.at(1));
    const quint8 addressType = quint8(in.at(3));
    qsizetype addressLength = 0;
    switch (addressType) {
    case 1:
        addressLength = 4;
        break;
    case 4:
        addressLength = 16;
        break;
    case 3:
        if (in.size() < 5) return;
        // A name carries its own length byte, which is counted in. For "localhost" this is 1 + 9 =
        // 10, making the request 4 + 10 + 2 = 16 bytes long.
        addressLength = 1 + quint8(in.at(4));
        break;
    default:
        // Without a known address type the length of the request cannot be worked out, so it is
        // refused at once instead of waiting for more bytes.
        answerRequest(s, 8);
        return;
    }
    const qsizetype length = 4 + addressLength + 2;
    if (in.size() < length) return;

    const QByteArray address = in.mid(4, addressLength);
    s->addressType = addressType;
    if (addressType == 1) {
        s->host = QHostAddress(quint32(quint8(address.at(0))) << 24 |
                               quint32(quint8(address.at(1))) << 16 |
                               quint32(quint8(address.at(2))) << 8 | quint8(address.at(3)))
                      .toString()
                      .toLatin1();
    } else if (addressType == 3) {
        s->host = address.mid(1);
    } else {
        Q_IPV6ADDR v6;
        for (int i = 0; i < 16; ++i)
            v6[i] = quint8(address.at(i));
        s->host = QHostAddress(v6).toString().toLatin1();
    }
    // The port comes high byte first: 1A 2B is 26 * 256 + 43 = 6699.
    s->port = quint16(quint8(in.at(length - 2)) << 8 | quint8(in.at(length - 1)));
    // Whatever follows the request is already meant for the target. It has to be copied before
    // inbox is cleared, since in refers to the same array.
    s->toTarget = in.mid(length);
    s->inbox.clear();

    // The order sets the precedence: silence wins over a scripted connectReply, which wins over
    // the checks of command and address. The request's fields are stored by now, so they can be
    // queried in each of these cases.
    if (!sendConnectReply) {
        s->stage = Session::Stage::Stopped;
        Q_EMIT negotiated(s->number);
    } else if (connectReply != 0) {
        answerRequest(s, connectReply);
    } else if (command != 1) {
        answerRequest(s, 7);
    } else if (addressType == 3) {
        // Resolved here, as a proxy does; only to this machine.
        const QByteArray resolved = names.value(s->host);
        if (!resolved.startsWith("127.")) {
            answerRequest(s, 4);
            return;
        }
        openTarget(s, resolved);
    } else if (addressType != 1 || quint8(address.at(0)) != 127) {
        // Never relay anywhere but this machine.
        answerRequest(s, 2);
    } else {
        openTarget(s, s->host);
    }
}

void SocksProxy::answerRequest(Session* s, quint8 code)
{
    s->stage = Session::Stage::Stopped;
    // Ten bytes in total: 05, the code, 00, address type 1, then four zero address bytes and two
    // zero port bytes. The explicit length is needed because the literal contains zeros.
    queueReply(s, QByteArray("\x05", 1) + char(code) + QByteArray("\x00\x01\0\0\0\0\0\0", 8));
    Q_EMIT negotiated(s->number);
}

void SocksProxy::openTarget(Session* s, const QByteArray& address)
{
    s->stage = Session::Stage::Opening;
    auto* target = new QTcpSocket(this);
    // Keeps an application-wide proxy setting, which may point at this very proxy, from being
    // applied to the outgoing connection.
    target->setProxy(QNetworkProxy::NoProxy);
    s->target = target;
    connect(target, &QTcpSocket::connected, this, [this, s, target] {
        QByteArray reply = grantedReply;
        if (reply.isEmpty()) {
            const quint32 bound = target->localAddress().toIPv4Address();
            const quint16 boundPort = target->localPort();
            reply = QByteArray("\x05\x00\x00\x01", 4);
            for (int shift = 24; shift >= 0; shift -= 8)
                reply.append(char(bound >> shift));
            reply.append(char(boundPort >> 8));
            reply.append(char(boundPort));
        }
        // The reply is queued before the stage changes and before early client bytes reach the
        // target, so it goes out ahead of what the target sends back.
        queueReply(s, reply + trailingAfterReply);
        s->stage = Session::Stage::Relay;
        if (!s->toTarget.isEmpty()) target->write(std::exchange(s->toTarget, QByteArray()));
        Q_EMIT negotiated(s->number);
    });
    connect(target, &QTcpSocket::readyRead, this,
            [this, s, target] { queueToClient(s, target->readAll()); });
    connect(target, &QTcpSocket::disconnected, this, [this, s, target] {
        // Takes what is left in the target's buffer before asking for the close, so the last bytes
        // still reach the client.
        if (target->bytesAvailable() > 0) queueToClient(s, target->readAll());
        s->closeWhenFlushed = true;
        scheduleFlush(s);
    });
    connect(target, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
        // A target that closes during the relay also reports an error. Only one that comes while
        // connecting is turned into a CONNECT reply.
        if (s->stage == Session::Stage::Opening)
            answerRequest(s, e == QAbstractSocket::ConnectionRefusedError ? 5 : 1);
    });
    target->connectToHost(QString::fromLatin1(address), s->port);
}

void SocksProxy::queueReply(Session* s, const QByteArray& bytes)
{
    if (replyChunkSize <= 0) {
        queueToClient(s, bytes);
        return;
    }
    // With a chunk size of 4 a 10-byte reply is queued as 4, 4 and 2 bytes, because mid() stops at
    // the end of the array.
    for (qsizetype at = 0; at < bytes.size(); at += replyChunkSize)
        queueToClient(s, bytes.mid(at, replyChunkSize));
}

void SocksProxy::queueToClient(Session* s, const QByteArray& bytes)
{
    if (bytes.isEmpty()) return;
    s->outbox.append(bytes);
    scheduleFlush(s);
}

void SocksProxy::scheduleFlush(Session* s)
{
    // At most one flush is pending per session. A second timer would let two items go out where
    // one per turn is promised.
    if (s->flushScheduled) return;
    s->flushScheduled = true;
    QTimer::singleShot(0, this, [this, s] { flushOne(s); });
}

void SocksProxy::flushOne(Session* s)
{
    s->flushScheduled = false;
    if (!s->client) return;
    if (!s->outbox.isEmpty()) {
        s->client->write(s->outbox.takeFirst());
        // Pushes the item towards the system now, so that it is not merged with the next one in
        // the socket's own buffer.
        s->client->flush();
    }
    if (!s->outbox.isEmpty())
        scheduleFlush(s);
    else if (s->closeWhenFlushed)
        s->client->disconnectFromHost();
}
