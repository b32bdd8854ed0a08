// SPDX-License-Identifier: GPL-3.0-or-later

#include "napserver.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

constexpr qsizetype HeaderSize = 4;
// The header's length field is 16 bits, so no partial packet is ever longer than this.
constexpr qsizetype MaxBuffered = HeaderSize + 65535;

quint16 readLe16(const char* p)
{
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}

// Servers send the MD5 of the head of the bytes a sharer announced, so one file shared in
// several folders or by several users carries one checksum. Pattern files are the same bytes
// for the same size. A sharer of other bytes claims the genuine file's checksum, as a
// renamed or faked file does; only its bytes tell it apart.
QByteArray checksumFor(const NapServer::SharedFile& file)
{
    constexpr qsizetype kHeadBytes = 300 * 1024;
    const QByteArray head = file.content.isEmpty() ? "pattern " + QByteArray::number(file.size)
                                                   : file.content.left(kHeadBytes);
    return QCryptographicHash::hash(head, QCryptographicHash::Md5).toHex();
}

QByteArray quoted(const QByteArray& text)
{
    return '"' + text + '"';
}

// Splits `nick "path"` (the form of 203 and 500); a missing closing quote runs to the end.
void splitNickAndPath(const QByteArray& payload, QByteArray* nick, QByteArray* path)
{
    const qsizetype blank = payload.indexOf(' ');
    *nick = blank < 0 ? payload : payload.left(blank);
    QByteArray rest = blank < 0 ? QByteArray() : payload.mid(blank + 1);
    if (rest.startsWith('"')) {
        rest.remove(0, 1);
        const qsizetype close = rest.indexOf('"');
        if (close >= 0) rest.truncate(close);
    }
    *path = rest;
}

// A name as a client may send it: trimmed, optionally in double quotes.
QByteArray bareName(const QByteArray& payload)
{
    QByteArray name = payload.trimmed();
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
        name = name.mid(1, name.size() - 2);
    return name;
}

bool sameNick(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct SearchQuery
{
    bool valid = false;
    QList<QByteArray> words;
    int maxResults = -1; // -1: no limit given
};

SearchQuery parseSearch(const QByteArray& payload)
{
    SearchQuery query;
    static const QByteArray clause = QByteArrayLiteral("FILENAME CONTAINS \"");
    const qsizetype start = payload.indexOf(clause);
    if (start < 0) return query;
    const qsizetype wordsStart = start + clause.size();
    const qsizetype close = payload.indexOf('"', wordsStart);
    if (close < 0) return query;
    query.valid = true;
    for (const QByteArray& word : payload.mid(wordsStart, close - wordsStart).split(' ')) {
        if (!word.isEmpty()) query.words.append(word.toLower());
    }
    static const QByteArray maxClause = QByteArrayLiteral("MAX_RESULTS ");
    const qsizetype max = payload.indexOf(maxClause, close);
    if (max >= 0) {
        QByteArray number = payload.mid(max + maxClause.size());
        const qsizetype end = number.indexOf(' ');
        if (end >= 0) number.truncate(end);
        bool ok = false;
        const int value = number.toInt(&ok);
        if (ok && value >= 0) query.maxResults = value;
    }
    return query;
}

bool matches(const SearchQuery& query, const QByteArray& path)
{
    const QByteArray lower = path.toLower();
    for (const QByteArray& word : query.words) {
        if (!lower.contains(word)) return false;
    }
    return true;
}

// Whether a word holds a multi-byte UTF-8 sequence: a lead byte followed by a
// continuation byte is enough for a server that only knows Latin-1 to be lost.
bool holdsUtf8(const QList<QByteArray>& words)
{
    for (const QByteArray& word : words)
        for (qsizetype i = 0; i + 1 < word.size(); ++i) {
            const auto lead = static_cast<unsigned char>(word[i]);
            const auto next = static_cast<unsigned char>(word[i + 1]);
            if (lead >= 0xC2 && lead <= 0xF4 && (next & 0xC0) == 0x80) return true;
        }
    return false;
}

} // namespace

struct NapServer::Client
{
    int number = 0;
    QTcpSocket* socket = nullptr;
    QByteArray buffer;     // unparsed input; bounded by MaxBuffered
    QByteArray pendingOut; // reply bytes not yet handed to the socket (chunked mode)
    bool pumpScheduled = false;
    bool closeWhenFlushed = false;
    bool deaf = false;     // reads nothing more (ping flood)
    bool draining = false; // flood over: sending side shut, input discarded until the end
    int pingsSent = 0;
    bool gone = false; // disconnected; the struct lives until the socket is deleted
    QByteArray nick;   // the nick this connection logged in with
};

