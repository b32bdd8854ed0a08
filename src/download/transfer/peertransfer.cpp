// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/transfer/peertransfer.h"

#include <limits>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "common/textfields.h"
#include "common/waitseconds.h"

namespace {

const QByteArray kInvalidRequest = QByteArrayLiteral("INVALID REQUEST");
const QByteArray kFileNotShared = QByteArrayLiteral("FILE NOT SHARED");
const QByteArray kSend = QByteArrayLiteral("SEND");
const QByteArray kGet = QByteArrayLiteral("GET");

// True when `pending` could still grow into `word` (it is a proper prefix of it).
bool couldBecome(const QByteArray& pending, const QByteArray& word)
{
    return pending.size() < word.size() && word.startsWith(pending);
}

} // namespace

PeerTransfer::PeerTransfer(const Setup& setup, QObject* parent)
    : QObject(parent), m_setup(setup),
      m_state(setup.direction == Direction::Outgoing ? State::Connecting : State::Accepting),
      m_size(setup.expectedSize)
{
}

PeerTransfer::~PeerTransfer()
{
    closeFile();
}

bool PeerTransfer::moveAllowed(State from, State to)
{
    if (from == to) return true;
    // The owner may end the exchange in any state; an abort keeps its verdict.
    if (to == State::Ended) return from != State::Aborted;
    // A broken reply, a flood of control bytes or a failed write may abort any exchange
    // still reading; a refused or ended one reads nothing more.
    if (to == State::Aborted) return from != State::Refused && from != State::Ended;
    switch (from) {
    case State::Connecting:
        return to == State::Requesting;
    case State::Requesting:
        return to == State::AwaitingReply;
    case State::AwaitingReply:
    case State::Accepted:
        return to == State::Refused || to == State::Receiving;
    case State::Accepting:
        return to == State::Accepted;
    case State::Receiving:
    case State::Refused:
    case State::Aborted:
    case State::Ended:
        return false;
    }
    return false;
}

// The one place the exchange's state changes.
void PeerTransfer::setState(State next)
{
    Q_ASSERT_X(moveAllowed(m_state, next), "PeerTransfer::setState",
               "a move the exchange does not make");
    m_state = next;
}

void PeerTransfer::connected()
{
    Q_EMIT logLine(QByteArrayLiteral("Connected to Client!"));
}

void PeerTransfer::accepted()
{
    WaitSeconds(acceptPause, this, [this] { sendOne(); });
}

void PeerTransfer::sendOne()
{
    if (m_state != State::Accepting) return;
    setState(State::Accepted);
    Q_EMIT sendBytes(QByteArrayLiteral("1"));
    process();
}

double PeerTransfer::runSeconds() const
{
    // Nanoseconds: on a fast link a small file arrives within the first millisecond.
    return m_runClock.isValid() ? double(m_runClock.nsecsElapsed()) / 1e9 : 0.0;
}

void PeerTransfer::startRunClock()
{
    if (!m_runClock.isValid()) m_runClock.start();
}

qint64 PeerTransfer::takeKbs()
{
    const qint64 k = m_kbs;
    m_kbs = 0;
    return k;
}

void PeerTransfer::closeFile()
{
    if (m_state != State::Aborted) setState(State::Ended);
    m_pending.clear();
    if (m_file.isOpen()) m_file.close();
}

void PeerTransfer::feed(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return;
    switch (m_state) {
    case State::Aborted:
    case State::Refused:
    case State::Ended:
        return;
    case State::Receiving:
        // The common case: the arrival is file data and goes straight to disk.
        if (m_pending.isEmpty() && !m_checkPending) {
            m_kbs += bytes.size();
            handleData(bytes);
            return;
        }
        break;
    default:
        break;
    }
    // The reply's bytes count once they are known to be the reply, not a refusal; on the
    // incoming side a resume's first data counts once its check passed.
    const bool incomingCheck = m_checkPending && m_setup.direction == Direction::Incoming;
    if (m_state == State::Receiving && !incomingCheck) m_kbs += bytes.size();
    m_pending.append(bytes);
    process();
}

