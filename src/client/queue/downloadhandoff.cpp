// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/queue/downloadhandoff.h"

#include "common/downloadinfo.h"
#include "common/nametext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cstring>

namespace {

// QProcess reports why the program did not run only as text ("execv: Permission
// denied"); the box's title wants the system's error number, so find the number whose
// description ends the text. 0 when none matches.
int systemErrorNumber(const QString& text)
{
    constexpr int kLastErrno = 200;
    for (int number = 1; number < kLastErrno; ++number) {
        const QString description = QString::fromLocal8Bit(std::strerror(number));
        if (!description.isEmpty() && text.endsWith(description)) return number;
    }
    return 0;
}

} // namespace

DownloadHandoff::DownloadHandoff(const QString& appdir)
    : enginePath(locateEngine(QCoreApplication::applicationDirPath())), m_appdir(appdir)
{
}

QString DownloadHandoff::locateEngine(const QString& programFolder)
{
    QString beside = programFolder + QStringLiteral("/trwdownload");
    const QFileInfo besideInfo(beside);
    // Any file beside counts, runnable or not: a broken engine there is reported as such
    // rather than quietly replaced by another one.
    if (besideInfo.exists() && !besideInfo.isDir()) return beside;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("trwdownload"));
    return onPath.isEmpty() ? beside : onPath;
}

QString DownloadHandoff::infoFileErrorTitle()
{
    return QStringLiteral("Error creating Download-Information File");
}

QString DownloadHandoff::infoFileErrorText(const QByteArray& displayName,
                                           const QString& description)
{
    return QStringLiteral("Error while creating the TRW Download info file. '") +
           decodeName(displayName) + QStringLiteral(".TRW' ") + u'\r' +
           QStringLiteral("This error appears: ") + description;
}

QString DownloadHandoff::missingEngineText()
{
    return QStringLiteral(
        "Could not find 'trwdownload' please copy the download-engine file to your trw dir.");
}

HandoffResult DownloadHandoff::writeInfoFile(HandoffCaller caller, const QByteArray& displayName,
                                             const QByteArray& fileKey, const QByteArray& user,
                                             const QByteArray& server,
                                             const QString& downloadFolder) const
{
    HandoffResult result;
    const bool browser = caller == HandoffCaller::FileBrowser;
    result.infoFilePath = downloadInfoPath(downloadFolder, displayName);

    if (!browser && !QFileInfo::exists(downloadFolder)) {
        result.missingFolder = downloadFolder;
        return result;
    }
    // A display name comes from a peer; one holding '/' would put the file elsewhere.
    QString error = downloadInfoNameError(displayName);
    DownloadInfo info;
    info.fileKey = fileKey;
    info.username = user;
    info.server = server;
    // The other users the client knows who share the same file: the engine moves on to
    // them when this one cannot give it.
    if (moreSources) {
        info.moreSources = moreSources(fileKey, user, server);
        if (info.moreSources.size() > kMaxDownloadSources - 1)
            info.moreSources.resize(kMaxDownloadSources - 1);
    }
    if (error.isEmpty() && writeDownloadInfo(result.infoFilePath, info, &error))
        result.infoFileWritten = true;
    if (!result.infoFileWritten && !browser) {
        result.showMessage = true;
        result.title = infoFileErrorTitle();
        result.text = infoFileErrorText(displayName, error);
    }
    return result;
}

QProcessEnvironment DownloadHandoff::engineEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TRW_HOME"), m_appdir);
    return env;
}

HandoffResult DownloadHandoff::startdownload(HandoffCaller caller, const QByteArray& displayName,
                                             const QByteArray& fileKey, const QByteArray& user,
                                             const QByteArray& server,
                                             const QString& downloadFolder) const
{
    HandoffResult result =
        writeInfoFile(caller, displayName, fileKey, user, server, downloadFolder);
    if (!result.infoFileWritten) return result;
    const bool browser = caller == HandoffCaller::FileBrowser;

    const QFileInfo engine(enginePath);
    if (!engine.exists() || engine.isDir()) {
        result.showMessage = true;
        result.title = QStringLiteral("Error");
        result.text = browser ? QStringLiteral("No such file or directory") : missingEngineText();
        return result;
    }

    QProcess process;
    process.setProgram(enginePath);
    // The engine saves beside the information file, so the file lands in the folder the
    // user sees on the Options tab even before that folder is saved to "TRW.ini".
    process.setArguments(
        {QStringLiteral("--save-beside"), quoteCommandLinePath(result.infoFilePath)});
    process.setProcessEnvironment(engineEnvironment());
    if (process.startDetached()) {
        result.engineStarted = true;
        return result;
    }
    result.showMessage = true;
    result.text = process.errorString();
    result.title = browser
                       ? QStringLiteral("Error")
                       : QStringLiteral("Error-") + QString::number(systemErrorNumber(result.text));
    return result;
}
