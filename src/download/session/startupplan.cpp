// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/startupplan.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>

#include "common/downloadinfo.h"
#include "download/transfer/localname.h"
#include "download/transfer/sourcerecord.h"

#include <algorithm>

StartupPlan::Stop StartupPlan::readFiles(const QString& path, const QString& appDir, const Log& log)
{
    log(QByteArrayLiteral("Reading TRW Download File..."));
    FullDownloadInfoFile = path;
    QString refusal;
    const std::optional<DownloadInfo> info = readDownloadInfo(path, &refusal);
    if (!refusal.isEmpty()) {
        // Its lines may have been forged to point the download account at another host:
        // nothing in it is used, and the attempt ends for good, so no restart reads it.
        log("Invalid TRW Download File - " + refusal.toLatin1() + " - Cancel Download!");
        return Stop::cancel();
    }
    if (!info) return Stop::error(EngineError::FileNotFound);
    sources = info->sources();
    useSource(sourceIndex);

    if (const std::optional<EngineError> error = ReadEngineSettings(
            QDir(appDir).filePath(QStringLiteral("TRW.ini")), settings, &settingsUnreadable))
        return Stop::error(*error);
    bool ok = false;
    proxyPort = settings.proxyport.trimmed().toInt(&ok);
    if (!ok) return Stop::error(EngineError::TypeMismatch);
    return {};
}

void StartupPlan::useSource(int index)
{
    sourceIndex = std::clamp(index, 0, int(sources.size()) - 1);
    const DownloadSource& source = sources[sourceIndex];
    FullFilename = source.filename;
    FullFilesize = source.filesize;
    FullUsername = source.username;
    FullServer = source.server;
}

StartupPlan::Stop StartupPlan::nameLocalFile(const Log& log)
{
    QString nameError;
    const QString folder = saveBesideInfoFile ? QFileInfo(FullDownloadInfoFile).absolutePath()
                                              : SaveFolder(settings.savepath);
    // Every source writes the file the chosen one names, whatever letter case the others use.
    const QByteArray& localName = sources.isEmpty() ? FullFilename : sources.front().filename;
    FullDownloadFile = localFilePath(folder, localName, &nameError);
    if (FullDownloadFile.isEmpty()) {
        // The remote name would leave the save folder; nothing is written anywhere.
        log(nameError.toLatin1());
        return Stop::cancel();
    }
    return {};
}

StartupPlan::Stop StartupPlan::decideLocalFile(const Log& log)
{
    resumebyte = -1;
    last10bytes.clear();
    overlapCheck = false;
    localFileComplete = false;
    if (!fileexists(FullDownloadFile)) {
        SourceRecord::remove(FullDownloadFile); // left by a file the user deleted
        return {};
    }
    const qint64 length = QFileInfo(FullDownloadFile).size();
    if (length < 10) {
        if (!QFile::remove(FullDownloadFile)) return Stop::error(EngineError::PathFileAccess);
        SourceRecord::remove(FullDownloadFile);
        log(QByteArrayLiteral("File already exists - But to small - Overwriting!"));
        return {};
    }
    bool ok = false;
    const double expected = SettingNumber(FullFilesize, &ok);
    if (!ok) return Stop::error(EngineError::TypeMismatch);
    // Compared as numbers of any size: a size text past what qint64 holds still counts
    // as bigger than the local file.
    const double size = std::floor(expected);
    if (double(length) == size) {
        localFileComplete = true;
        log(QByteArrayLiteral("File already exists - But have the same Size - Cancel Download!"));
        return Stop::cancel();
    }
    if (double(length) > size) {
        log(QByteArrayLiteral("File already exists - Local File is Bigger - Cancel Download!"));
        return Stop::cancel();
    }
    log("File already exists (" + QByteArray::number(length) + " bytes) - Checking for Resume!");
    const std::optional<SourceRecord> writer = SourceRecord::read(FullDownloadFile);
    overlapCheck = writer ? *writer != currentSource() : sourceIndex != 0;
    const qint64 checked = overlapCheck ? std::min(length, kOverlapBytes) : 10;
    if (overlapCheck)
        log("Written by " +
            (writer ? writer->username + " on " + writer->server
                    : QByteArrayLiteral("another source")) +
            " - this source must send the same last " + QByteArray::number(checked) + " bytes");
    QFile file(FullDownloadFile);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(length - checked) ||
        (last10bytes = file.read(checked)).size() != checked)
        return Stop::error(EngineError::DeviceIo);
    resumebyte = length - checked;
    return {};
}

QString StartupPlan::noteWriter() const
{
    const SourceRecord writer = currentSource();
    if (SourceRecord::read(FullDownloadFile) == writer) return {};
    return writer.write(FullDownloadFile);
}

SourceRecord StartupPlan::currentSource() const
{
    return {FullUsername, FullServer, FullFilename};
}

StartupPlan::PortSearch StartupPlan::calculateport(QTcpServer& wtcp, int firstPort, int lastPort)
{
    PortSearch search;
    // Still listening there (a login kept for the next source announced it): taking the
    // port again would let another engine have it in between.
    if (wtcp.isListening() && wtcp.serverPort() == firstPort) {
        search.port = firstPort;
        search.result = PortResult::Found;
        return search;
    }
    wtcp.close();
    int port = firstPort;
    for (;;) {
        search.port = port;
        if (port < 1 || port > lastPort) {
            search.result = PortResult::NoneLeft;
            return search;
        }
        if (wtcp.listen(QHostAddress::AnyIPv4, quint16(port))) break;
        if (wtcp.serverError() != QAbstractSocket::AddressInUseError) {
            search.result = PortResult::Failed;
            return search;
        }
        ++port;
    }
    search.result = PortResult::Found;
    return search;
}