NapServer::NapServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &NapServer::onNewConnection);
}

NapServer::~NapServer()
{
    // The sockets are children and go with this object; each one frees its struct then.
    for (Client* client : std::as_const(m_clients)) {
        client->gone = true;
        client->socket->disconnect(this);
        client->socket->abort();
    }
}

bool NapServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 NapServer::port() const
{
    return m_server->serverPort();
}

void NapServer::close()
{
    m_server->close();
    const QList<Client*> clients = m_clients;
    for (Client* client : clients)
        closeConnection(client->number);
}

QList<NapServer::Received> NapServer::receivedOfType(int type) const
{
    QList<Received> result;
    for (const Received& r : m_received) {
        if (r.type == type) result.append(r);
    }
    return result;
}

QByteArray NapServer::rawReceived(int connection) const
{
    return m_raw.value(connection);
}

void NapServer::sendPacket(int type, const QByteArray& payload, int connection)
{
    sendRaw(frame(type, payload), connection);
}

void NapServer::sendRaw(const QByteArray& bytes, int connection)
{
    if (Client* client = clientFor(connection)) write(client, bytes);
}

void NapServer::closeConnection(int connection)
{
    Client* client = clientFor(connection);
    if (!client || client->closeWhenFlushed) return;
    client->closeWhenFlushed = true;
    // Bytes still waiting for their turn go out first; the pump closes after the last one.
    if (client->pendingOut.isEmpty()) client->socket->disconnectFromHost();
}

QByteArray NapServer::frame(int type, const QByteArray& payload)
{
    const qsizetype length = payload.size();
    QByteArray packet;
    packet.reserve(HeaderSize + length);
    packet.append(char(length & 0xff));
    packet.append(char((length >> 8) & 0xff));
    packet.append(char(type & 0xff));
    packet.append(char((type >> 8) & 0xff));
    packet.append(payload);
    return packet;
}

QByteArray NapServer::resultPayload(const SharedFile& file)
{
    return quoted(file.path) + ' ' + checksumFor(file) + ' ' + QByteArray::number(file.size) + ' ' +
           QByteArray::number(file.bitrate) + ' ' + QByteArray::number(file.freq) + ' ' +
           QByteArray::number(file.length) + ' ' + file.nick + ' ' + QByteArray::number(file.ip) +
           ' ' + QByteArray::number(file.speed);
}

QByteArray NapServer::floodResultPayload(int n, int payloadBytes, const QByteArray& tag)
{
    SharedFile file;
    file.path = "C:\\flood" + tag + "\\" + QByteArray::number(n) + ' ';
    file.nick = "flood" + QByteArray::number(n);
    file.size = 1000000 + n;
    const qsizetype room = payloadBytes - resultPayload(file).size();
    if (room > 8) {
        // A quarter of the room to the nick, the rest to the path, as a hostile server
        // would fill the fields the client keeps.
        const qsizetype nickPad = room / 4;
        file.nick += QByteArray(nickPad, 'n');
        file.path += QByteArray(room - nickPad - 4, 'p') + ".mp3";
    }
    return resultPayload(file);
}

void NapServer::trickle(int connection, qsizetype offset)
{
    Client* client = clientFor(connection);
    if (!client || client->gone || client->closeWhenFlushed) return;
    const QByteArray packet =
        tricklePacket.isEmpty() ? frame(MessageType::SearchRespond, QByteArray()) : tricklePacket;
    const qsizetype piece = qMax(1, trickleBytes);
    QByteArray bytes;
    while (bytes.size() < piece) {
        const qsizetype take = qMin(piece - bytes.size(), packet.size() - offset);
        bytes += packet.mid(offset, take);
        offset = (offset + take) % packet.size();
    }
    client->socket->write(bytes);
    client->socket->flush();
    QTimer::singleShot(trickleMs, this,
                       [this, connection, offset] { trickle(connection, offset); });
}

void NapServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Small replies, and chunked ones above all, must not wait for Nagle.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* client = new Client;
        client->number = ++m_connectionCount;
        client->socket = socket;
        m_clients.append(client);
        m_raw.insert(client->number, QByteArray());

        connect(socket, &QTcpSocket::readyRead, this, [this, client] { onReadyRead(client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, client] {
            if (client->gone) return;
            client->gone = true;
            m_clients.removeOne(client);
            client->socket->deleteLater();
            Q_EMIT clientDisconnected(client->number);
        });
        // Freed with the socket, so a read loop still running for this client never
        // touches freed memory.
        connect(socket, &QObject::destroyed, [client] { delete client; });
        Q_EMIT clientConnected(client->number);
    }
}

void NapServer::onReadyRead(Client* client)
{
    if (client->deaf) {
        if (client->draining) client->socket->readAll();
        return;
    }
    const QPointer<NapServer> self(this);
    while (!client->gone && client->socket->bytesAvailable() > 0) {
        // Read no more than the room left: what stays unparsed is at most one partial
        // packet, and a 16-bit length caps that at MaxBuffered.
        const QByteArray chunk = client->socket->read(MaxBuffered - client->buffer.size());
        if (chunk.isEmpty()) break;
        m_raw[client->number].append(chunk);
        client->buffer.append(chunk);

        qsizetype offset = 0;
        while (client->buffer.size() - offset >= HeaderSize) {
            const char* head = client->buffer.constData() + offset;
            const qsizetype length = readLe16(head);
            const int type = readLe16(head + 2);
            if (client->buffer.size() - offset < HeaderSize + length) break;
            const QByteArray payload = client->buffer.mid(offset + HeaderSize, length);
            offset += HeaderSize + length;
            handlePacket(client, type, payload);
            if (!self || client->gone) return;
        }
        // One compaction per read, not one per packet.
        client->buffer.remove(0, offset);
    }
}

void NapServer::handlePacket(Client* client, int type, const QByteArray& payload)
{
    const int connection = client->number;
    m_received.append(Received{connection, type, payload});

    const QPointer<NapServer> self(this);
    const bool handled = handler && handler(connection, type, payload);
    if (!self) return;
    if (!handled && !client->gone) {
        if (replyDelayMs <= 0) {
            answer(client, type, payload);
        } else {
            // Timers of one interval fire in the order they were started, so the answers
            // keep the order of the requests. The client may have gone meanwhile.
            QTimer::singleShot(replyDelayMs, Qt::PreciseTimer, this,
                               [this, connection, type, payload] {
                                   Client* c = clientFor(connection);
                                   if (c && !c->gone) answer(c, type, payload);
                               });
        }
    }
    if (self) Q_EMIT packetReceived(connection, type, payload);
}

