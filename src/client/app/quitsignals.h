// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal delivered by the event loop, so that
// a logout, a kill or Ctrl+C in the terminal ends the program through its own close
// path. The handler only writes the signal's number into a pipe; everything else runs
// when the event loop reads it. One object per program; it restores the previous
// handlers when it goes.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place (the pipe could be made).
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // One of the three signals arrived; `signalNumber` says which.
    void quitRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};
