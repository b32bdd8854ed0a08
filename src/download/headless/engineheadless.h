// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdio>
#include <QObject>

class EngineSession;
class Unwrapster;

// Runs an engine session without a window: log lines go to `out` as the log view shows
// them, start-up error boxes to `err`. The program's exit status follows the verdict:
// 0 after "Download Complete", 1 after a final failure, 3 for a local file complete
// already and 4 for one that another engine downloads.
class EngineHeadless : public QObject
{
    Q_OBJECT

public:
    EngineHeadless(EngineSession& session, std::FILE* out, std::FILE* err,
                   QObject* parent = nullptr);
    ~EngineHeadless() override;

    // Starts the session from the event loop, so the exit it may ask for at once is not
    // lost before the loop runs.
    void run();

    // The exit status of a run that found the whole file in place already.
    static constexpr int kAlreadyComplete = 3;
    // The exit status of a run that found another engine downloading the same file.
    static constexpr int kFileBusy = 4;

Q_SIGNALS:
    // The program should end with this status; raised once.
    void exitRequested(int code);

private:
    void end(int code);

    EngineSession& m_session;
    std::FILE* m_out;
    std::FILE* m_err;
    Unwrapster* m_unwrap = nullptr;
    bool m_ended = false;
};