void NapServer::answer(Client* client, int type, const QByteArray& payload)
{
    switch (MessageType(type)) {
    case MessageType::Login:
        if (!loginRefusal.isEmpty()) {
            write(client, frame(MessageType::Error, loginRefusal));
            closeConnection(client->number);
            return;
        }
        client->nick = payload.left(payload.indexOf(' '));
        if (oneSessionPerNick) {
            for (Client* other : std::as_const(m_clients)) {
                if (other == client || other->gone || other->closeWhenFlushed ||
                    other->nick != client->nick)
                    continue;
                ++m_endedByLogin;
                closeConnection(other->number);
            }
        }
        write(client, frame(MessageType::LoginAck, loginAckPayload));
        for (const QByteArray& line : std::as_const(motdLines))
            write(client, frame(MessageType::MotdLine, line));
        if (sendStats) write(client, frame(MessageType::Stats, statsPayload));
        if (pingFloodCount > 0) {
            // Qt stops reading once this little is buffered, so the kernel's buffers fill
            // and the client's writes back stay with the client.
            client->deaf = true;
            client->socket->setReadBufferSize(1024);
            const int connection = client->number;
            connect(client->socket, &QTcpSocket::bytesWritten, this,
                    [this, connection] { floodPings(connection); });
            floodPings(connection);
        }
        return;

    case MessageType::Search: {
        const SearchQuery query = parseSearch(payload);
        SearchMode mode = searchMode;
        if (utf8SearchMode && holdsUtf8(query.words)) mode = *utf8SearchMode;
        if (mode == SearchMode::Answer && !query.valid) mode = SearchMode::Error404End;
        switch (mode) {
        case SearchMode::Answer: {
            int sent = 0;
            for (const SharedFile& file : std::as_const(files)) {
                if (honourMaxResults && query.maxResults >= 0 && sent >= query.maxResults) break;
                if (filterResults && !matches(query, file.path)) continue;
                write(client, frame(MessageType::SearchRespond, resultPayload(file)));
                ++sent;
            }
            write(client, frame(MessageType::SearchRespondEnd, QByteArray()));
            return;
        }
        case SearchMode::Silent:
            return;
        case SearchMode::Close:
            closeConnection(client->number);
            return;
        case SearchMode::Error404:
            write(client, frame(MessageType::ErrorMessage, error404Text));
            return;
        case SearchMode::Error404End:
            write(client, frame(MessageType::ErrorMessage, error404Text));
            write(client, frame(MessageType::SearchRespondEnd, QByteArray()));
            return;
        case SearchMode::Trickle:
            trickle(client->number, 0);
            return;
        case SearchMode::Flood:
            for (int n = 0; n < floodCount; ++n)
                write(client, frame(MessageType::SearchRespond,
                                    floodResultPayload(n, floodPayload, floodTag)));
            write(client, frame(MessageType::SearchRespondEnd, QByteArray()));
            return;
        }
        return;
    }

    case MessageType::DownloadRequest:
        answerDownload(client, downloadMode, MessageType::DownloadAck, payload);
        return;

    case MessageType::AltDownloadRequest: // alternate download: the sharer cannot accept
                                          // connections
        answerDownload(client, altDownloadMode, MessageType::AltDownloadAck, payload);
        return;

    case MessageType::BrowseRequest: {
        if (browseMode == BrowseMode::Silent) return;
        const QByteArray nick = bareName(payload);
        if (browseMode == BrowseMode::Flood) {
            for (int n = 0; n < floodCount; ++n) {
                QByteArray answer =
                    nick + " \"C:\\flood" + floodTag + "\\" + QByteArray::number(n) + ' ';
                const QByteArray tail = ".mp3\" 0123456789abcdef0123456789abcdef " +
                                        QByteArray::number(1000000 + n) + " 128 44100 180";
                if (floodPayload > answer.size() + tail.size())
                    answer.append(floodPayload - answer.size() - tail.size(), 'p');
                write(client, frame(MessageType::BrowseResponse, answer + tail));
            }
            write(client, frame(MessageType::BrowseResponseEnd, QByteArray()));
            return;
        }
        int sent = 0;
        for (const SharedFile& file : std::as_const(files)) {
            if (!sameNick(file.nick, nick)) continue;
            write(client,
                  frame(MessageType::BrowseResponse,
                        file.nick + ' ' + quoted(file.path) + ' ' + checksumFor(file) + ' ' +
                            QByteArray::number(file.size) + ' ' + QByteArray::number(file.bitrate) +
                            ' ' + QByteArray::number(file.freq) + ' ' +
                            QByteArray::number(file.length)));
            ++sent;
        }
        if (browseMode == BrowseMode::NoEnd) return;
        if (browseMode == BrowseMode::Close) {
            closeConnection(client->number);
            return;
        }
        // OpenNap answers a browse of a nick that is not online with the sign-off notice
        // and still ends the list.
        if (sent == 0) write(client, frame(MessageType::UserSignoff, nick));
        write(client, frame(MessageType::BrowseResponseEnd, QByteArray()));
        return;
    }

    case MessageType::WhoisRequest: {
        const QByteArray nick = bareName(payload);
        if (offlineNicks.contains(nick)) {
            write(client,
                  frame(MessageType::ErrorMessage, "user " + nick + " is not currently online."));
            return;
        }
        const auto configured = whois.constFind(nick);
        if (configured != whois.constEnd()) {
            write(client, frame(MessageType::WhoisRespond, configured.value()));
            return;
        }
        const SharedFile* first = nullptr;
        int count = 0;
        for (const SharedFile& file : std::as_const(files)) {
            if (sameNick(file.nick, nick)) {
                if (!first) first = &file;
                ++count;
            }
        }
        if (!first) {
            // OpenNap's answer for a nick it does not know.
            write(client,
                  frame(MessageType::ErrorMessage, "user " + nick + " is not a known user"));
            return;
        }
        write(client,
              frame(MessageType::WhoisRespond,
                    first->nick + " \"User\" 3600 \" \" \"Active\" " + QByteArray::number(count) +
                        " 0 0 " + QByteArray::number(first->speed) + " \"napsim\""));
        return;
    }

    case MessageType::PingRequest:
        if (!answerPings) return;
        if (pingDelayMs <= 0) {
            write(client, frame(MessageType::PingRespond, payload));
            return;
        }
        // Looked up by number when the time comes: the client may have gone meanwhile.
        QTimer::singleShot(pingDelayMs, this, [this, connection = client->number, payload] {
            if (Client* c = clientFor(connection))
                write(c, frame(MessageType::PingRespond, payload));
        });
        return;

    default: // the linked-server request and everything else are only recorded
        return;
    }
}

