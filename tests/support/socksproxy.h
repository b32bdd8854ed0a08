#pragma once

#include <QByteArray>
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
    quint8 methodReply = 0x00;   // second byte of the method-selection reply
    quint8 connectReply = 0x00;  // second byte of the CONNECT reply (0 = granted)
    bool sendConnectReply = true;
    // > 0: every reply is written in pieces of this many bytes, one write per event-loop turn
    int replyChunkSize = 0;
    // Bytes written right after a granted CONNECT reply, in the same write.
    QByteArray trailingAfterReply;

    // --- what happened ---
    // Every byte a client sent before its CONNECT was answered (greeting + request).
    QByteArray negotiationBytes(int connection = 1) const;
    int connectionCount() const;
    QByteArray requestedHost(int connection = 1) const;  // dotted text from the CONNECT
    quint16 requestedPort(int connection = 1) const;

Q_SIGNALS:
    void negotiated(int connection);

private:
    struct Session;
    void onNewConnection();
    QTcpServer* m_server = nullptr;
    QList<Session*> m_sessions;
};