// Works through the unconsumed bytes until they run out or the state waits for more.
// A signal receiver may feed or abort this transfer from inside, so the loop is guarded.
void PeerTransfer::process()
{
    if (m_processing) return;
    m_processing = true;
    QPointer<PeerTransfer> alive(this);
    bool progress = true;
    while (alive && progress && !m_pending.isEmpty()) {
        switch (m_state) {
        case State::Connecting:
            if (m_pending.startsWith('1')) {
                m_pending.remove(0, 1);
                Q_EMIT logLine(QByteArrayLiteral("Requesting File from Client..."));
                if (!alive) return;
                setState(State::Requesting);
                Q_EMIT sendBytes(kGet);
                if (!alive) return;
                WaitSeconds(requestPause, this, [this] { sendRequest(); });
            } else {
                // Nothing may come before the greeting; it cannot be placed anywhere.
                m_pending.clear();
                internalError(false);
            }
            break;
        case State::AwaitingReply:
            progress = processOutgoingReply();
            break;
        case State::Accepted:
            progress = processIncomingControl();
            break;
        case State::Receiving: {
            QByteArray data;
            data.swap(m_pending);
            progress = handleData(data);
            break;
        }
        case State::Requesting:
        case State::Accepting:
        case State::Refused:
        case State::Aborted:
        case State::Ended:
            progress = false;
            break;
        }
    }
    if (!alive) return;
    m_processing = false;
    if (m_pending.size() > maxPendingControl && m_state != State::Receiving) {
        m_pending.clear();
        internalError(true);
    }
}

void PeerTransfer::sendRequest()
{
    if (m_state != State::Requesting) return;
    Q_EMIT localPathShown();
    if (!openLocalFile()) {
        fileFailed();
        return;
    }
    m_ak = m_setup.resumebyte >= 0 ? m_setup.resumebyte : 0;
    const QByteArray offset =
        m_setup.resumebyte >= 0 ? QByteArray::number(m_setup.resumebyte) : QByteArray("0");
    setState(State::AwaitingReply);
    startRunClock();
    QPointer<PeerTransfer> alive(this);
    Q_EMIT sendBytes(m_setup.ownNick + " \"" + m_setup.remotePath + "\" " + offset);
    if (alive) process();
}

// The reply to the request: a refusal text, or the size digits and then the data.
bool PeerTransfer::processOutgoingReply()
{
    for (const QByteArray& refusal : {kInvalidRequest, kFileNotShared}) {
        if (m_pending.startsWith(refusal)) {
            m_pending.clear();
            setState(State::Refused);
            m_failure = refusal;
            QPointer<PeerTransfer> alive(this);
            Q_EMIT logLine(refusal);
            if (alive) Q_EMIT refused();
            return false;
        }
        if (couldBecome(m_pending, refusal)) return false;
    }
    // The peer states the size with as many digits as the information file gave it.
    const qsizetype n = m_size.size();
    const qsizetype have = qMin(n, m_pending.size());
    // What has come of the size so far must be digits; the rest may still be on its way.
    if (n == 0 || (have > 0 && !IsDecimalDigits(QByteArrayView(m_pending).first(have)))) {
        m_pending.clear();
        internalError(true);
        return false;
    }
    if (m_pending.size() < n) return false;
    m_kbs += m_pending.size();
    m_size = m_pending.left(n);
    m_pending.remove(0, n);
    m_ak += 1;
    setState(State::Receiving);
    QPointer<PeerTransfer> alive(this);
    qint64 maximum = 0;
    if (m_pending.isEmpty()) {
        Q_EMIT logLine(QByteArrayLiteral("Downloading..."));
        if (alive) showResumedPart();
        if (alive && progressMaximum(&maximum)) Q_EMIT progressMaximumChanged(maximum);
        return false;
    }
    Q_EMIT logLine(QByteArrayLiteral("Packed recieved to fast. Fixing this problem..."));
    if (alive) Q_EMIT logLine(QByteArrayLiteral("Downloading..."));
    if (alive) showResumedPart();
    return alive;
}

// A resume starts with what the local file holds, as the incoming header shows it:
// otherwise the percentage (counted from the position) would stand over an empty bar
// until the first data is written, or for good when the check then fails.
void PeerTransfer::showResumedPart()
{
    qint64 maximum = 0;
    if (m_setup.resumebyte >= 0 && progressMaximum(&maximum)) Q_EMIT progressChanged(m_ak, maximum);
}

