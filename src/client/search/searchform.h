// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/settings/configvalues.h"

#include <QByteArray>

// The first status panel once the walk is over.
inline const QByteArray kSearchComplete = QByteArrayLiteral("Search Complete!");

// The user's own search options, as [Options] of "TRW.ini" keeps them: the option list
// positions, "Servers at once" and "Names:". A method with presets shows its own bitrate
// and frequency over them without changing them.
struct SearchOwnOptions
{
    SearchOptionPositions positions;
    int parallel = 1;
    int encoding = 0;

    bool operator==(const SearchOwnOptions&) const = default;
};

// What the search controls of the Search tab show and what the next search sends. The
// driver derives it from the method and the user's own options; the window mirrors the
// search box and the method on formChanged and reports the user's edits back.
// The positions in the advanced option lists, presets applied, are its base.
struct SearchForm : SearchOptionPositions
{
    QByteArray searchText; // the search box
    bool searchBoxEnabled = true;
    int method = 0; // position in SearchOptions::methods()
    // The bitrate and frequency options are fixed and disabled by the Wrapster and
    // Video/Picture methods.
    bool bitrateFrequencyEnabled = true;
    // "Servers at once": how many turns the walk runs together ([Options] `parallel`).
    int parallel = 1;
    // "Names:": the encoding searches go out in, a SearchEncoding position
    // ([Options] `encoding`).
    int encoding = 0;

    SearchOptionPositions positions() const { return *this; }

    bool operator==(const SearchForm&) const = default;
};

// Splits a search text into its search words and its per-search ignore words (the text
// after the first " -" followed by a non-blank, for texts longer than 4).
void SearchWords(const QByteArray& text, QByteArray* searchword, QByteArray* ignoreOnly);

// The clauses of one request from the option positions; each empty when not set.
struct SearchClauses
{
    QByteArray maxResults, lineSpeed, frequency, bitrate;
};
SearchClauses BuildSearchClauses(const SearchForm& form);
