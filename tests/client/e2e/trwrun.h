// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

// One finished run of the built `trw` program.
struct TrwRun
{
    int exitCode = -1; // -2: crashed; -1: did not finish in time
    QByteArray out;
    QByteArray err;
};

// Runs `trw --home HOME ARGUMENTS...` from $TRW_BIN without any display and with the C
// locale (size texts carry the system's decimal separator), and waits at most 60 s.
TrwRun runTrw(const QString& home, const QStringList& arguments);

// The lines of `text` without the empty one after the last newline.
QByteArrayList outputLines(const QByteArray& text);
