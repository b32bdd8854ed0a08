// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <cstdio>
#include <memory>

class ClientCore;
class DownloadHandoff;
class DownloadQueue;
class QueueRunner;

// `trw --run-queue [CATEGORY]`: the download manager's queue (one category, or every one)
// run to its end without windows, under the same limits and retries as the window. Log
// lines go to `err`; at the end one tab-separated line per entry of the run goes to
// `out` (state, reason, bytes, the entry's key last) and "TRW.que" is written with the
// completed entries removed. Exit 0 when every entry completed, 1 otherwise.
class HeadlessQueue : public QObject
{
    Q_OBJECT

public:
    enum ExitCode
    {
        Completed = 0,
        NotCompleted = 1,
        UsageError = 2,
    };

    HeadlessQueue(ClientCore& core, std::FILE* out, std::FILE* err, QObject* parent = nullptr);
    ~HeadlessQueue() override;

    // Multiplies the retry waits (tests).
    double retryScale = 1.0;
    // Put before the engines' own options ("--time-scale F").
    QStringList engineOptions;

    // Reads "TRW.que" and starts the entries of `category` (every category when empty).
    // False, with the reason on `err`, when no category has that name; finished() then
    // does not follow.
    bool start(const QByteArray& category);

    QueueRunner& runner() { return *m_runner; }

Q_SIGNALS:
    void finished(int exitCode);

private:
    void end();

    ClientCore& m_core;
    std::FILE* m_out;
    std::FILE* m_err;
    std::unique_ptr<DownloadQueue> m_queue;
    std::unique_ptr<DownloadHandoff> m_handoff;
    std::unique_ptr<QueueRunner> m_runner;
    QByteArrayList m_keys; // the run's entries in list order
    bool m_ended = false;
};
