// SPDX-License-Identifier: GPL-3.0-or-later

#include "transport/socks5.h"

#include "common/textfields.h"
#include "transport/socketerrors.h"
#include "transport/socks5reply.h"

#include <QNetworkProxy>
#include <QTcpSocket>

#include <limits>

namespace {

const QByteArray kTypeMismatch = QByteArrayLiteral("Type mismatch");
const QByteArray kOverflow = QByteArrayLiteral("Overflow");
const QByteArray kNotConnected = QByteArrayLiteral("Socket is not connected");
const QByteArray kNoDns = QByteArrayLiteral("Error only Real IP's (no DNS) allowed!");
const QByteArray kInvalidArgument = QByteArrayLiteral("Invalid procedure call or argument");
// A SOCKS5 name, user name or password is at most 255 bytes long: one length byte.
constexpr qsizetype kMaxSocksField = 255;

// Digits and dots only: the address form of today, whatever its parts hold.
bool looksNumeric(QByteArrayView host)
{
    if (host.isEmpty()) return true;
    for (const char c : host)
        if (c != '.' && (c < '0' || c > '9')) return false;
    return true;
}
// The CONNECT failure code of that name.
constexpr int kAddressTypeNotSupported = 8;

// A decimal number with an optional leading minus. Numbers too large for 64 bits
// are still numbers: they saturate, so range checks reject them.
bool readDecimal(QByteArrayView text, qint64& value)
{
    const bool negative = text.startsWith('-');
    const QByteArrayView digits = negative ? text.sliced(1) : text;
    if (!IsDecimalDigits(digits)) return false;
    bool ok = false;
    value = digits.toLongLong(&ok);
    if (!ok) value = std::numeric_limits<qint64>::max();
    if (negative) value = -value;
    return true;
}

QByteArray methodRefusalText(quint8 method)
{
    switch (method) {
    case 2:
        // Only a proxy that ignores the methods offered gets here: without a user name
        // the login method is not offered.
        return QByteArrayLiteral(
            "The SOCKS5 proxy asks for a Username and Password: give them with the proxy "
            "settings.");
    case 255:
        return QByteArrayLiteral("No Acceptable Methods");
    default:
        return QByteArrayLiteral("ProxletError: Method Not understood!");
    }
}

QByteArray connectRefusalText(quint8 code)
{
    switch (code) {
    case 1:
        return QByteArrayLiteral("general SOCKS server failure");
    case 2:
        return QByteArrayLiteral("connection not allowed by ruleset");
    case 3:
        return QByteArrayLiteral("Network unreachable");
    case 4:
        return QByteArrayLiteral("Host unreachable");
    case 5:
        return QByteArrayLiteral("Connection refused");
    case 6:
        return QByteArrayLiteral("TTL expired");
    case 7:
        return QByteArrayLiteral("Command not supported");
    case 8:
        return QByteArrayLiteral("Address type not supported");
    default:
        return QByteArrayLiteral("What?!?!?! What the fucking SocksServer meen?!?!!?");
    }
}

} // namespace

socks5::socks5(QObject* parent) : QObject(parent) {}

socks5::~socks5()
{
    dropSocket();
}

void socks5::Connect(const QByteArray& RemoteHost, const QByteArray& RemotePort)
{
    dropSocket();
    qint64 port = 0;
    if (!readDecimal(RemotePort.trimmed(), port)) {
        setStage(Stage::PortRefused);
        Q_EMIT SocksConnectError(ConnectorErrors::TypeMismatch, kTypeMismatch);
        return;
    }
    Connect(RemoteHost, port);
}

void socks5::Connect(const QByteArray& RemoteHost, qint64 RemotePort)
{
    dropSocket();
    if (RemotePort < 0 || RemotePort > 65535) {
        setStage(Stage::PortRefused);
        Q_EMIT SocksConnectError(ConnectorErrors::Overflow, kOverflow);
        return;
    }
    startConnection(RemoteHost, quint16(RemotePort));
}

