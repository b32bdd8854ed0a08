// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/datafolder.h"

#include <QDir>
#include <QStandardPaths>

// Chooses the data folder, makes its path absolute and creates it with any missing parents; an
// empty TRW_HOME counts as unset.
QString ResolveAppDir(QString* error)
{
    QString dir = qEnvironmentVariable("TRW_HOME");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (error) error->clear();
    // mkpath() also succeeds when the folder already exists, so an ordinary later start leaves the
    // error text empty.
    if (!QDir().mkpath(dir) && error)
        *error = QStringLiteral("Cannot create the data folder ") + QDir::toNativeSeparators(dir);
    return dir;
}
