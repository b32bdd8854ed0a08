// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/ini.h"
#include "common/settingslist.h"
#include "trwversion.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <limits>
#include <optional>

// The client's build identity (kBuildVersion is the project's, from trwversion.h).
inline constexpr char kBuildType[] = "Public";
inline constexpr char kBuildNumber[] = "0023";
// What the client tells servers it is, unless the user chose another: a protocol text that
// servers know, so it stays as it is when the project's version moves on.
inline constexpr char kDefaultVersionString[] = "TRW v0.2 b0023";

// The keys of "TRW.ini", as the list in settingslist.h declares them. The client loads
// and saves through this table and the engine loads through it.
namespace SettingsKeys {

inline constexpr char kCfg[] = "CFG";
inline constexpr char kOptions[] = "Options";
inline constexpr char kSearchHistory[] = "SearchHistory";
inline constexpr char kColumnHeaders[] = "ColumnHeaders";
inline constexpr char kWindow[] = "Window";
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

// One name per key of the list, in file order.
enum class Setting
{
#define TRW_SETTING_ID(field, ...) field,
    TRW_INI_SETTINGS(TRW_SETTING_ID, TRW_SETTING_ID)
#undef TRW_SETTING_ID
};
#define TRW_SETTING_ONE(...) +1
inline constexpr int kSettingCount = 0 TRW_INI_SETTINGS(TRW_SETTING_ONE, TRW_SETTING_ONE);
#undef TRW_SETTING_ONE

enum class Section
{
    Cfg,
    SearchHistory,
    ColumnHeaders,
    Options,
    Window,
};

enum class Conversion
{
    Text,      // taken as it stands
    Folder,    // a text; absent, the client uses the platform's download folder
    CheckBox,  // "0" or "1"; any other text gives the default
    TrueFalse, // "true" or "false", compared exactly; any other text counts as "false"
    Position,  // a 0-based list position below `entries`; anything else gives the default
    Count,     // a whole number from 1 to `entries`; anything else gives the default
    Twips,     // a length in 1/1440 inch, also with a decimal fraction (rounded); one that
               // is no plain number or is below `least` gives the default
};

// How the client holds a value of each conversion.
template <Conversion C> struct StoredAs
{
    using type = QByteArray;
};
template <> struct StoredAs<Conversion::CheckBox>
{
    using type = bool;
};
template <> struct StoredAs<Conversion::TrueFalse>
{
    using type = bool;
};
template <> struct StoredAs<Conversion::Position>
{
    using type = int;
};
template <> struct StoredAs<Conversion::Count>
{
    using type = int;
};
template <> struct StoredAs<Conversion::Twips>
{
    using type = std::optional<int>; // empty: no usable value
};

enum Reader
{
    Client = 1,
    Engine = 2,
    Both = Client | Engine,
};

// What only some keys have, built in the list as Traits().control("tname").connection().
struct Traits
{
    int listLength = 0;                // Position: the length of the list; Count: the largest value
    const char* controlName = nullptr; // objectName of the control bound to the key
    bool applied = false;              // "Apply" pushes it into the connectors
    bool readBySearch = false;         // the search reads it whenever it needs it
    bool isSearchOption = false;       // one of the seven search option lists
    // The engine's own default where it differs from the client's, and the key whose
    // value an absent one takes in the engine (`dlname` takes `tname`).
    const char* engineOwnDefault = nullptr;
    std::optional<Setting> engineFallbackKey;
    // A list of words, kept up to kMaxWordListBytes rather than the classic value length
    // and cut only between words: a fragment of a word would ignore far more than chosen.
    bool wordList = false;
    int minimum = std::numeric_limits<int>::min(); // Twips: the least usable value

    constexpr Traits entries(int n) const
    {
        Traits t = *this;
        t.listLength = n;
        return t;
    }
    constexpr Traits control(const char* objectName) const
    {
        Traits t = *this;
        t.controlName = objectName;
        return t;
    }
    constexpr Traits connection() const
    {
        Traits t = *this;
        t.applied = true;
        return t;
    }
    constexpr Traits search() const
    {
        Traits t = *this;
        t.readBySearch = true;
        return t;
    }
    constexpr Traits searchOption() const
    {
        Traits t = *this;
        t.isSearchOption = true;
        return t;
    }
    constexpr Traits engineDefault(const char* text) const
    {
        Traits t = *this;
        t.engineOwnDefault = text;
        return t;
    }
    constexpr Traits engineFallback(Setting other) const
    {
        Traits t = *this;
        t.engineFallbackKey = other;
        return t;
    }
    constexpr Traits words() const
    {
        Traits t = *this;
        t.wordList = true;
        return t;
    }
    constexpr Traits least(int value) const
    {
        Traits t = *this;
        t.minimum = value;
        return t;
    }
};

struct Key
{
    Setting id = Setting::closedlwind;
    Section sectionId = Section::Cfg;
    const char* section = kCfg;
    const char* name = "";
    Conversion conversion = Conversion::Text;
    QByteArray defaultText; // what an absent or empty value stands for
    int readers = Client;
    Traits traits;

    // Shorthands of the traits the readers and writers ask for.
    int entries() const { return traits.listLength; }
    bool whole() const { return traits.wordList; }
    // The most of a value the file keeps.
    qsizetype valueArea() const { return whole() ? kMaxWordListBytes : kIniValueArea; }
    // `value` as far as the file keeps it.
    QByteArray bounded(const QByteArray& value) const;
};

// Every row, sections in file order, keys in file order within their section.
const QList<Key>& table();
// The row of `id`.
const Key& key(Setting id);
// The row of `name` in `section`, or null.
const Key* find(QByteArrayView section, QByteArrayView name);

// The text a row's value has in the client: the file's text converted as the row says,
// or the row's default when absent, empty or unusable. `raw` is what the file holds
// (empty when it has nothing).
QByteArray clientValue(const Key& key, const QByteArray& raw);
// The client's default of a row, with the platform's download folder for Folder rows.
QByteArray clientDefault(const Key& key);
// Whether `text` is a value the row can hold as it stands (a position inside its list,
// "0" or "1" for a check box, ...); an edit that is not is refused.
bool holds(const Key& key, const QByteArray& text);

// Reads `id` of [CFG] of "TRW.ini" as the engine does: its text unconverted, or the
// engine's default (or the fallback key's value) when absent or empty (also empty after
// the cut at a NUL).
QByteArray readForEngine(const IniDocument& ini, Setting id);

} // namespace SettingsKeys
