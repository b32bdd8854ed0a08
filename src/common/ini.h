// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

// Reads one value the way the classic Windows profile reader does: lines end with
// CR LF, LF or CR; section and key are matched without regard to letter case, blanks
// around section names, keys and values are dropped, a value that is enclosed in
// double quotes loses them, at most 254 characters of a value are returned. Only the
// first section of a name is searched, and the first matching key in it wins; lines in
// front of the first header and lines without '=' are never found. A missing
// file, section or key, or an empty value, gives `def`; otherwise the value ends at its
// first NUL and loses trailing blanks. Bytes are taken as they stand (single-byte text);
// the file is read in chunks and only up to the key, and lines beyond 64 KiB are cut.
// `valueArea` is the classic limit; a caller whose value may be longer and must not be
// cut (a list of words) passes a larger one.
inline constexpr qsizetype kIniValueArea = 254;
QByteArray ReadIni(const QString& file, QByteArrayView section, QByteArrayView key,
                   const QByteArray& def, qsizetype valueArea = kIniValueArea);
// The longest line the reader holds; the rest of a longer line is never seen, so a value
// meant to come back whole must fit in this together with its key and '='.
inline constexpr qsizetype kIniMaxLine = 64 * 1024;

// The key a profile line sets, as ReadIni tells entries from headers and other lines
// (blanks around it dropped); a null view when the line sets none.
QByteArrayView IniEntryKey(QByteArrayView line);

// Whether ReadIni takes two section or key names for the same (letter case aside).
bool SameIniName(QByteArrayView a, QByteArrayView b);

// A profile read once and answered from memory with exactly ReadIni's rules, for a reader
// that looks up many keys of one file: each ReadIni call reads the file again up to its
// key, which grows with the square of the file's size.
class IniDocument
{
public:
    explicit IniDocument(QByteArrayView bytes);

    QByteArray value(QByteArrayView section, QByteArrayView key, const QByteArray& def,
                     qsizetype valueArea = kIniValueArea) const;
    // Whether the section has a line for the key, whatever its value.
    bool contains(QByteArrayView section, QByteArrayView key) const;

private:
    // Folded section name -> folded key -> the value as the line holds it, unquoted. Only
    // the first section of a name and the first key of a name in it are kept.
    QHash<QByteArray, QHash<QByteArray, QByteArray>> m_sections;
};

// The text up to its first NUL character, or the whole text when it has none.
QByteArray CutAtNul(const QByteArray& text);

// A value as a line of a profile holds it so that the reader gives it back as it is: the
// reader trims white space off both ends and takes one pair of quotes off, so a text with
// white space at its start, or in quotes, is written in quotes. Blanks at the end are
// dropped even inside quotes, so they alone need none. Line breaks are the caller's.
QByteArray IniValueText(const QByteArray& text);
