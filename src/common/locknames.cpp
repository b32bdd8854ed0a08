// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/locknames.h"

#include <QCryptographicHash>
#include <QDir>

QString LocalFileLockPath(const QString& localFile)
{
    return localFile + QStringLiteral(".trwlock");
}

QString LoginLockPath(const QString& dataFolder, const QByteArray& server)
{
    // Letters, digits and ".-_~" stay, every other byte is escaped, so no two servers
    // share a name and none leaves the folder; a long one is named by its digest.
    QByteArray name = server.toPercentEncoding();
    if (name.size() > 100)
        name = QCryptographicHash::hash(server, QCryptographicHash::Sha256).toHex();
    return QDir(dataFolder)
        .filePath(QStringLiteral("TRW.login.") + QString::fromLatin1(name) +
                  QStringLiteral(".lock"));
}
