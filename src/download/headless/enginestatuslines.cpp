// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/headless/enginestatuslines.h"

#include "download/session/enginedisplay.h"
#include "download/session/enginesession.h"

// Turns the session's signals into text lines on a stdio stream that another program can read
// while the engine runs. State moves, display ticks and the finish each build one line, and
// write() puts it out and flushes it. The session emits attemptChanged before finished, so the
// reader gets the last state line first, then a closing progress line, then the verdict. The
// stream is used but not closed here, so it must stay open as long as signals can arrive.
EngineStatusLines::EngineStatusLines(EngineSession& session, std::FILE* out, QObject* parent)
    : QObject(parent), m_session(session), m_out(out)
{
    connect(&session, &EngineSession::attemptChanged, this,
            [this](EngineAttempt state) { write("state " + attemptName(state)); });
    connect(&session.display(), &EngineDisplay::displayChanged, this,
            &EngineStatusLines::writeProgress);
    connect(&session, &EngineSession::finished, this, [this](bool success) {
        writeProgress();
        write(QByteArray("end ") + (success ? "complete " : "failed ") +
              attemptName(m_session.state()));
    });
}

void EngineStatusLines::writeProgress()
{
    // The display counts from 1 and its maximum is the size plus one.
    const EngineDisplay& display = m_session.display();
    // A maximum of 0 would give a size of -1; the floor of 0 also keeps the upper bound of qBound
    // below from falling under its lower one.
    const qint64 size = qMax<qint64>(0, display.progressMaximum() - 1);
    // A value of 501 with a maximum of 1001 is reported as "progress 500 1000"; a value past the
    // maximum is cut to the size.
    const qint64 bytes = qBound<qint64>(0, display.progressValue() - 1, size);
    write("progress " + QByteArray::number(bytes) + ' ' + QByteArray::number(size));
}

void EngineStatusLines::write(const QByteArray& line)
{
    const QByteArray text = "#TRW " + line + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), m_out);
    // Stdio buffers a pipe or file in blocks, so without the flush a follower would see the lines
    // late and in bursts.
    std::fflush(m_out);
}

QByteArray EngineStatusLines::attemptName(EngineAttempt state)
{
    using S = EngineAttempt;
    // There is no default case, so a compiler can warn when a new enumerator has no name here.
    switch (state) {
    case S::NotStarted:
        return "NotStarted";
    case S::Starting:
        return "Starting";
    case S::RestartPending:
        return "RestartPending";
    case S::NextSource:
        return "NextSource";
    case S::Connecting:
        return "Connecting";
    case S::Requested:
        return "Requested";
    case S::AltRequested:
        return "AltRequested";
    case S::Countdown:
        return "Countdown";
    case S::ConnectingToPeer:
        return "ConnectingToPeer";
    case S::WaitingForPeer:
        return "WaitingForPeer";
    case S::PeerAccepted:
        return "PeerAccepted";
    case S::PeerRefused:
        return "PeerRefused";
    case S::Cancelled:
        return "Cancelled";
    case S::Refused:
        return "Refused";
    case S::Aborted:
        return "Aborted";
    case S::TransferError:
        return "TransferError";
    case S::GaveUp:
        return "GaveUp";
    case S::Complete:
        return "Complete";
    case S::AutoClosing:
        return "AutoClosing";
    case S::Closed:
        return "Closed";
    case S::ShutDown:
        return "ShutDown";
    }
    return "Unknown";
}
