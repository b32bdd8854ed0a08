// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The entries of the queue run that were started (waiting, running or waiting for a
// retry), in "TRW.que.run" beside "TRW.que", so that the next start puts them back in
// the run: "TRW.que" itself keeps its format. A magic line, then one entry key per line.
// Written whole and atomically; a file that is there but cannot be loaded is moved out
// of the way and never written over, as the queue file is.
class QueueRunFile
{
public:
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxKeys = 100000;
    static constexpr QByteArrayView kMagic = "TRW queue run 1";

    explicit QueueRunFile(const QString& appdir);
    QString filePath() const { return m_path; }

    struct Loaded
    {
        QByteArrayList keys;
        QByteArray problem; // for the log: why a file that was there was not taken
    };
    // A missing file is an empty run and no problem.
    Loaded load();
    // Empty on success, else why the old file was kept.
    QByteArray save(const QByteArrayList& keys);

    static QByteArray serialize(const QByteArrayList& keys);
    // The keys of a file this class could have written: no empty or duplicate keys, at
    // most kMaxKeys; nothing when the magic line is missing.
    static std::optional<QByteArrayList> parse(QByteArrayView bytes);

private:
    QString m_path;
    bool m_keepUnloaded = false; // a file that could not be loaded nor moved aside
};
