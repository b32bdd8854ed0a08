// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

#include <memory>

struct ConfigValues;
class FileBrowser;
class WhoisQuery;

// What the windows trigger in the application object: the steps of the start-up and the
// shutdown that are not about windows, "Apply", and the queries of the user windows. The
// main window runs its own steps between these, in the order the start-up has always had.
class AppActions
{
public:
    virtual ~AppActions() = default;

    // Start-up, first: the language library, whose texts the window then applies.
    virtual void loadLanguage() = 0;
    // The download manager's queue, "TRW.ini" and "servers.ini", the queue run's settings,
    // and the entries a run of the last session finished or had started.
    virtual void loadFiles() = 0;
    // After the window shows the stored values: the start-up banner, the build text
    // file and what was wrong in "servers.ini", into the log.
    virtual void announce() = 0;
    // Last: the hunts start running in the background.
    virtual void startHunts() = 0;

    // "Apply": the connection settings into the protocol client and the directory
    // connector; applyDirectory only the directory's host, port and proxy.
    virtual void applyConnection() = 0;
    virtual void applyDirectory() = 0;
    // The engine's values into "TRW.ini"; false (and logged) when that failed.
    virtual bool saveEngineOptions() = 0;
    // "TRW.ini" from `values`; false (and logged) when the old file was kept.
    virtual bool saveAll(const ConfigValues& values, int screenHeight) = 0;
    // The shutdown has begun: the download manager's queue into "TRW.que".
    virtual void saveQueue() = 0;

    // A browser or whois query for `user` on `server`, not started yet.
    virtual std::unique_ptr<FileBrowser> browseQuery(const QByteArray& user,
                                                     const QByteArray& server) = 0;
    virtual std::unique_ptr<WhoisQuery> whoisQuery(const QByteArray& user,
                                                   const QByteArray& server) = 0;
};