void NapServer::answerDownload(Client* client, DownloadMode mode, MessageType ackType,
                               const QByteArray& payload)
{
    QByteArray nick;
    QByteArray path;
    splitNickAndPath(payload, &nick, &path);
    const QByteArray nickAndPath = nick + ' ' + quoted(path);
    switch (mode) {
    case DownloadMode::Ack:
        for (const SharedFile& file : std::as_const(files)) {
            if (sameNick(file.nick, nick) && file.path == path) {
                if (file.sharer == SharedFile::Sharer::QueueFull) {
                    write(client, frame(MessageType::DownloadQueueReached,
                                        nickAndPath + ' ' + QByteArray::number(queueLimit)));
                    return;
                }
                write(client, frame(ackType, file.nick + ' ' + QByteArray::number(file.ip) + ' ' +
                                                 QByteArray::number(file.dataPort) + ' ' +
                                                 quoted(file.path) + ' ' + checksumFor(file) + ' ' +
                                                 QByteArray::number(file.speed)));
                return;
            }
        }
        write(client, frame(MessageType::DownloadError, nickAndPath));
        return;
    case DownloadMode::Offline:
        write(client, frame(MessageType::DownloadError, nickAndPath));
        return;
    case DownloadMode::QueueLimit:
        write(client, frame(MessageType::DownloadQueueReached,
                            nickAndPath + ' ' + QByteArray::number(queueLimit)));
        return;
    case DownloadMode::Silent:
        return;
    }
}

void NapServer::write(Client* client, const QByteArray& bytes)
{
    if (client->gone || client->closeWhenFlushed) return;
    if (chunkSize <= 0 && client->pendingOut.isEmpty()) {
        client->socket->write(bytes);
        return;
    }
    client->pendingOut.append(bytes);
    if (!client->pumpScheduled) {
        client->pumpScheduled = true;
        const int connection = client->number;
        QTimer::singleShot(0, this, [this, connection] { pumpOutput(connection); });
    }
}

// Hands one piece of the queued output to the socket and comes back on the next turn;
// looked up by number because the client may have gone in between.
void NapServer::pumpOutput(int connection)
{
    Client* client = clientFor(connection);
    if (!client) return;
    const qsizetype piece = chunkSize > 0 ? chunkSize : client->pendingOut.size();
    client->socket->write(client->pendingOut.left(piece));
    client->socket->flush();
    client->pendingOut.remove(0, piece);
    if (!client->pendingOut.isEmpty()) {
        QTimer::singleShot(0, this, [this, connection] { pumpOutput(connection); });
        return;
    }
    client->pumpScheduled = false;
    if (client->closeWhenFlushed) client->socket->disconnectFromHost();
}

// Tops the socket's output up to a few hundred KiB, so the flood costs this server
// little memory however slowly the client takes it.
void NapServer::floodPings(int connection)
{
    Client* client = clientFor(connection);
    if (!client || client->gone || client->closeWhenFlushed) return;
    QByteArray payload = "flooder";
    if (pingFloodPayload > payload.size()) payload.append(pingFloodPayload - payload.size(), 'x');
    const QByteArray packet = frame(MessageType::PingRequest, payload);
    while (client->pingsSent < pingFloodCount && client->socket->bytesToWrite() < 256 * 1024) {
        client->socket->write(packet);
        ++client->pingsSent;
    }
    if (client->pingsSent < pingFloodCount || client->draining) return;
    // A close with the client's answers unread makes the kernel reset the connection and
    // drop the pings it has not delivered yet. Once the last one has left this socket,
    // only the sending side ends; what the client still sends is read and thrown away
    // until it hangs up.
    if (client->socket->bytesToWrite() > 0) return; // called again from bytesWritten
    client->draining = true;
    client->socket->setReadBufferSize(0);
    client->socket->readAll();
    ::shutdown(int(client->socket->socketDescriptor()), SHUT_WR);
}

NapServer::Client* NapServer::clientFor(int connection) const
{
    if (connection == 0) return m_clients.isEmpty() ? nullptr : m_clients.last();
    for (Client* client : m_clients) {
        if (client->number == connection) return client;
    }
    return nullptr;
}
