// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/transfer/peerlink.h"

#include <utility>

#include <QTcpSocket>

#include "transport/socks5.h"

// Merges the events of the shared connector and of an adopted socket into one set of signals. The
// connector is wired once, here, and its events pass only while m_direction is Outgoing; an
// adopted socket is wired in adopt and unwired in drop. The same field decides which socket send
// and drop act on.
PeerLink::PeerLink(socks5* tcp, QObject* parent) : QObject(parent), m_tcp(tcp)
{
    // The connector's events count only while it carries this link.
    auto outgoing = [this] { return m_direction == Direction::Outgoing; };
    connect(m_tcp, qOverload<>(&socks5::Connect), this, [this, outgoing] {
        if (outgoing()) Q_EMIT connected();
    });
    connect(m_tcp, &socks5::DataArrival, this, [this, outgoing](const QByteArray& data, qint32) {
        if (outgoing()) Q_EMIT dataArrived(data);
    });
    connect(m_tcp, &socks5::Close, this, [this, outgoing] {
        if (outgoing()) Q_EMIT closed();
    });
    for (auto signal : {&socks5::SocksError, &socks5::SocksConnectError,
                        &socks5::SocksConnectionError, &socks5::ConError})
        connect(m_tcp, signal, this, [this, outgoing](qint32, const QByteArray& desc) {
            if (outgoing()) Q_EMIT failed(desc);
        });
}

PeerLink::~PeerLink()
{
    if (m_incoming) {
        m_incoming->disconnect(this);
        m_incoming->abort();
        m_incoming->deleteLater();
    }
}

void PeerLink::connectTo(const QByteArray& address, const QByteArray& port)
{
    // Set before Connect, so that an event raised during the call already passes the filter.
    m_direction = Direction::Outgoing;
    m_tcp->Connect(address, port);
}

void PeerLink::adopt(QTcpSocket* socket)
{
    m_direction = Direction::Incoming;
    m_incoming = socket;
    connect(socket, &QTcpSocket::readyRead, this, &PeerLink::readPending);
    connect(socket, &QTcpSocket::disconnected, this, &PeerLink::incomingClosed);
}

void PeerLink::drop()
{
    // The direction is cleared first, so whatever DisConnect raises on the connector is filtered
    // out.
    const Direction was = std::exchange(m_direction, Direction::None);
    if (was == Direction::Outgoing) {
        m_tcp->DisConnect();
    } else if (m_incoming) {
        QTcpSocket* socket = m_incoming;
        m_incoming = nullptr;
        // Unhooked before abort, whose disconnected signal would otherwise reach incomingClosed;
        // deletion is deferred because drop may run inside this socket's own signal.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void PeerLink::send(const QByteArray& bytes)
{
    // Without a connection the bytes are discarded silently.
    if (m_direction == Direction::Outgoing)
        m_tcp->SendData(bytes);
    else if (m_direction == Direction::Incoming && m_incoming)
        m_incoming->write(bytes);
}

// The receiver may drop the link inside its handler; reading stops with the socket.
void PeerLink::readPending()
{
    QPointer<QTcpSocket> socket = m_incoming;
    while (socket && socket == m_incoming && socket->bytesAvailable() > 0)
        Q_EMIT dataArrived(socket->readAll());
}

void PeerLink::incomingClosed()
{
    if (!m_incoming) return;
    // Delivers the bytes still buffered before reporting the close; a receiver that drops the link
    // meanwhile gets no closed signal.
    readPending();
    if (m_incoming) Q_EMIT closed();
}
