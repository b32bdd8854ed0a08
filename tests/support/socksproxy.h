// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// A scriptable SOCKS5 proxy on 127.0.0.1: answers the method selection and the
// CONNECT request as told, records what the client sent during the negotiation, and
// relays to the requested target (only loopback targets) once CONNECT is granted.
class SocksProxy : public QObject
{
    Q_OBJECT

public:
    explicit SocksProxy(QObject* parent = nullptr);
    ~SocksProxy() override;

    bool listen(quint16 port = 0);
    quint16 port() const;

    // --- settings ---
    quint8 methodReply = 0x00;  // second byte of the method-selection reply
    quint8 connectReply = 0x00; // second byte of the CONNECT reply (0 = granted)
    bool sendConnectReply = true;
    // > 0: every reply is written in pieces of this many bytes, one write per event-loop turn
    int replyChunkSize = 0;
    // Bytes written right after a granted CONNECT reply, in the same write.
    QByteArray trailingAfterReply;
    // When set, sent instead of the usual 10-byte granted reply (05 00 00 01, the bound
    // address and port), for replies with other address types.
    QByteArray grantedReply;
    // When set, the proxy wants a username/password login (RFC 1929): it chooses method 2
    // when the client offers it (else it answers FF) and grants only this pair.
    QByteArray loginUser;
    QByteArray loginPassword;
    // Host names the proxy resolves itself for a CONNECT by name (address type 3), to a
    // dotted loopback address; any other name is answered with 4, host unreachable.
    QHash<QByteArray, QByteArray> names;

    // --- what happened ---
    // Every byte a client sent before its CONNECT was answered (greeting + request).
    QByteArray negotiationBytes(int connection = 1) const;
    int connectionCount() const;
    QByteArray requestedHost(int connection = 1) const; // dotted text from the CONNECT
    quint16 requestedPort(int connection = 1) const;
    // The address type of the CONNECT request (1 IPv4, 3 a name, 4 IPv6), 0 before one.
    int requestedAddressType(int connection = 1) const;
    // The user name and password of the client's login, as they came.
    QByteArray loginUserSent(int connection = 1) const;
    QByteArray loginPasswordSent(int connection = 1) const;
    // Whether the client's side of that connection is still open at the proxy.
    bool clientConnected(int connection = 1) const;

    // --- acting on a connection ---
    // Writes bytes to the client as they are, behind any reply still being written.
    void sendToClient(int connection, const QByteArray& bytes);
    // Closes the client's connection once everything queued for it has been written.
    void closeClient(int connection);

Q_SIGNALS:
    // The CONNECT request of that connection was answered (or, with sendConnectReply
    // off, received completely).
    void negotiated(int connection);

private:
    struct Session;
    void onNewConnection();
    void onClientData(Session* session);
    void handleGreeting(Session* session);
    void handleLogin(Session* session);
    void handleRequest(Session* session);
    void answerRequest(Session* session, quint8 code);
    void openTarget(Session* session, const QByteArray& address);
    void queueReply(Session* session, const QByteArray& bytes);
    void queueToClient(Session* session, const QByteArray& bytes);
    void flushOne(Session* session);
    void scheduleFlush(Session* session);
    Session* session(int connection) const;
    QTcpServer* m_server = nullptr;
    QList<Session*> m_sessions;
};
