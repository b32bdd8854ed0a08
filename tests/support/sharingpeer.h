// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// A scriptable sharing peer on 127.0.0.1 for the download engine's tests. It serves one
// file in both directions of the peer exchange:
// - outgoing (the engine connects to it): sends "1", reads "GET" and the request line
//   `nick "filename" offset`, answers the size digits and the file's bytes from the offset;
// - incoming (it connects to the engine as a firewalled uploader): reads "1", sends "SEND"
//   and its header `nick "filename" size`, reads the offset, sends the bytes from there.
// Every byte the engine sends is recorded per connection.
class SharingPeer : public QObject
{
    Q_OBJECT

public:
    // How the outgoing reply is cut into writes (each piece one arrival at the engine).
    enum class ReplyFraming
    {
        SizeAlone, // the size digits, then the data in later writes
        Packed,    // the size digits and the first data in one write
        SplitSize, // the size digits in two writes, then the data
    };

    // What the outgoing side answers instead of the file.
    enum class Refusal
    {
        None,
        CloseAtOnce,    // accept the connection and close it without a word
        InvalidRequest, // "INVALID REQUEST" after the request line, then close
        FileNotShared,  // "FILE NOT SHARED" after the request line, then close
    };

    // How "SEND" and the header go out on the incoming side.
    enum class SendFraming
    {
        Together,          // "SEND" and the header in one write
        TwoWrites,         // "SEND", then the header in a later write
        SplitHeader,       // "SEND" with the first half of the header, then the rest
        HeaderAfterOffset, // "SEND", wait for the offset, then the header
    };

    explicit SharingPeer(QObject* parent = nullptr);
    ~SharingPeer() override;

    // --- the shared file ---
    QByteArray nick = QByteArrayLiteral("sharer");
    QByteArray fileName = QByteArrayLiteral("C:\\MP3\\Artist - Song.mp3");
    // The file's bytes. When empty and patternSize is set, the file is patternSize bytes of
    // patternByte(i), produced as it is sent, so large files need no memory.
    QByteArray content;
    qint64 patternSize = -1;
    static char patternByte(qint64 position);
    // Non-zero: the pattern bytes XOR this, another file of the same size.
    quint8 patternSalt = 0;
    qint64 fileSize() const;
    QByteArray fileBytes(qint64 offset, qint64 length) const;

    // --- behaviour ---
    // Outgoing listener on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    void close();

    ReplyFraming replyFraming = ReplyFraming::SizeAlone;
    Refusal refusal = Refusal::None;
    SendFraming sendFraming = SendFraming::Together;
    bool sendOneFirst = true; // outgoing: greet with "1" once connected
    bool waitForOne = true;   // incoming: wait for the engine's "1" before "SEND"
    QByteArray greeting = QByteArrayLiteral("SEND"); // incoming: "GET" tests the refusal
    QByteArray sizeText;         // non-empty: sent instead of the true size digits
    qint64 offsetShift = 0;      // data starts this many bytes after the asked offset
    qint64 closeAfterBytes = -1; // >= 0: close after this many data bytes
    // >= 0: go quiet after this many data bytes, connection open, until resumeSending()
    qint64 pauseAfterBytes = -1;
    int dataChunkSize = 16384; // data goes out in writes of at most this many bytes
    int pieceGapMs = 25;       // pause between the pieces of a cut reply or header

    // Incoming direction: connects to the engine's listener. sourceAddress lets the peer
    // appear from another loopback address (127.0.0.2) to test the address check.
    // Returns the connection's number.
    int connectTo(quint16 port, const QHostAddress& host = QHostAddress(QHostAddress::LocalHost),
                  const QHostAddress& sourceAddress = QHostAddress());

    // Sends the rest of a connection that went quiet at pauseAfterBytes.
    void resumeSending(int connection = 1);

    // --- what happened, per connection (1-based, in the order they began) ---
    int connectionCount() const;
    QByteArray received(int connection = 1) const; // every byte the engine sent
    QByteArray requestedNick(int connection = 1) const;
    QByteArray requestedFile(int connection = 1) const;
    qint64 requestedOffset(int connection = 1) const; // -1 until known
    qint64 dataBytesSent(int connection = 1) const;
    bool isOpen(int connection = 1) const;
    bool closedByEngine(int connection = 1) const;

Q_SIGNALS:
    // The request line (outgoing) or the offset (incoming) has been read.
    void requestRead(int connection);
    // The peer sent everything it meant to send on that connection and closed it.
    void finishedSending(int connection);
    // The data stopped at pauseAfterBytes; the connection stays open.
    void sendingPaused(int connection);
    // The connection ended, whichever side closed it.
    void connectionClosed(int connection);

private:
    struct Link;
    void onNewConnection();
    void attach(Link* link);
    void onData(Link* link);
    void handleOutgoing(Link* link);
    void handleIncoming(Link* link);
    void sendSendAndHeader(Link* link);
    void answerRequest(Link* link);
    void sendPieces(Link* link, QList<QByteArray> pieces, bool thenData);
    void startData(Link* link);
    void pumpData(Link* link);
    void finish(Link* link);
    QByteArray header() const;
    Link* link(int connection) const;

    QTcpServer* m_server = nullptr;
    QList<Link*> m_links;
};