bool PeerTransfer::processIncomingControl()
{
    const QByteArray& nick = m_setup.peerNick;
    // A nick may begin with "SEND" or "GET": what reads as the start of the header wins,
    // unless an arrival ended exactly with the control word.
    if (!nick.isEmpty()) {
        const QByteArray headerStart = nick + " \"";
        if (m_pending.startsWith(headerStart)) return takeIncomingHeader();
        if (m_pending != kSend && m_pending != kGet && couldBecome(m_pending, headerStart))
            return false;
    }
    if (m_pending.startsWith(kSend)) {
        m_pending.remove(0, kSend.size());
        startRunClock();
        Q_EMIT sendBytes(m_setup.resumebyte >= 0 ? QByteArray::number(m_setup.resumebyte)
                                                 : QByteArray("0"));
        return true;
    }
    if (m_pending.startsWith(kGet)) {
        m_pending.clear();
        setState(State::Refused);
        QPointer<PeerTransfer> alive(this);
        Q_EMIT sendBytes(QByteArrayLiteral("ILLEGAL REQUEST"));
        if (alive) Q_EMIT illegalRequest();
        return false;
    }
    if (!nick.isEmpty() && m_pending.startsWith(nick)) return takeIncomingHeader();
    if (couldBecome(m_pending, kSend) || couldBecome(m_pending, kGet) ||
        couldBecome(m_pending, nick))
        return false;
    // Data before any header: there is no file to put it in.
    m_pending.clear();
    internalError(false);
    return false;
}

// The header `nick "path" size`; the data may follow at once in the same arrival.
bool PeerTransfer::takeIncomingHeader()
{
    const qsizetype nickEnd = m_setup.peerNick.size();
    qsizetype pos = nickEnd;
    auto need = [&](qsizetype count) { return m_pending.size() >= pos + count; };
    auto broken = [&] {
        m_pending.clear();
        internalError(true);
        return false;
    };
    if (!need(2)) return false;
    if (m_pending.at(pos) != ' ' || m_pending.at(pos + 1) != '"') return broken();
    const qsizetype close = m_pending.indexOf('"', pos + 2);
    if (close < 0) return false;
    pos = close + 1;
    if (!need(1)) return false;
    if (m_pending.at(pos) != ' ') return broken();
    ++pos;
    // Its size has as many digits as ours; what follows them is already data.
    const qsizetype n = m_size.size();
    const qsizetype have = qMin(n, m_pending.size() - pos);
    if (n == 0 || (have > 0 && !IsDecimalDigits(QByteArrayView(m_pending).sliced(pos, have))))
        return broken();
    if (!need(n)) return false;
    m_pending.remove(0, pos + n);

    QPointer<PeerTransfer> alive(this);
    Q_EMIT localPathShown();
    if (!alive) return false;
    qint64 maximum = 0;
    if (!openLocalFile()) {
        m_pending.clear();
        fileFailed();
        return false;
    }
    if (!progressMaximum(&maximum)) return broken();
    setState(State::Receiving);
    Q_EMIT logLine(QByteArrayLiteral("Downloading..."));
    if (!alive) return false;
    m_timerStarted = true;
    startRunClock(); // a peer may send its header without waiting for "SEND"
    Q_EMIT receivingStarted();
    if (!alive) return false;
    m_ak = (m_setup.resumebyte >= 0 ? m_setup.resumebyte : 0) + 1;
    m_checkPending = m_setup.resumebyte >= 0;
    Q_EMIT progressChanged(m_ak, maximum);
    if (!alive) return false;
    if (!m_checkPending) m_kbs += m_pending.size();
    return true;
}

// File data at position ak. The first data of a resume is held until the ten bytes
// of the check are there.
bool PeerTransfer::handleData(const QByteArray& data)
{
    QPointer<PeerTransfer> alive(this);
    if (!m_timerStarted) {
        m_timerStarted = true;
        Q_EMIT receivingStarted();
        if (!alive) return false;
    }
    if (m_setup.direction == Direction::Outgoing && m_setup.resumebyte >= 0 &&
        m_ak == m_setup.resumebyte + 1 && !m_checkPending)
        m_checkPending = true;
    if (m_checkPending) {
        const qsizetype need = m_setup.overlapCheck ? m_setup.last10bytes.size() : 10;
        if (data.size() < need) {
            m_pending = data;
            return false;
        }
        m_checkPending = false;
        if (!resumeCheck(data)) return false;
        if (!alive) return false;
        if (m_setup.direction == Direction::Incoming) m_kbs += data.size();
    }
    return writeData(data) && alive;
}

