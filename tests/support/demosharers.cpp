// SPDX-License-Identifier: GPL-3.0-or-later

#include "demosharers.h"

#include "napserver.h"
#include "sharingpeer.h"

#include <QTimer>

// Turns the files of the server's list into peers and matches later client packets to them.
// start() walks the list once and appends one peer per file, so a file and its peer share an
// index. onPacket() then stores the data port from a connection's login and, on an
// alternate-download request, uses that port to make the matching peer connect out. The login has
// to come first, or there is no port to use.
DemoSharers::DemoSharers(NapServer& server, QObject* parent) : QObject(parent), m_server(server)
{
    connect(&m_server, &NapServer::packetReceived, this, &DemoSharers::onPacket);
}

DemoSharers::~DemoSharers() = default;

bool DemoSharers::start(QString* error)
{
    for (NapServer::SharedFile& file : m_server.files) {
        auto* peer = new SharingPeer(this);
        peer->nick = file.nick;
        peer->fileName = file.path;
        if (file.content.isEmpty())
            peer->patternSize = file.size;
        else
            peer->content = file.content;
        using Sharer = NapServer::SharedFile::Sharer;
        if (file.sharer == Sharer::NotShared) peer->refusal = SharingPeer::Refusal::FileNotShared;
        if (file.sharer == Sharer::InvalidRequest)
            peer->refusal = SharingPeer::Refusal::InvalidRequest;
        if (file.sharer == Sharer::OtherBytes) peer->patternSalt = 0x5a;
        if (file.dataPort != 0) {
            if (!peer->listen()) {
                if (error)
                    *error =
                        QStringLiteral("cannot listen for %1").arg(QString::fromLatin1(file.path));
                return false;
            }
            // Stays non-zero, which is how onPacket() tells a listening peer from one that must
            // connect out.
            file.dataPort = peer->port();
            // The engine's address check wants the announced address; peers run here.
            file.ip = 16777343; // 127.0.0.1
        }
        m_peers.append(peer);
    }
    return true;
}

void DemoSharers::onPacket(int connection, int type, const QByteArray& payload)
{
    if (type == 2) {
        // Login: "nick password port ..."; the third word is the downloader's data port.
        const QList<QByteArray> words = payload.split(' ');
        bool ok = false;
        const uint port = words.size() > 2 ? words.at(2).toUInt(&ok) : 0;
        // A login of `alice pw 6699` stores 6699; a missing, non-numeric, zero or over-65535 word
        // stores nothing.
        if (ok && port > 0 && port <= 65535) m_dataPorts[connection] = quint16(port);
        return;
    }
    if (type != 500) return;
    // Alternate download: `nick "path"`.
    const qsizetype blank = payload.indexOf(' ');
    if (blank < 0) return;
    const QByteArray nick = payload.first(blank);
    QByteArray path = payload.sliced(blank + 1);
    if (path.startsWith('"') && path.endsWith('"') && path.size() >= 2)
        path = path.sliced(1, path.size() - 2);
    const quint16 port = m_dataPorts.value(connection);
    if (port == 0) return;
    // start() can stop partway and leave fewer peers than files, so both sizes bound the index.
    for (qsizetype i = 0; i < m_peers.size() && i < m_server.files.size(); ++i) {
        const NapServer::SharedFile& file = m_server.files.at(i);
        if (file.dataPort != 0 || file.nick != nick || file.path != path) continue;
        SharingPeer* peer = m_peers.at(i);
        // With the peer as context, the call is dropped if the peer is deleted during the delay.
        QTimer::singleShot(connectDelayMs, peer, [peer, port] { peer->connectTo(port); });
        return;
    }
}
