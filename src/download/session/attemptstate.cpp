// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/attemptstate.h"

using State = EngineAttempt;

// Holds the rules of the attempt's state machine as two functions without state of their own:
// which moves are legal, and which verdict a state carries. The session's setState asserts the
// first before it changes state and takes the run's outcome from the second. The move check also
// asks for the verdict, so changing a state's verdict changes which moves out of it are legal.
bool AttemptMoveAllowed(State from, State to)
{
    if (to == State::ShutDown || from == to) return true;
    // The limits may end the run, and a source that cannot give the file may hand it to
    // the next one, from any state the run would otherwise go on from.
    if (to == State::GaveUp || to == State::NextSource)
        return AttemptVerdict(from) == EngineOutcome::Running && from != State::NotStarted &&
               from != State::AutoClosing;
    switch (from) {
    case State::NotStarted:
    case State::RestartPending:
    case State::NextSource:
        return to == State::Starting;
    case State::Starting:
        return to == State::Connecting || to == State::Cancelled;
    case State::Connecting:
        return to == State::Requested || to == State::RestartPending;
    // Only AltRequested may go on to an incoming peer, and it may reach PeerAccepted directly
    // because the peer can connect before the server's acknowledgement arrives.
    case State::Requested:
    case State::AltRequested:
        return to == State::ConnectingToPeer || to == State::AltRequested || to == State::Refused ||
               to == State::Countdown || to == State::RestartPending ||
               (from == State::AltRequested &&
                (to == State::WaitingForPeer || to == State::PeerAccepted));
    case State::Countdown:
        return to == State::RestartPending;
    case State::WaitingForPeer:
        return to == State::PeerAccepted;
    // Both exchanges can end the same ways, but only an incoming one can be refused; it then goes
    // back through WaitingForPeer to PeerAccepted.
    case State::ConnectingToPeer:
    case State::PeerAccepted:
        return to == State::Aborted || to == State::TransferError || to == State::Complete ||
               to == State::AutoClosing ||
               (from == State::PeerAccepted && to == State::PeerRefused);
    case State::PeerRefused:
        return to == State::WaitingForPeer;
    case State::AutoClosing:
        return to == State::Closed;
    case State::Cancelled:
    case State::Refused:
    case State::Aborted:
    case State::TransferError:
    case State::GaveUp:
    case State::Complete:
    case State::Closed:
    case State::ShutDown:
        return false;
    }
    return false;
}

EngineOutcome AttemptVerdict(State state)
{
    switch (state) {
    case State::Cancelled:
    case State::Refused:
    case State::Aborted:
    case State::TransferError:
    case State::GaveUp:
        return EngineOutcome::Failed;
    case State::Complete:
    case State::Closed:
        return EngineOutcome::Complete;
    // AutoClosing counts as running, so success is reported only at Closed. ShutDown does too, so
    // closing the window in mid-run brings no verdict.
    default:
        return EngineOutcome::Running;
    }
}
