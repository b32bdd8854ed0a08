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
#include <limits>

namespace {

using SettingsKeys::kCfg;
using SettingsKeys::Section;
using SettingsKeys::Setting;

// A value as the file holds it, by the type the client keeps it in.
QByteArray fileText(bool on, const SettingsKeys::Key& key)
{
    if (key.conversion == SettingsKeys::Conversion::TrueFalse)
        return on ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    return on ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}
QByteArray fileText(int number, const SettingsKeys::Key&)
{
    return QByteArray::number(number);
}
QByteArray fileText(const std::optional<int>& number, const SettingsKeys::Key&)
{
    return number ? QByteArray::number(*number) : QByteArray();
}
QByteArray fileText(const QByteArray& text, const SettingsKeys::Key&)
{
    return text;
}

void takeText(bool& on, const QByteArray& text)
{
    on = text == "1" || text == "true";
}
void takeText(int& number, const QByteArray& text)
{
    number = text.toInt();
}
void takeText(std::optional<int>& number, const QByteArray& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    number = ok ? std::optional<int>(value) : std::nullopt;
}
void takeText(QByteArray& value, const QByteArray& text)
{
    value = text;
}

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

// A line break inside a value would end the line and start a key of its own.
QByteArray oneLine(QByteArray text)
{
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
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

    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A window dragged off the screen would come back there; such edges are stored as 0.
// An unknown value stays empty, so the next start keeps the window's own geometry.
QByteArray storedText(const ConfigValues& v, const SettingsKeys::Key& key, int screenHeight)
{
    if (key.id == Setting::left && v.left && *v.left < -60) return "0";
    if (key.id == Setting::top && v.top && (*v.top < -60 || *v.top >= qint64(screenHeight) - 1000))
        return "0";
    return key.bounded(ConfigStore::text(v, key));
}

} // namespace

QString DownloadFolder(const ConfigValues& values)
{
    return QString::fromLatin1(values.savepath.isEmpty() ? DefaultSavePath() : values.savepath);
}

QByteArray DefaultSavePath()
{
    return SettingsKeys::clientDefault(SettingsKeys::key(Setting::savepath));
}

ConfigValues::ConfigValues()
{
    for (const SettingsKeys::Key& key : SettingsKeys::table())
        ConfigStore::setText(*this, key, SettingsKeys::clientDefault(key));
}

QByteArray DefaultVersionString()
{
    return SettingsKeys::key(Setting::verstring).defaultText;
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
    switch (key.id) {
#define TRW_SETTING_GET(field, ...)                                                                \
    case Setting::field:                                                                           \
        return fileText(values.field, key);
#define TRW_SETTING_SLOT_GET(field, section, name, array, index, ...)                              \
    case Setting::field:                                                                           \
        return fileText(values.array[index], key);
        TRW_INI_SETTINGS(TRW_SETTING_GET, TRW_SETTING_SLOT_GET)
#undef TRW_SETTING_SLOT_GET
#undef TRW_SETTING_GET
    }
    return {};
}

void ConfigStore::setText(ConfigValues& values, const SettingsKeys::Key& key,
                          const QByteArray& value)
{
    switch (key.id) {
#define TRW_SETTING_SET(field, ...)                                                                \
    case Setting::field:                                                                           \
        takeText(values.field, value);                                                             \
        return;
#define TRW_SETTING_SLOT_SET(field, section, name, array, index, ...)                              \
    case Setting::field:                                                                           \
        takeText(values.array[index], value);                                                      \
        return;
        TRW_INI_SETTINGS(TRW_SETTING_SET, TRW_SETTING_SLOT_SET)
#undef TRW_SETTING_SLOT_SET
#undef TRW_SETTING_SET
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
    const IniDocument ini(content);
    ConfigValues v;
    for (const SettingsKeys::Key& key : SettingsKeys::table()) {
        // A list of words longer than the file keeps (written by hand) is cut between two
        // of its words, never inside one.
        const QByteArray raw = key.bounded(
            ini.value(key.section, key.name, {}, key.whole() ? kIniMaxLine : kIniValueArea));
        setText(v, key, SettingsKeys::clientValue(key, raw));
    }
    return v;
}

QByteArray ConfigStore::serialize(const ConfigValues& v, int screenHeight)
{
    IniWriter out;
    const char* section = nullptr;
    for (const SettingsKeys::Key& key : SettingsKeys::table()) {
        if (key.section != section) out.section(section = key.section);
        out.line(QByteArray(key.name), storedText(v, key, screenHeight), key.valueArea());
    }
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
