// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <deque>

// What a hunt remembers between its runs, in a file of its own beside "hunts.ini": when
// it last ran and how many new files that run found, when it last searched each server
// and until when a server that refused or dropped its login is left alone, and which
// files it has reported. A file is remembered by a digest of its result key, so that
// every entry has the same small size whatever the servers send; the newest kMaxKeys are
// kept, the oldest dropped first.
class HuntRecord
{
public:
    static constexpr qsizetype kMaxKeys = 100000;
    // Servers of the list only; a real list holds a few thousand.
    static constexpr qsizetype kMaxServers = 10000;
    static constexpr qsizetype kMaxRowBytes = 4096; // as a line of "servers.ini"
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
    static constexpr qsizetype kDigestBytes = 16;

    struct Server
    {
        qint64 searched = 0;  // ms since the epoch of the last search sent; 0: never
        qint64 waitUntil = 0; // after a refusal: no login before this
        bool operator==(const Server&) const = default;
    };

    // "hunt-<digest of the name>.rec" in `appdir`: a name is the user's text, never a path.
    static QString filePath(const QString& appdir, const QByteArray& huntName);

    qint64 lastRun = 0; // ms since the epoch when the last completed run began; 0: never
    int newFiles = 0;   // found new by that run
    QHash<QByteArray, Server> servers;

    // Whether the file of `key` was reported.
    bool reported(QByteArrayView key) const;
    // Remembers `key` as reported; false when it was already. Beyond kMaxKeys the oldest
    // entry is forgotten.
    bool markReported(QByteArrayView key);
    qsizetype keyCount() const { return qsizetype(m_order.size()); }
    // The latest search of any server; 0 when none.
    qint64 lastSearched() const;
    // When a hunt of this interval may run again: an interval after its last run or its
    // last search of a server, whichever came later; 0 when it never ran.
    qint64 dueAt(qint64 intervalMs) const
    {
        return lastRun > 0 ? std::max(lastRun, lastSearched()) + intervalMs : 0;
    }
    // Keeps the servers of `rows` only (and at most kMaxServers of them, the most recently
    // searched).
    void keepServers(const QSet<QByteArray>& rows);

    static QByteArray digest(QByteArrayView key);

    // The file's bytes back. `ok` false: the first line is not this file's header, which
    // no file of ours lacks. Lines that do not read, and entries beyond the bounds, are
    // left out.
    static HuntRecord parse(QByteArrayView bytes, bool* ok);
    QByteArray serialize() const;

    struct Load
    {
        bool usable = false; // read, or missing (a first run)
        QString reason;      // why not usable
    };
    Load load(const QString& path);
    // Atomically; an empty text on success, else why not.
    QString save(const QString& path) const;

    bool operator==(const HuntRecord& other) const
    {
        return lastRun == other.lastRun && newFiles == other.newFiles && servers == other.servers &&
               m_order == other.m_order;
    }

private:
    void addDigest(const QByteArray& digest);

    std::deque<QByteArray> m_order; // oldest first
    QSet<QByteArray> m_digests;
};
