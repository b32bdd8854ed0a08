// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>
#include <QObject>

// Waits `seconds` without blocking: control returns to the event loop at once, and
// `then` runs when the time is up, unless `context` has been destroyed meanwhile.
// Timers, sockets and windows keep running during the wait, so `then` must check
// that the state it continues is still the one it expects. Negative or NaN seconds wait
// for nothing, yet `then` still runs from the event loop, never inside this call; with a
// null `context` nothing can cancel the wait.
void WaitSeconds(double seconds, QObject* context, std::function<void()> then);

// The same wait for a duration kept as milliseconds (the logic classes' pauses).
void WaitSeconds(std::chrono::milliseconds wait, QObject* context, std::function<void()> then);
