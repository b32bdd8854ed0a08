// SPDX-License-Identifier: GPL-3.0-or-later

// The session's peer side: the transfer of one exchange, the listener that takes the
// announced firewalled peer, the end of a transfer and the progress tick.
#include "download/session/enginesession.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "common/downloadinfo.h"
#include "common/ini.h"
#include "common/waitseconds.h"
#include "download/session/attemptlimits.h"
#include "download/session/serverexchange.h"
#include "download/transfer/localname.h"
#include "download/transfer/peerlink.h"
#include "download/transfer/peertransfer.h"
#include "download/transfer/sourcerecord.h"
#include "protocol/trw.h"

namespace {

using State = EngineSession::AttemptState;

// The dotted IPv4 form of a peer address (an IPv4-mapped IPv6 address included).
QByteArray dottedAddress(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok) return address.toString().toLatin1();
    return QHostAddress(v4).toString().toLatin1();
}

} // namespace

bool EngineSession::exchangeRuns() const
{
    return m_state == State::ConnectingToPeer || m_state == State::PeerAccepted;
}

void EngineSession::beginTransfer()
{
    if (m_transfer) {
        m_transfer->closeFile();
        m_transfer->disconnect(this);
        m_transfer->deleteLater();
    }
    m_runEnded = false;
    PeerTransfer::Setup setup;
    setup.direction = m_state == State::PeerAccepted ? PeerTransfer::Direction::Incoming
                                                     : PeerTransfer::Direction::Outgoing;
    setup.localPath = m_plan.FullDownloadFile;
    setup.remotePath = m_plan.FullFilename;
    setup.expectedSize = FullFilesize();
    setup.peerNick = m_plan.FullUsername;
    setup.ownNick = trw1()->NapsterUsername();
    setup.resumebyte = m_plan.resumebyte;
    setup.last10bytes = m_plan.last10bytes;
    setup.overlapCheck = m_plan.overlapCheck;
    m_exchangeReason.clear();
    m_transfer = new PeerTransfer(setup, this);
    m_peerReached = m_state == State::PeerAccepted;
    m_transfer->requestPause = requestPause;
    m_transfer->acceptPause = acceptPause;

    PeerTransfer* t = m_transfer;
    connect(t, &PeerTransfer::logLine, this, &EngineSession::addtostat);
    connect(t, &PeerTransfer::sendBytes, this, [this, t](const QByteArray& bytes) {
        if (t == m_transfer) m_link->send(bytes);
    });
    connect(t, &PeerTransfer::localPathShown, this,
            [this] { m_display->showDownloadDir(m_plan.FullDownloadFile); });
    connect(t, &PeerTransfer::receivingStarted, this, [this] {
        if (!m_timer1->isActive()) m_timer1->start(progressInterval);
    });
    connect(t, &PeerTransfer::progressMaximumChanged, m_display,
            &EngineDisplay::setProgressMaximum);
    connect(t, &PeerTransfer::progressChanged, m_display, &EngineDisplay::setProgress);
    // Bytes past the announced size are thrown away, so they are no progress either.
    connect(t, &PeerTransfer::progressChanged, m_limits, [this](qint64 value, qint64 maximum) {
        if (value <= maximum) m_limits->fileProgress();
    });
    connect(t, &PeerTransfer::localFileFailed, this, [this, t](const QByteArray& reason) {
        if (t == m_transfer) failTransfer(reason);
    });
    connect(t, &PeerTransfer::abortConnection, this, [this, t] {
        if (t == m_transfer) onTransferAborted();
    });
    connect(t, &PeerTransfer::illegalRequest, this, [this, t] {
        if (t == m_transfer) onIllegalRequest();
    });
    // A refusal is final: with another source left there is no need to wait for the peer
    // to close. The last source ends as it always did, when the peer closes.
    connect(t, &PeerTransfer::refused, this, [this, t] {
        if (t != m_transfer || !exchangeRuns() || !hasNextSource()) return;
        endRun();
        addtostat(QByteArrayLiteral("Transfer Error!"));
        moveToNextSource(t->failure());
    });
    connect(t, &PeerTransfer::aboutToWrite, this, [this, t] {
        if (t == m_transfer) recordWriter();
    });
}

// Before the first byte of a source goes in, the file says who wrote it, so a later
// attempt of another source checks its bytes and one of the same source resumes.
void EngineSession::recordWriter()
{
    const QString error = m_plan.noteWriter();
    if (!error.isEmpty())
        addtostat("Can not note the source beside the file: " + error.toLocal8Bit());
}

void EngineSession::onTransferAborted()
{
    if (!exchangeRuns()) return;
    endRun();
    const QByteArray why = m_transfer && !m_transfer->failure().isEmpty()
                               ? m_transfer->failure()
                               : QByteArrayLiteral("the exchange was broken off");
    if (moveToNextSource(why)) return;
    closeServer();
    setState(State::Aborted);
    m_link->drop();
    sayEverySourceFailed();
}

