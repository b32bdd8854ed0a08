// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class NapServer;
class SharingPeer;

// Sharing peers behind the files a NapServer announces, so that downloads from a demo or
// an end-to-end run really work. A reachable file (a non-zero data port) gets a peer that
// listens on a port of its own, which replaces the announced one; a firewalled file (data
// port 0) gets a peer that connects to the downloader once it asks the server for the
// alternate download, at the data port the downloader gave at login. Every peer serves
// the file's content when it has one, else pattern bytes of the announced size.
class DemoSharers : public QObject
{
    Q_OBJECT

public:
    explicit DemoSharers(NapServer& server, QObject* parent = nullptr);
    ~DemoSharers() override;

    // Starts the peers; call after the server's files are set and before it listens.
    bool start(QString* error);

    // Pause between the server's alternate-download answer and the peer's connection,
    // so the downloader is waiting for it.
    int connectDelayMs = 300;

private:
    void onPacket(int connection, int type, const QByteArray& payload);

    NapServer& m_server;
    QList<SharingPeer*> m_peers;     // one per file of the server, in the same order
    QHash<int, quint16> m_dataPorts; // connection -> the data port its login gave
};
