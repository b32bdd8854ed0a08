// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/enginedisplay.h"

#include "common/outsidetext.h"

// Keeps the values the window shows and emits a signal when they are set, storing each value first
// so that a slot reading the getters sees the new one. Log lines normally reach the status line as
// well, but a held reason blocks them there until setStatus() or clearLog() releases it. The
// source label is put in front whenever a status is shown.
void EngineDisplay::addtostat(const QByteArray& rawText)
{
    // Server texts and names from the network reach this log: a line break or escape
    // sequence in them must not make up lines of their own in the window or on stdout.
    const QByteArray text = escapeControls(rawText);
    m_log += text + "\r\n";
    Q_EMIT logLine(text);
    if (m_statusHeld) return;
    show(text);
}

void EngineDisplay::show(const QByteArray& text)
{
    m_st2 = m_source.isEmpty() ? text : "[" + m_source + "] " + text;
    Q_EMIT statusChanged(m_st2);
}

void EngineDisplay::setStatus(const QByteArray& text)
{
    m_statusHeld = false;
    show(text);
}

void EngineDisplay::holdStatus(const QByteArray& reason)
{
    const QByteArray text = escapeControls(reason);
    const QByteArray shown = m_source.isEmpty() ? text : "[" + m_source + "] " + text;
    // A reason just logged through addtostat is already on show, so it is not signalled twice.
    // setStatus() releases the hold, so the flag must be set after it.
    if (shown != m_st2) setStatus(text);
    m_statusHeld = true;
}

void EngineDisplay::setSource(const QByteArray& label)
{
    // The line on show keeps its old label until the next status text.
    m_source = escapeControls(label);
}

void EngineDisplay::clearLog()
{
    m_statusHeld = false;
    m_log.clear();
    Q_EMIT logCleared();
}

void EngineDisplay::setProgress(qint64 value, qint64 maximum)
{
    m_progressValue = value;
    m_progressMaximum = maximum;
    Q_EMIT progressChanged(value, maximum);
}

void EngineDisplay::setProgressMaximum(qint64 maximum)
{
    setProgress(m_progressValue, maximum);
}

void EngineDisplay::showDownloadDir(const QString& FullDownloadFile)
{
    m_downloadFile = FullDownloadFile;
    m_tdldir = ShortenedPath(FullDownloadFile);
    Q_EMIT downloadDirChanged(m_tdldir);
}

void EngineDisplay::showTick(const ProgressDisplay& tick)
{
    m_tick = tick;
    // A negative icon means no new picture, so the last one stays.
    if (tick.icon >= 0) m_iconIndex = tick.icon;
    m_caption = tick.caption;
    Q_EMIT displayChanged();
}

void EngineDisplay::showTransferEnded()
{
    // Several endings call this for one run; only the first changes the button and emits.
    if (m_command1Text == QLatin1StringView("Close")) return;
    m_command1Text = QStringLiteral("Close");
    Q_EMIT command1TextChanged(m_command1Text);
}

void EngineDisplay::setCheckState(int state)
{
    if (state == m_checkState) return;
    m_checkState = state;
    Q_EMIT checkStateChanged(state);
}

void EngineDisplay::applyCheckSetting(int state)
{
    m_checkState = state;
    Q_EMIT checkStateChanged(state);
}
