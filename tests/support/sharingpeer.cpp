// SPDX-License-Identifier: GPL-3.0-or-later

#include "sharingpeer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

// Plays the uploading side of a peer file exchange over TCP, with one Link per connection holding
// its parsing stage, unsent pieces and file position. Bytes from the engine pass through onData()
// to handleOutgoing() or handleIncoming(), which advance the stage and hand replies to
// sendPieces(). Once the pieces are out and the offset is known, startData() begins the file's
// bytes and pumpData() continues as the socket drains, until finish() closes. The public settings
// are read at the moment each step runs, so a setting must be in place before its step.
struct SharingPeer::Link
{
    enum class Stage
    {
        AwaitOne,     // incoming: the engine's "1"
        AwaitGet,     // outgoing: "GET"
        AwaitRequest, // outgoing: `nick "filename" offset`
        AwaitOffset,  // incoming: the offset digits
        Idle,         // nothing more is parsed; bytes are only recorded
    };

    int number = 0;
    bool incoming = false;
    Stage stage = Stage::Idle;
    QPointer<QTcpSocket> socket;
    QByteArray inbox; // bytes of the engine not parsed yet
    QByteArray all;   // every byte of the engine
    QByteArray nick;
    QByteArray file;
    // Stays -1 until parsed; sendPieces() starts no data before it is 0 or more.
    qint64 offset = -1;
    QList<QByteArray> pieces; // still to be written, one per gap
    bool pieceScheduled = false;
    bool dataWanted = false; // the file's bytes follow once the pieces are out
    bool headerAfterOffset = false;
    bool dataStarted = false;
    qint64 nextPos = 0;
    // Exclusive; closeAfterBytes can put it before the end of the file.
    qint64 endPos = 0;
    qint64 sentData = 0;
    bool paused = false;    // quiet at pauseAfterBytes
    bool pauseDone = false; // resumed once; no second pause
    bool closingByPeer = false;
    bool open = false;
    bool closedByEngine = false;
};

SharingPeer::SharingPeer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &SharingPeer::onNewConnection);
}

SharingPeer::~SharingPeer()
{
    // The signals are cut first, since deleting an open socket could otherwise run the
    // disconnected handler during teardown.
    for (Link* l : std::as_const(m_links)) {
        if (l->socket) {
            l->socket->disconnect(this);
            delete l->socket;
        }
        delete l;
    }
}

// The second term breaks the 256-byte period of the first: position 0 gives 0, while position 256
// gives 7936 + 1, whose low byte is 1.
char SharingPeer::patternByte(qint64 position)
{
    // Varies within every ten bytes and across blocks, so a shifted offset never matches.
    return char((position * 31 + position / 251) & 0xff);
}

qint64 SharingPeer::fileSize() const
{
    if (content.isEmpty() && patternSize >= 0) return patternSize;
    return content.size();
}

QByteArray SharingPeer::fileBytes(qint64 offset, qint64 length) const
{
    // The offset is clamped first, so the length can be limited to what remains: in a 100-byte
    // file, offset 90 with length 20 yields 10 bytes.
    offset = std::clamp<qint64>(offset, 0, fileSize());
    length = std::clamp<qint64>(length, 0, fileSize() - offset);
    if (!content.isEmpty() || patternSize < 0) return content.mid(offset, length);
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = char(patternByte(offset + i) ^ char(patternSalt));
    return bytes;
}

bool SharingPeer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 SharingPeer::port() const
{
    return m_server->serverPort();
}

void SharingPeer::close()
{
    m_server->close();
}

// Links stay in m_links until the destructor, so a number remains valid after its connection
// closed. Any other number gives nullptr, which the accessors turn into a default.
SharingPeer::Link* SharingPeer::link(int connection) const
{
    if (connection < 1 || connection > m_links.size()) return nullptr;
    return m_links.at(connection - 1);
}

int SharingPeer::connectionCount() const
{
    return int(m_links.size());
}

QByteArray SharingPeer::received(int connection) const
{
    const Link* l = link(connection);
    return l ? l->all : QByteArray();
}

QByteArray SharingPeer::requestedNick(int connection) const
{
    const Link* l = link(connection);
    return l ? l->nick : QByteArray();
}

QByteArray SharingPeer::requestedFile(int connection) const
{
    const Link* l = link(connection);
    return l ? l->file : QByteArray();
}

