// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/cascadeslot.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Claims a window slot by trying numbered lock files from 0 upwards and keeping the first one
// whose lock is free. The open descriptor is the claim, so a file left on disk takes no slot.
CascadeSlot::CascadeSlot(const QString& folder, int count)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) return;
    for (int i = 0; i < count; ++i) {
        const QByteArray path = QFile::encodeName(
            QDir(folder).filePath(QStringLiteral("engine-window-%1.lock").arg(i)));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
        // LOCK_NB makes a taken slot fail at once instead of waiting; with 0 and 1 held, the index
        // becomes 2.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            m_index = i;
            return;
        }
        ::close(fd);
    }
}

CascadeSlot::~CascadeSlot()
{
    // Closing the file drops the lock.
    if (m_fd >= 0) ::close(m_fd);
}
