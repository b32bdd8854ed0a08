// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/downloadinfo.h"
#include "common/atomicwrite.h"

#include "common/ini.h"
#include "common/nametext.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>

namespace {

// The three keys of a source; from the second source on they carry its number.
constexpr std::array<const char*, 3> kSourceKeys = {"filename", "user", "server"};

// The key `base` of source `number` (1-based), as written.
QByteArray sourceKey(const char* base, int number)
{
    QByteArray key(base);
    if (number > 1) key += QByteArray::number(number);
    return key;
}

// Every key the engine reads, source by source; each may stand in a file once.
const std::array<QByteArray, 3 * kMaxDownloadSources>& infoKeys()
{
    static const auto keys = [] {
        std::array<QByteArray, 3 * kMaxDownloadSources> all;
        for (int n = 1; n <= kMaxDownloadSources; ++n)
            for (size_t k = 0; k < kSourceKeys.size(); ++k)
                all[size_t(n - 1) * kSourceKeys.size() + k] = sourceKey(kSourceKeys[k], n);
        return all;
    }();
    return keys;
}

// The index into infoKeys() of a key name, or -1. Only names that start like a source
// key are compared, so long lines of other keys cost little.
int infoKeyIndex(QByteArrayView name)
{
    if (name.isEmpty() || name.size() > 10) return -1;
    const auto& keys = infoKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (SameIniName(name, QByteArrayView(keys[i]))) return int(i);
    return -1;
}

QString fieldError(const char* field, int source, QByteArrayView value)
{
    QString name = QLatin1String(field);
    if (source > 1) name += QStringLiteral(" of source %1").arg(source);
    if (value.contains('\r') || value.contains('\n'))
        return name + QStringLiteral(" holds a line break");
    if (value.contains('\0')) return name + QStringLiteral(" holds a NUL character");
    return {};
}

// Why `bytes` cannot have come from the writer in one piece, or an empty text. The writer
// ends every line with CR LF, so a NUL, or a CR that ends a line alone, can only stem
// from a field; LF alone is taken as a line end, as in files written by hand. `sources`
// gets the number of sources the file names, the first one included.
QString infoFileStructureError(QByteArrayView bytes, int* sources)
{
    *sources = 1;
    qint64 number = 1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\0') return QStringLiteral("line %1 holds a NUL character").arg(number);
        if (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return QStringLiteral("line %1 holds a lone CR").arg(number);
        if (c == '\n') ++number;
    }

    // Every LF now ends a line, as it does for ReadIni. A key counts in any section:
    // a field's extra line may push the real one into a section of its own.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3); // as ReadIni skips it
    // The line of each key, 0 while not seen.
    std::array<qint64, 3 * kMaxDownloadSources> seenAt{};
    number = 1;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        QByteArrayView line = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        if (line.endsWith('\r')) line.chop(1);
        const int k = infoKeyIndex(IniEntryKey(line));
        if (k >= 0) {
            if (seenAt[size_t(k)])
                return QStringLiteral("key \"%1\" appears twice (lines %2 and %3)")
                    .arg(QLatin1String(infoKeys()[size_t(k)]))
                    .arg(seenAt[size_t(k)])
                    .arg(number);
            seenAt[size_t(k)] = number;
        }
        ++number;
    }

    // A further source is whole and follows the one before it; the first source's keys
    // may be missing as they always could (they read as the default).
    bool previous = true;
    for (int n = 2; n <= kMaxDownloadSources; ++n) {
        const size_t first = size_t(n - 1) * kSourceKeys.size();
        int present = 0;
        for (size_t k = 0; k < kSourceKeys.size(); ++k)
            present += seenAt[first + k] ? 1 : 0;
        if (present == 0) {
            previous = false;
            continue;
        }
        for (size_t k = 0; k < kSourceKeys.size(); ++k)
            if (!seenAt[first + k])
                return QStringLiteral("source %1 has no key \"%2\"")
                    .arg(n)
                    .arg(QLatin1String(infoKeys()[first + k]));
        if (!previous) return QStringLiteral("source %1 follows no source %2").arg(n).arg(n - 1);
        *sources = n;
    }
    return {};
}

} // namespace

QString DefaultDownloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::homePath() : folder;
}

FileKeyParts parseFileKey(QByteArrayView key)
{
    FileKeyParts parts;
    if (key.isEmpty()) return parts;
    // The first character is normally the opening quote; it goes whatever it is.
    const QByteArrayView rest = key.sliced(1);
    const qsizetype quote = rest.indexOf('"');
    parts.filename = (quote < 0 ? rest : rest.first(quote)).toByteArray();

    // Skip the path, its closing quote and the separating blank.
    const qsizetype sizeStart = parts.filename.size() + 2;
    if (sizeStart >= rest.size()) return parts;
    const QByteArrayView tail = rest.sliced(sizeStart);
    const qsizetype blank = tail.indexOf(' ');
    parts.filesize = (blank < 0 ? tail : tail.first(blank)).toByteArray();
    return parts;
}

QList<DownloadSource> DownloadInfo::sources() const
{
    QList<DownloadSource> all;
    all.reserve(1 + moreSources.size());
    all.append({fileKey, username, server, filename, filesize});
    all.append(moreSources);
    return all;
}

QByteArray downloadInfoBytes(const DownloadInfo& info)
{
    const QList<DownloadSource> sources = info.sources();
    qsizetype length = 16;
    for (const DownloadSource& s : sources)
        length += 40 + s.fileKey.size() + s.username.size() + s.server.size();
    QByteArray bytes;
    bytes.reserve(length);
    bytes += "[TRW Download]\r\n";
    for (int n = 1; n <= sources.size(); ++n) {
        const DownloadSource& s = sources[n - 1];
        const QByteArray number = n > 1 ? QByteArray::number(n) : QByteArray();
        bytes += "filename" + number + '=' + s.fileKey + "\r\n";
        bytes += "user" + number + '=' + s.username + "\r\n";
        bytes += "server" + number + '=' + s.server + "\r\n";
    }
    return bytes;
}

