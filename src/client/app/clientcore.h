// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/language/languagemodule.h"
#include "client/settings/configvalues.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>

#include <memory>

class trw;
class MessageLog;
class ServerList;
class ServerDirectory;
class ResultBuffer;
class ResultListModel;
class SearchDriver;
class ClientSettings;

// Everything of the search client that is not a window: the protocol client `trw1`, the
// message log, the server list and its directory download, the result buffer and list,
// the search walk, the configuration values and the word list. The main window and
// the headless search both run on one of these, so they share every rule.
class ClientCore : public QObject
{
    Q_OBJECT

public:
    // `appdir` is the data folder holding "TRW.ini" and "servers.ini".
    explicit ClientCore(const QString& appdir, QObject* parent = nullptr);
    ~ClientCore() override;

    QString appdir() const { return m_appdir; }
    trw& trw1() { return *m_trw1; }
    MessageLog& log() { return *m_log; }
    ServerList& servers() { return *m_servers; }
    ServerDirectory& directory() { return *m_directory; }
    ResultBuffer& buffer() { return *m_buffer; }
    ResultListModel& results() { return *m_results; }
    SearchDriver& driver() { return *m_driver; }
    // The texts of the language library, read by the main window's first start-up step.
    LanguageModule& language() { return m_language; }

    // The live values of "TRW.ini": the window's controls write the user's edits there,
    // the search, the windowless search and the hand-off read them from there.
    ClientSettings& settings() { return *m_settings; }
    const ConfigValues& config() const;

    // The start-up steps that are not about windows: "TRW.ini" into settings(), the
    // search options into the driver, "servers.ini" into the server list. The search
    // method is selected before the stored option positions are applied, as the
    // window's start-up does; the window starts in "Normal Search".
    void load(int method = 0);
    // The lines of "servers.ini" that load() found unusable, into the log as errors
    // (file, line number, what is wrong); once, after the start-up lines.
    void logServerListNotes();

    // "Apply": the connection settings of settings() into `trw1` and the directory
    // connector.
    void Apply();
    // The directory host, port and proxy of settings() into the directory connector.
    void applyDirectory();

    // The values of settings() that the download engine reads, into "TRW.ini" (the rest of
    // the file stays as it is), so the next engine started runs with them. A failed write
    // is logged and returns false.
    bool saveEngineOptions();

    // Takes `values` into settings() and rewrites "TRW.ini" from them; `screenHeight` in
    // 1/1440 inch bounds the stored top edge. A failed write keeps the old file, logs why
    // and returns false. A TRW.ini that could not be loaded and not be moved aside is
    // never written over.
    bool savealltoini(const ConfigValues& values, int screenHeight);

    // Takes a search text into the history of settings() (slot 1 the newest); with
    // setWritesHistory, a changed history goes into "TRW.ini" at once.
    void setsearchhistory(const QByteArray& text);
    // The window keeps its history on disk as it changes; the windowless search does not.
    void setWritesHistory(bool on) { m_writesHistory = on; }
    QByteArrayList searchHistoryEntries() const;

    // The start-up banner (naming the language library when one is in use), then the
    // build text file from the working folder.
    void writeStartupBanner();
    void showreadme();

Q_SIGNALS:
    // The search history changed (the window refills the search box's drop-down).
    void searchHistoryChanged();

private:
    QString m_appdir;
    std::unique_ptr<ClientSettings> m_settings;
    LanguageModule m_language;
    std::unique_ptr<trw> m_trw1;
    std::unique_ptr<MessageLog> m_log;
    std::unique_ptr<ServerList> m_servers;
    std::unique_ptr<ServerDirectory> m_directory;
    std::unique_ptr<ResultBuffer> m_buffer;
    std::unique_ptr<ResultListModel> m_results;
    std::unique_ptr<SearchDriver> m_driver;
    bool m_writesHistory = false;
    bool m_keepUnloadedSettings = false;
    QByteArrayList m_serverListNotes;
};
