// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/search/searchform.h"

#include "client/settings/searchoptions.h"

// Cuts a search text into wanted and ignored words, and separately turns option positions into the
// clause strings that SearchTurn::sendForm passes to Napster_Search.
void SearchWords(const QByteArray& text, QByteArray* searchword, QByteArray* ignoreOnly)
{
    QByteArray words = text;
    QByteArray ignore;
    if (text.size() > 4) {
        for (qsizetype i = 0; i + 2 < text.size(); ++i) {
            // The first match wins and later ones stay in the ignore part: "abcd -ef -gh" gives
            // "abcd" and "ef -gh".
            if (text.at(i) == ' ' && text.at(i + 1) == '-' && text.at(i + 2) != ' ') {
                words = text.left(i);
                ignore = text.mid(i + 2);
                break;
            }
        }
    }
    if (searchword) *searchword = words;
    if (ignoreOnly) *ignoreOnly = ignore;
}

SearchClauses BuildSearchClauses(const SearchForm& form)
{
    using namespace SearchOptions;
    SearchClauses c;
    // Unlike the other three clauses, this one is filled in whatever the positions are, and has no
    // leading blank.
    c.maxResults = "MAX_RESULTS " + entry(maxresult(), form.maxresult);

    const QByteArray compare1 = entry(compare(), form.compare1);
    const QByteArray speedName = entry(speed(), form.speed);
    // The speed name only decides whether the clause exists; the number sent is the position less
    // one, so position 3 sends 2.
    if (!compare1.isEmpty() && !speedName.isEmpty())
        c.lineSpeed = " LINESPEED \"" + compare1 + "\" " + QByteArray::number(form.speed - 1);

    const QByteArray compare2 = entry(compare(), form.compare2);
    const QByteArray bitrateName = entry(bitrate(), form.br);
    // chopped(5) needs every non-empty bitrate entry to have at least five bytes.
    if (!compare2.isEmpty() && !bitrateName.isEmpty())
        c.bitrate = " BITRATE \"" + compare2 + "\" \"" + bitrateName.chopped(5) + '"';

    const QByteArray compare3 = entry(compare(), form.compare3);
    const QByteArray frequencyName = entry(frequency(), form.fre);
    if (!compare3.isEmpty() && !frequencyName.isEmpty())
        c.frequency = " FREQ \"" + compare3 + "\" \"" + frequencyName.chopped(3) + '"';
    return c;
}
