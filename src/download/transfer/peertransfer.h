// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>

// One peer exchange of the engine, either direction, over a byte stream: the control
// texts ("1", "SEND", "GET", the size, the header, the refusals) are recognised at the
// start of the bytes not consumed yet, however the stream was cut into arrivals, and
// what follows them in the same arrival is handled at once. File data goes straight to
// the local file at the position it belongs to; nothing buffers the file.
//
// The owner moves the bytes: it feeds what arrives, sends what sendBytes asks for and
// drops the connection on abortConnection. The end of the connection and the verdict
// are the owner's as well.
class PeerTransfer : public QObject
{
    Q_OBJECT

public:
    enum class Direction
    {
        Outgoing, // we connected to the peer
        Incoming, // the firewalled peer connected to our listener
    };

    enum class State
    {
        Connecting,    // outgoing: waiting for the peer's "1"
        Requesting,    // outgoing: "GET" sent, pausing before the request line
        AwaitingReply, // outgoing: request sent, the size comes next
        Refused,       // outgoing: the peer refused; the rest is ignored until it closes
        Accepting,     // incoming: pausing before "1"
        Accepted,      // incoming: "1" sent; "SEND", "GET" or the header come next
        Receiving,     // file data
        Aborted,       // wrong offset or unusable reply: nothing more is written
        Ended,         // the owner ended the exchange: nothing more is sent, opened or written
    };

    struct Setup
    {
        Direction direction = Direction::Outgoing;
        QString localPath;       // FullDownloadFile
        QByteArray remotePath;   // FullFilename
        QByteArray expectedSize; // FullFilesize
        QByteArray peerNick;     // FullUsername
        QByteArray ownNick;      // the nick the engine logged in with
        qint64 resumebyte = -1;
        // The local bytes from resumebyte to the local end, which the peer's first data
        // must repeat: ten when resuming from the source that wrote the file, up to
        // 64 KiB when another source is to continue it (overlapCheck).
        QByteArray last10bytes;
        // The peer is not the one that wrote the local file: a mismatch means another file
        // of the same name and size, so nothing it sends is written.
        bool overlapCheck = false;
    };

    explicit PeerTransfer(const Setup& setup, QObject* parent = nullptr);
    ~PeerTransfer() override;

    std::chrono::milliseconds requestPause{2000}; // after "GET", before the request line
    std::chrono::milliseconds acceptPause{1000};  // after accepting, before "1"
    // Control bytes kept while a header or size is incomplete; more is a broken peer.
    qsizetype maxPendingControl = 64 * 1024;

    // Outgoing: the connection is made ("Connected to Client!").
    void connected();
    // Incoming: the connection was accepted; "1" follows after acceptPause.
    void accepted();
    // Bytes as they arrived.
    void feed(const QByteArray& bytes);
    // Closes the local file and ends the exchange (end of transfer, abort, shutdown): a
    // pause still running sends nothing afterwards and no file is opened again.
    void closeFile();

    State state() const { return m_state; }
    // Whether an exchange may move from `from` to `to`.
    static bool moveAllowed(State from, State to);
    Direction direction() const { return m_setup.direction; }
    // The 1-based position of the next byte written; 0 before an outgoing fresh reply.
    qint64 ak() const { return m_ak; }
    qint64 kbs() const { return m_kbs; }
    qint64 takeKbs();
    // Data bytes received and placed in this exchange; a resumed part is not counted.
    qint64 receivedBytes() const { return m_received; }
    // Seconds since the data was asked for (the request line, or the offset after
    // "SEND"); 0 before. The pauses of the handshake are no transfer time.
    double runSeconds() const;
    // FullFilesize: the peer's digits once the outgoing reply stated them.
    QByteArray filesize() const { return m_size; }
    // Why the peer could not give the file, as far as the exchange knows: its refusal
    // text, a failed check, or a reply that could not be used. Empty otherwise.
    QByteArray failure() const { return m_failure; }
    // The check of a different source's bytes failed: it shares another file.
    bool differentFile() const { return m_differentFile; }

Q_SIGNALS:
    void logLine(const QByteArray& line);
    void sendBytes(const QByteArray& bytes);
    void localPathShown();   // the request or header opened the local file
    void receivingStarted(); // the progress timer starts
    void progressMaximumChanged(qint64 maximum);
    void progressChanged(qint64 value, qint64 maximum);
    // The first byte of this exchange is about to go into the local file.
    void aboutToWrite();
    // The peer refused the request ("FILE NOT SHARED", "INVALID REQUEST"); failure()
    // holds its text. Whatever follows is ignored until the peer closes.
    void refused();
    // Drop the connection: the resume check failed or the reply cannot be used.
    void abortConnection();
    // The local file cannot be opened or written; `reason` names its folder and the
    // system's reason. abortConnection follows.
    void localFileFailed(const QByteArray& reason);
    // "GET" on the incoming side: "ILLEGAL REQUEST" went out; the owner closes this
    // connection after its pause and listens again.
    void illegalRequest();

private:
    void setState(State next);
    void sendRequest();
    void sendOne();
    void process();
    bool processOutgoingReply();
    bool processIncomingControl();
    bool takeIncomingHeader();
    bool handleData(const QByteArray& data);
    bool resumeCheck(const QByteArray& data);
    void showResumedPart();
    bool openLocalFile();
    bool writeData(const QByteArray& data);
    bool progressMaximum(qint64* maximum) const;
    void internalError(bool abort);
    void fileFailed();
    void abort();
    void startRunClock();

    Setup m_setup;
    State m_state;
    QFile m_file;
    QByteArray m_size;
    QByteArray m_pending; // bytes not consumed yet (control texts, or data held for the check)
    qint64 m_ak = 0;
    qint64 m_kbs = 0;
    qint64 m_received = 0;
    QElapsedTimer m_runClock;
    QByteArray m_failure;
    bool m_differentFile = false;
    bool m_wrote = false;        // aboutToWrite has been reported
    bool m_checkPending = false; // the first data of a resume still has to be compared
    bool m_timerStarted = false;
    bool m_processing = false;
};
