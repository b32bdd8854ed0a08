// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

class MessageLog;

// A word-list file (".twl"): comma- or line-separated fields, the first of which is the
// header "TRW wordlist v1"; every further field is one search text.
struct TwlReadResult
{
    enum Status
    {
        Ok,         // the header matched; `entries` holds the fields after it
        NotTwl,     // the first field is not the header
        Unreadable, // empty, missing or unreadable
        TooLarge,   // beyond the bounds below
    };
    Status status = Unreadable;
    QByteArrayList entries;
    // Lines (1-based) of entries left out because they are longer than kTwlMaxWordBytes.
    QList<qsizetype> refusedLines;
};

// A word list is searched entry by entry on every server; lists beyond these bounds
// could never be searched through and are not read.
inline constexpr qint64 kTwlMaxFileBytes = 16LL * 1024 * 1024;
inline constexpr qsizetype kTwlMaxEntries = 100000;
// A search packet holds at most 32767 bytes, the clauses around the word included; a
// longer entry could never be sent, so it is left out at load.
inline constexpr qsizetype kTwlMaxWordBytes = 32000;

inline constexpr char kTwlHeader[] = "TRW wordlist v1";

// Splits the bytes of a word-list file. Fields end at a comma or a line end (CR LF, LF
// or CR); an empty line or nothing between two commas is an empty field; a separator at
// the very end starts no further field. A field whose first non-blank character is a
// double quote runs to the next quote and may hold commas; text between that quote and
// the next separator is dropped, and an unclosed quote ends at the line end. Unquoted
// fields keep their blanks as written. A UTF-8 byte-order mark in front is skipped.
// Entries longer than kTwlMaxWordBytes are left out and their lines noted.
TwlReadResult parseTwl(QByteArrayView bytes);

// Reads the file at `path` with parseTwl; only regular files within kTwlMaxFileBytes.
TwlReadResult readTwl(const QString& path);

// Loads the word list at `path` into `wl` and logs as the "Load" button does. A valid
// file replaces the entries and returns true. A file without the header keeps `wl`,
// logs the error line and sets `messageBoxText` to the message box's text. An empty or
// unreadable file changes and reports nothing. A file beyond the bounds keeps `wl` and
// logs an error line. An entry too long to be searched is left out with an error line
// naming its line. `messageBoxText`, when given, is empty unless a message box is due.
bool loadTwl(const QString& path, MessageLog& log, QByteArrayList& wl, QByteArray* messageBoxText);
