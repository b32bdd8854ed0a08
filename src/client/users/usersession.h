// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

class trw;
struct ConfigValues;

// What a browser or whois window's own protocol client logs in with: always the search
// account, whatever the download-account option says, and the connection settings of
// the options page.
struct UserSessionSettings
{
    QByteArray username;
    QByteArray password;
    bool behindFirewall = false;
    bool useSocks5 = false;
    QByteArray socksHost = QByteArrayLiteral("127.0.0.1");
    int socksPort = 1080;
    QByteArray socksUser;
    QByteArray socksPassword;
    QByteArray versionString;

    // SOCKS5 is offered only behind a firewall, as the options page shows it.
    static UserSessionSettings fromConfig(const ConfigValues& values);
    void applyTo(trw& client) const;
};

// The "On Server" text split as the server list does: host before the first ':', port
// after the last one.
struct ServerAddress
{
    QByteArray host;
    QByteArray port;

    static ServerAddress fromRow(const QByteArray& server);
    // True when the row names a host and a port 1..65535.
    bool isUsable() const;
};
