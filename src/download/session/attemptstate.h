// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The verdict of the engine's run, as the headless exit status and the window report it.
enum class EngineOutcome
{
    Running,  // not ended yet (restarts and countdowns count as running)
    Complete, // "Download Complete"
    Failed,   // a final failure: the engine does nothing more until it is closed
};

// Where the engine's current attempt stands.
enum class EngineAttempt
{
    NotStarted,       // start() has not run yet
    Starting,         // the start-up sequence runs
    RestartPending,   // the attempt failed; the next one starts when the restart timer fires
    NextSource,       // this source cannot give the file; the next source's attempt is due
    Connecting,       // Napster_Connect made, the login not accepted yet
    Requested,        // login accepted, download requested
    AltRequested,     // the peer is firewalled: alternative asked for; the listener takes it
    Countdown,        // queue limit: the re-request countdown runs
    ConnectingToPeer, // the outgoing exchange with the peer runs
    WaitingForPeer,   // alternative acknowledged: the listener waits for FullClientIP
    PeerAccepted,     // the incoming exchange with the peer runs
    PeerRefused,      // "GET" on the incoming connection: pausing, then listening again
    Cancelled,        // the start-up sequence ended the attempt (local file, name, error)
    Refused,          // the server's final answer: both firewalled, offline, queue limit
    Aborted,          // the peer connection was dropped: wrong offset or unusable reply
    TransferError,    // the peer closed before the whole file arrived
    GaveUp,           // a limit ended the run: restarts used up, or no progress for too long
    Complete,         // "Download Complete"; the window stays
    AutoClosing,      // complete with the box checked: beep, unpacker, then the end
    Closed,           // the auto-close has ended the program
    ShutDown,         // the user closed the window: nothing is handled any more
};

// Whether an attempt may move from `from` to `to`; closing the window ends any state.
bool AttemptMoveAllowed(EngineAttempt from, EngineAttempt to);

// The verdict a state stands for; Running for every state the attempt goes on from.
EngineOutcome AttemptVerdict(EngineAttempt state);
