// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/settings/clientsettings.h"

#include "client/settings/configstore.h"
#include "client/settings/searchencoding.h"
#include "client/settings/searchhistory.h"
#include "client/settings/searchoptions.h"

#include <algorithm>
#include <utility>

namespace {

bool connectionDiffers(const ConfigValues& a, const ConfigValues& b)
{
    return a.tname != b.tname || a.tpass != b.tpass || a.useproxy != b.useproxy ||
           a.socksproxy != b.socksproxy || a.proxyserver != b.proxyserver ||
           a.proxyport != b.proxyport || a.verstring != b.verstring ||
           a.directoryhost != b.directoryhost || a.directoryport != b.directoryport ||
           a.socks5user != b.socks5user || a.socks5passwd != b.socks5passwd;
}

bool searchSettingsDiffer(const ConfigValues& a, const ConfigValues& b)
{
    return a.globalignore != b.globalignore || a.nomotd != b.nomotd ||
           a.filesizeinbyte != b.filesizeinbyte;
}

} // namespace

ClientSettings::ClientSettings(QObject* parent) : QObject(parent), m_values(ConfigStore::defaults())
{
}

void ClientSettings::applyFirewallRule(ConfigValues& values)
{
    if (!values.useproxy) values.socksproxy = false;
}

bool ClientSettings::applyMethodPresets(int method, SearchOptionPositions& p)
{
    const auto preset = [&p](const char* bitrate, const char* frequency) {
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

void ClientSettings::setValues(const ConfigValues& values)
{
    ConfigValues next = values;
    applyFirewallRule(next);
    if (next == m_values) return;
    const ConfigValues was = std::exchange(m_values, next);
    if (connectionDiffers(was, m_values)) Q_EMIT connectionChanged();
    if (searchSettingsDiffer(was, m_values)) Q_EMIT searchSettingsChanged();
    if (was.searchOptions() != m_values.searchOptions()) Q_EMIT searchOptionsChanged();
    if (was.searchhistory != m_values.searchhistory) Q_EMIT searchHistoryChanged();
    Q_EMIT changed();
}

void ClientSettings::setSearchOptions(const SearchOptionPositions& positions)
{
    ConfigValues next = m_values;
    next.setSearchOptions(positions);
    setValues(next);
}

void ClientSettings::setParallel(int servers)
{
    ConfigValues next = m_values;
    next.parallel = std::clamp(servers, 1, SettingsKeys::kMaxParallel);
    setValues(next);
}

void ClientSettings::setDownloads(int downloads)
{
    ConfigValues next = m_values;
    next.downloads = std::clamp(downloads, 1, SettingsKeys::kMaxDownloads);
    setValues(next);
}

void ClientSettings::setEncoding(int encoding)
{
    if (encoding < 0 || encoding >= int(SearchEncoding::entries().size())) return;
    ConfigValues next = m_values;
    next.encoding = encoding;
    setValues(next);
}

bool ClientSettings::takeIntoHistory(const QByteArray& text)
{
    ConfigValues next = m_values;
    if (!setsearchhistory(next.searchhistory, text)) return false;
    setValues(next);
    return true;
}

QString ClientSettings::save(const QString& appdir, int screenHeight) const
{
    return ConfigStore::save(appdir, m_values, screenHeight);
}
