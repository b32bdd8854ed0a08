// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QTcpSocket;
class socks5;

// The connection a peer exchange runs over, whichever way it was made: our outgoing
// connection through the connector (direct or SOCKS5), or the socket the listener
// accepted from a firewalled peer. Its owner sees the same four events either way and
// never needs to know which socket carries them.
class PeerLink : public QObject
{
    Q_OBJECT

public:
    enum class Direction
    {
        None,     // no connection in this attempt
        Outgoing, // we connected to the peer
        Incoming, // the firewalled peer connected to our listener
    };

    // `tcp` is the engine's connector; it stays the owner's and is reused by every attempt.
    explicit PeerLink(socks5* tcp, QObject* parent = nullptr);
    ~PeerLink() override;

    // Connects to the peer's announced address and data port.
    void connectTo(const QByteArray& address, const QByteArray& port);
    // Takes over a socket the listener accepted. Bytes that came with it wait for
    // readPending, so the owner can set up what reads them first.
    void adopt(QTcpSocket* socket);
    // Reports what an incoming socket holds already.
    void readPending();
    // Drops the connection; nothing is reported afterwards.
    void drop();

    Direction direction() const { return m_direction; }
    void send(const QByteArray& bytes);

Q_SIGNALS:
    void connected(); // outgoing only: the connection is made
    void dataArrived(const QByteArray& bytes);
    void closed();                         // the peer closed the connection
    void failed(const QByteArray& reason); // outgoing only: the connection could not be made

private:
    void incomingClosed();

    socks5* m_tcp;
    QPointer<QTcpSocket> m_incoming;
    Direction m_direction = Direction::None;
};
