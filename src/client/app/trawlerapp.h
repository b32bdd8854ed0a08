// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/app/appactions.h"

#include <QObject>
#include <QString>

#include <memory>

class ClientCore;
class DownloadHandoff;
class DownloadQueue;
class HuntScheduler;
class QueueRunner;
class QuitSignals;

// The search client as one object: it owns every logic object (the core with the protocol
// client, the log, the server list, the search and the settings; the download hand-off;
// the download manager's queue and its run; the hunts) and runs the steps of the
// start-up and the shutdown that are not about windows. `main` builds one for every form
// of the program: the main window triggers its steps, the windowless forms run on its
// core, its queue and its run, so all of them share every rule.
class TrawlerApp : public QObject, public AppActions
{
    Q_OBJECT

public:
    // `appdir` is the data folder holding "TRW.ini", "servers.ini" and "TRW.que".
    explicit TrawlerApp(const QString& appdir, QObject* parent = nullptr);
    ~TrawlerApp() override;

    QString appdir() const { return m_appdir; }
    ClientCore& core() { return *m_core; }
    DownloadHandoff& handoff() { return *m_handoff; }
    DownloadQueue& queue() { return *m_queue; }
    QueueRunner& runner() { return *m_runner; }
    HuntScheduler& hunts() { return *m_hunts; }

    // SIGTERM, SIGINT and SIGHUP become quitRequested() from now on; only the windowed
    // form asks for this, the windowless ones end on those signals as any program does.
    void catchQuitSignals();

    void loadLanguage() override;
    void loadFiles() override;
    void announce() override;
    void startHunts() override;
    void applyConnection() override;
    void applyDirectory() override;
    bool saveEngineOptions() override;
    bool saveAll(const ConfigValues& values, int screenHeight) override;
    void saveQueue() override;
    std::unique_ptr<FileBrowser> browseQuery(const QByteArray& user,
                                             const QByteArray& server) override;
    std::unique_ptr<WhoisQuery> whoisQuery(const QByteArray& user,
                                           const QByteArray& server) override;

Q_SIGNALS:
    // A logout, a kill or Ctrl+C: the program ends as the main window's close button
    // ends it, leaving the queue's downloads running.
    void quitRequested();

private:
    void applyQueueSettings();

    QString m_appdir;
    std::unique_ptr<ClientCore> m_core;
    std::unique_ptr<DownloadHandoff> m_handoff;
    // In the order they go: the hunts (which file into the queue) and the run first, the
    // queue before the log it writes into.
    std::unique_ptr<DownloadQueue> m_queue;
    std::unique_ptr<QueueRunner> m_runner;
    std::unique_ptr<HuntScheduler> m_hunts;
    std::unique_ptr<QuitSignals> m_quitSignals;
};
