// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/hunts/huntscheduler.h"

#include "client/hunts/huntfiling.h"
#include "client/hunts/huntrun.h"
#include "client/messages/messagelog.h"
#include "client/queue/downloadqueue.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverlist.h"
#include "client/settings/clientsettings.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <limits>

// Keeps each hunt's state and lets at most one run exist at a time. reschedule() moves idle hunts
// whose time has come to Due, which queues them in m_due; startNext() takes the first of the queue
// and builds a HuntRun that writes into that hunt's record. The run ends through onRunFinished(),
// which files and reports the new rows, or through endRun(), which only saves the record. Signals
// of the user's search pause and resume the run. The run holds a reference to a record inside
// m_entries, so it must be gone before that entry is.
HuntScheduler::HuntScheduler(const QString& appdir, const Sources& sources, QObject* parent)
    : QObject(parent), m_appdir(appdir), m_sources(sources)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HuntScheduler::reschedule);
    if (SearchDriver* user = m_sources.userSearch) {
        // Both come before the user's walk connects anywhere.
        connect(user, &SearchDriver::walkStarted, this, &HuntScheduler::onUserSearch);
        connect(user, &SearchDriver::controlsChanged, this, &HuntScheduler::onUserSearch);
    }
}

HuntScheduler::~HuntScheduler()
{
    // Ends the run while the entries and the log pointer can still be used, since endRun() saves
    // the run's record.
    endRun();
}

qint64 HuntScheduler::now() const
{
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

void HuntScheduler::note(int kind, const QByteArray& text)
{
    if (m_sources.log) m_sources.log->addtomsgs(kind, text);
}

HuntScheduler::Entry* HuntScheduler::entry(const QByteArray& name)
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second;
}

// The one place a hunt's state changes.
void HuntScheduler::setState(const QByteArray& name, HuntState next)
{
    // An illegal move stops a debug build at the assertion and is ignored in a release build.
    // Moving to the same state is legal and still emits huntsChanged().
    Entry* e = entry(name);
    if (!e) return;
    Q_ASSERT_X(HuntMoveAllowed(e->state, next), "HuntScheduler::setState", "illegal hunt move");
    if (!HuntMoveAllowed(e->state, next)) return;
    e->state = next;
    // Keeps m_due in step with the states: a name enters the queue once on becoming Due and leaves
    // it on any other move. startNext() relies on this to get past a hunt that began or failed.
    if (next == HuntState::Due) {
        if (!m_due.contains(name)) m_due.append(name);
    } else {
        m_due.removeAll(name);
    }
    Q_EMIT huntsChanged();
}

void HuntScheduler::load()
{
    // Must come before the entries are cleared: the run refers to its hunt's record, and endRun()
    // saves that record so that the reading below finds it up to date.
    endRun();
    m_entries.clear();
    m_due.clear();
    m_finds.clearAll();
    // nextRun() adds startDelayMs to this time, so a reload starts the waiting period again.
    m_loadedAt = now();
    if (const QString problem = m_book.load(m_appdir); !problem.isEmpty())
        note(MessageLog::Error, "hunts.ini was not loaded, it " + problem.toLocal8Bit() +
                                    "; it is left as it is and no hunt runs.");
    for (const QByteArray& line : m_book.notes())
        note(MessageLog::Error, line);
    for (const Hunt& h : m_book.hunts()) {
        Entry& e = m_entries[h.name];
        const HuntRecord::Load read = e.record.load(HuntRecord::filePath(m_appdir, h.name));
        // An unusable hunt keeps its entry, so state() can still show it, but reschedule() passes
        // over it because it looks at idle hunts only. runNow() is the way back.
        if (!read.usable) {
            e.state = HuntState::Unusable;
            note(MessageLog::Error, "The record of hunt " + h.name + " was not loaded, it " +
                                        read.reason.toLocal8Bit() + "; the hunt does not run.");
        } else {
            e.state = h.on ? HuntState::Idle : HuntState::Off;
        }
    }
    Q_EMIT huntsChanged();
    reschedule();
}

