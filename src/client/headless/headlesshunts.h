// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/hunts/huntbook.h"
#include "client/hunts/huntrecord.h"

#include <QObject>
#include <QString>

#include <cstdio>
#include <memory>

class ClientCore;
class DownloadQueue;
class HuntRun;

// `trw --hunts`: every hunt that is on runs once now, one after another, due or not. The
// new rows go to `out` as tab-separated lines (a header first; the hunt's name, the
// result columns, the row key last), the walks' log lines to `err` after the hunt's name
// in brackets. What each hunt reported is kept, and new files of a hunt with a category
// go into the download manager.
class HeadlessHunts : public QObject
{
    Q_OBJECT

public:
    // `queue` is the application's download manager, read only when a hunt has a category.
    HeadlessHunts(ClientCore& core, DownloadQueue& queue, std::FILE* out, std::FILE* err,
                  QObject* parent = nullptr);
    ~HeadlessHunts() override;

    // Loads the configuration and begins. False, with the reason on `err`, when nothing
    // can run (the hunts file unreadable, no servers); otherwise finished() follows:
    // 0 when every hunt's walk completed and its record was written, else 1.
    bool start();

Q_SIGNALS:
    void finished(int exitCode);

private:
    void runNext();
    void runFinished();
    void fail(const QByteArray& line);

    ClientCore& m_core;
    std::FILE* m_out;
    std::FILE* m_err;
    HuntBook m_book;
    DownloadQueue& m_queue;
    bool m_queueUsable = false; // read, since a hunt has a category
    qsizetype m_next = 0;
    HuntRecord m_record;
    std::unique_ptr<HuntRun> m_run;
    bool m_failed = false;
};
