// SPDX-License-Identifier: GPL-3.0-or-later

#include "directoryserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

// Serves scripted HTTP responses on the loopback address and records what each client sent. A new
// connection gets a numbered session; its bytes collect there until the blank line that ends the
// headers, and then one answer goes out, chosen by path or taken from the default. The answer is
// written whole, in pieces over several event loop turns, or without end, refilled as the socket
// drains. Sessions stay until the server is destroyed, so a connection's number and request remain
// usable after it closes.
constexpr qsizetype kMaxRequestBytes = 64 * 1024;

} // namespace

struct DirectoryServer::Session
{
    int number = 0;
    // Becomes null once Qt deletes the socket, while the session lives on; hence the checks before
    // each use.
    QPointer<QTcpSocket> socket;
    QByteArray request;
    bool complete = false;
    bool connected = true;
    QByteArray pending; // response bytes still to be written in pieces
};

DirectoryServer::DirectoryServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &DirectoryServer::onNewConnection);
}

DirectoryServer::~DirectoryServer()
{
    for (Session* s : std::as_const(m_sessions)) {
        if (s->socket) {
            // abort() can emit disconnected(), whose handler would emit a signal from this object
            // in mid-destruction.
            s->socket->disconnect(this);
            s->socket->abort();
        }
        delete s;
    }
}

bool DirectoryServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 DirectoryServer::port() const
{
    return m_server->serverPort();
}

int DirectoryServer::connectionCount() const
{
    return int(m_sessions.size());
}

DirectoryServer::Session* DirectoryServer::session(int connection) const
{
    // Connection numbers start at 1: number 1 is index 0, while 0 or a number past the last
    // session gives null.
    if (connection < 1 || connection > m_sessions.size()) return nullptr;
    return m_sessions.at(connection - 1);
}

QByteArray DirectoryServer::request(int connection) const
{
    const Session* s = session(connection);
    return s ? s->request : QByteArray();
}

QByteArray DirectoryServer::requestPath(int connection) const
{
    const Session* s = session(connection);
    if (!s || !s->complete) return {};
    // `GET /list HTTP/1.1` gives `/list`, the second word of the request line.
    const QByteArray line = s->request.left(s->request.indexOf("\r\n"));
    const QList<QByteArray> parts = line.split(' ');
    return parts.size() >= 2 ? parts.at(1) : QByteArray();
}

int DirectoryServer::requestCount(const QByteArray& path) const
{
    int count = 0;
    for (int i = 1; i <= m_sessions.size(); ++i)
        if (requestPath(i) == path) ++count;
    return count;
}

QByteArray DirectoryServer::httpResponse(const QByteArray& status, const QByteArray& contentType,
                                         const QByteArray& body, const QByteArray& extraHeaders)
{
    QByteArray head = "HTTP/1.1 " + status + "\r\n";
    if (!contentType.isEmpty()) head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Added verbatim, so each extra header has to bring its own line ending.
    head += extraHeaders;
    head += "Connection: close\r\n\r\n";
    return head + body;
}

bool DirectoryServer::requestComplete(int connection) const
{
    const Session* s = session(connection);
    return s && s->complete;
}

bool DirectoryServer::clientConnected(int connection) const
{
    const Session* s = session(connection);
    return s && s->connected;
}

void DirectoryServer::sendToClient(int connection, const QByteArray& bytes)
{
    Session* s = session(connection);
    if (s && s->socket) s->socket->write(bytes);
}

void DirectoryServer::closeClient(int connection)
{
    Session* s = session(connection);
    if (s && s->socket) s->socket->disconnectFromHost();
}

void DirectoryServer::onNewConnection()
{
    // One newConnection() may stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto* s = new Session;
        s->number = int(m_sessions.size()) + 1;
        s->socket = socket;
        m_sessions.append(s);
        connect(socket, &QTcpSocket::readyRead, this, [this, s] { onClientData(s); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, s](qint64 bytes) {
            m_bytesSent += bytes;
            if (endless != Endless::Off && s->complete) topUp(s);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, s] {
            s->connected = false;
            if (s->socket) s->socket->deleteLater();
            Q_EMIT clientDisconnected(s->number);
        });
    }
}

void DirectoryServer::onClientData(Session* s)
{
    if (!s->socket) return;
    const QByteArray data = s->socket->readAll();
    const qsizetype room = kMaxRequestBytes - s->request.size();
    // Reading goes on past the limit, but the excess is dropped: with 65000 bytes stored, only 536
    // more are kept.
    s->request += data.first(std::min(data.size(), std::max<qsizetype>(room, 0)));
    // Searching the collected bytes finds a blank line split across two reads; the flag limits a
    // connection to one answer.
    if (s->complete || !s->request.contains("\r\n\r\n")) return;
    s->complete = true;
    // Directly connected slots run before the answer is built, so it uses the settings as they
    // leave them.
    Q_EMIT requestReceived(s->number);
    if (answerRequests) answer(s);
}

void DirectoryServer::answer(Session* s)
{
    QByteArray bytes = routes.value(requestPath(s->number), response);
    if (endless != Endless::Off) {
        s->socket->write(bytes);
        topUp(s);
        return;
    }
    // A negative value means no cut; 0 leaves nothing to send.
    if (closeAfter >= 0) bytes.truncate(closeAfter);
    if (pieceSize <= 0) {
        s->socket->write(bytes);
        finish(s);
        return;
    }
    s->pending = bytes;
    writeNextPiece(s);
}

void DirectoryServer::writeNextPiece(Session* s)
{
    if (!s->socket) return;
    if (s->pending.isEmpty()) {
        finish(s);
        return;
    }
    s->socket->write(s->pending.first(std::min<qsizetype>(pieceSize, s->pending.size())));
    s->pending.remove(0, std::min<qsizetype>(pieceSize, s->pending.size()));
    // Going through the event loop separates the writes: 10 bytes with a piece size of 4 go as 4,
    // 4 and 2, and a fourth call finishes.
    QTimer::singleShot(0, this, [this, s] { writeNextPiece(s); });
}

void DirectoryServer::topUp(Session* s)
{
    if (!s->socket) return;
    // A chunk starts with its length in hexadecimal, so a fill of 1000 bytes is announced as
    // `3e8`.
    const QByteArray piece =
        endless == Endless::Chunked
            ? QByteArray::number(endlessFill.size(), 16) + "\r\n" + endlessFill + "\r\n"
            : endlessFill;
    // The cap bounds the memory a slow reader can tie up; bytesWritten calls back here to refill.
    while (s->socket->bytesToWrite() < 256 * 1024)
        s->socket->write(piece);
}

void DirectoryServer::finish(Session* s)
{
    const bool early = closeAfter >= 0 && closeAfter < response.size();
    // disconnectFromHost() lets buffered bytes go out before closing, which abort() would discard.
    if (s->socket && (early || closeWhenDone)) s->socket->disconnectFromHost();
}