void EngineSession::onIllegalRequest()
{
    if (m_state != State::PeerAccepted) return;
    setState(State::PeerRefused);
    PeerTransfer* t = m_transfer;
    WaitSeconds(illegalPause, t, [this, t] {
        if (t != m_transfer || m_state != State::PeerRefused) return;
        m_link->drop();
        // The listener stayed open meanwhile and takes the peer's next connection.
        setState(State::WaitingForPeer);
    });
}

void EngineSession::onPeerData(const QByteArray& data)
{
    if (!exchangeRuns() || !m_transfer) return;
    m_limits->peerSpoke();
    m_transfer->feed(data);
}

void EngineSession::onPeerClosed()
{
    endOfTransfer();
}

void EngineSession::onPeerFailed(const QByteArray& reason)
{
    if (m_state != State::ConnectingToPeer) return;
    addtostat("<ERR>" + reason);
    m_exchangeReason = "the peer cannot be reached (" + reason + ")";
    endOfTransfer();
}

void EngineSession::onNewPeerConnection()
{
    while (m_wtcp->hasPendingConnections()) {
        QTcpSocket* socket = m_wtcp->nextPendingConnection();
        const QByteArray address = dottedAddress(socket->peerAddress());
        // Only the announced peer, and only while we wait for it. The listener stays open
        // for the whole attempt: closing it would free the announced port for another
        // program, and the peer would reach that one instead.
        const bool waiting = m_state == State::AltRequested || m_state == State::WaitingForPeer;
        if (!waiting || address != m_FullClientIP) {
            addtostat("Illegal Connection from: " + address);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        setState(State::PeerAccepted);
        m_limits->reached(AttemptLimits::Stage::PeerConnected);
        m_link->adopt(socket);
        leaveServer();
        addtostat("Accepting Connection from Client! (" + address + ")");
        beginTransfer();
        m_transfer->accepted();
        // Whatever came with the connection is read from here on; connections still
        // pending are turned away by the next rounds, as the state no longer waits.
        m_link->readPending();
    }
}

void EngineSession::endOfTransfer()
{
    if (!m_transfer || !exchangeRuns()) return;
    const bool complete = m_display->progressFull();
    endRun();
    if (complete) closeServer();
    if (!complete) {
        addtostat(QByteArrayLiteral("Transfer Error!"));
        QByteArray why = m_transfer->failure();
        if (why.isEmpty()) why = m_exchangeReason;
        if (why.isEmpty())
            why = "the transfer broke off after " +
                  QByteArray::number(m_transfer->receivedBytes()) + " bytes";
        if (moveToNextSource(why)) return;
        closeServer();
    } else {
        SourceRecord::remove(m_plan.FullDownloadFile);
        addtostat(QByteArrayLiteral("Download Complete"));
        if (m_display->checkState() == 1) {
            autoClose();
            return;
        }
    }
    m_link->drop();
    m_display->showTransferEnded();
    m_transfer->closeFile();
    setState(complete ? State::Complete : State::TransferError);
    if (!complete) sayEverySourceFailed();
}

void EngineSession::autoClose()
{
    setState(State::AutoClosing);
    Q_EMIT beepRequested();
    finishDownloadInfo(m_plan.FullDownloadInfoFile, true, true);
    m_link->drop();
    m_transfer->closeFile();
    QByteArray mark;
    QFile file(m_plan.FullDownloadFile);
    if (file.open(QIODevice::ReadOnly) && file.seek(10)) mark = CutAtNul(file.read(10));
    file.close();
    auto end = [this] {
        if (m_state != State::AutoClosing) return;
        setState(State::Closed);
        Q_EMIT programEnd(0);
    };
    if (mark == "wrapster" && m_plan.settings.autowrap && unpacker) {
        QPointer<EngineSession> self(this);
        unpacker(m_plan.FullDownloadFile, QFileInfo(m_plan.FullDownloadFile).absolutePath(),
                 [self, end] {
                     if (self) end();
                 });
        return;
    }
    end();
}

// The run's figures stop with the transfer; the last tick shows them at once.
void EngineSession::endRun()
{
    if (m_runEnded) return;
    m_runEnded = true;
    m_runSeconds = m_transfer ? m_transfer->runSeconds() : 0.0;
    if (m_timer1->isActive()) onProgressTick();
}

void EngineSession::onProgressTick()
{
    ProgressTickInput in;
    in.ak = ak();
    in.kbs = m_transfer ? m_transfer->takeKbs() : 0;
    ++m_allsec;
    in.runBytes = m_transfer ? m_transfer->receivedBytes() : 0;
    in.ended = m_runEnded;
    in.runSeconds = m_runEnded ? m_runSeconds : m_transfer ? m_transfer->runSeconds() : 0.0;
    in.value = m_display->progressValue();
    in.maximum = m_display->progressMaximum();
    in.displayName = confinedLocalName(m_plan.FullFilename); // the local file's own name
    m_display->showTick(ProgressTick(in));
}