qint64 SharingPeer::requestedOffset(int connection) const
{
    const Link* l = link(connection);
    return l ? l->offset : -1;
}

qint64 SharingPeer::dataBytesSent(int connection) const
{
    const Link* l = link(connection);
    return l ? l->sentData : 0;
}

bool SharingPeer::isOpen(int connection) const
{
    const Link* l = link(connection);
    return l && l->open;
}

bool SharingPeer::closedByEngine(int connection) const
{
    const Link* l = link(connection);
    return l && l->closedByEngine;
}

QByteArray SharingPeer::header() const
{
    // sizeText changes only the announced digits; the bytes sent still follow fileSize().
    const QByteArray size = sizeText.isEmpty() ? QByteArray::number(fileSize()) : sizeText;
    return nick + " \"" + fileName + "\" " + size;
}

void SharingPeer::attach(Link* l)
{
    m_links.append(l);
    l->number = int(m_links.size());
    QTcpSocket* s = l->socket;
    connect(s, &QTcpSocket::readyRead, this, [this, l] { onData(l); });
    // Writes of the greeting or the size also raise bytesWritten; dataStarted keeps them from
    // starting the data early.
    connect(s, &QTcpSocket::bytesWritten, this, [this, l] {
        if (l->dataStarted) pumpData(l);
    });
    connect(s, &QTcpSocket::disconnected, this, [this, l] {
        if (!l->open) return;
        // State is updated before the signal, so a slot already sees isOpen() false and the right
        // closedByEngine().
        l->open = false;
        l->closedByEngine = !l->closingByPeer;
        l->pieces.clear();
        Q_EMIT connectionClosed(l->number);
    });
}

void SharingPeer::onNewConnection()
{
    // One newConnection may stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        auto* l = new Link;
        l->socket = s;
        l->open = true;
        attach(l);
        if (refusal == Refusal::CloseAtOnce) {
            finish(l);
            continue;
        }
        l->stage = Link::Stage::AwaitGet;
        if (sendOneFirst) s->write("1");
        // Bytes that arrived before attach() connected readyRead may raise no further signal, so
        // they are read here.
        if (s->bytesAvailable() > 0) onData(l);
    }
}

int SharingPeer::connectTo(quint16 port, const QHostAddress& host,
                           const QHostAddress& sourceAddress)
{
    auto* l = new Link;
    l->incoming = true;
    l->socket = new QTcpSocket(this);
    attach(l);
    // Without the wait there is no "1" to strip, and the engine's first bytes are parsed as the
    // offset.
    l->stage = waitForOne ? Link::Stage::AwaitOne : Link::Stage::AwaitOffset;
    connect(l->socket, &QTcpSocket::connected, this, [this, l] {
        l->open = true;
        if (!waitForOne) sendSendAndHeader(l);
    });
    // The source address has to be bound before connecting; port 0 lets the system choose one.
    if (!sourceAddress.isNull()) l->socket->bind(sourceAddress, 0);
    l->socket->connectToHost(host, port);
    return l->number;
}

void SharingPeer::onData(Link* l)
{
    if (!l->socket) return;
    const QByteArray data = l->socket->readAll();
    l->all += data;
    if (l->stage == Link::Stage::Idle) return;
    l->inbox += data;
    if (l->incoming)
        handleIncoming(l);
    else
        handleOutgoing(l);
}

void SharingPeer::handleOutgoing(Link* l)
{
    if (l->stage == Link::Stage::AwaitGet) {
        // A short arrival may be the start of the word: "GE" keeps waiting, "GX" ends parsing.
        if (l->inbox.size() < 3) {
            if (!QByteArrayLiteral("GET").startsWith(l->inbox)) l->stage = Link::Stage::Idle;
            return;
        }
        if (!l->inbox.startsWith("GET")) {
            l->stage = Link::Stage::Idle;
            return;
        }
        // Only the word is removed, because the request line may have come in the same arrival and
        // is parsed right below.
        l->inbox.remove(0, 3);
        l->stage = Link::Stage::AwaitRequest;
    }
    if (l->stage != Link::Stage::AwaitRequest) return;

    // `nick "filename" offset`, without a terminator: complete once digits end the text.
    const QByteArray& in = l->inbox;
    // In `bob "a.mp3" 42` blank is 3 and closingQuote is 10, giving the name between them and the
    // digits from 12. Searching from the end lets the filename itself contain quotes.
    const qsizetype blank = in.indexOf(" \"");
    const qsizetype closingQuote = in.lastIndexOf("\" ");
    if (blank <= 0 || closingQuote <= blank + 1) return;
    const QByteArray digits = in.mid(closingQuote + 2);
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    l->nick = in.left(blank);
    l->file = in.mid(blank + 2, closingQuote - blank - 2);
    l->offset = digits.toLongLong();
    // `in` refers to inbox, so the fields are copied out before this empties it.
    l->inbox.clear();
    l->stage = Link::Stage::Idle;
    // Emitted before the answer is built, so a directly connected slot can still change refusal,
    // framing or offsetShift for it.
    Q_EMIT requestRead(l->number);
    answerRequest(l);
}

