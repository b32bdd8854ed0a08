// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// One run of a program as a child of its own, for memory figures: its peak resident set
// comes from wait4(), which a QProcess cannot give.
struct PeakRun
{
    bool finished = false; // ended by itself within the limit
    int exitCode = -1;     // -2: ended by a signal
    long peakKiB = 0;
    double seconds = 0;
};

// Runs `program` with `arguments`, its standard output and error into the files named,
// in the caller's environment; kills it after `limitSeconds`.
PeakRun runForPeak(const QByteArray& program, const QByteArrayList& arguments,
                   const QString& outFile, const QString& errFile, int limitSeconds);
