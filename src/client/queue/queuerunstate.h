// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

// Where one kept file stands in the download manager's queue run.
enum class QueueRunState
{
    Idle,    // not started by the user (or stopped): the run leaves it alone
    Waiting, // started; its turn comes when the limits allow
    Running, // an engine downloads it (or its refusal is being looked into)
    Done,    // the local file is whole; the entry leaves the queue after the run
    Failed,  // a failure that will not pass, or the retries are used up; stays until removed
    Retry,   // a failure that may pass: waits for its next try
};

// Whether an entry may move from `from` to `to`.
bool QueueRunMoveAllowed(QueueRunState from, QueueRunState to);

// The name the state column and the windowless form show ("Waiting", "Running", ...);
// empty for Idle.
QByteArray QueueRunStateName(QueueRunState state);
