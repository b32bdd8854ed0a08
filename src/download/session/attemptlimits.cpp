// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/attemptlimits.h"

#include <QTimer>

// Counts the restarts of a run and keeps two single-shot timers, one for the run's progress and
// one for the peer's silence. Each sign of life starts the matching timer afresh with its full
// limit, so a timer fires only after an unbroken quiet spell. begin() must come first, as it
// clears the count and the furthest stage.
AttemptLimits::AttemptLimits(QObject* parent)
    : QObject(parent), m_progressWatch(new QTimer(this)), m_peerWatch(new QTimer(this))
{
    m_progressWatch->setSingleShot(true);
    m_peerWatch->setSingleShot(true);
    connect(m_progressWatch, &QTimer::timeout, this, &AttemptLimits::noProgress);
    connect(m_peerWatch, &QTimer::timeout, this, &AttemptLimits::peerSilent);
}

void AttemptLimits::begin()
{
    m_restarts = 0;
    m_furthest = Stage::Started;
    m_peerWatch->stop();
    m_progressWatch->start(progressLimit);
}

bool AttemptLimits::takeRestart()
{
    // With maxRestarts at 5, five calls succeed and the sixth returns false without counting.
    if (m_restarts >= maxRestarts) return false;
    ++m_restarts;
    return true;
}

void AttemptLimits::reached(Stage stage)
{
    // Compares by the enumerators' order, so logging in again after Acknowledged extends nothing.
    if (stage <= m_furthest) return;
    m_furthest = stage;
    // Only a running watch is extended; a paused or stopped one stays off.
    if (m_progressWatch->isActive()) m_progressWatch->start(progressLimit);
}

void AttemptLimits::fileProgress()
{
    if (m_progressWatch->isActive()) m_progressWatch->start(progressLimit);
}

void AttemptLimits::pauseProgressWatch()
{
    m_progressWatch->stop();
}

void AttemptLimits::resumeProgressWatch()
{
    m_progressWatch->start(progressLimit);
}

void AttemptLimits::watchPeer()
{
    m_peerWatch->start(peerSilenceLimit);
}

void AttemptLimits::peerSpoke()
{
    if (m_peerWatch->isActive()) m_peerWatch->start(peerSilenceLimit);
}

void AttemptLimits::stopPeerWatch()
{
    m_peerWatch->stop();
}

void AttemptLimits::stop()
{
    m_progressWatch->stop();
    m_peerWatch->stop();
}
