// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/queue/queuerunstate.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <cstdio>

class ClientCore;
class DownloadQueue;
class QueueRunner;

// `trw --run-queue [CATEGORY]`: the download manager's queue (one category, or every one)
// run to its end without windows, by the application's own queue and run, so the limits,
// retries, other sources and whois are the window's. Log lines go to `err`; at the end one
// tab-separated line per entry of the run goes to `out` (state, reason, bytes, the
// entry's key last) and "TRW.que" is written with the completed entries removed. Exit 0
// when every entry completed, 1 otherwise.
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

    // `queue` and `runner` are the application's, run on `core`'s settings and log.
    HeadlessQueue(ClientCore& core, DownloadQueue& queue, QueueRunner& runner, std::FILE* out,
                  std::FILE* err, QObject* parent = nullptr);
    ~HeadlessQueue() override;

    // Multiplies the retry waits (tests).
    double retryScale = 1.0;
    // Put before the engines' own options ("--time-scale F").
    QStringList engineOptions;

    // Reads "TRW.ini" and "TRW.que" and starts the entries of `category` (every category
    // when empty), and only those: what a last session had started is left for the
    // window. False, with the reason on `err`, when no category has that name; finished()
    // then does not follow.
    bool start(const QByteArray& category);

Q_SIGNALS:
    void finished(int exitCode);

private:
    // An entry as it ended, for its line.
    struct Outcome
    {
        QueueRunState state = QueueRunState::Idle;
        QByteArray reason;
        qint64 bytes = 0;
    };

    void keep(const QByteArray& key);
    void end();

    ClientCore& m_core;
    DownloadQueue& m_queue;
    QueueRunner& m_runner;
    std::FILE* m_out;
    std::FILE* m_err;
    QByteArrayList m_keys; // the run's entries in list order
    // Completed entries leave the run when it finishes, before end() gets to them.
    QHash<QByteArray, Outcome> m_outcomes;
    bool m_ended = false;
};