QString downloadInfoFieldError(const DownloadInfo& info)
{
    if (info.moreSources.size() >= kMaxDownloadSources)
        return QStringLiteral("More than %1 sources").arg(kMaxDownloadSources);
    const QList<DownloadSource> sources = info.sources();
    for (int n = 1; n <= sources.size(); ++n) {
        const DownloadSource& s = sources[n - 1];
        QString error = fieldError("The file key", n, s.fileKey);
        if (error.isEmpty()) error = fieldError("The user name", n, s.username);
        if (error.isEmpty()) error = fieldError("The server address", n, s.server);
        if (!error.isEmpty()) return error;
    }
    return {};
}

bool writeDownloadInfo(const QString& path, const DownloadInfo& info, QString* error)
{
    QString reason = downloadInfoFieldError(info);
    const QByteArray bytes = reason.isEmpty() ? downloadInfoBytes(info) : QByteArray();
    if (reason.isEmpty() && bytes.size() > kMaxDownloadInfoBytes)
        reason =
            QStringLiteral("The information is larger than %1 bytes").arg(kMaxDownloadInfoBytes);
    if (reason.isEmpty()) reason = writeFileAtomically(path, bytes);
    if (error) *error = reason;
    return reason.isEmpty();
}

bool fileexists(const QString& path)
{
    // Dot files are not treated as hidden here: the client may well write an
    // information file whose display name begins with a dot, and the engine must open it.
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile();
}

std::optional<DownloadInfo> readDownloadInfo(const QString& path, QString* refusal)
{
    if (refusal) refusal->clear();
    if (!fileexists(path)) return std::nullopt;
    const RegularFileRead read = ReadRegularFile(path, kMaxDownloadInfoBytes);
    QString error;
    int sources = 1;
    if (read.status == RegularFileRead::Ok)
        error = infoFileStructureError(read.bytes, &sources);
    else if (read.status == RegularFileRead::TooLarge)
        error = QStringLiteral("the file ") + read.reason;
    else
        error = QStringLiteral("the file cannot be read (") + read.reason + u')';
    if (!error.isEmpty()) {
        if (refusal) *refusal = error;
        return std::nullopt;
    }
    // The values come from the bytes just checked, not from another read of the file.
    const IniDocument file(read.bytes);
    // Some other file altogether: its "error" defaults would only be refused later as
    // a server address, which tells the user nothing.
    if (!file.contains(kDownloadInfoSection, "filename") &&
        !file.contains(kDownloadInfoSection, "user") &&
        !file.contains(kDownloadInfoSection, "server")) {
        if (refusal) *refusal = QString::fromLatin1(kNotAnInfoFile);
        return std::nullopt;
    }
    const QByteArray def(kDownloadInfoDefault);
    const auto readSource = [&](int n) {
        DownloadSource s;
        s.fileKey = file.value(kDownloadInfoSection, sourceKey("filename", n), def);
        s.username = file.value(kDownloadInfoSection, sourceKey("user", n), def);
        s.server = file.value(kDownloadInfoSection, sourceKey("server", n), def);
        const FileKeyParts parts = parseFileKey(s.fileKey);
        s.filename = parts.filename;
        s.filesize = parts.filesize;
        return s;
    };
    const DownloadSource first = readSource(1);
    DownloadInfo info;
    info.fileKey = first.fileKey;
    info.username = first.username;
    info.server = first.server;
    info.filename = first.filename;
    info.filesize = first.filesize;
    // The structure check has made sure the sources run without a gap, each with its
    // three keys; their values read by the same rules as the first source's.
    for (int n = 2; n <= sources; ++n)
        info.moreSources.append(readSource(n));
    return info;
}

QString unquoteCommandLinePath(const QString& text)
{
    QString path = text;
    if (path.startsWith(u'"')) path.remove(0, 1);
    if (path.endsWith(u'"')) path.chop(1);
    return path;
}

QString commandLinePath(const QStringList& args)
{
    return unquoteCommandLinePath(args.join(u' '));
}

QString quoteCommandLinePath(const QString& path)
{
    return u'"' + path + u'"';
}

QString loadfilenameChoice(const QStringList& selected, bool* several)
{
    if (several) *several = selected.size() > 1;
    return selected.size() == 1 ? selected.front() : QString();
}

QString downloadInfoPath(const QString& folder, const QByteArray& displayName)
{
    QString path = folder;
    if (!path.endsWith(u'/') && !path.endsWith(u'\\')) path += u'/';
    path += decodeName(displayName);
    path += QLatin1String(kDownloadInfoExtension);
    return path;
}

QString downloadInfoNameError(const QByteArray& displayName)
{
    // ".TRW" is always appended, so "." and ".." cannot climb out; only a separator or
    // a NUL can put the file somewhere else or cut its name. An empty name would leave
    // nothing but a hidden ".TRW" that names no file.
    if (displayName.isEmpty()) return QStringLiteral("The file name is empty");
    if (displayName.contains('/')) return QStringLiteral("The file name must not contain '/'");
    if (displayName.contains('\0')) return QStringLiteral("The file name must not contain NUL");
    return {};
}

bool finishDownloadInfo(const QString& path, bool complete, bool autoClose)
{
    if (!complete || !autoClose) return false;
    return QFile::remove(path);
}