QByteArray HuntScheduler::saveBook()
{
    const QString error = m_book.save();
    if (error.isEmpty()) return {};
    QByteArray text = "Could not save hunts.ini: " + error.toLocal8Bit();
    note(MessageLog::Error, text);
    return text;
}

QByteArray HuntScheduler::addHunt(const Hunt& h)
{
    if (!m_book.loaded()) return "hunts.ini could not be read, so it is left as it is.";
    if (QByteArray problem = m_book.put(h, false); !problem.isEmpty()) return problem;
    // If the file cannot be written, the hunt is taken out of the book again, so that memory and
    // file agree.
    if (QByteArray problem = saveBook(); !problem.isEmpty()) {
        m_book.remove(h.name);
        return problem;
    }
    Entry& e = m_entries[h.name];
    e = Entry();
    // A hunt of an earlier name may have left its record.
    QFile::remove(HuntRecord::filePath(m_appdir, h.name));
    e.state = h.on ? HuntState::Idle : HuntState::Off;
    Q_EMIT huntsChanged();
    reschedule();
    return {};
}

QByteArray HuntScheduler::updateHunt(const Hunt& h)
{
    const Hunt* old = hunt(h.name);
    if (!old) return "There is no hunt named " + h.name + ".";
    // A copy, because put() replaces the hunt in the book and a failed save must bring the former
    // one back.
    const Hunt before = *old;
    if (QByteArray problem = m_book.put(h, true); !problem.isEmpty()) return problem;
    if (QByteArray problem = saveBook(); !problem.isEmpty()) {
        m_book.put(before, true);
        return problem;
    }
    // The run in progress goes on with the search it began with.
    Entry* e = entry(h.name);
    if (e && before.on != h.on) {
        if (!h.on) {
            // The book already holds the hunt as switched off, so endRun() leaves it Off rather
            // than Idle.
            if (m_runName == h.name) endRun();
            // An unusable hunt stays unusable when switched off or on, as its record is still
            // unread. Switching on moves only an Off hunt: one asked for by hand while off may be
            // Due or Running, and keeps its turn.
            if (e->state != HuntState::Unusable) setState(h.name, HuntState::Off);
        } else if (e->state == HuntState::Off) {
            setState(h.name, HuntState::Idle);
        }
    }
    Q_EMIT huntsChanged();
    reschedule();
    return {};
}

QByteArray HuntScheduler::setOn(const QByteArray& name, bool on)
{
    const Hunt* h = hunt(name);
    if (!h) return "There is no hunt named " + name + ".";
    Hunt changed = *h;
    changed.on = on;
    return updateHunt(changed);
}

QByteArray HuntScheduler::removeHunt(const QByteArray& name)
{
    const Hunt* h = hunt(name);
    if (!h) return "There is no hunt named " + name + ".";
    const Hunt before = *h;
    m_book.remove(name);
    if (QByteArray problem = saveBook(); !problem.isEmpty()) {
        m_book.put(before, false);
        return problem;
    }
    // The run goes before the entry whose record it refers to. endRun() also writes the record
    // file once more, so the file is deleted only after it.
    if (m_runName == name) endRun();
    m_due.removeAll(name);
    m_entries.erase(name);
    QFile::remove(HuntRecord::filePath(m_appdir, name));
    Q_EMIT huntsChanged();
    reschedule();
    return {};
}

void HuntScheduler::runNow(const QByteArray& name)
{
    Entry* e = entry(name);
    if (!e || e->state == HuntState::Running || e->state == HuntState::Paused) return;
    if (e->state == HuntState::Unusable) {
        // The file may have been mended meanwhile.
        const HuntRecord::Load read = e->record.load(HuntRecord::filePath(m_appdir, name));
        if (!read.usable) {
            note(MessageLog::Error, "The record of hunt " + name + " still cannot be read, it " +
                                        read.reason.toLocal8Bit() + ".");
            return;
        }
    }
    // Kept until startNext() hands it to the run, which may be much later if the user's search or
    // another hunt is in the way.
    e->explicitRun = true;
    e->notBefore = 0;
    setState(name, HuntState::Due);
    // Asked for now: it goes first.
    m_due.removeAll(name);
    m_due.prepend(name);
    startNext();
}

