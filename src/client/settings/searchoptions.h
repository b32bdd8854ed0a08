// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>

// The fixed entries of the search drop-down lists, in list order. Their 0-based
// positions are what "TRW.ini" stores in [Options].
namespace SearchOptions {

const QByteArrayList& methods();   // "Normal Search", "Wordlist Search", ...
const QByteArrayList& maxresult(); // "10" ... "4000"
const QByteArrayList& compare();   // "", "AT LEAST", "AT BEST", "EQUAL TO"
const QByteArrayList& speed();     // "", "??", "14.4", ... "T3"
const QByteArrayList& bitrate();   // "", "320 KB/s", ... "20 KB/s"
const QByteArrayList& frequency(); // "", "48000 Hz", ... "8000 Hz"

enum Method
{
    NormalSearch = 0,
    WordlistSearch = 1,
    WrapsterSearch = 2,
    VideoSearch = 3,
};

// The entry at `position`, or "" when the position is outside the list.
QByteArray entry(const QByteArrayList& list, int position);

} // namespace SearchOptions
