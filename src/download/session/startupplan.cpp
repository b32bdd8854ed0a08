#include "download/session/startupplan.h"

#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>

#include "common/downloadinfo.h"
#include "download/session/enginesettings.h"

StartupPlan::LocalDecision StartupPlan::decideLocalFile(const QString& FullDownloadFile,
                                                        const QByteArray& FullFilesize)
{
    LocalDecision d;
    if (!fileexists(FullDownloadFile)) return d;
    const qint64 length = QFileInfo(FullDownloadFile).size();
    auto failed = [&d](EngineError error) {
        d.kind = LocalFile::Failed;
        d.error = error;
        return d;
    };
    if (length < 10) {
        if (!QFile::remove(FullDownloadFile)) return failed(EngineError::PathFileAccess);
        d.kind = LocalFile::Replaced;
        d.line = QByteArrayLiteral("File already exists - But to small - Overwriting!");
        return d;
    }
    bool ok = false;
    const double expected = SettingNumber(FullFilesize, &ok);
    if (!ok) return failed(EngineError::TypeMismatch);
    // Compared as numbers of any size: a size text past what qint64 holds still counts
    // as bigger than the local file.
    const double size = std::floor(expected);
    if (double(length) == size) {
        d.kind = LocalFile::SameSize;
        d.line =
            QByteArrayLiteral("File already exists - But have the same Size - Cancel Download!");
        return d;
    }
    if (double(length) > size) {
        d.kind = LocalFile::Bigger;
        d.line = QByteArrayLiteral("File already exists - Local File is Bigger - Cancel Download!");
        return d;
    }
    d.line =
        "File already exists (" + QByteArray::number(length) + " bytes) - Checking for Resume!";
    QFile file(FullDownloadFile);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(length - 10) ||
        (d.last10bytes = file.read(10)).size() != 10)
        return failed(EngineError::DeviceIo);
    d.kind = LocalFile::Resume;
    d.resumebyte = length - 10;
    return d;
}

StartupPlan::PortSearch StartupPlan::calculateport(QTcpServer& wtcp, int firstPort, int lastPort)
{
    PortSearch search;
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
