// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "download/session/progresstick.h"

// What the engine's window shows: the log, the status line, the progress bar and the
// figures of the one-second tick, the caption and icon, the button text and the check
// box. The session writes it; the window (or the headless runner) only reads it and
// follows its signals.
class EngineDisplay : public QObject
{
    Q_OBJECT

public:
    explicit EngineDisplay(QObject* parent = nullptr) : QObject(parent) {}

    QByteArray log() const { return m_log; }      // the log view's text, CR LF after each line
    QByteArray st2() const { return m_st2; }      // status line: last log line or countdown
    QByteArray st1() const { return m_tick.st1; } // "NN% Complete"
    QByteArray ttimeleft() const { return m_tick.ttimeleft; }
    QByteArray tkabs() const { return m_tick.tkabs; }
    QByteArray percentage() const { return m_tick.percentage; }
    QString tdldir() const { return m_tdldir; }             // shortened local path
    QString downloadFile() const { return m_downloadFile; } // the whole local path
    QByteArray caption() const { return m_caption; }        // window caption, "Download" at first
    int iconIndex() const { return m_iconIndex; }           // progress picture 0..10, -1: none yet
    qint64 progressValue() const { return m_progressValue; }
    qint64 progressMaximum() const { return m_progressMaximum; }
    bool progressFull() const { return m_progressValue == m_progressMaximum; }
    QString command1Text() const { return m_command1Text; } // "Cancel", "Close" at the end
    // `check`: 0 unchecked, 1 checked, 2 greyed (counts as unchecked).
    int checkState() const { return m_checkState; }

    // `addtostat`: appends a line to the log and shows it in the status line, control
    // characters escaped.
    void addtostat(const QByteArray& rawText);
    void setStatus(const QByteArray& text);
    // The reason an attempt ended: it stays in the status line while the lines that
    // follow it (the server's disconnect) only go to the log, until the next status or
    // a restart.
    void holdStatus(const QByteArray& reason);
    void clearLog();
    // The source the attempt asks, shown in front of the status line ("[Source 2 of 4:
    // nick on host:port] ..."); empty for a file with one source.
    void setSource(const QByteArray& label);
    void setProgress(qint64 value, qint64 maximum);
    void setProgressMaximum(qint64 maximum);
    void showDownloadDir(const QString& FullDownloadFile);
    void showTick(const ProgressDisplay& tick);
    void showTransferEnded(); // nothing runs any more: the button reads "Close"
    void setCheckState(int state);
    // The setting's state, shown even when the user's last choice was the same.
    void applyCheckSetting(int state);

Q_SIGNALS:
    void logLine(const QByteArray& line); // one line added through addtostat
    void logCleared();                    // a restart cleared the log
    void statusChanged(const QByteArray& st2);
    void progressChanged(qint64 value, qint64 maximum); // after every chunk written
    // The one-second tick refreshed st1, ttimeleft, tkabs, caption and icon.
    void displayChanged();
    void downloadDirChanged(const QString& tdldir);
    void command1TextChanged(const QString& text);
    void checkStateChanged(int state);

private:
    QByteArray m_log;
    QByteArray m_st2 = QByteArrayLiteral("Starting...");
    ProgressDisplay m_tick;
    QString m_tdldir;
    QString m_downloadFile;
    bool m_statusHeld = false;
    QByteArray m_source;
    void show(const QByteArray& text);
    QByteArray m_caption = QByteArrayLiteral("Download");
    int m_iconIndex = -1;
    qint64 m_progressValue = 0;
    qint64 m_progressMaximum = 100;
    QString m_command1Text = QStringLiteral("Cancel");
    int m_checkState = 0;
};