bool PeerTransfer::resumeCheck(const QByteArray& data)
{
    QPointer<PeerTransfer> alive(this);
    const QByteArray& local = m_setup.last10bytes;
    if (m_setup.overlapCheck) {
        const QByteArray count = QByteArray::number(local.size());
        Q_EMIT logLine("Checking the last " + count + " bytes of the local file at this source...");
        if (!alive) return false;
        if (!data.startsWith(local)) {
            m_differentFile = true;
            m_failure = "a different file (its " + count + " bytes before byte " +
                        QByteArray::number(m_setup.resumebyte + local.size() + 1) +
                        " differ from the local file)";
            Q_EMIT logLine("Different File at this Source - its last " + count +
                           " bytes differ, nothing of it is written!");
            if (alive) abort();
            return false;
        }
        Q_EMIT logLine("Same Bytes - Appending on Byte: " +
                       QByteArray::number(m_setup.resumebyte + local.size()));
        if (alive) Q_EMIT logLine(QByteArrayLiteral("Downloading..."));
        return alive;
    }
    Q_EMIT logLine(QByteArrayLiteral("Checking 10 bytes back for right Resume Offset..."));
    if (!alive) return false;
    if (!data.startsWith(local) || local.size() != 10) {
        const QByteArray last9 = local.right(9);
        if (local.size() != 10 || !data.startsWith(last9)) {
            m_failure = QByteArrayLiteral("Wrong Offset");
            Q_EMIT logLine(QByteArrayLiteral("Wrong Offset - Ignoring Download"));
            if (alive) abort();
            return false;
        }
        // The peer began one byte later than asked.
        m_ak += 1;
    }
    Q_EMIT logLine("Right Offset - Resuming on Byte: " +
                   QByteArray::number(m_setup.resumebyte + 10));
    if (alive) Q_EMIT logLine(QByteArrayLiteral("Downloading..."));
    return alive;
}

bool PeerTransfer::openLocalFile()
{
    if (m_file.isOpen()) return true;
    m_file.setFileName(m_setup.localPath);
    // Read and write without truncation: a resume keeps what the file holds.
    return m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

bool PeerTransfer::writeData(const QByteArray& data)
{
    qint64 maximum = 0;
    if (!m_file.isOpen() || !progressMaximum(&maximum) || m_ak < 1) {
        internalError(true);
        return false;
    }
    // Nothing goes beyond the announced size: a peer that sends more would grow the file
    // without limit and block every later resume. The position still counts every byte,
    // so the verdict is an error, while the file keeps exactly what belongs in it.
    const qint64 room = qMax<qint64>(0, maximum - m_ak);
    const qint64 kept = qMin<qint64>(room, data.size());
    if (kept > 0 && !m_wrote) {
        m_wrote = true;
        QPointer<PeerTransfer> alive(this);
        Q_EMIT aboutToWrite();
        if (!alive || !m_file.isOpen()) return false;
    }
    if (kept > 0 && (!m_file.seek(m_ak - 1) || m_file.write(data.constData(), kept) != kept)) {
        // The stream position is lost with this chunk; anything later would land short.
        fileFailed();
        return false;
    }
    if (kept < data.size() && m_ak <= maximum) {
        QPointer<PeerTransfer> alive(this);
        Q_EMIT logLine(QByteArrayLiteral(
            "The peer sent more than the file's size; the bytes beyond it are discarded."));
        if (!alive) return false;
    }
    m_ak += data.size();
    m_received += kept;
    Q_EMIT progressChanged(m_ak, maximum);
    return true;
}

bool PeerTransfer::progressMaximum(qint64* maximum) const
{
    if (!IsDecimalDigits(m_size)) return false;
    bool ok = false;
    const qint64 size = m_size.toLongLong(&ok);
    if (!ok || size == std::numeric_limits<qint64>::max()) return false;
    *maximum = size + 1;
    return true;
}

void PeerTransfer::internalError(bool abortToo)
{
    if (m_failure.isEmpty()) m_failure = QByteArrayLiteral("an unusable reply (Internal Error!)");
    QPointer<PeerTransfer> alive(this);
    Q_EMIT logLine(QByteArrayLiteral("Internal Error!"));
    if (alive && abortToo) abort();
}

void PeerTransfer::fileFailed()
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_setup.localPath).absolutePath());
    const QByteArray reason =
        "Can not write to \"" + folder.toLatin1() + "\": " + m_file.errorString().toLatin1();
    setState(State::Aborted);
    m_pending.clear();
    closeFile();
    QPointer<PeerTransfer> alive(this);
    Q_EMIT localFileFailed(reason);
    if (alive) Q_EMIT abortConnection();
}

void PeerTransfer::abort()
{
    setState(State::Aborted);
    m_pending.clear();
    closeFile();
    Q_EMIT abortConnection();
}