void socks5::startConnection(const QByteArray& RemoteHost, quint16 RemotePort)
{
    m_remoteHost = RemoteHost;
    m_remotePort = RemotePort;

    QByteArray host = m_remoteHost;
    quint16 port = m_remotePort;
    // The mode is fixed here: a settings change cannot reinterpret a running connection.
    if (m_useproxy) {
        if (m_socksPort < 0 || m_socksPort > 65535) {
            setStage(Stage::PortRefused);
            Q_EMIT SocksConnectError(ConnectorErrors::Overflow, kOverflow);
            return;
        }
        host = m_socksHost;
        port = quint16(m_socksPort);
    }
    setStage(m_useproxy ? Stage::ReachingProxy : Stage::Connecting);

    // No parent: a receiver may destroy this component while the socket is inside one
    // of its own notifications, so the socket is only ever released with deleteLater.
    auto* socket = new QTcpSocket;
    // The system's proxy settings must not reroute a connection the user configured.
    socket->setProxy(QNetworkProxy::NoProxy);
    connect(socket, &QTcpSocket::connected, this, [this, socket] { onSocketConnected(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onSocketReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this,
            [this, socket] { onSocketDisconnected(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) { onSocketError(socket, error); });
    m_socket = socket;
    // Qt may report the outcome from inside this call already; nothing follows it here.
    socket->connectToHost(QString::fromLatin1(host), port);
}

void socks5::DisConnect()
{
    dropSocket();
    setStage(Stage::Idle);
}

void socks5::SendData(const QByteArray& data)
{
    QTcpSocket* socket = m_socket.data();
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        Q_EMIT ConError(ConnectorErrors::NotConnected, kNotConnected);
        return;
    }
    if (socket->bytesToWrite() + data.size() > maxQueuedBytes) {
        Q_EMIT ConError(ConnectorErrors::SendQueueFull,
                        "The other side does not read what is sent to it (" +
                            QByteArray::number(socket->bytesToWrite()) +
                            " bytes are waiting); nothing more is sent.");
        return;
    }
    if (socket->write(data) < 0)
        Q_EMIT ConError(SocketErrorNumber(socket->error()), socket->errorString().toLatin1());
}

qint64 socks5::QueuedBytes() const
{
    const QTcpSocket* socket = m_socket.data();
    return socket ? socket->bytesToWrite() : 0;
}

void socks5::dropSocket()
{
    ++m_generation;
    m_reply.clear();
    QTcpSocket* socket = m_socket.data();
    m_socket = nullptr;
    if (!socket) return;
    // Cut it off first so that nothing the flush or the abort raises reaches us.
    socket->disconnect(this);
    // Bytes handed to SendData are still in the socket's own buffer; closing the
    // connection must send them on, not throw them away. Without blocking: whatever
    // the system takes now goes out ahead of the close.
    if (socket->state() == QAbstractSocket::ConnectedState) socket->flush();
    socket->abort();
    socket->deleteLater();
}

bool socks5::isCurrent(const QTcpSocket* socket) const
{
    return socket && socket == m_socket.data();
}

void socks5::onSocketConnected(QTcpSocket* socket)
{
    if (!isCurrent(socket)) return;
    if (m_stage == Stage::ReachingProxy) {
        setStage(Stage::MethodSent);
        // The login method is offered only with a user name to log in with.
        socket->write(m_socksUser.isEmpty() ? QByteArray("\x05\x01\x00", 3)
                                            : QByteArray("\x05\x02\x00\x02", 4));
    } else if (m_stage == Stage::Connecting) {
        setStage(Stage::Direct);
        Q_EMIT Connect();
    }
}

void socks5::onSocketReadyRead(QTcpSocket* socket)
{
    if (!isCurrent(socket)) return;
    const QByteArray data = socket->readAll();
    if (data.isEmpty()) return;
    switch (m_stage) {
    case Stage::Direct:
    case Stage::Tunnel:
        Q_EMIT DataArrival(data, qint32(data.size()));
        return;
    case Stage::MethodSent:
    case Stage::LoginSent:
    case Stage::ConnectSent:
        HandleSocksReply(data);
        return;
    default:
        // Refused: the proxy has nothing more to say that would be heard.
        return;
    }
}

void socks5::onSocketDisconnected(QTcpSocket* socket)
{
    if (!isCurrent(socket)) return;
    const QPointer<socks5> self(this);
    const quint64 generation = m_generation;
    // What arrived together with the close is still the peer's data and comes first.
    if (socket->bytesAvailable() > 0) {
        onSocketReadyRead(socket);
        if (!self || m_generation != generation) return;
    }
    dropSocket();
    Q_EMIT Close();
}

void socks5::onSocketError(QTcpSocket* socket, QAbstractSocket::SocketError error)
{
    if (!isCurrent(socket)) return;
    // The peer closing is reported by the disconnected notification that follows, as Close.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    const QPointer<socks5> self(this);
    const quint64 generation = m_generation;
    Q_EMIT SocksConnectionError(SocketErrorNumber(error), socket->errorString().toLatin1());
    if (!self || m_generation != generation) return;
    // Bytes the socket still holds came before the failure and are still the peer's.
    if (socket->bytesAvailable() > 0) {
        onSocketReadyRead(socket);
        if (!self || m_generation != generation) return;
    }
    // The failure is the end: released now, the socket's close that follows is no news.
    dropSocket();
}

void socks5::refuse(Stage refused)
{
    setStage(refused);
    m_reply.clear();
}

// The proxy's replies are a byte stream: a reply may come in pieces, and several may
// come in one arrival. Each is taken once it is complete; what follows a granted
// CONNECT reply is already the remote host's data.
void socks5::HandleSocksReply(const QByteArray& arrival)
{
    m_reply += arrival;
    for (;;) {
        SocksReplyStep step = SocksReplyStep::Method;
        if (m_stage == Stage::ConnectSent) {
            step = SocksReplyStep::Connect;
        } else if (m_stage == Stage::LoginSent) {
            step = SocksReplyStep::Login;
        } else if (m_stage != Stage::MethodSent) {
            // No reply is expected in any other stage.
            m_reply.clear();
            return;
        }
        const SocksReply reply = ReadSocksReply(step, m_reply);
        if (reply.status == SocksReply::Incomplete) {
            Q_ASSERT(m_reply.size() < kMaxSocksReply);
            return;
        }
        const QByteArray rest = m_reply.mid(reply.consumed);
        m_reply.clear();

        if (step == SocksReplyStep::Method) {
            const bool login = reply.code == 2 && !m_socksUser.isEmpty();
            if (reply.status != SocksReply::Accepted && !login) {
                refuse(Stage::MethodRefused);
                Q_EMIT SocksError(reply.code, methodRefusalText(reply.code));
                return;
            }
            if (!(login ? sendLogin() : sendConnectRequest())) return;
            // A proxy may answer ahead of the request; that answer is the next reply.
            m_reply = rest;
            continue;
        }

        if (step == SocksReplyStep::Login) {
            if (reply.status != SocksReply::Accepted) {
                refuse(Stage::LoginRefused);
                Q_EMIT SocksError(reply.code, "The SOCKS5 proxy refused the login of \"" +
                                                  m_socksUser + "\" (status " +
                                                  QByteArray::number(reply.code) +
                                                  "): check the proxy's Username and Password.");
                return;
            }
            if (!sendConnectRequest()) return;
            m_reply = rest;
            continue;
        }

        if (reply.status != SocksReply::Accepted) {
            // Without the bound address's length nothing after it can be told apart from
            // the remote host's data, however the bytes were cut: not usable as a tunnel.
            const quint8 code = reply.status == SocksReply::UnknownAddressType
                                    ? quint8(kAddressTypeNotSupported)
                                    : reply.code;
            refuse(Stage::ConnectRefused);
            Q_EMIT SocksConnectError(code, connectRefusalText(code));
            return;
        }
        setStage(Stage::Tunnel);
        const QPointer<socks5> self(this);
        const quint64 generation = m_generation;
        Q_EMIT Connect();
        if (!self || m_generation != generation || rest.isEmpty()) return;
        Q_EMIT DataArrival(rest, qint32(rest.size()));
        return;
    }
}

// Version 1, then the user name and the password, each after its length (RFC 1929).
bool socks5::sendLogin()
{
    if (m_socksUser.size() > kMaxSocksField || m_socksPassword.size() > kMaxSocksField) {
        refuse(Stage::LoginUnsendable);
        Q_EMIT SocksError(ConnectorErrors::InvalidArgument,
                          "The SOCKS5 Username and Password may hold at most 255 characters "
                          "each.");
        return false;
    }
    setStage(Stage::LoginSent);
    m_socket->write(QByteArray(1, '\x01') + char(m_socksUser.size()) + m_socksUser +
                    char(m_socksPassword.size()) + m_socksPassword);
    return true;
}

bool socks5::sendConnectRequest()
{
    AddressBytes error;
    const QByteArray request = connectRequest(m_remoteHost, m_remotePort, &error);
    if (request.isEmpty()) {
        refuse(Stage::RequestUnsendable);
        Q_EMIT SocksError(error.errorNumber, error.errorText);
        return false;
    }
    setStage(Stage::ConnectSent);
    m_socket->write(request);
    return true;
}

QByteArray socks5::connectRequest(const QByteArray& host, quint16 port, AddressBytes* error)
{
    if (looksNumeric(host)) {
        const AddressBytes address = IpToBytes(host);
        if (!address.ok) {
            if (error) *error = address;
            return {};
        }
        return QByteArray("\x05\x01\x00\x01", 4) + address.bytes + PortToBytes(port);
    }
    // A name goes to the proxy as it is, so that nothing is looked up outside it.
    if (host.size() > kMaxSocksField) {
        if (error) {
            error->errorNumber = ConnectorErrors::InvalidArgument;
            error->errorText = QByteArrayLiteral(
                "A host name for the SOCKS5 proxy may hold at most 255 characters.");
        }
        return {};
    }
    return QByteArray("\x05\x01\x00\x03", 4) + char(host.size()) + host + PortToBytes(port);
}

bool socks5::moveAllowed(Stage from, Stage to)
{
    if (from == to) return true;
    // Connect and DisConnect drop whatever runs and start over.
    if (to == Stage::Idle || to == Stage::PortRefused || to == Stage::Connecting ||
        to == Stage::ReachingProxy)
        return true;
    switch (from) {
    case Stage::Connecting:
        return to == Stage::Direct;
    case Stage::ReachingProxy:
        return to == Stage::MethodSent;
    case Stage::MethodSent:
        return to == Stage::MethodRefused || to == Stage::LoginSent ||
               to == Stage::LoginUnsendable || to == Stage::ConnectSent ||
               to == Stage::RequestUnsendable;
    case Stage::LoginSent:
        return to == Stage::LoginRefused || to == Stage::ConnectSent ||
               to == Stage::RequestUnsendable;
    case Stage::ConnectSent:
        return to == Stage::ConnectRefused || to == Stage::Tunnel;
    case Stage::Idle:
    case Stage::PortRefused:
    case Stage::Direct:
    case Stage::MethodRefused:
    case Stage::LoginUnsendable:
    case Stage::LoginRefused:
    case Stage::RequestUnsendable:
    case Stage::ConnectRefused:
    case Stage::Tunnel:
        return false;
    }
    return false;
}

socks5::StageNumbers socks5::numbersOf(Stage stage)
{
    switch (stage) {
    case Stage::Idle:
        return {0, 0};
    case Stage::PortRefused:
    case Stage::Connecting:
    case Stage::ReachingProxy:
        return {1, 1};
    case Stage::Direct:
        return {0, 7};
    case Stage::MethodSent:
    case Stage::MethodRefused:
    case Stage::LoginUnsendable:
        return {1, 2};
    case Stage::LoginSent:
    case Stage::LoginRefused:
        return {1, 5};
    case Stage::ConnectSent:
    case Stage::RequestUnsendable:
        return {1, 3};
    case Stage::ConnectRefused:
        return {1, 0};
    case Stage::Tunnel:
        return {7, 4};
    }
    return {};
}

void socks5::setStage(Stage next)
{
    Q_ASSERT_X(moveAllowed(m_stage, next), "socks5::setStage",
               "a move the connection does not make");
    m_stage = next;
}

socks5::AddressBytes socks5::IpToBytes(QByteArrayView host)
{
    // Four parts split at the first three dots; the fourth ends at a fourth dot if any.
    QByteArrayView parts[4];
    QByteArrayView rest = host;
    for (QByteArrayView& part : parts)
        part = TakeField(rest, '.');

    AddressBytes result;
    for (const QByteArrayView part : parts) {
        qint64 value = 0;
        if (!readDecimal(part, value)) {
            result.errorNumber = ConnectorErrors::TypeMismatch;
            result.errorText = kNoDns;
            return result;
        }
        if (value < 0 || value > 255) {
            result.errorNumber = ConnectorErrors::InvalidArgument;
            result.errorText = kInvalidArgument;
            return result;
        }
        result.bytes.append(char(value));
    }
    result.ok = true;
    return result;
}

QByteArray socks5::PortToBytes(quint16 port)
{
    QByteArray bytes;
    bytes.append(char(port / 256));
    bytes.append(char(port % 256));
    return bytes;
}

void socks5::setSocksHost(const QByteArray& host)
{
    m_socksHost = host;
    Q_EMIT propertiesChanged();
}

void socks5::setSocksPort(int port)
{
    m_socksPort = port;
    Q_EMIT propertiesChanged();
}

void socks5::setUseproxy(bool on)
{
    m_useproxy = on;
    Q_EMIT propertiesChanged();
}

void socks5::setSocksUser(const QByteArray& user)
{
    m_socksUser = user;
    Q_EMIT propertiesChanged();
}

void socks5::setSocksPassword(const QByteArray& password)
{
    m_socksPassword = password;
    Q_EMIT propertiesChanged();
}
