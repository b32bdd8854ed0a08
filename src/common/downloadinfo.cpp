#include "common/downloadinfo.h"
#include "common/atomicwrite.h"

#include "common/ini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

bool writeDownloadInfo(const QString& path, const DownloadInfo& info, QString* error)
{
    const QString reason = writeFileAtomically(path, downloadInfoBytes(info));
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

std::optional<DownloadInfo> readDownloadInfo(const QString& path)
{
    if (!fileexists(path)) return std::nullopt;
    const QByteArray def(kDownloadInfoDefault);
    DownloadInfo info;
    info.fileKey = ReadIni(path, kDownloadInfoSection, "filename", def);
    info.username = ReadIni(path, kDownloadInfoSection, "user", def);
    info.server = ReadIni(path, kDownloadInfoSection, "server", def);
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
