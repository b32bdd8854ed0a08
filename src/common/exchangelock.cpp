// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/exchangelock.h"

#include <QLockFile>

// A lock file is tried without blocking, and a busy one is retried from the event loop. attempt()
// makes one try; step() turns its result into signals and, when busy, arms the single-shot timer.
// The timeout runs step() again on the path attempt() stored.
ExchangeLock::ExchangeLock(QObject* parent) : QObject(parent)
{
    m_poll.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, &ExchangeLock::pollAgain);
}

// Defined here because unique_ptr needs the complete QLockFile, which the header only declares.
ExchangeLock::~ExchangeLock() = default;

bool ExchangeLock::held() const
{
    // After a busy try m_lock still exists without being locked, so the pointer alone proves
    // nothing.
    return m_lock && m_lock->isLocked();
}

ExchangeLock::Try ExchangeLock::attempt(const QString& path, QString* reason)
{
    if (held() && path == m_path) return Try::Held;
    release();
    m_path = path;
    m_lock = std::make_unique<QLockFile>(path);
    m_lock->setStaleLockTime(staleTime);
    if (m_lock->tryLock(0)) return Try::Held;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        return Try::Busy;
    case QLockFile::PermissionError:
        *reason = QStringLiteral("the folder cannot be written");
        break;
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        *reason = QStringLiteral("the lock file cannot be made");
        break;
    }
    m_lock.reset();
    return Try::Unavailable;
}

// Starts no timer when busy; unless this path is already held, the release() in attempt() also
// ends a wait begun by acquire().
bool ExchangeLock::tryAcquire(const QString& path)
{
    QString reason;
    return attempt(path, &reason) == Try::Held;
}

void ExchangeLock::acquire(const QString& path)
{
    step(path, true);
}

void ExchangeLock::pollAgain()
{
    step(m_path, false);
}

void ExchangeLock::step(const QString& path, bool first)
{
    QString reason;
    switch (attempt(path, &reason)) {
    case Try::Held:
        Q_EMIT acquired();
        return;
    case Try::Busy:
        if (first) Q_EMIT waiting();
        m_poll.start(pollInterval);
        return;
    case Try::Unavailable:
        Q_EMIT unavailable(reason);
        Q_EMIT acquired();
        return;
    }
}

void ExchangeLock::release()
{
    m_poll.stop();
    if (m_lock) m_lock->unlock();
    m_lock.reset();
}
