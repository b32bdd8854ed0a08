// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "client/results/resultkey.h"

class ResultBuffer;
struct SearchRespond;

// True when `filename` (the full remote path) contains one of the blank-separated
// `ignorewords`, without regard to letter case (Latin-1 letters included). One trailing
// blank of `ignorewords` is dropped; empty words never match.
bool checkignore(QByteArrayView ignorewords, QByteArrayView filename);

// OpenNap never sends a packet longer than this; a longer search answer is hostile and
// is dropped before the intake.
inline constexpr qsizetype MaxResultPayload = 2048;

// A result a row can be made of: a file name, its size in digits and the sharing nick.
// Only such a result shows that a server is still answering.
bool resultParses(const SearchRespond& result);

// One answer into the staging table: the ignore test first, then a row with the key (the
// remote path in double quotes, a blank and the size, both exactly as the server sent
// them), the display name, the short playing time, the link-speed name and `serverRow`.
// Returns true when the ignore test dropped the result. A full buffer drops it too,
// silently, and returns false: the search counts only ignored results.
bool takeSearchRespond(ResultBuffer& buffer, QByteArrayView ignorewords,
                       const SearchRespond& result, QByteArrayView serverRow);
