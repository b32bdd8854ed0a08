// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <optional>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include "protocol/messagetype.h"

class QTcpServer;
class QTcpSocket;

// A scriptable Napster-protocol server on 127.0.0.1 for tests and the demo. It frames
// packets with its own code (independent of the client's), answers the commands a
// client sends according to its settings, and records every packet it received.
class NapServer : public QObject
{
    Q_OBJECT

public:
    struct SharedFile
    {
        QByteArray nick; // the sharing user
        QByteArray path; // remote path, Windows style
        qint64 size = 0;
        int bitrate = 128;
        int freq = 44100;
        int length = 180;      // seconds
        quint32 ip = 16777343; // address number (127.0.0.1)
        int speed = 7;         // link speed code
        int dataPort = 6699;   // the sharer's data port; 0 = firewalled
        // How the sharer answers (the server itself for QueueFull, its peer otherwise).
        enum class Sharer
        {
            Serves,         // the file as announced
            QueueFull,      // the server answers a download request with 620
            NotShared,      // the peer answers "FILE NOT SHARED"
            InvalidRequest, // the peer answers "INVALID REQUEST"
            OtherBytes,     // the peer serves another file of the same name and size
        };
        Sharer sharer = Sharer::Serves;
        // The bytes its sharer serves (DemoSharers); empty for pattern bytes of `size`.
        QByteArray content;
    };

    struct Received
    {
        int connection = 0; // 1-based number of the client connection
        int type = 0;
        QByteArray payload;
    };

    enum class SearchMode
    {
        Answer,      // 201 for every matching file, then 202
        Silent,      // say nothing
        Close,       // close the connection
        Error404,    // a 404 text, nothing else
        Error404End, // a 404 text followed by 202 (what servers do with a query they cannot parse)
        Trickle,     // `tricklePacket` over and over, a few bytes at a time, never a 202
        Flood,       // `floodCount` distinct 201s of `floodPayload` bytes each, then 202
    };

    enum class BrowseMode
    {
        Answer, // 212 for every file of the nick, then 213; the offline notice for none
        NoEnd,  // the 212s, but never the 213
        Close,  // the 212s, then close the connection
        Silent, // say nothing
        Flood,  // `floodCount` distinct 212s of about `floodPayload` bytes for the nick, then 213
    };

    enum class DownloadMode
    {
        Ack,        // 204 with the sharer's address and data port
        Offline,    // 206
        QueueLimit, // 620
        Silent,
    };

    explicit NapServer(QObject* parent = nullptr);
    ~NapServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns false on failure.
    bool listen(quint16 port = 0);
    quint16 port() const;
    void close();

    // --- settings, read when the matching request arrives ---
    QByteArray loginRefusal; // non-empty: answer the login with type 0 and close
    QByteArray loginAckPayload = QByteArrayLiteral("anon@napsim");
    QList<QByteArray> motdLines; // 621 after the login acknowledgement
    bool sendStats = true;       // 214 after the MOTD
    QByteArray statsPayload = QByteArrayLiteral("3 42 17");
    SearchMode searchMode = SearchMode::Answer;
    bool filterResults = true; // only files whose path holds every search word
    // A server that knows only Latin-1: a search whose words hold UTF-8 sequences is
    // treated this way instead (Silent: ignored). Unset: like every other search.
    std::optional<SearchMode> utf8SearchMode;
    bool honourMaxResults = true; // false: every match, whatever MAX_RESULTS says
    QByteArray error404Text = QByteArrayLiteral("invalid search request");
    QList<SharedFile> files; // what searches and browses report
    DownloadMode downloadMode = DownloadMode::Ack;
    DownloadMode altDownloadMode = DownloadMode::Ack; // for 500: 501 to the downloader
    int queueLimit = 3;
    QHash<QByteArray, QByteArray> whois; // nick -> full 604 payload
    // Nicks a whois answers with OpenNap's "user NICK is not currently online." (404).
    QSet<QByteArray> offlineNicks;
    // As a real server: a login with the nick of an open session ends that older session.
    bool oneSessionPerNick = false;
    bool answerPings = true; // 751 -> 752 with the same payload
    int pingDelayMs = 0;     // > 0: the 752 goes out this much later
    BrowseMode browseMode = BrowseMode::Answer;
    int chunkSize = 0; // > 0: write replies in pieces of this many bytes
    // > 0: every answer goes out this many milliseconds after its request arrived, in
    // the order of the requests, as from a server that far away; the connect itself and
    // what a handler sends are not delayed.
    int replyDelayMs = 0;
    // Trickle: the whole framed packet sent again and again (empty: a 201 with no payload),
    // `trickleBytes` bytes every `trickleMs` milliseconds, until the connection closes.
    QByteArray tricklePacket;
    int trickleBytes = 1;
    int trickleMs = 30;
    // Flood: results whose path and nick are padded so each payload is this many bytes;
    // the tag goes into the folder name, so servers with different tags send other rows.
    int floodCount = 10000;
    int floodPayload = 2040;
    QByteArray floodTag;
    // > 0: after the login acknowledgement, this many pings (751) with payloads of
    // `pingFloodPayload` bytes, then the connection is closed; the server stops reading
    // that connection at the login, as a peer that never takes what it is sent.
    int pingFloodCount = 0;
    int pingFloodPayload = 16;

    // A test's own handler runs first; returning true means it handled the packet.
    std::function<bool(int connection, int type, const QByteArray& payload)> handler;

    // --- what happened ---
    QList<Received> received() const { return m_received; }
    QList<Received> receivedOfType(int type) const;
    QByteArray rawReceived(int connection) const; // every byte, as it came
    int connectionCount() const { return m_connectionCount; }
    // Sessions oneSessionPerNick ended because the same nick logged in again.
    int sessionsEndedByLogin() const { return m_endedByLogin; }

    // --- sending on the newest open (or a given) connection; replies queued before a
    // close still go out first ---
    void sendPacket(int type, const QByteArray& payload, int connection = 0);
    void sendRaw(const QByteArray& bytes, int connection = 0);
    void closeConnection(int connection = 0);

    static QByteArray frame(int type, const QByteArray& payload);
    static QByteArray frame(MessageType type, const QByteArray& payload)
    {
        return frame(int(type), payload);
    }
    static QByteArray resultPayload(const SharedFile& file); // 201 payload
    // The n-th result of a flood: a distinct path, padded to `payloadBytes` when that is
    // more than the result needs.
    static QByteArray floodResultPayload(int n, int payloadBytes, const QByteArray& tag = {});

Q_SIGNALS:
    void clientConnected(int connection);
    void packetReceived(int connection, int type, const QByteArray& payload);
    void clientDisconnected(int connection);

private:
    struct Client;
    void onNewConnection();
    void onReadyRead(Client* client);
    void handlePacket(Client* client, int type, const QByteArray& payload);
    void answer(Client* client, int type, const QByteArray& payload);
    void answerDownload(Client* client, DownloadMode mode, MessageType ackType,
                        const QByteArray& payload);
    void write(Client* client, const QByteArray& bytes);
    void pumpOutput(int connection);
    void trickle(int connection, qsizetype offset);
    void floodPings(int connection);
    Client* clientFor(int connection) const;

    QTcpServer* m_server = nullptr;
    QList<Client*> m_clients;
    QList<Received> m_received;
    QHash<int, QByteArray> m_raw;
    int m_connectionCount = 0;
    int m_endedByLogin = 0;
};