HuntState HuntScheduler::state(const QByteArray& name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? HuntState::Off : it->second.state;
}

const HuntRecord* HuntScheduler::record(const QByteArray& name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second.record;
}

// The latest of three times: the end of the start delay, the time the record gives, and notBefore.
// Loaded at 1,000,000 with a delay of 30,000, a hunt due since 900,000 and without a notBefore
// gets 1,030,000. The result may lie in the past, which reschedule() takes as due.
qint64 HuntScheduler::nextRun(const QByteArray& name) const
{
    const Hunt* h = hunt(name);
    const auto it = m_entries.find(name);
    if (!h || it == m_entries.end()) return 0;
    const Entry& e = it->second;
    if (e.state == HuntState::Off || e.state == HuntState::Unusable) return 0;
    qint64 at = m_loadedAt + startDelayMs;
    at = std::max(at, e.record.dueAt(intervalMs(*h)));
    return std::max(at, e.notBefore);
}

bool HuntScheduler::userSearching() const
{
    return m_sources.userSearch && m_sources.userSearch->searching();
}

// Both signals of the user's search end here, and they may come repeatedly. The held() checks make
// a repeat harmless: a held run is not held again, and a run that goes on is not resumed again.
void HuntScheduler::onUserSearch()
{
    if (userSearching()) {
        if (m_run && !m_run->held()) {
            // The connections are given up before anything else, as the user's walk is about to
            // log in with the same account.
            m_run->hold();
            setState(m_runName, HuntState::Paused);
        }
        return;
    }
    // A paused run goes on before a queued hunt may start; startNext() would do nothing anyway
    // while m_run is set.
    if (m_run && m_run->held()) {
        setState(m_runName, HuntState::Running);
        m_run->resume();
        return;
    }
    startNext();
}

// Queues every idle hunt whose time has come, tries to start one, and sets the timer for the
// earliest of those still waiting. With none waiting the timer stops.
void HuntScheduler::reschedule()
{
    const qint64 t = now();
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (auto& [name, e] : m_entries) {
        if (e.state != HuntState::Idle) continue;
        const qint64 at = nextRun(name);
        if (at <= t)
            setState(name, HuntState::Due);
        else
            earliest = std::min(earliest, at);
    }
    startNext();
    if (earliest == std::numeric_limits<qint64>::max()) {
        m_timer.stop();
        return;
    }
    // Looked at again at least hourly, so that a changed clock cannot hold a hunt long.
    m_timer.start(int(std::clamp<qint64>(earliest - t, 0, 60LL * 60 * 1000)));
}

void HuntScheduler::startNext()
{
    // Called freely whenever something may have become free; it does nothing while a run exists,
    // even a paused one, while the user searches, or without an account.
    if (m_run || userSearching() || !m_sources.account) return;
    while (!m_due.isEmpty()) {
        const QByteArray name = m_due.first();
        Entry* e = entry(name);
        const Hunt* h = hunt(name);
        if (!e || !h || e->state != HuntState::Due) {
            m_due.removeFirst();
            continue;
        }
        auto run = std::make_unique<HuntRun>(*h, e->record, intervalMs(*h));
        run->clock = clock;
        run->setAccount(*m_sources.account);
        if (m_sources.settings) {
            const ConfigValues& v = m_sources.settings->values();
            run->setSettings({v.globalignore, v.nomotd, v.filesizeinbyte, v.parallel});
        }
        if (tuneWalk) tuneWalk(run->driver());
        connect(run.get(), &HuntRun::finished, this, &HuntScheduler::onRunFinished);
        const QList<ServerRow> rows =
            m_sources.servers ? m_sources.servers->rows() : QList<ServerRow>();
        // Read and cleared together, so that the request counts for this run only and the next one
        // by the timer is an ordinary run.
        const bool explicitRun = std::exchange(e->explicitRun, false);
        QByteArray problem;
        // The run is stored and its hunt marked Running before start(), so that onRunFinished()
        // finds both in place when finished() arrives.
        m_run = std::move(run);
        m_runName = name;
        setState(name, HuntState::Running);
        if (m_run->start(rows, explicitRun, &problem)) return;
        note(MessageLog::Error, "Hunt " + name + " did not run: " + problem);
        // The failed run is dropped and its hunt leaves Due, so the loop goes on with the next
        // name in the queue.
        m_run.reset();
        m_runName.clear();
        // Without this the hunt would be due again at the next look, as a run that did not start
        // leaves lastRun unchanged.
        e->notBefore = now() + intervalMs(*h);
        setState(name, HuntState::Idle);
        if (!h->on) setState(name, HuntState::Off);
    }
}

