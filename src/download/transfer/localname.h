// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Local file names made from what peers and archives announce. Remote paths are
// Windows-style; a name taken from one must land directly inside its folder.

// The local name of a remote path: its display name (after the last '\', disguised
// extension restored, '|' replaced), cut as well after the last '/'. An empty
// result, "." or ".." is refused: the return is empty and `error` (when given) gets the
// log line that says why.
QByteArray confinedLocalName(QByteArrayView remotePath, QString* error = nullptr);

// The full local path of a remote path in `saveFolder`: the folder, a '/' unless it
// already ends with one, and confinedLocalName. Empty (with `error` set) when the name
// is refused.
QString localFilePath(const QString& saveFolder, QByteArrayView remotePath,
                      QString* error = nullptr);

// The folder with one trailing separator: `folder` + '/' unless it ends with '/' or '\'.
QString folderWithSeparator(const QString& folder);

// True when `name` can be used as it stands for a file directly inside a folder: not
// empty, not "." or "..", no '/', '\' or NUL, and no drive prefix ("c:...").
bool isPlainFileName(QByteArrayView name);
