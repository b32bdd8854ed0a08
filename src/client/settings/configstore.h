// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/settings/configvalues.h"
#include "common/datafolder.h"
#include "common/settingskeys.h"

#include <QString>

// Reads and writes "TRW.ini" in the data folder. The caller holds the live values; the
// store only turns them into the file and back.
class ConfigStore
{
public:
    // A file written by us stays far below this (every value is written at most as long
    // as the key table keeps it); a bigger one is not ours and is not read, so that a huge
    // file cannot stall the start.
    static constexpr qint64 kMaxFileBytes = SettingsKeys::kMaxFileBytes;

    // The file name inside the data folder.
    static QString filePath(const QString& appdir);

    // The values of a first start: every key's default, the download folder the
    // platform's one (else the home folder).
    static ConfigValues defaults();

    // Reads every key; a missing file, section or key, or an empty value gives that
    // key's default. A file that is there but cannot be used (not a regular file,
    // unreadable, larger than kMaxFileBytes) gives every default too, and `problem` says
    // why; it stays empty for a missing file. Texts are cut at the classic 254 characters,
    // except the global ignore words, which are read whole up to kMaxWordListBytes. A check box
    // that holds neither "0" nor "1", a list position outside its list and a column width that is
    // not a sane number also give the default; `autowrap` takes only "true" and "false" and is
    // clear for any other text. A window value that is not a number, or a width or height below 1,
    // stays empty. LastTAB outside 0 to 2 gives 2. Numbers may carry a decimal fraction (older
    // files store twips as written by the locale); they are rounded.
    static ConfigValues load(const QString& appdir, QString* problem = nullptr);
    // The same over the bytes of a file already read.
    static ConfigValues parse(const QByteArray& content);

    // Rewrites the whole file atomically, readable and writable by its owner only.
    // `screenHeight` (1/1440 inch) bounds the stored top edge. Line breaks inside a text
    // would start new keys, so they are written as blanks; a text with white space at its
    // start, or in quotes, is written in quotes so that it reads back the same. A text is
    // written as far as the file keeps it (the global ignore list up to its last word that
    // fits), so that whatever is written loads again. Returns an empty text on success,
    // else the reason; a failed write leaves the old file as it was.
    static QString save(const QString& appdir, const ConfigValues& values, int screenHeight);

    // Rewrites only the search history of the file, as atomically as `save`: every other
    // value stays what the file holds, not what the window holds unsaved. A file that is
    // there but cannot be used is left alone. An empty text on success, else the reason.
    static QString saveSearchHistory(const QString& appdir,
                                     const std::array<QByteArray, kSearchHistorySlots>& history);

    // Rewrites only the keys the download engine reads, from `values`, in the same way.
    static QString saveEngineOptions(const QString& appdir, const ConfigValues& values);

    // The exact bytes `save` writes.
    static QByteArray serialize(const ConfigValues& values, int screenHeight);

    // A row of the key table in `values`, as the file holds it ("0"/"1", "true"/"false",
    // a position in decimal, a text), and the other way round from such a text.
    static QByteArray text(const ConfigValues& values, const SettingsKeys::Key& key);
    static void setText(ConfigValues& values, const SettingsKeys::Key& key,
                        const QByteArray& value);
};

// The download folder of a first start: the desktop's download folder when it exists,
// else the home folder.
QByteArray DefaultSavePath();

// The folder downloads go into: the saved one, else the one the engine falls back to.
QString DownloadFolder(const ConfigValues& values);
