// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/ini.h"
#include "trwversion.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The client's build identity (kBuildVersion is the project's, from trwversion.h).
inline constexpr char kBuildType[] = "Public";
inline constexpr char kBuildNumber[] = "0023";
// What the client tells servers it is, unless the user chose another: a protocol text that
// servers know, so it stays as it is when the project's version moves on.
inline constexpr char kDefaultVersionString[] = "TRW v0.2 b0023";

// The named keys of "TRW.ini" both programs read: [CFG] and [Options], in file order.
// The client loads and saves through this table and the engine loads through it, so a
// key, its default and how its text converts are written down once. A new key is one
// more row (after the system's own keys of its section) plus its use.
namespace SettingsKeys {

inline constexpr char kCfg[] = "CFG";
inline constexpr char kOptions[] = "Options";
// The most servers one walk searches at once ([Options] `parallel`).
inline constexpr int kMaxParallel = 32;
// The most downloads the download manager's queue runs at once ([Options] `downloads`).
inline constexpr int kMaxDownloads = 20;

// The longest global ignore list the file keeps. Every other text is kept up to the
// classic value length; the client never writes more of a value than this, so that each
// file it writes stays small enough to be read back (see ConfigStore).
inline constexpr qsizetype kMaxWordListBytes = 60 * 1024;
static_assert(kMaxWordListBytes + 64 <= kIniMaxLine, "the list must come back on one line");
// A file written by the client stays far below this; a bigger one is not ours, and
// neither program reads it, so that a huge file cannot stall a start.
inline constexpr qint64 kMaxFileBytes = 1024 * 1024;

enum class Conversion
{
    Text,      // taken as it stands
    Folder,    // a text; absent, the client uses the platform's download folder
    CheckBox,  // "0" or "1"; any other text gives the default
    TrueFalse, // "true" or "false", compared exactly; any other text counts as "false"
    Position,  // a 0-based list position below `entries`; anything else gives the default
    Count,     // a whole number from 1 to `entries`; anything else gives the default
};

enum Reader
{
    Client = 1,
    Engine = 2,
};

struct Key
{
    const char* section = kCfg;
    const char* name = "";
    Conversion conversion = Conversion::Text;
    QByteArray defaultText; // what an absent or empty value stands for
    int entries = 0;        // Position: the length of the list; Count: the largest value
    int readers = Client;
    // The engine's own default where it differs from the client's, and the key whose
    // value an absent one takes in the engine (`dlname` takes `tname`).
    const char* engineDefault = nullptr;
    const char* engineFallback = nullptr;
    // A list of words, kept up to kMaxWordListBytes rather than the classic value length
    // and cut only between words: a fragment of a word would ignore far more than chosen.
    bool whole = false;

    // The most of a value the file keeps.
    qsizetype valueArea() const { return whole ? kMaxWordListBytes : kIniValueArea; }
    // `value` as far as the file keeps it.
    QByteArray bounded(const QByteArray& value) const;
};

// Every row, sections in file order, keys in file order within their section.
const QList<Key>& table();
// The row of `name` in `section`, or null.
const Key* find(QByteArrayView section, QByteArrayView name);

// The text a row's value has in the client: the file's text converted as the row says,
// or the row's default when absent, empty or unusable. `raw` is what the file holds
// (empty when it has nothing).
QByteArray clientValue(const Key& key, const QByteArray& raw);
// The client's default of a row, with the platform's download folder for Folder rows.
QByteArray clientDefault(const Key& key);

// Reads `name` of [CFG] of "TRW.ini" as the engine does: its text
// unconverted, or the engine's default (or the fallback key's value) when absent or empty
// (also empty after the cut at a NUL).
QByteArray readForEngine(const IniDocument& ini, QByteArrayView name);

} // namespace SettingsKeys