void SharingPeer::answerRequest(Link* l)
{
    if (refusal == Refusal::InvalidRequest || refusal == Refusal::FileNotShared) {
        // Nothing follows the text but the close.
        l->nextPos = l->endPos = 0;
        // Asking for data with an empty range leads pumpData() straight to finish(), which closes
        // after the text.
        sendPieces(l,
                   {refusal == Refusal::InvalidRequest ? QByteArrayLiteral("INVALID REQUEST")
                                                       : QByteArrayLiteral("FILE NOT SHARED")},
                   true);
        return;
    }
    // With a 1000-byte file, offset 200, offsetShift 5 and closeAfterBytes 100, bytes 205 up to
    // but not including 305 are sent.
    l->nextPos = std::clamp<qint64>(l->offset + offsetShift, 0, fileSize());
    l->endPos =
        closeAfterBytes >= 0 ? std::min(fileSize(), l->nextPos + closeAfterBytes) : fileSize();
    const QByteArray size = sizeText.isEmpty() ? QByteArray::number(fileSize()) : sizeText;
    QList<QByteArray> pieces;
    switch (replyFraming) {
    case ReplyFraming::SizeAlone:
        pieces = {size};
        break;
    case ReplyFraming::Packed: {
        qint64 first = std::min<qint64>(dataChunkSize, l->endPos - l->nextPos);
        // The first data counts towards the pause like any later write.
        if (pauseAfterBytes >= 0 && !l->pauseDone) first = std::min(first, pauseAfterBytes);
        pieces = {size + fileBytes(l->nextPos, first)};
        // Moves past the packed bytes so that pumpData() does not send them again.
        l->nextPos += first;
        l->sentData += first;
        break;
    }
    case ReplyFraming::SplitSize:
        // "12345" goes out as "12" and "345"; a single digit leaves the first piece empty, and
        // sendPieces() writes nothing for it.
        pieces = {size.left(size.size() / 2), size.mid(size.size() / 2)};
        break;
    }
    sendPieces(l, pieces, true);
}

