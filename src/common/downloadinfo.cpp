#include "common/downloadinfo.h"
#include "common/atomicwrite.h"

#include "common/ini.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>

namespace {

// The keys the engine reads; each may stand in a file once.
constexpr std::array<const char*, 3> kInfoKeys = {"filename", "user", "server"};

QString fieldError(const char* field, QByteArrayView value)
{
    if (value.contains('\r') || value.contains('\n'))
        return QLatin1String(field) + QStringLiteral(" holds a line break");
    if (value.contains('\0'))
        return QLatin1String(field) + QStringLiteral(" holds a NUL character");
    return {};
}

// Why `bytes` cannot have come from the writer in one piece, or an empty text. The writer
// ends every line with CR LF, so a NUL, or a CR that ends a line alone, can only stem
// from a field; LF alone is taken as a line end, as in files written by hand.
QString infoFileStructureError(QByteArrayView bytes)
{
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
    std::array<qint64, kInfoKeys.size()> seenAt{};
    number = 1;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        QByteArrayView line = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        if (line.endsWith('\r')) line.chop(1);
        const QByteArrayView name = IniEntryKey(line);
        for (size_t k = 0; k < kInfoKeys.size(); ++k) {
            if (!SameIniName(name, QByteArrayView(kInfoKeys[k]))) continue;
            if (seenAt[k])
                return QStringLiteral("key \"%1\" appears twice (lines %2 and %3)")
                    .arg(QLatin1String(kInfoKeys[k]))
                    .arg(seenAt[k])
                    .arg(number);
            seenAt[k] = number;
        }
        ++number;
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

QByteArray downloadInfoBytes(const DownloadInfo& info)
{
    QByteArray bytes;
    bytes.reserve(64 + info.fileKey.size() + info.username.size() + info.server.size());
    bytes += "[TRW Download]\r\n";
    bytes += "filename=" + info.fileKey + "\r\n";
    bytes += "user=" + info.username + "\r\n";
    bytes += "server=" + info.server + "\r\n";
    return bytes;
}

QString downloadInfoFieldError(const DownloadInfo& info)
{
    QString error = fieldError("The file key", info.fileKey);
    if (error.isEmpty()) error = fieldError("The user name", info.username);
    if (error.isEmpty()) error = fieldError("The server address", info.server);
    return error;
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
    if (read.status == RegularFileRead::Ok)
        error = infoFileStructureError(read.bytes);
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
    const QByteArray def(kDownloadInfoDefault);
    DownloadInfo info;
    info.fileKey = file.value(kDownloadInfoSection, "filename", def);
    info.username = file.value(kDownloadInfoSection, "user", def);
    info.server = file.value(kDownloadInfoSection, "server", def);
    const FileKeyParts parts = parseFileKey(info.fileKey);
    info.filename = parts.filename;
    info.filesize = parts.filesize;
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
    path += QString::fromLatin1(displayName);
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
