// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where one hunt stands in the client.
enum class HuntState
{
    Off,      // switched off: it runs only when asked to
    Idle,     // waits for its next run
    Due,      // its time came (or "run now"): it waits for the user's search or another hunt
    Running,  // its walk runs
    Paused,   // its walk gave way to the user's search and goes on after it
    Unusable, // what it has reported could not be read: it does not run, so as not to
              // report everything again and overwrite the file
};

// Whether a hunt may move from `from` to `to`.
bool HuntMoveAllowed(HuntState from, HuntState to);

// The state as the Hunts window and `--hunt-list` name it.
const char* HuntStateName(HuntState state);
