// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/queue/queuerunstate.h"

using S = QueueRunState;

bool QueueRunMoveAllowed(S from, S to)
{
    if (from == to) return false;
    switch (from) {
    case S::Idle:
        // A start, or a complete local file found at the client's start.
        return to == S::Waiting || to == S::Done;
    case S::Waiting:
        return to == S::Running || to == S::Idle || to == S::Done;
    case S::Running:
        // Waiting: the engine it was left to has gone without the whole file.
        return to == S::Done || to == S::Failed || to == S::Retry || to == S::Idle ||
               to == S::Waiting;
    case S::Retry:
    case S::Failed: // started again by the user
        return to == S::Waiting || to == S::Idle;
    case S::Done:
        return false;
    }
    return false;
}

QByteArray QueueRunStateName(S state)
{
    switch (state) {
    case S::Idle:
        return {};
    case S::Waiting:
        return "Waiting";
    case S::Running:
        return "Running";
    case S::Done:
        return "Done";
    case S::Failed:
        return "Failed";
    case S::Retry:
        return "Retry";
    }
    return {};
}
