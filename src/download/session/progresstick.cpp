// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/progresstick.h"

#include <cmath>

#include "common/formatting.h"

// Turns the counters of one progress tick into display texts and an icon number, keeping nothing
// between calls. ProgressTick() takes the average rate and the time left from this run's bytes,
// the percentage from the write position, and passes that percentage to ProgressPicture().
int ProgressPicture(qint64 percentage)
{
    // Ranges tested as 0, 1-10, 10-20, ... 90-100, the first match winning.
    if (percentage == 0) return 0;
    if (percentage < 1 || percentage > 100) return -1;
    // Adding 9 rounds the division up: 10 gives 19 / 10 = 1, 11 gives 20 / 10 = 2, 100 gives 109 /
    // 10 = 10.
    return int((percentage + 9) / 10);
}

ProgressDisplay ProgressTick(const ProgressTickInput& in)
{
    ProgressDisplay out;
    const double average = in.runSeconds > 0 ? double(in.runBytes) / in.runSeconds : 0.0;
    out.tkabs = SizeText(in.ended ? std::floor(average) : double(in.kbs)) + "/sec.";

    const qint64 onePercent = qint64(std::llround(double(in.maximum))) / 100;
    bool havePercent = false;
    qint64 percent = 0;
    // A maximum below 100 makes onePercent 0.
    if (onePercent != 0) {
        percent = in.ak / onePercent;
        havePercent = true;
        out.percentage = QByteArray::number(percent);
    }

    QByteArray timeLeft;
    const qint64 remaining = in.maximum - in.value;
    if (in.ended) {
        // Nothing more arrives: only a complete file has a time left, none.
        if (remaining == 0) timeLeft = TimeText(0.0, true);
    } else if (average != 0) {
        timeLeft = TimeText(double(remaining) / average, true);
    }

    // Without a percentage the picture is the one for 0.
    out.icon = havePercent ? ProgressPicture(percent) : 0;
    out.caption = out.percentage + "% " + in.displayName;
    out.st1 = out.percentage + "% Complete";
    out.ttimeleft = timeLeft + " ( " + SizeText(double(in.value)) + " of " +
                    SizeText(double(in.maximum)) + " )";
    return out;
}

QString ShortenedPath(const QString& path)
{
    // At 33 characters the result is 14 + 4 + 15 = 33, so shortening never lengthens a path.
    if (path.size() <= 32) return path;
    return path.left(14) + QStringLiteral("....") + path.right(15);
}
