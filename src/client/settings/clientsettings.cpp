// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/settings/clientsettings.h"

#include "client/settings/configstore.h"
#include "client/settings/searchhistory.h"
#include "client/settings/searchoptions.h"

#include <utility>

namespace {

using SettingsKeys::Setting;

} // namespace

// Holds the settings in memory, starting from the defaults, and tells listeners what changed.
// Loading, the setters and the search history each prepare a full set of values and pass it to
// setValues, the one place that replaces m_values and raises the signals. Nothing reaches the disk
// until save is called.
ClientSettings::ClientSettings(QObject* parent) : QObject(parent), m_values(ConfigStore::defaults())
{
}

void ClientSettings::applyFirewallRule(ConfigValues& values)
{
    // Turning socksproxy on while useproxy is off is undone here, so such a set changes nothing
    // and returns false.
    if (!values.useproxy) values.socksproxy = false;
}

bool ClientSettings::applyMethodPresets(int method, SearchOptionPositions& p)
{
    const auto preset = [&p](const char* bitrate, const char* frequency) {
        // Positions are looked up by text, so they follow the option lists if those are reordered;
        // a text not found gives -1.
        p.compare2 = p.compare3 = int(SearchOptions::compare().indexOf("EQUAL TO"));
        p.br = int(SearchOptions::bitrate().indexOf(bitrate));
        p.fre = int(SearchOptions::frequency().indexOf(frequency));
        return false;
    };
    switch (method) {
    case SearchOptions::WrapsterSearch:
        return preset("32 KB/s", "32000 Hz");
    case SearchOptions::VideoSearch:
        return preset("24 KB/s", "16000 Hz");
    default:
        // Other methods have no preset: the four positions go back to 0 and the result is true,
        // where a preset returns false.
        p.compare2 = p.br = p.compare3 = p.fre = 0;
        return true;
    }
}

QString ClientSettings::load(const QString& appdir)
{
    QString problem;
    setValues(ConfigStore::load(appdir, &problem));
    return problem;
}

QByteArray ClientSettings::text(Setting key) const
{
    return ConfigStore::text(m_values, SettingsKeys::key(key));
}

bool ClientSettings::set(Setting key, const QByteArray& value)
{
    const SettingsKeys::Key& row = SettingsKeys::key(key);
    if (!SettingsKeys::holds(row, value)) return false;
    ConfigValues next = m_values;
    ConfigStore::setText(next, row, value);
    const ConfigValues was = m_values;
    setValues(next);
    // Compares with m_values and not `next`, because setValues may have altered the values by the
    // firewall rule.
    return !(was == m_values);
}

bool ClientSettings::set(const QList<std::pair<Setting, QByteArray>>& values)
{
    // Values gather in one copy before the firewall rule runs, so useproxy and socksproxy can be
    // switched on together in either order. A value its key cannot hold is skipped and the others
    // still count.
    ConfigValues next = m_values;
    for (const auto& [key, value] : values) {
        const SettingsKeys::Key& row = SettingsKeys::key(key);
        if (SettingsKeys::holds(row, value)) ConfigStore::setText(next, row, value);
    }
    const ConfigValues was = m_values;
    setValues(next);
    return !(was == m_values);
}

bool ClientSettings::setFlag(Setting key, bool on)
{
    const SettingsKeys::Key& row = SettingsKeys::key(key);
    if (row.conversion == SettingsKeys::Conversion::TrueFalse)
        return set(key, on ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
    return set(key, on ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

bool ClientSettings::setNumber(Setting key, int number)
{
    return set(key, QByteArray::number(number));
}

void ClientSettings::setValues(const ConfigValues& values)
{
    ConfigValues next = values;
    applyFirewallRule(next);
    if (next == m_values) return;
    // The new values are in place before any signal, so a receiver that reads a setting gets the
    // new one.
    const ConfigValues was = std::exchange(m_values, next);
    QList<Setting> keys;
    bool connection = false;
    bool search = false;
    bool options = false;
    bool history = false;
    for (const SettingsKeys::Key& key : SettingsKeys::table()) {
        if (ConfigStore::text(was, key) == ConfigStore::text(m_values, key)) continue;
        keys << key.id;
        connection = connection || key.traits.applied;
        search = search || key.traits.readBySearch;
        options = options || key.traits.isSearchOption;
        history = history || key.sectionId == SettingsKeys::Section::SearchHistory;
    }
    // Each group signal is raised at most once, however many of its keys changed, and before the
    // signals for single keys.
    if (connection) Q_EMIT connectionChanged();
    if (search) Q_EMIT searchSettingsChanged();
    if (options) Q_EMIT searchOptionsChanged();
    if (history) Q_EMIT searchHistoryChanged();
    for (const Setting key : keys)
        Q_EMIT changed(key);
}

bool ClientSettings::takeIntoHistory(const QByteArray& text)
{
    ConfigValues next = m_values;
    // Works on a copy, since setValues finds changes by comparing with m_values; a false result
    // leaves everything as it was.
    if (!setsearchhistory(next.searchhistory, text)) return false;
    setValues(next);
    return true;
}

QString ClientSettings::save(const QString& appdir, int screenHeight) const
{
    return ConfigStore::save(appdir, m_values, screenHeight);
}