void SharingPeer::handleIncoming(Link* l)
{
    if (l->stage == Link::Stage::AwaitOne) {
        if (!l->inbox.startsWith('1')) {
            l->stage = Link::Stage::Idle;
            return;
        }
        // Removes just the one byte, so offset digits that arrived with it are still parsed below.
        l->inbox.remove(0, 1);
        l->stage = Link::Stage::AwaitOffset;
        sendSendAndHeader(l);
    }
    if (l->stage != Link::Stage::AwaitOffset || l->inbox.isEmpty()) return;
    if (greeting != "SEND") return; // the refusal test only records what comes back
    const QByteArray& in = l->inbox;
    if (!std::all_of(in.begin(), in.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        l->stage = Link::Stage::Idle;
        return;
    }
    l->offset = in.toLongLong();
    l->inbox.clear();
    l->stage = Link::Stage::Idle;
    l->nextPos = std::clamp<qint64>(l->offset + offsetShift, 0, fileSize());
    l->endPos =
        closeAfterBytes >= 0 ? std::min(fileSize(), l->nextPos + closeAfterBytes) : fileSize();
    // Unlike in the outgoing direction, the range is already fixed here, so a slot can no longer
    // shift it.
    Q_EMIT requestRead(l->number);
    if (l->headerAfterOffset) {
        // Cleared before sending, because the timer in sendPieces() starts no data while it is
        // set.
        l->headerAfterOffset = false;
        sendPieces(l, {header()}, true);
    } else {
        // No text is left to add; this call only lets the data follow pieces still queued.
        l->dataWanted = true;
        sendPieces(l, {}, true);
    }
}

void SharingPeer::sendSendAndHeader(Link* l)
{
    const QByteArray h = header();
    QList<QByteArray> pieces;
    // Any other greeting goes out alone, without a header.
    if (greeting != "SEND") {
        pieces = {greeting};
    } else {
        switch (sendFraming) {
        case SendFraming::Together:
            pieces = {greeting + h};
            break;
        case SendFraming::TwoWrites:
            pieces = {greeting, h};
            break;
        case SendFraming::SplitHeader:
            pieces = {greeting + h.left(h.size() / 2), h.mid(h.size() / 2)};
            break;
        case SendFraming::HeaderAfterOffset:
            pieces = {greeting};
            l->headerAfterOffset = true;
            break;
        }
    }
    // Data needs the offset as well; handleIncoming asks for it once the offset is read.
    sendPieces(l, pieces, false);
}

// Writes the first piece now and each further one after a gap, so that every piece
// reaches the engine as its own arrival; then the file's bytes when they are wanted and
// the offset is known.
void SharingPeer::sendPieces(Link* l, QList<QByteArray> pieces, bool thenData)
{
    if (!l->socket || !l->open) return;
    l->pieces += pieces;
    if (thenData) l->dataWanted = true;
    // The pending timer will take up the queue; writing now would lose the gap between pieces.
    if (l->pieceScheduled) return;
    if (!l->pieces.isEmpty()) {
        const QByteArray piece = l->pieces.takeFirst();
        if (!piece.isEmpty()) l->socket->write(piece);
    }
    if (l->pieces.isEmpty() && !l->dataWanted) return;
    // Without a gap the data starts at once; otherwise it waits one more gap, so it arrives apart
    // from the last piece.
    if (l->pieces.isEmpty() && l->offset >= 0 && pieceGapMs <= 0) {
        startData(l);
        return;
    }
    l->pieceScheduled = true;
    QTimer::singleShot(std::max(pieceGapMs, 0), this, [this, l] {
        l->pieceScheduled = false;
        if (!l->pieces.isEmpty()) {
            sendPieces(l, {}, false);
        } else if (l->dataWanted && l->offset >= 0 && !l->headerAfterOffset) {
            startData(l);
        }
    });
}

void SharingPeer::startData(Link* l)
{
    // Data starts once per connection; from here on the bytesWritten handler keeps it going.
    if (l->dataStarted || !l->socket) return;
    l->dataStarted = true;
    pumpData(l);
}

void SharingPeer::resumeSending(int connection)
{
    Link* l = link(connection);
    if (!l || !l->paused) return;
    l->paused = false;
    // sentData is still at the mark, so without this pumpData() would pause again at once.
    l->pauseDone = true;
    pumpData(l);
}

void SharingPeer::pumpData(Link* l)
{
    if (!l->socket || !l->open || l->closingByPeer || l->paused) return;
    // Stops filling at two chunks queued and goes on at the next bytesWritten, so a large file is
    // never buffered whole. With 16384-byte chunks the queue stays below 49152 bytes.
    while (l->nextPos < l->endPos && l->socket->bytesToWrite() < 2 * qint64(dataChunkSize)) {
        qint64 length = std::min<qint64>(dataChunkSize, l->endPos - l->nextPos);
        if (pauseAfterBytes >= 0 && !l->pauseDone) {
            if (l->sentData >= pauseAfterBytes) {
                l->paused = true;
                Q_EMIT sendingPaused(l->number);
                return;
            }
            // Cuts the write to end exactly at the mark: for a pause at 20000, writes of 16384 and
            // 3616 bytes. If the range ends there too, the loop is over and the link finishes
            // without pausing.
            length = std::min(length, pauseAfterBytes - l->sentData);
        }
        l->socket->write(fileBytes(l->nextPos, length));
        l->nextPos += length;
        l->sentData += length;
    }
    if (l->nextPos >= l->endPos) finish(l);
}

void SharingPeer::finish(Link* l)
{
    if (l->closingByPeer || !l->socket) return;
    // Set before closing, so that a second call does nothing and the disconnected handler does not
    // count the close as the engine's.
    l->closingByPeer = true;
    Q_EMIT finishedSending(l->number);
    // Checked again, as a slot may have deleted the socket. disconnectFromHost() first writes out
    // what is still queued, so finishedSending can precede the last bytes leaving.
    if (l->socket) l->socket->disconnectFromHost();
}
