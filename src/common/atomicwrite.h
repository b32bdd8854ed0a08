// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

// Writes `bytes` as the whole new content of `path`, atomically: the new file replaces
// the old one only once every byte is on disk, so a failed or interrupted write keeps the
// old file as it was. `permissions`, when not empty, are set before the file replaces the
// old one (owner-only for files holding passwords). Returns an empty text on success,
// else the system's reason (never empty).
QString writeFileAtomically(const QString& path, QByteArrayView bytes,
                            QFileDevice::Permissions permissions = {});
