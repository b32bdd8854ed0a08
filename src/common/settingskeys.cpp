// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/settingskeys.h"

#include "common/downloadinfo.h"
#include "common/ini.h"

#include <QDir>

#include <cmath>

namespace SettingsKeys {

namespace {

const char* sectionName(Section section)
{
    switch (section) {
    case Section::Cfg:
        return kCfg;
    case Section::SearchHistory:
        return kSearchHistory;
    case Section::ColumnHeaders:
        return kColumnHeaders;
    case Section::Options:
        return kOptions;
    case Section::Window:
        return kWindow;
    }
    return kCfg;
}

Key row(Setting id, Section section, const char* name, Conversion conversion,
        const char* defaultText, int readers, const Traits& traits)
{
    Key k;
    k.id = id;
    k.sectionId = section;
    k.section = sectionName(section);
    k.name = name;
    k.conversion = conversion;
    k.defaultText = QByteArray(defaultText);
    k.readers = readers;
    k.traits = traits;
    return k;
}

QList<Key> buildTable()
{
    QList<Key> t;
    t.reserve(kSettingCount);
#define TRW_SETTING_ROW(field, section, name, conversion, def, readers, traits)                    \
    t << row(Setting::field, Section::section, name, Conversion::conversion, def, readers, traits);
#define TRW_SETTING_SLOT_ROW(field, section, name, array, index, conversion, def, readers, traits) \
    TRW_SETTING_ROW(field, section, name, conversion, def, readers, traits)
    TRW_INI_SETTINGS(TRW_SETTING_ROW, TRW_SETTING_SLOT_ROW)
#undef TRW_SETTING_SLOT_ROW
#undef TRW_SETTING_ROW
    return t;
}

// Positions and widths beyond this many twips (about 700 inches) are not a real screen;
// keeping them small also keeps the later conversion to pixels clear of overflow.
constexpr double kMaxTwips = 1000000;

// A length in twips: an integer or a decimal number with "." or "," as separator.
std::optional<int> twips(QByteArray value)
{
    if (value.isEmpty()) return std::nullopt;
    value.replace(',', '.');
    // Only plain decimal numbers: toDouble would also take "inf", "nan" and "1e9".
    for (const char c : value) {
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+' && c != ' ')
            return std::nullopt;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !(std::fabs(number) <= kMaxTwips)) return std::nullopt;
    return int(std::lround(number));
}

} // namespace

QByteArray Key::bounded(const QByteArray& value) const
{
    const qsizetype area = valueArea();
    if (value.size() <= area) return value;
    if (!whole()) return value.first(area);
    // Up to the last blank that still fits: whole words only.
    const qsizetype blank = value.lastIndexOf(' ', area);
    return blank < 0 ? QByteArray() : value.first(blank);
}

const QList<Key>& table()
{
    static const QList<Key> rows = buildTable();
    return rows;
}

const Key& key(Setting id)
{
    return table()[qsizetype(id)];
}

const Key* find(QByteArrayView section, QByteArrayView name)
{
    for (const Key& key : table()) {
        if (section == key.section && name == key.name) return &key;
    }
    return nullptr;
}

QByteArray clientDefault(const Key& key)
{
    if (key.conversion == Conversion::Folder)
        return QDir::toNativeSeparators(DefaultDownloadFolder()).toLatin1();
    return key.defaultText;
}

QByteArray clientValue(const Key& key, const QByteArray& raw)
{
    switch (key.conversion) {
    case Conversion::Text:
    case Conversion::Folder:
        return raw.isEmpty() ? clientDefault(key) : raw;
    case Conversion::CheckBox:
        return raw == "0" || raw == "1" ? raw : key.defaultText;
    case Conversion::TrueFalse:
        if (raw.isEmpty()) return key.defaultText;
        return raw == "true" ? raw : QByteArrayLiteral("false");
    case Conversion::Position:
    case Conversion::Count:
        return holds(key, raw) ? QByteArray::number(raw.toInt()) : key.defaultText;
    case Conversion::Twips: {
        const std::optional<int> value = twips(raw);
        return value && *value >= key.traits.minimum ? QByteArray::number(*value) : key.defaultText;
    }
    }
    return key.defaultText;
}

bool holds(const Key& key, const QByteArray& text)
{
    switch (key.conversion) {
    case Conversion::Text:
    case Conversion::Folder:
        return true;
    case Conversion::CheckBox:
        return text == "0" || text == "1";
    case Conversion::TrueFalse:
        return text == "true" || text == "false";
    case Conversion::Position:
    case Conversion::Count: {
        bool ok = false;
        const int value = text.toInt(&ok);
        const int low = key.conversion == Conversion::Count ? 1 : 0;
        const int high = key.conversion == Conversion::Count ? key.entries() : key.entries() - 1;
        return ok && value >= low && value <= high;
    }
    case Conversion::Twips: {
        if (text.isEmpty()) return key.defaultText.isEmpty();
        bool ok = false;
        const int value = text.toInt(&ok);
        return ok && value >= key.traits.minimum && std::fabs(double(value)) <= kMaxTwips;
    }
    }
    return false;
}

QByteArray readForEngine(const IniDocument& ini, Setting id)
{
    const Key& row = key(id);
    Q_ASSERT(row.sectionId == Section::Cfg && (row.readers & Engine));
    QByteArray def =
        row.traits.engineOwnDefault ? QByteArray(row.traits.engineOwnDefault) : row.defaultText;
    if (row.traits.engineFallbackKey) def = readForEngine(ini, *row.traits.engineFallbackKey);
    // As in the client, an empty text stands for the default, also one that is empty only
    // after its NUL cut: otherwise a NUL-first value would give the engine another proxy
    // or account than the client shows.
    const QByteArray value = ini.value(kCfg, row.name, {});
    return value.isEmpty() ? def : value;
}

} // namespace SettingsKeys
