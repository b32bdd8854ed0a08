// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/atomicwrite.h"

#include <QFileInfo>
#include <QSaveFile>

QString writeFileAtomically(const QString& path, QByteArrayView bytes,
                            QFileDevice::Permissions permissions)
{
    // The new file replaces whatever the name resolves to: a link to a device or pipe
    // would have the device replaced by a plain file, so only regular files are rewritten.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) return QStringLiteral("is not a regular file");
    QSaveFile file(path);
    // Unbuffered, so that a short write (disk full, file size limit) shows in write()
    // itself: buffered, it would be lost in the flush of commit(), which then replaces the
    // old file with a cut one and still reports success.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok && permissions) ok = file.setPermissions(permissions);
    ok = ok && file.write(bytes.data(), bytes.size()) == bytes.size() && file.commit();
    if (ok) return QString();
    QString reason = file.errorString();
    if (reason.isEmpty()) reason = QStringLiteral("Unknown error");
    // An unfinished file is discarded, leaving the old one in place.
    file.cancelWriting();
    return reason;
}
