// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/downloadinfo.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

// The three places that start downloads; each reports failures in its own way.
enum class HandoffCaller
{
    ResultList,
    DownloadManager,
    FileBrowser
};

// What `startdownload` did, and the error box the window shows when `showMessage`.
struct HandoffResult
{
    bool infoFileWritten = false;
    bool engineStarted = false;
    QString infoFilePath;
    // The download folder does not exist (result list and download manager): nothing
    // was written, and the window asks
    // what to do instead of showing the write error.
    QString missingFolder;
    bool showMessage = false;
    QString title;
    QString text;
};

// The hand-off to the download engine: writes the download-information file into the
// download folder and starts `trwdownload` detached, with "--save-beside" and the
// quoted path of that file, and TRW_HOME set to the client's data folder, so that both
// programs read the same "TRW.ini" and the file is saved where the information file
// went. The client keeps no record of the engine; the engine owns the file from then on.
class DownloadHandoff
{
public:
    // `appdir` is the data folder; the engine is the one `locateEngine` finds for the
    // running program.
    explicit DownloadHandoff(const QString& appdir);

    // The engine beside the program in `programFolder`; only when none is there, the
    // first `trwdownload` on PATH (an installed engine in another folder); when neither
    // exists, the path beside the program, so that the missing-engine message names the
    // folder the user is asked to copy it to.
    static QString locateEngine(const QString& programFolder);

    // The engine program. Tests point it elsewhere.
    QString enginePath;

    // The further sources of a file, after the chosen one (fileKey, user, server): the
    // result list's other users and servers for the same file. None when unset.
    std::function<QList<DownloadSource>(const QByteArray& fileKey, const QByteArray& user,
                                        const QByteArray& server)>
        moreSources;

    // `downloadFolder` is the `savepath` setting as a local folder. The result list and
    // the download manager get an error box for every failure; the user file browser
    // only for a failed engine start.
    HandoffResult startdownload(HandoffCaller caller, const QByteArray& displayName,
                                const QByteArray& fileKey, const QByteArray& user,
                                const QByteArray& server, const QString& downloadFolder) const;

    // The information file alone, as startdownload writes it first; the download
    // manager's queue starts its own engines on it.
    HandoffResult writeInfoFile(HandoffCaller caller, const QByteArray& displayName,
                                const QByteArray& fileKey, const QByteArray& user,
                                const QByteArray& server, const QString& downloadFolder) const;
    // What an engine started for this client runs with: TRW_HOME is the data folder.
    QProcessEnvironment engineEnvironment() const;

    // The message texts, exactly as the windows show them.
    static QString infoFileErrorTitle();
    static QString infoFileErrorText(const QByteArray& displayName, const QString& description);
    static QString missingEngineText();

private:
    QString m_appdir;
};
