// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/users/usersession.h"

#include "client/settings/configvalues.h"
#include "common/textfields.h"
#include "protocol/trw.h"

// Carries the options into a protocol client and splits a server's text into an address.
// fromConfig() gathers the settings and applyTo() copies them into the client, which has to happen
// before it connects. fromRow() splits without judging, and isUsable() does the checking.
UserSessionSettings UserSessionSettings::fromConfig(const ConfigValues& values)
{
    UserSessionSettings s;
    s.username = values.tname;
    s.password = values.tpass;
    s.behindFirewall = values.useproxy;
    s.useSocks5 = values.useproxy && values.socksproxy;
    s.socksHost = values.proxyserver;
    // Text that is not a number gives 0 here, not the default of 1080.
    s.socksPort = values.proxyport.trimmed().toInt();
    s.socksUser = values.socks5user;
    s.socksPassword = values.socks5passwd;
    s.versionString = values.verstring;
    return s;
}

void UserSessionSettings::applyTo(trw& client) const
{
    client.setNapsterUsername(username);
    client.setNapsterPassword(password);
    client.setBehindaFirewall(behindFirewall);
    client.setUseSocks5(useSocks5);
    client.setSocksHost(socksHost);
    client.setSocksPort(socksPort);
    client.setSocksUser(socksUser);
    client.setSocksPassword(socksPassword);
    client.setNapsterVersionString(versionString);
}

ServerAddress ServerAddress::fromRow(const QByteArray& server)
{
    return ServerAddress{TextBeforeColon(server).trimmed(), TextAfterColon(server).trimmed()};
}

bool ServerAddress::isUsable() const
{
    // Five digits at most keep toInt() from overflowing; 65536 still gets this far and is refused
    // by the range test, as is 0.
    if (host.isEmpty() || !IsDecimalDigits(port) || port.size() > 5) return false;
    const int number = port.toInt();
    return number >= 1 && number <= 65535;
}
