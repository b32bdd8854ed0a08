// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "download/session/attemptstate.h"

#include <QByteArray>
#include <QObject>

#include <cstdio>

class EngineSession;

// Lines for a program that runs the engine and follows it (the download manager's
// queue), written to `out` among the log lines, each starting with "#TRW ":
//   #TRW state NAME              every move of the attempt (NAME as in attemptName)
//   #TRW progress BYTES SIZE     every progress tick, and once more at the end
//   #TRW end complete|failed NAME  the verdict and the state that brought it
// The log lines themselves stay as they are.
class EngineStatusLines : public QObject
{
    Q_OBJECT

public:
    EngineStatusLines(EngineSession& session, std::FILE* out, QObject* parent = nullptr);

    // The state's name in these lines: the enumerator's own name.
    static QByteArray attemptName(EngineAttempt state);

private:
    void write(const QByteArray& line);
    void writeProgress();

    EngineSession& m_session;
    std::FILE* m_out;
};
