// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

struct EngineSettings;

// Checks of what the start-up has read that no restart can mend: each gives the log
// line that ends the run, or an empty text when the value can be used.

// "TRW.ini" must be a readable regular file: without it there is no account either.
// `unreadable` is why the read of it failed (empty when it succeeded).
QByteArray SettingsFileProblem(const QString& iniFile, const QString& unreadable);

// The account the engine would log in with must have a name and a password, and the
// name must be one word that the login line carries as it is.
QByteArray AccountProblem(const EngineSettings& settings, const QString& iniFile);

// The information file's server must be "host:port" with a host and a port of 1 to 65535.
QByteArray ServerAddressProblem(const QByteArray& FullServer, const QString& infoFile);

// With the SOCKS5 proxy switched on, its port must be one of 1 to 65535.
QByteArray ProxyProblem(const EngineSettings& settings, int proxyPort, const QString& iniFile);
