// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/hunts/huntstate.h"

using State = HuntState;

// The table of legal moves that HuntScheduler::setState() checks. Staying in the same state is
// allowed, so callers need not test for it first.
bool HuntMoveAllowed(State from, State to)
{
    if (from == to) return true;
    switch (from) {
    case State::Off:
        return to == State::Idle || to == State::Due || to == State::Unusable;
    case State::Idle:
        return to == State::Off || to == State::Due || to == State::Unusable;
    // Running is entered only from Due or Paused, so a hunt has to pass through the queue before
    // its run begins.
    case State::Due:
        return to == State::Running || to == State::Off || to == State::Idle ||
               to == State::Unusable;
    // A run cannot go straight back to Due: it ends in Idle or Off and is queued again from there.
    case State::Running:
        return to == State::Paused || to == State::Idle || to == State::Off;
    case State::Paused:
        return to == State::Running || to == State::Idle || to == State::Off;
    case State::Unusable:
        // Asked to run again, it tries to read the file anew.
        return to == State::Due || to == State::Off;
    }
    return false;
}

const char* HuntStateName(State state)
{
    switch (state) {
    case State::Off:
        return "off";
    case State::Idle:
        return "waiting";
    case State::Due:
        return "due";
    case State::Running:
        return "running";
    case State::Paused:
        return "paused";
    case State::Unusable:
        return "unusable";
    }
    return "";
}
