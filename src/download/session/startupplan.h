// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <QByteArray>
#include <QString>

#include "common/downloadinfo.h"
#include "download/session/engineerror.h"
#include "download/session/enginesettings.h"
#include "download/transfer/sourcerecord.h"

class QTcpServer;

// What one run of the start-up sequence settles before it contacts anything: the
// download from the information file, the settings, the local file and what to do with
// a file of that name already there, and the local port the listener takes.
class StartupPlan
{
public:
    using Log = std::function<void(const QByteArray& line)>;

    // Why a step ends the attempt.
    struct Stop
    {
        enum class Kind
        {
            None,   // go on
            Error,  // the start-up error box with `number` and `description`, then the end
            Cancel, // the attempt stops here; the window stays with its log
        };
        Kind kind = Kind::None;
        int number = 0;
        QString description;

        explicit operator bool() const { return kind != Kind::None; }
        static Stop error(EngineError e) { return {Kind::Error, int(e), EngineErrorText(e)}; }
        static Stop cancel() { return {Kind::Cancel, 0, QString()}; }
    };

    // Logs "Reading TRW Download File..." and reads the information file at `path`, then
    // "TRW.ini" in `appDir`. An information file the reader refuses is logged with the
    // reason and cancels the attempt.
    Stop readFiles(const QString& path, const QString& appDir, const Log& log);
    // Names the local file (FullDownloadFile) in the save folder; a name that would leave
    // it cancels the attempt.
    Stop nameLocalFile(const Log& log);
    // Decides on a file of that name already there; a too small one is deleted here. A file another
    // source wrote is continued only after the current source repeats its last bytes
    // (overlapCheck).
    Stop decideLocalFile(const Log& log);
    // The current source as the record beside a partial file names it.
    SourceRecord currentSource() const;
    // Notes the current source beside the local file before its first byte goes in;
    // the reason when that failed, else an empty text.
    QString noteWriter() const;

    // The sources of the information file, the chosen one first, and the one this
    // attempt asks; readFiles takes the Full* values from it. Kept across restarts.
    QList<DownloadSource> sources;
    int sourceIndex = 0;
    // Takes the Full* values of source `index` (kept within the list, never empty once read).
    void useSource(int index);
    // How many bytes before the local end another source must repeat.
    static constexpr qint64 kOverlapBytes = 64 * 1024;

    // The values the start-up sequence fills (the system's names).
    QString FullDownloadInfoFile;
    QByteArray FullFilename;
    QByteArray FullFilesize;
    QByteArray FullUsername;
    QByteArray FullServer;
    EngineSettings settings;
    QString settingsUnreadable; // why "TRW.ini" gave no settings; empty after a good read
    int proxyPort = 1080;
    QString FullDownloadFile;
    bool saveBesideInfoFile = false; // the folder of FullDownloadInfoFile, not savepath
    qint64 resumebyte = -1;          // -1: fresh download; otherwise the local length minus 10
    QByteArray last10bytes;          // the local bytes the peer's first data must repeat
    bool overlapCheck = false;       // the current source did not write the local file
    // The local file already has the announced size: nothing was left to fetch.
    bool localFileComplete = false;

    enum class PortResult
    {
        Found,    // listening on `port`
        NoneLeft, // every port up to the last one is taken
        Failed,   // another error than "address in use": nothing listens
    };

    struct PortSearch
    {
        PortResult result = PortResult::Failed;
        int port = 0; // the port listened on, or the last one tried
    };

    // `calculateport`: listens on `firstPort`, moving up while the port is in use; a
    // listener already on `firstPort` is kept.
    static PortSearch calculateport(QTcpServer& wtcp, int firstPort, int lastPort);
};
