// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/hunts/huntbook.h"
#include "client/hunts/huntrecord.h"
#include "client/hunts/huntstate.h"
#include "client/search/resultlistmodel.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class ClientSettings;
class DownloadQueue;
class HuntRun;
class MessageLog;
class SearchDriver;
class ServerList;
class trw;

// The hunts of the running client: the book of hunts, what each has reported, and the
// runs. A hunt is due once its interval has passed since its last run searched its last
// server; due hunts run one after another, since every run logs in with the search
// account and that account may be logged in to a server only once at a time. For the
// same reason a run gives way to the user's own search at once and goes on after it,
// and no run starts while the user's search walks.
//
// The new files of every run collect in finds(), with the hunt's name in their ninth
// column; with a category set they also go into the download manager.
class HuntScheduler : public QObject
{
    Q_OBJECT

public:
    // What the runs use of the client; every pointer outlives the scheduler. `queue`
    // may be null (no download manager: categories are ignored).
    struct Sources
    {
        trw* account = nullptr;
        ServerList* servers = nullptr;
        ClientSettings* settings = nullptr;
        SearchDriver* userSearch = nullptr;
        MessageLog* log = nullptr;
        DownloadQueue* queue = nullptr;
    };

    HuntScheduler(const QString& appdir, const Sources& sources, QObject* parent = nullptr);
    // A run in progress ends; when it searched each server is kept.
    ~HuntScheduler() override;

    // The length of a minute of the intervals, and how long after load() a due hunt
    // waits, so that the client's own start comes first. Tests shorten them.
    qint64 minuteMs = 60 * 1000;
    int startDelayMs = 30 * 1000;
    // Milliseconds since the epoch.
    std::function<qint64()> clock;
    // Applied to every run's walk before it starts (tests shorten its countdowns).
    std::function<void(SearchDriver&)> tuneWalk;

    // Reads "hunts.ini" and what each hunt has reported; problems go to the log.
    void load();
    const HuntBook& book() const { return m_book; }

    // Each saves "hunts.ini" at once and returns what went wrong, empty on success.
    QByteArray addHunt(const Hunt& hunt);
    QByteArray updateHunt(const Hunt& hunt);
    QByteArray removeHunt(const QByteArray& name);
    QByteArray setOn(const QByteArray& name, bool on);
    // Runs the hunt as soon as the account is free, whether due or not, searching every
    // server that has not refused it lately.
    void runNow(const QByteArray& name);

    HuntState state(const QByteArray& name) const;
    const HuntRecord* record(const QByteArray& name) const;
    // When the hunt runs next by itself (ms since the epoch); 0 when it does not.
    qint64 nextRun(const QByteArray& name) const;
    // The run in progress, or null.
    HuntRun* currentRun() const { return m_run.get(); }
    ResultListModel& finds() { return m_finds; }

Q_SIGNALS:
    // A hunt was added, changed, removed or moved on (state, last run, new files).
    void huntsChanged();
    // A completed run found `count` new files (count > 0): "N new files for NAME".
    void newFilesFound(const QByteArray& name, int count);

private:
    struct Entry
    {
        HuntState state = HuntState::Idle;
        HuntRecord record;
        qint64 notBefore = 0; // a run that could not start waits an interval
        bool explicitRun = false;
    };

    void setState(const QByteArray& name, HuntState next);
    Entry* entry(const QByteArray& name);
    const Hunt* hunt(const QByteArray& name) const { return m_book.find(name); }
    qint64 now() const;
    qint64 intervalMs(const Hunt& hunt) const { return hunt.every * minuteMs; }
    bool userSearching() const;
    void onUserSearch();
    void reschedule();
    void startNext();
    void onRunFinished();
    void endRun(); // stops the run in progress without a report
    void saveRecord(const QByteArray& name);
    QByteArray saveBook();
    void note(int kind, const QByteArray& text);

    QString m_appdir;
    Sources m_sources;
    HuntBook m_book;
    std::map<QByteArray, Entry> m_entries;
    QByteArrayList m_due; // in the order they became due
    std::unique_ptr<HuntRun> m_run;
    QByteArray m_runName;
    ResultListModel m_finds{QByteArrayLiteral("Hunt")};
    QTimer m_timer;
    qint64 m_loadedAt = 0;
};
