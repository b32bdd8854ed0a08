// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/settings/configstore.h"

#include "common/atomicwrite.h"
#include "common/ini.h"
#include "common/settingskeys.h"
#include "common/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace {

using SettingsKeys::kCfg;
using SettingsKeys::kOptions;
constexpr char kHistory[] = "SearchHistory";
constexpr char kColumns[] = "ColumnHeaders";
constexpr char kWindow[] = "Window";

// The member each row of the key table is held in. A row without one is kept in
// ConfigValues::extra.
using Field = std::variant<bool ConfigValues::*, int ConfigValues::*, QByteArray ConfigValues::*>;
struct Binding
{
    const char* section;
    const char* name;
    Field field;
};

const Binding kBindings[] = {
    {kCfg, "closedlwind", &ConfigValues::closedlwind},
    {kCfg, "savepath", &ConfigValues::savepath},
    {kCfg, "tname", &ConfigValues::tname},
    {kCfg, "tpass", &ConfigValues::tpass},
    {kCfg, "dlname", &ConfigValues::dlname},
    {kCfg, "dlpass", &ConfigValues::dlpass},
    {kCfg, "sameuser", &ConfigValues::sameuser},
    {kCfg, "filesizeinbyte", &ConfigValues::filesizeinbyte},
    {kCfg, "useproxy", &ConfigValues::useproxy},
    {kCfg, "socksproxy", &ConfigValues::socksproxy},
    {kCfg, "ontop", &ConfigValues::ontop},
    {kCfg, "ontop2", &ConfigValues::ontop2},
    {kCfg, "mindltotray", &ConfigValues::mindltotray},
    {kCfg, "queryreconnect", &ConfigValues::queryreconnect},
    {kCfg, "proxyserver", &ConfigValues::proxyserver},
    {kCfg, "proxyport", &ConfigValues::proxyport},
    {kCfg, "verstring", &ConfigValues::verstring},
    {kCfg, "globalignore", &ConfigValues::globalignore},
    {kCfg, "nomotd", &ConfigValues::nomotd},
    {kCfg, "autowrap", &ConfigValues::autowrap},
    {kCfg, "LastTAB", &ConfigValues::lasttab},
    {kCfg, "directoryhost", &ConfigValues::directoryhost},
    {kCfg, "directoryport", &ConfigValues::directoryport},
    {kCfg, "bannerhost", &ConfigValues::bannerhost},
    {kCfg, "socks5user", &ConfigValues::socks5user},
    {kCfg, "socks5passwd", &ConfigValues::socks5passwd},
    {kOptions, "maxresult", &ConfigValues::maxresult},
    {kOptions, "compare1", &ConfigValues::compare1},
    {kOptions, "compare2", &ConfigValues::compare2},
    {kOptions, "compare3", &ConfigValues::compare3},
    {kOptions, "speed", &ConfigValues::speed},
    {kOptions, "br", &ConfigValues::br},
    {kOptions, "fre", &ConfigValues::fre},
    {kOptions, "parallel", &ConfigValues::parallel},
    {kOptions, "downloads", &ConfigValues::downloads},
    {kOptions, "encoding", &ConfigValues::encoding},
};

const Binding* bindingOf(const SettingsKeys::Key& key)
{
    for (const Binding& b : kBindings) {
        if (qstrcmp(b.section, key.section) == 0 && qstrcmp(b.name, key.name) == 0) return &b;
    }
    return nullptr;
}

QByteArray extraName(const SettingsKeys::Key& key)
{
    return QByteArray(key.section) + '/' + key.name;
}

// Positions and widths beyond this many twips (about 700 inches) are not a real screen;
// keeping them small also keeps the later conversion to pixels clear of overflow.
constexpr double kMaxTwips = 1000000;

// Reads a value of the file or gives an empty text when the key has none.
class IniReader
{
public:
    explicit IniReader(QByteArrayView content) : m_document(content) {}

    QByteArray text(QByteArrayView section, QByteArrayView key, const QByteArray& def,
                    qsizetype valueArea = kIniValueArea) const
    {
        return m_document.value(section, key, def, valueArea);
    }

