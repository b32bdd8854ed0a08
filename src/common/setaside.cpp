// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/setaside.h"

#include <QFile>
#include <QFileInfo>

// Renames the file to the first free of a hundred names; only a taken name moves the search on, a
// failed rename ends it.
QString SetAsideUnloaded(const QString& path, QString* reason)
{
    QFile file(path);
    for (int n = 1; n <= 100; ++n) {
        // A link to nothing counts as not existing, hence the separate link test below.
        QString target = path + QStringLiteral(".unloaded") +
                         (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        // rename() never replaces; a name in use is tried no further.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
        if (file.rename(target)) return target;
        if (reason) *reason = file.errorString();
        return {};
    }
    if (reason) *reason = QStringLiteral("every name up to .unloaded.100 is taken");
    return {};
}
