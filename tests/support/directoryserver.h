// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// A tiny HTTP server on 127.0.0.1, the server-list directory and the banner server of the
// tests: records each request up to its blank line and answers with the configured
// response (or the one routed to the request's path), whole or in pieces, keeps the
// connection open or closes it early, or stays silent so that the test drives it.
class DirectoryServer : public QObject
{
    Q_OBJECT

public:
    explicit DirectoryServer(QObject* parent = nullptr);
    ~DirectoryServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const;

    // --- settings ---
    QByteArray response;
    // Responses by request path ("/page.html", query included); a path not listed gets
    // `response`.
    QHash<QByteArray, QByteArray> routes;
    // > 0: the response is written in pieces of this many bytes, one per event-loop turn.
    int pieceSize = 0;
    // >= 0: only this many bytes of the response are written, then the connection closes.
    qint64 closeAfter = -1;
    // false: the connection stays open once the response is out.
    bool closeWhenDone = true;
    // false: nothing is answered; the test writes with sendToClient and closes itself.
    bool answerRequests = true;
    // Endless: `response` (headers and a start) and then `endlessFill` again and again,
    // never an end; chunked frames each fill as one chunk. The socket is only topped up
    // to a few hundred KiB, so what went out is what the client took.
    enum class Endless
    {
        Off,
        Plain,
        Chunked,
    };
    Endless endless = Endless::Off;
    QByteArray endlessFill = QByteArray(64 * 1024, 'x');
    // Bytes the system took from the sockets so far, all connections together.
    qint64 bytesSent() const { return m_bytesSent; }

    // --- what happened ---
    int connectionCount() const;
    // What the client sent on that connection (at most 64 KiB are kept).
    QByteArray request(int connection = 1) const;
    // The path of the request line ("/cgi-bin/x?a=1"), empty before it arrived.
    QByteArray requestPath(int connection = 1) const;
    // How many requests asked for `path`.
    int requestCount(const QByteArray& path) const;
    bool requestComplete(int connection = 1) const;
    bool clientConnected(int connection = 1) const;

    // --- acting on a connection ---
    void sendToClient(int connection, const QByteArray& bytes);
    // Closes once everything written has gone out.
    void closeClient(int connection);

    // A whole HTTP/1.1 answer with a Content-Length, closing the connection.
    static QByteArray httpResponse(const QByteArray& status, const QByteArray& contentType,
                                   const QByteArray& body, const QByteArray& extraHeaders = {});

Q_SIGNALS:
    // The request's blank line arrived.
    void requestReceived(int connection);
    void clientDisconnected(int connection);

private:
    struct Session;
    void onNewConnection();
    void onClientData(Session* session);
    void answer(Session* session);
    void writeNextPiece(Session* session);
    void finish(Session* session);
    void topUp(Session* session);
    Session* session(int connection) const;

    QTcpServer* m_server = nullptr;
    QList<Session*> m_sessions;
    qint64 m_bytesSent = 0;
};
