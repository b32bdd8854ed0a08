// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QLockFile;

// A lock file shared by processes, taken without blocking: while another process holds
// it, it is tried again every pollInterval from the event loop. A lock file that no live
// process holds any more is taken over: at once when its process has died, and, with a
// staleTime above zero, once it is older than that when it names no process that can be
// checked (a damaged file). A live holder keeps its lock however long it takes.
class ExchangeLock : public QObject
{
    Q_OBJECT

public:
    explicit ExchangeLock(QObject* parent = nullptr);
    ~ExchangeLock() override;

    std::chrono::milliseconds pollInterval{100};
    std::chrono::milliseconds staleTime{30000};

    // Takes the lock at `path` and reports acquired(), at once when it is free (as the
    // last thing this call does). While it is held elsewhere, waiting() is reported
    // once and it is tried again. A lock file that cannot be made at all (a folder that
    // cannot be written) holds nobody up: unavailable() with the reason, then
    // acquired() without holding anything.
    void acquire(const QString& path);
    // One try without waiting; true when held now (also when held already).
    bool tryAcquire(const QString& path);
    // Lets go of the lock, or ends the wait for it.
    void release();

    bool held() const;
    bool waitingForIt() const { return m_poll.isActive(); }

Q_SIGNALS:
    void waiting();
    void acquired();
    void unavailable(const QString& reason);

private:
    enum class Try
    {
        Held,
        Busy,
        Unavailable,
    };
    Try attempt(const QString& path, QString* reason);
    void pollAgain();
    // One try at `path`; only the first of a wait says it is waiting.
    void step(const QString& path, bool first);

    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    QTimer m_poll;
};