    // A length in twips: an integer or a decimal number with "." or "," as separator.
    std::optional<int> twips(QByteArrayView section, QByteArrayView key) const
    {
        QByteArray value = text(section, key, QByteArray());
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

private:
    IniDocument m_document;
};

// The bytes of the file, or why there are none to use. A missing file is a first start
// and needs no word; anything else the user should hear about, since the account and
// every option fall back to their defaults.
QByteArray readFile(const QString& path, QString* problem)
{
    RegularFileRead read = ReadRegularFile(path, ConfigStore::kMaxFileBytes);
    if (read.status == RegularFileRead::Ok) return std::move(read.bytes);
    if (problem && !read.missing) *problem = read.reason;
    return {};
}

// The section key of history slot `slot` (1 to 10): slot 10 is stored under "0".
QByteArray historyKey(int slot)
{
    return QByteArray::number(slot % kSearchHistorySlots);
}

// A line break inside a value would end the line and start a key of its own.
QByteArray oneLine(QByteArray text)
{
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

QByteArray optionalNumber(const std::optional<int>& value)
{
    return value ? QByteArray::number(*value) : QByteArray();
}

class IniWriter
{
public:
    void section(const char* name)
    {
        if (!m_bytes.isEmpty()) m_bytes += "\r\n";
        m_bytes += '[';
        m_bytes += name;
        m_bytes += "]\r\n";
    }
    // At most the classic value length of a text is written: no more of it is ever read
    // back, and so the whole file stays within what the reader takes.
    void line(const QByteArray& key, const QByteArray& value, qsizetype area = kIniValueArea)
    {
        m_bytes += key;
        m_bytes += '=';
        m_bytes += IniValueText(oneLine(value.first(std::min(area, value.size()))));
        m_bytes += "\r\n";
    }
    void line(const QByteArray& key, int number) { line(key, QByteArray::number(number)); }

    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

void writeSection(IniWriter& out, const ConfigValues& v, const char* section)
{
    out.section(section);
    for (const SettingsKeys::Key& key : SettingsKeys::table()) {
        if (qstrcmp(key.section, section) == 0)
            out.line(QByteArray(key.name), key.bounded(ConfigStore::text(v, key)), key.valueArea());
    }
}

} // namespace

QByteArray DefaultSavePath()
{
    return SettingsKeys::clientDefault(*SettingsKeys::find(kCfg, "savepath"));
}

ConfigValues::ConfigValues()
{
    for (const SettingsKeys::Key& key : SettingsKeys::table())
        ConfigStore::setText(*this, key, SettingsKeys::clientDefault(key));
}

QByteArray DefaultVersionString()
{
    return SettingsKeys::find(kCfg, "verstring")->defaultText;
}

QString ConfigStore::filePath(const QString& appdir)
{
    return QDir(appdir).filePath(QStringLiteral("TRW.ini"));
}

ConfigValues ConfigStore::defaults()
{
    return ConfigValues();
}

QByteArray ConfigStore::text(const ConfigValues& values, const SettingsKeys::Key& key)
{
    const Binding* b = bindingOf(key);
    if (!b) return values.extra.value(extraName(key), SettingsKeys::clientDefault(key));
    if (const auto* flag = std::get_if<bool ConfigValues::*>(&b->field)) {
        const bool on = values.*(*flag);
        if (key.conversion == SettingsKeys::Conversion::TrueFalse)
            return on ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        return on ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    }
    if (const auto* number = std::get_if<int ConfigValues::*>(&b->field))
        return QByteArray::number(values.*(*number));
    return values.*std::get<QByteArray ConfigValues::*>(b->field);
}

void ConfigStore::setText(ConfigValues& values, const SettingsKeys::Key& key,
                          const QByteArray& value)
{
    const Binding* b = bindingOf(key);
    if (!b) {
        values.extra.insert(extraName(key), value);
    } else if (const auto* flag = std::get_if<bool ConfigValues::*>(&b->field)) {
        values.*(*flag) = value == "1" || value == "true";
    } else if (const auto* number = std::get_if<int ConfigValues::*>(&b->field)) {
        values.*(*number) = value.toInt();
    } else {
        values.*std::get<QByteArray ConfigValues::*>(b->field) = value;
    }
}

ConfigValues ConfigStore::load(const QString& appdir, QString* problem)
{
    if (problem) problem->clear();
    // Read once: every key is one pass over the bytes, and a file far beyond our own
    // size is not taken at all.
    return parse(readFile(filePath(appdir), problem));
}

ConfigValues ConfigStore::parse(const QByteArray& content)
{
    const IniReader ini(content);
    ConfigValues v;

    for (const SettingsKeys::Key& key : SettingsKeys::table()) {
        // A list of words longer than the file keeps (written by hand) is cut between two
        // of its words, never inside one.
        const QByteArray raw = key.bounded(
            ini.text(key.section, key.name, {}, key.whole ? kIniMaxLine : kIniValueArea));
        setText(v, key, SettingsKeys::clientValue(key, raw));
    }

    for (int slot = 1; slot <= kSearchHistorySlots; ++slot)
        v.searchhistory[slot - 1] = ini.text(kHistory, historyKey(slot), {});

    for (int column = 1; column <= kResultColumns; ++column) {
        const std::optional<int> width = ini.twips(kColumns, QByteArray::number(column));
        if (width && *width >= 0) v.columnwidths[column - 1] = *width;
    }

    v.left = ini.twips(kWindow, "left");
    v.top = ini.twips(kWindow, "top");
    v.width = ini.twips(kWindow, "width");
    v.height = ini.twips(kWindow, "height");
    if (v.width && *v.width < 1) v.width.reset();
    if (v.height && *v.height < 1) v.height.reset();
    return v;
}

QByteArray ConfigStore::serialize(const ConfigValues& v, int screenHeight)
{
    IniWriter out;
    writeSection(out, v, kCfg);

    out.section(kHistory);
    for (int slot = 1; slot <= kSearchHistorySlots; ++slot)
        out.line(historyKey(slot), v.searchhistory[slot - 1]);

    out.section(kColumns);
    for (int column = 1; column <= kResultColumns; ++column)
        out.line(QByteArray::number(column), v.columnwidths[column - 1]);

    writeSection(out, v, kOptions);

    // A window dragged off the screen would come back there; such edges are stored as 0.
    // An unknown value stays empty, so the next start keeps the window's own geometry.
    std::optional<int> left = v.left;
    if (left && *left < -60) left = 0;
    std::optional<int> top = v.top;
    if (top && (*top < -60 || *top >= qint64(screenHeight) - 1000)) top = 0;
    out.section(kWindow);
    out.line("left", optionalNumber(left));
    out.line("top", optionalNumber(top));
    out.line("width", optionalNumber(v.width));
    out.line("height", optionalNumber(v.height));
    return out.bytes();
}

QString ConfigStore::save(const QString& appdir, const ConfigValues& values, int screenHeight)
{
    // The file holds passwords: owner-only before it replaces the old one.
    return writeFileAtomically(filePath(appdir), serialize(values, screenHeight),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString ConfigStore::saveEngineOptions(const QString& appdir, const ConfigValues& values)
{
    QString problem;
    ConfigValues stored = load(appdir, &problem);
    if (!problem.isEmpty()) return problem;
    for (const SettingsKeys::Key& key : SettingsKeys::table())
        if (key.readers & SettingsKeys::Engine) setText(stored, key, text(values, key));
    return save(appdir, stored, std::numeric_limits<int>::max());
}

QString ConfigStore::saveSearchHistory(const QString& appdir,
                                       const std::array<QByteArray, kSearchHistorySlots>& history)
{
    QString problem;
    ConfigValues values = load(appdir, &problem);
    // Defaults written over a file that could not be read would lose every setting in it.
    if (!problem.isEmpty()) return problem;
    values.searchhistory = history;
    // The stored edges were bounded when they were written; none is dropped here.
    return save(appdir, values, std::numeric_limits<int>::max());
}
