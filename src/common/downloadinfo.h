// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The download-information file (".TRW") that carries one download from the search
// client to the engine. It is INI text with one section:
//   [TRW Download] CR LF  filename=<file key> CR LF  user=<nick> CR LF  server=<host:port> CR LF
// followed, when the same file was found at other users, by their sources in the order
// the engine tries them: filename2=, user2=, server2= up to filename16=, user16=, server16=.
// Texts are single-byte and written without any escaping.

// Section and keys as written; readers match them without regard to letter case.
inline constexpr char kDownloadInfoSection[] = "TRW Download";
inline constexpr char kDownloadInfoExtension[] = ".TRW";

// The refusal of a file that names no download at all.
inline constexpr char kNotAnInfoFile[] =
    "not a Trawler download file (no [TRW Download] section with filename, user or server)";

// What a reader gets for a key that is missing or empty.
inline constexpr char kDownloadInfoDefault[] = "error";
// The largest information file written or read; its three fields come from packets far
// smaller than this.
inline constexpr qint64 kMaxDownloadInfoBytes = 1024 * 1024;

// The file dialog of `loadfilename` (the engine opens it when it has no path).
inline constexpr char kLoadFilenameTitle[] = "Select TRW Download File!";
inline constexpr char kLoadFilenameFilter[] = "TRW-Download File (*.trw)";
inline constexpr char kLoadFilenameSeveralText[] = "Please select only one File!";
inline constexpr char kLoadFilenameSeveralTitle[] = "Error";

// The download folder both programs use when none is set: the desktop's download
// folder when it exists, else the home folder (one the desktop names but never created
// would make every download fail).
QString DefaultDownloadFolder();

// The file key split as the engine keeps it: `FullFilename` and `FullFilesize`.
struct FileKeyParts
{
    QByteArray filename;
    QByteArray filesize;
};

// A file key is quote, remote path, quote, blank, size (and, from the download
// manager, a blank and the server). The first character is dropped whatever it is; the
// path runs to the next quote (or to the end); then the path's length plus two is
// skipped and the size runs to the next blank (or to the end, possibly empty).
// "abc 12" therefore gives the path "bc 12" and an empty size.
FileKeyParts parseFileKey(QByteArrayView key);

// The most sources one file names, the chosen one included.
inline constexpr int kMaxDownloadSources = 16;

// One user who shares the file: where to ask for it and under which key.
struct DownloadSource
{
    QByteArray fileKey;  // the `filenameN` line
    QByteArray username; // the `userN` line
    QByteArray server;   // the `serverN` line

    // Filled by readDownloadInfo from fileKey; writing ignores them.
    QByteArray filename;
    QByteArray filesize;

    // A source to write: the three fields as they stand.
    static DownloadSource of(const QByteArray& fileKey, const QByteArray& username,
                             const QByteArray& server)
    {
        return {fileKey, username, server, {}, {}};
    }
};

struct DownloadInfo
{
    // Written and read as they stand.
    QByteArray fileKey;  // the `filename` line
    QByteArray username; // the `user` line
    QByteArray server;   // the `server` line

    // Filled by readDownloadInfo from fileKey; writing ignores them.
    QByteArray filename; // FullFilename
    QByteArray filesize; // FullFilesize

    // The further sources (2, 3, ...), at most kMaxDownloadSources - 1 of them. A client
    // that found the file once leaves this empty and writes exactly the file it always did.
    QList<DownloadSource> moreSources;

    // Every source, the chosen one (the three fields above) first.
    QList<DownloadSource> sources() const;
};

// The exact bytes of the file: the section line and three lines per source, each ended
// by CR LF. The fields go in unchecked; writeDownloadInfo refuses the ones that would not
// stay on their line.
QByteArray downloadInfoBytes(const DownloadInfo& info);

// Why `info` cannot go into a file: a CR, LF or NUL in the file key, the user or the
// server (all of them may come from the network) would end that field's line early and
// let the rest of it stand as a line of its own, another `server=` for one. Names the
// field (and its source from the second one on); also refuses more than
// kMaxDownloadSources sources. Empty when every field fits on its line.
QString downloadInfoFieldError(const DownloadInfo& info);

// Writes the file whole and atomically, replacing an older one. Fields that
// downloadInfoFieldError refuses, or a file larger than kMaxDownloadInfoBytes, are not
// written at all. On failure the old file (if any) stays, `error` (when given) gets the
// reason and false comes back.
bool writeDownloadInfo(const QString& path, const DownloadInfo& info, QString* error = nullptr);

// True when `path` names an existing ordinary file, not a folder (`fileexists`).
bool fileexists(const QString& path);

// Reads a file the way the engine does: nothing when `path` is not an existing
// ordinary file (`fileexists`); otherwise the three values by ReadIni's rules (missing or
// empty keys read as "error", at most 254 characters, trailing blanks dropped) and the
// file key parsed into filename/filesize.
// A file the writer cannot have produced in one piece is refused as well, with nothing
// read and `refusal` (when given) saying why: a NUL anywhere, a CR that is not part of a
// CR LF, or `filename`, `user` or `server` standing twice anywhere in the file (keys
// matched as ReadIni matches them). A field that held a line break leaves exactly such
// marks, and its extra line could otherwise name another server. Each further source
// follows the same rules with its own keys (`user2` twice refuses the file), must have
// all three of them, and must follow the source before it (a `user3` with no source 2 is
// refused); keys past `server16` are not read. A file that cannot be read, or one larger
// than kMaxDownloadInfoBytes, is refused too, and so is one whose [TRW Download] section
// (if it has one) holds none of `filename`, `user` and `server` (kNotAnInfoFile). `refusal` stays
// empty when the file is missing.
std::optional<DownloadInfo> readDownloadInfo(const QString& path, QString* refusal = nullptr);

// The engine's command-line text to a path: a leading double quote is removed, then a
// trailing one. Both "PATH" and PATH give PATH; a lone leading quote goes as well.
QString unquoteCommandLinePath(const QString& text);

// The command-line text of the engine from its arguments (without the program name):
// the arguments joined by one blank, then unquoted. Options the caller already took out
// (such as --headless) must not be in `args`.
QString commandLinePath(const QStringList& args);

// The quoted form the search client passes: a double quote, the path, a double quote.
QString quoteCommandLinePath(const QString& path);

// The rule of `loadfilename` over the files marked in its dialog: exactly one gives its
// path; none (cancelled) gives an empty path; several give an empty path and set
// `several` so the caller shows "Please select only one File!".
QString loadfilenameChoice(const QStringList& selected, bool* several = nullptr);

// The path of the information file of a download: the folder, a separator unless the
// folder already ends with one ('/' or '\\'), the display name and ".TRW". The display
// name is used unchanged; downloadInfoNameError tells whether it is fit to be one.
QString downloadInfoPath(const QString& folder, const QByteArray& displayName);

// Why a display name cannot name an information file directly inside its folder (it
// is empty or holds '/' or NUL), or an empty text when it can.
QString downloadInfoNameError(const QByteArray& displayName);

// The engine deletes the file only after a complete transfer with auto-close on; in
// every other case it stays. Returns true when the file was deleted.
bool finishDownloadInfo(const QString& path, bool complete, bool autoClose);
