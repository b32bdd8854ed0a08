// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/settings/configvalues.h"

#include <QByteArray>

// A saved search that is repeated on its own: what it searches for, how often, and where
// new files go. Names are the user's own text (UTF-8); the search text is single-byte
// text as the search box sends it.
struct Hunt
{
    static constexpr int kDefaultEvery = 60; // minutes
    static constexpr int kMinEvery = 10;
    static constexpr int kMaxEvery = 7 * 24 * 60;
    static constexpr qsizetype kMaxNameBytes = 64;

    QByteArray name;
    QByteArray text; // with its own " -word" ignore words, as in the search box
    int method = 0;  // SearchOptions::Method
    SearchOptionPositions options;
    QByteArray wordlist; // the word-list file of the word-list method (a local path)
    int every = kDefaultEvery;
    bool on = true;
    QByteArray category; // download-manager category for new files; empty: none

    bool operator==(const Hunt&) const = default;

    // What keeps `name` from naming a hunt, in the user's words; empty when nothing does.
    static QByteArray nameProblem(const QByteArray& name);
    // The same for the whole hunt: its name, a search text (or a word list for the
    // word-list method) and fields that fit on one line of the hunts file.
    QByteArray problem() const;
};
