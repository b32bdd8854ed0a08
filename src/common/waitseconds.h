#pragma once

#include <QObject>
#include <functional>

// Waits `seconds` without blocking: control returns to the event loop at once, and
// `then` runs when the time is up, unless `context` has been destroyed meanwhile.
// Timers, sockets and windows keep running during the wait, so `then` must check
// that the state it continues is still the one it expects.
void WaitSeconds(double seconds, QObject* context, std::function<void()> then);
