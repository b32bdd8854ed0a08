// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

// What one progress tick shows.
struct ProgressDisplay
{
    // rate: size text of the bytes of the last second (once ended: the run's average)
    // and "/sec."
    QByteArray tkabs;
    QByteArray percentage; // whole percent; empty while one percent is below one byte
    QByteArray st1;        // percentage and "% Complete"
    QByteArray ttimeleft;  // time left, " ( ", value, " of ", maximum, " )"
    QByteArray caption;    // percentage, "% " and the local display name
    int icon = -1;         // progress picture 0..10; -1 leaves the icon as it is
};

struct ProgressTickInput
{
    qint64 ak = 0;        // 1-based next write position
    qint64 kbs = 0;       // bytes since the last tick
    qint64 value = 0;     // progress value
    qint64 maximum = 100; // progress maximum (expected size plus one)
    QByteArray displayName;
    // This run only: a resumed part was not transferred now and must not make the rate
    // look higher or the time left shorter than they are.
    qint64 runBytes = 0;     // data bytes received since this transfer began
    double runSeconds = 0.0; // time since this transfer began, frozen once it ended
    bool ended = false;      // the transfer is over: the rate is the run's average
};

// One tick of the progress timer. A figure that cannot be computed (a division by zero)
// stays empty and the others are still produced.
ProgressDisplay ProgressTick(const ProgressTickInput& in);

// The picture for a percentage: 0 gives 0, 1..10 give 1, 11..20 give 2, ... 91..100 give
// 10; anything else (or no percentage) -1 when `percentage` is out of range.
int ProgressPicture(qint64 percentage);

// `tdldir`: a path longer than 32 characters becomes its first 14, "...." and its last 15.
QString ShortenedPath(const QString& path);