void HuntScheduler::onRunFinished()
{
    if (!m_run) return;
    const QByteArray name = m_runName;
    Entry* e = entry(name);
    const Hunt* h = hunt(name);
    // Rows, count and start time are all read from the run before it is given up below.
    std::vector<ResultRow> fresh = m_run->takeNewRows();
    const int passedOver = m_run->passedOver();
    if (e) {
        e->record.lastRun = m_run->startedAt();
        e->record.newFiles = int(fresh.size());
    }
    // This slot runs inside the run's own finished() signal, so the object may not be deleted
    // here; the event loop does it. release() empties m_run at once, which lets the next hunt
    // start.
    m_run.release()->deleteLater();
    m_runName.clear();
    if (e && h) {
        saveRecord(name);
        QByteArray line = "Hunt " + name + ": " + QByteArray::number(fresh.size()) + " new files";
        if (!h->category.isEmpty() && m_sources.queue) {
            const int filed = fileIntoCategory(m_sources.queue->all(), h->category, fresh);
            line +=
                ", " + QByteArray::number(filed) + " into the download manager's " + h->category;
        }
        if (passedOver > 0)
            line += "; " + QByteArray::number(passedOver) +
                    " servers were left out, searched or refused lately";
        note(MessageLog::Status, line + '.');
        // Counted before moveIntoList() takes the rows.
        const int count = int(fresh.size());
        const bool inBytes = m_sources.settings && m_sources.settings->values().filesizeinbyte;
        moveIntoList(m_finds, fresh, name, inBytes);
        setState(name, h->on ? HuntState::Idle : HuntState::Off);
        if (count > 0) Q_EMIT newFilesFound(name, count);
    }
    // Left to the event loop, so that the next run does not begin inside the signal of the one
    // just finished.
    QTimer::singleShot(0, this, &HuntScheduler::reschedule);
}

// Works for a running and a paused run alike. No rows are taken from the run, so nothing is filed
// or announced, and lastRun stays as it was.
void HuntScheduler::endRun()
{
    if (!m_run) return;
    const QByteArray name = std::exchange(m_runName, {});
    m_run.reset();
    if (!entry(name)) return;
    // When it searched each server still counts.
    saveRecord(name);
    const Hunt* h = hunt(name);
    setState(name, h && h->on ? HuntState::Idle : HuntState::Off);
}

void HuntScheduler::saveRecord(const QByteArray& name)
{
    Entry* e = entry(name);
    if (!e) return;
    // The record is given the addresses now in the server list before it is written. Without a
    // server list that step is left out and the record is saved as it stands.
    if (m_sources.servers) {
        QSet<QByteArray> rows;
        for (const ServerRow& row : m_sources.servers->rows())
            rows.insert(row.address);
        e->record.keepServers(rows);
    }
    const QString error = e->record.save(HuntRecord::filePath(m_appdir, name));
    if (!error.isEmpty())
        note(MessageLog::Error,
             "Could not save what hunt " + name + " has reported: " + error.toLocal8Bit());
}
