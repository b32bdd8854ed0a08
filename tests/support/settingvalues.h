// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/settingskeys.h"

#include <QByteArray>

// A value of `key` that is not its default, as the file holds it, and different for every
// key of the table, so that a value kept in another key's place shows up.
inline QByteArray OtherSettingValue(const SettingsKeys::Key& key)
{
    using SettingsKeys::Conversion;
    const QByteArray def = SettingsKeys::clientDefault(key);
    const int row = int(key.id);
    switch (key.conversion) {
    case Conversion::Text:
        return "edited-" + QByteArray(key.section) + '-' + key.name;
    case Conversion::Folder:
        return "/srv/edited-" + QByteArray(key.name);
    case Conversion::CheckBox:
        return def == "1" ? "0" : "1";
    case Conversion::TrueFalse:
        return def == "true" ? "false" : "true";
    case Conversion::Position:
        return QByteArray::number(def.toInt() == key.entries() - 1 ? 0 : key.entries() - 1);
    case Conversion::Count:
        return QByteArray::number(def.toInt() == key.entries() ? 1 : key.entries());
    case Conversion::Twips:
        return QByteArray::number(1000 + row);
    }
    return {};
}

// The keys a value of `key` depends on, set first: SOCKS5 only behind a firewall.
inline QList<std::pair<SettingsKeys::Setting, QByteArray>>
SettingPreconditions(SettingsKeys::Setting key)
{
    if (key == SettingsKeys::Setting::socksproxy) return {{SettingsKeys::Setting::useproxy, "1"}};
    return {};
}
