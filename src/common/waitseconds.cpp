// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/waitseconds.h"

#include <QTimer>

#include <climits>
#include <cmath>

void WaitSeconds(double seconds, QObject* context, std::function<void()> then)
{
    if (!then) return;
    // Round up so the continuation never runs before the full time has passed; the
    // negated test also sends NaN to zero.
    double ms = !(seconds > 0) ? 0 : std::ceil(seconds * 1000.0);
    if (ms > INT_MAX) ms = INT_MAX;
    const int interval = int(ms);
    // A coarse timer may fire a little early; a wait must not end before its time.
    if (context)
        QTimer::singleShot(interval, Qt::PreciseTimer, context, std::move(then));
    else
        QTimer::singleShot(interval, Qt::PreciseTimer, std::move(then));
}

void WaitSeconds(std::chrono::milliseconds wait, QObject* context, std::function<void()> then)
{
    WaitSeconds(std::chrono::duration<double>(wait).count(), context, std::move(then));
}
