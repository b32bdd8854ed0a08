// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/transfer/localname.h"

#include "common/names.h"
#include "common/nametext.h"

#include <cctype>

QByteArray confinedLocalName(QByteArrayView remotePath, QString* error)
{
    // A NUL would end the name the file system sees, so nothing after it counts.
    const qsizetype nul = remotePath.indexOf('\0');
    if (nul >= 0) remotePath = remotePath.first(nul);
    QByteArray name = DisplayName(remotePath);
    // The peer's path is Windows-style, but a '/' would be a folder here.
    const qsizetype slash = name.lastIndexOf('/');
    if (slash >= 0) name = name.sliced(slash + 1);
    if (name.isEmpty() || name == "." || name == "..") {
        if (error) {
            *error = QStringLiteral("Refusing local file name \"%1\": it would not be a file "
                                    "in the download folder")
                         .arg(decodeName(name));
        }
        return {};
    }
    return name;
}

QString folderWithSeparator(const QString& folder)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder;
    return folder + u'/';
}

QString localFilePath(const QString& saveFolder, QByteArrayView remotePath, QString* error)
{
    const QByteArray name = confinedLocalName(remotePath, error);
    if (name.isEmpty()) return {};
    return folderWithSeparator(saveFolder) + decodeName(name);
}

bool isPlainFileName(QByteArrayView name)
{
    if (name.isEmpty() || name == "." || name == "..") return false;
    if (name.contains('/') || name.contains('\\') || name.contains('\0')) return false;
    // "c:name" names a file on a drive, not in the folder.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(uchar(name[0]))) return false;
    return true;
}
