// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/queue/queuerunner.h"

#include "client/queue/downloadhandoff.h"
#include "client/queue/downloadqueue.h"
#include "client/queue/engineprocess.h"
#include "common/downloadinfo.h"
#include "common/locknames.h"
#include "common/names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <algorithm>

#include <csignal>
#include <sys/types.h>

using State = QueueRunState;

// Builds the text for the state column. With 420 of 1000 bytes and a rate of 1536, a running entry
// reads 42% and 1.5 kB/s behind the state's name; while the size is not known, both are left out.
QByteArray QueueRun::stateText() const
{
    QByteArray text = QueueRunStateName(state);
    switch (state) {
    case State::Running:
        if (size > 0)
            text += ' ' + QByteArray::number(percent()) + "% " +
                    QByteArray::number(double(rate) / 1024.0, 'f', 1) + " kB/s";
        if (!reason.isEmpty()) text += " (" + reason + ')';
        break;
    case State::Retry:
        text += " at " + nextTry.toString(QStringLiteral("HH:mm:ss")).toLatin1() + ": " + reason;
        break;
    case State::Failed:
        text += ": " + reason;
        break;
    case State::Done:
        if (!reason.isEmpty()) text += " (" + reason + ')';
        break;
    case State::Idle:
    case State::Waiting:
        break;
    }
    return text;
}

int QueueRun::percent() const
{
    // Rounds down, so 999 of 1000 bytes is 99. The limit matters when a local file followed by
    // checkElsewhere() is bigger than the entry's size.
    return size > 0 ? int(std::clamp<qint64>(bytes * 100 / size, 0, 100)) : 0;
}

QueueRunner::QueueRunner(DownloadQueue& queue, const DownloadHandoff& handoff, QObject* parent)
    : QObject(parent), downloadFolder(DefaultDownloadFolder()), m_queue(queue), m_handoff(handoff),
      m_runFile(QFileInfo(queue.filePath()).absolutePath())
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &QueueRunner::retryDue);
    m_elsewhereTimer.setSingleShot(true);
    connect(&m_elsewhereTimer, &QTimer::timeout, this, &QueueRunner::checkElsewhere);
    // Written once control is back in the event loop: one write for many changes.
    m_runSave.setSingleShot(true);
    m_runSave.setInterval(0);
    connect(&m_runSave, &QTimer::timeout, this, &QueueRunner::saveRun);
    // A removed entry leaves the run with its engine.
    connect(&queue.all(), &QueueModel::edited, this, [this] {
        // A copy, because the loop takes entries out of m_runs.
        const QList<QByteArray> keys = m_runs.keys();
        for (const QByteArray& key : keys)
            if (!m_queue.all().contains(key)) {
                // Before the run is removed, since endEngine() looks up its server there to
                // release the hold.
                endEngine(key);
                m_runs.remove(key);
                m_retryDue.remove(key);
                requestRunSave();
            }
        requestSchedule();
    });
}

QueueRunner::~QueueRunner()
{
    // The engines end with the runner, but what was started is started again next time.
    if (m_runSave.isActive()) saveRun();
    // endEngine() leaves the run's state alone, so entries that were running were saved as started
    // just above.
    const QList<QByteArray> keys = m_engines.keys();
    for (const QByteArray& key : keys)
        endEngine(key);
    // What is left are queries of entries whose engine had ended already. They are deleted at
    // once, as the event loop may not come round again for a deleteLater().
    for (const RunningWhois& whois : std::as_const(m_whois))
        delete whois.handle;
}

void QueueRunner::setDownloadsAtOnce(int count)
{
    // With a limit of 0 nothing would ever be launched.
    m_limit = std::max(1, count);
    requestSchedule();
}

void QueueRunner::scaleRetryDelays(double factor)
{
    // Retries already set keep their time, as m_retryDue holds finished deadlines.
    for (std::chrono::milliseconds& delay : retryDelays)
        delay = std::chrono::milliseconds(qint64(double(delay.count()) * factor));
}

QueueRun* QueueRunner::runOf(const QByteArray& key)
{
    const auto found = m_runs.find(key);
    return found == m_runs.end() ? nullptr : &found.value();
}

const QueueRun* QueueRunner::run(const QByteArray& key) const
{
    const auto found = m_runs.constFind(key);
    return found == m_runs.constEnd() ? nullptr : &found.value();
}

QueueRunState QueueRunner::state(const QByteArray& key) const
{
    const QueueRun* r = run(key);
    return r ? r->state : State::Idle;
}

// Gives the run of an entry, making it on first use from the queue's own fields. An empty key
// marks a new run. The key should be in the queue, as start() checks first; otherwise a blank run
// stays in m_runs.
QueueRun& QueueRunner::ensureRun(const QByteArray& key)
{
    QueueRun& r = m_runs[key];
    if (r.key.isEmpty()) {
        for (const QueueEntry& e : m_queue.all().entries()) {
            if (e.key != key) continue;
            r.key = e.key;
            r.filename = e.filename;
            r.user = e.user;
            r.server = e.server;
            // The size from the key serves until the engine reports one of its own.
            r.size = parseFileKey(e.key).filesize.toLongLong();
            break;
        }
    }
    return r;
}

// The way every change of state goes, so that saving, retry deadlines, announcements and
// scheduling keep up with it. Set `reason` and `bytes` before the call for Done, Failed and Retry:
// the signals below are sent during it and their receivers read the run.
void QueueRunner::setState(QueueRun& run, QueueRunState next)
{
    Q_ASSERT_X(QueueRunMoveAllowed(run.state, next), "QueueRunner::setState",
               "illegal queue entry move");
    // In a release build the assertion is gone, so a move that is not allowed is ignored here.
    if (!QueueRunMoveAllowed(run.state, next)) return;
    const auto started = [](State s) {
        return s == State::Waiting || s == State::Running || s == State::Retry;
    };
    // Compared before the state is overwritten. Only entering or leaving the started group changes
    // the run file; Waiting to Running does not.
    if (started(run.state) != started(next)) requestRunSave();
    run.state = next;
    // The run's end is told once everything that was started has ended, even when it
    // all ended before the next look at the queue.
    if (next == State::Waiting || next == State::Running || next == State::Retry)
        m_wasActive = true;
    // A deadline belongs to the Retry state only. decide() enters it before it moves the run to
    // Retry, which is why that state is spared here.
    if (next != State::Retry) m_retryDue.remove(run.key);
    if (next == State::Waiting || next == State::Idle) {
        run.reason.clear();
        run.rate = 0;
    }
    // m_announced keeps the key for as long as the runner lives, so a file is announced once.
    if (next == State::Done && !m_announced.contains(run.key)) {
        m_announced.insert(run.key);
        Q_EMIT downloadComplete(run.filename);
    }
    Q_EMIT runChanged(run.key);
    requestSchedule();
}

int QueueRunner::runningCount() const
{
    // Running also covers entries without an engine of their own: those waiting for a whois and
    // those followed in an engine started before. All of them take a slot.
    return int(std::count_if(m_runs.cbegin(), m_runs.cend(),
                             [](const QueueRun& r) { return r.state == State::Running; }));
}

bool QueueRunner::active() const
{
    return std::any_of(m_runs.cbegin(), m_runs.cend(), [](const QueueRun& r) {
        return r.state == State::Waiting || r.state == State::Running || r.state == State::Retry;
    });
}

void QueueRunner::start(const QByteArrayList& keys)
{
    for (const QByteArray& key : keys) {
        if (!m_queue.all().contains(key)) continue;
        QueueRun& r = ensureRun(key);
        // Entries waiting, running, set for a retry or done are left as they are, so starting a
        // whole category twice does no harm.
        if (r.state != State::Idle && r.state != State::Failed) continue;
        // A start by hand gives the full number of retries again; launch() does not touch the
        // count.
        r.retriesUsed = 0;
        setState(r, State::Waiting);
    }
}

void QueueRunner::startCategory(int category)
{
    QByteArrayList keys;
    for (const QueueEntry& e : m_queue.all().entriesOf(category))
        keys << e.key;
    start(keys);
}

void QueueRunner::stop(const QByteArrayList& keys)
{
    for (const QByteArray& key : keys) {
        QueueRun* r = runOf(key);
        // A failed entry goes back to Idle too, while a done one stays done.
        if (!r || r->state == State::Idle || r->state == State::Done) continue;
        // The engine goes first; endEngine() disconnects it, so its end cannot be judged and set
        // the entry to Retry.
        endEngine(key);
        setState(*r, State::Idle);
    }
}

void QueueRunner::stopCategory(int category)
{
    QByteArrayList keys;
    for (const QueueEntry& e : m_queue.all().entriesOf(category))
        keys << e.key;
    stop(keys);
}

void QueueRunner::stopAll()
{
    stop(m_runs.keys());
}

void QueueRunner::leaveRunning()
{
    const QList<QByteArray> keys = m_engines.keys();
    for (const QByteArray& key : keys) {
        // Taken out of m_engines without endEngine(), which would kill the process. The run stays
        // Running, so its key remains in the run file for the next start.
        EngineProcess* engine = m_engines.take(key);
        engine->leaveRunning();
        delete engine;
        holdServer(m_runs[key].server, key, false);
    }
}

QString QueueRunner::localFile(const QByteArray& key) const
{
    // The engine's own naming: the display name, cut at the last '/'.
    QByteArray name = DisplayName(parseFileKey(key).filename);
    const qsizetype nul = name.indexOf('\0');
    if (nul >= 0) name.truncate(nul);
    const qsizetype slash = name.lastIndexOf('/');
    // "music/live/song.ogg" becomes "song.ogg", so the path stays inside the download folder.
    if (slash >= 0) name = name.sliced(slash + 1);
    // These name no file; callers take the empty path as nothing to follow.
    if (name.isEmpty() || name == "." || name == "..") return {};
    return QDir(downloadFolder).filePath(QString::fromLatin1(name));
}

void QueueRunner::markCompleteFiles()
{
    for (const QueueEntry& e : m_queue.all().entries()) {
        const QString path = localFile(e.key);
        if (path.isEmpty()) continue;
        const QFileInfo file(path);
        bool ok = false;
        const qint64 size = parseFileKey(e.key).filesize.toLongLong(&ok);
        // Only a file of exactly the size in the key counts as whole; a key without a readable
        // size never does.
        if (!ok || !file.isFile() || file.size() != size) continue;
        QueueRun& r = ensureRun(e.key);
        // A running or failed entry, or one set for a retry, keeps its state even when the file is
        // whole.
        if (r.state != State::Idle && r.state != State::Waiting) continue;
        r.bytes = size;
        r.reason = "the local file is whole";
        // Announced already by the run that completed it.
        m_announced.insert(e.key);
        setState(r, State::Done);
    }
}

void QueueRunner::resumeAtStart()
{
    // First, so that a file finished since the last session becomes Done and is not started again
    // below.
    markCompleteFiles();
    QByteArrayList again;
    bool done = false;
    for (const QByteArray& key : lastSession()) {
        if (!m_queue.all().contains(key)) continue;
        const State s = state(key);
        if (s == State::Idle) again << key;
        if (s == State::Done) done = true;
    }
    if (!again.isEmpty())
        Q_EMIT logLine("Starting again " + QByteArray::number(again.size()) +
                       " download(s) of the last session");
    start(again);
    // What the last session finished leaves the queue once this run is over, at once
    // when nothing is left to run.
    if (done) {
        // Nothing may have been started in this session, and schedule() emits finished() only
        // after this flag was set.
        m_wasActive = true;
        requestSchedule();
    }
    requestRunSave();
}

const QSet<QByteArray>& QueueRunner::lastSession()
{
    if (m_lastSessionRead) return m_lastSession;
    // Set before loading, so the file is read once, even when it turns out unusable. A second read
    // would see what this session has saved.
    m_lastSessionRead = true;
    const QueueRunFile::Loaded loaded = m_runFile.load();
    if (!loaded.problem.isEmpty()) Q_EMIT logLine(loaded.problem);
    m_lastSession = QSet<QByteArray>(loaded.keys.cbegin(), loaded.keys.cend());
    return m_lastSession;
}

void QueueRunner::requestRunSave()
{
    // Starting the timer again while it is active only restarts it, so many requests still end in
    // one save.
    m_runSave.start();
}

void QueueRunner::saveRun()
{
    // The destructor calls this directly, so a save still waiting on the timer is dropped.
    m_runSave.stop();
    // What the last session started and this one has not taken up (a windowless run of
    // another category) stays for the next start.
    const QSet<QByteArray>& last = lastSession();
    QByteArrayList keys;
    // Walking the queue leaves out keys whose entry is gone. An entry of the last session without
    // a run here is kept; once it has a run, its state alone decides.
    for (const QueueEntry& e : m_queue.all().entries()) {
        const State s = state(e.key);
        if (s == State::Waiting || s == State::Running || s == State::Retry ||
            (!m_runs.contains(e.key) && last.contains(e.key)))
            keys << e.key;
    }
    const QByteArray problem = m_runFile.save(keys);
    if (!problem.isEmpty())
        Q_EMIT logLine("Could not save TRW.que.run, the old file is kept: " + problem);
}

void QueueRunner::removeCompleted()
{
    QByteArrayList done;
    for (const QueueRun& r : std::as_const(m_runs))
        if (r.state == State::Done) done << r.key;
    for (const QByteArray& key : done) {
        // Before the entry goes: removeEntry() emits edited(), whose handler would otherwise find
        // the run and end it a second time.
        m_runs.remove(key);
        m_queue.all().removeEntry(key);
    }
}

void QueueRunner::requestSchedule()
{
    // One look at the queue serves all changes made before it runs.
    if (m_scheduleQueued) return;
    m_scheduleQueued = true;
    // From the event loop: a change made inside an engine's or the model's signal must
    // not start or end engines under that signal.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduleQueued = false;
            schedule();
        },
        Qt::QueuedConnection);
}

bool QueueRunner::userBusy(const QByteArray& user) const
{
    // Compares the user name alone, whatever the server: one download at a time from each user.
    return std::any_of(m_runs.cbegin(), m_runs.cend(), [&user](const QueueRun& r) {
        return r.state == State::Running && r.user == user;
    });
}

bool QueueRunner::serverHeld(const QByteArray& server, const QByteArray& key) const
{
    // The holder itself is not blocked by its own hold.
    const auto holder = m_serverHeldBy.constFind(server);
    return holder != m_serverHeldBy.constEnd() && holder.value() != key;
}

void QueueRunner::holdServer(const QByteArray& server, const QByteArray& key, bool hold)
{
    if (hold) {
        // The first holder stays: a key asking while another holds the server changes nothing.
        if (!serverHeld(server, key)) m_serverHeldBy.insert(server, key);
        return;
    }
    const auto holder = m_serverHeldBy.find(server);
    // Only the holder can release, so an engine reporting a later state does not free a server
    // that another entry is logging in to.
    if (holder != m_serverHeldBy.end() && holder.value() == key) {
        m_serverHeldBy.erase(holder);
        requestSchedule();
    }
}

void QueueRunner::schedule()
{
    // Refusals waiting to be looked into come first: their entries hold a slot already.
    const QList<QByteArray> pending = m_whoisPending.values();
    // A copy, because askWhois() and the removal below change m_whoisPending.
    for (const QByteArray& key : pending) {
        QueueRun* r = runOf(key);
        if (!r || r->state != State::Running) {
            m_whoisPending.remove(key);
            continue;
        }
        // A whois needs the server too, so it waits while another entry is in its exchange there;
        // the release calls schedule() again.
        if (!serverHeld(r->server, key)) askWhois(*r);
    }
    for (const QueueEntry& e : m_queue.all().entries()) {
        if (runningCount() >= m_limit) break;
        QueueRun* r = runOf(e.key);
        if (!r || r->state != State::Waiting) continue;
        // Passed over rather than waited for: with a limit of 2 and the first entry running, a
        // second from the same user is skipped and a third from another user on a free server
        // starts.
        if (userBusy(r->user) || serverHeld(r->server, r->key)) continue;
        // A launch can fail at once and free its slot, which is why the running entries are
        // counted anew for every entry.
        launch(*r);
    }
    const bool nowActive = active();
    // The flag makes finished() come once for each stretch of activity, not on every look at an
    // idle queue.
    if (m_wasActive && !nowActive) {
        m_wasActive = false;
        Q_EMIT finished();
    }
}

void QueueRunner::launch(QueueRun& run)
{
    // A copy for the handlers below, which may run after the run has left m_runs.
    const QByteArray key = run.key;
    run.log.clear();
    run.bytes = 0;
    run.rate = 0;
    run.reason.clear();
    // Takes the slot before anything can fail, so each failure below is a move from Running to
    // Failed.
    setState(run, State::Running);
    m_elsewhere.remove(key);
    const HandoffResult info =
        m_handoff.writeInfoFile(HandoffCaller::DownloadManager, run.filename, run.key, run.user,
                                run.server, downloadFolder);
    if (!info.infoFileWritten) {
        run.reason = "Folder cannot be written: " + info.text.toLocal8Bit();
        setState(run, State::Failed);
        return;
    }
    auto* engine = new EngineProcess(this);
    m_engines.insert(key, engine);
    m_splitters.insert(key, EngineLineSplitter());
    m_rateClocks[key].start();
    // Held from the start, before the first state line comes, so that schedule() does not launch a
    // second entry on this server meanwhile.
    holdServer(run.server, key, true);
    // Puts the error output in the same stream, so its lines also reach the log that judge()
    // searches.
    engine->setProcessChannelMode(QProcess::MergedChannels);
    engine->setProcessEnvironment(m_handoff.engineEnvironment());
    connect(engine, &QProcess::readyReadStandardOutput, this, [this, key] { onOutput(key); });
    connect(engine, &QProcess::finished, this,
            [this, key](int exitCode, QProcess::ExitStatus status) {
                onEngineEnded(key, status == QProcess::NormalExit, exitCode);
            });
    connect(engine, &QProcess::errorOccurred, this, [this, key, engine](QProcess::ProcessError e) {
        // After this error QProcess sends no finished(), so the run is ended here. After a crash
        // finished() follows, and onEngineEnded() decides.
        if (e != QProcess::FailedToStart) return;
        QueueRun* r = runOf(key);
        // Read before endEngine(), which gives the engine up for deletion.
        const QByteArray why = engine->errorString().toLocal8Bit();
        endEngine(key);
        if (!r || r->state != State::Running) return;
        decide(*r, {EngineEnd::Verdict::Final, "The engine could not be started: " + why});
    });
    Q_EMIT logLine("Starting download of " + run.filename + " from " + run.user + " on " +
                   run.server);
    QStringList args = engineOptions;
    args << QStringLiteral("--headless") << QStringLiteral("--status-lines")
         << QStringLiteral("--save-beside") << quoteCommandLinePath(info.infoFilePath);
    engine->start(m_handoff.enginePath, args);
}

void QueueRunner::addLog(QueueRun& run, const QByteArray& line)
{
    run.log.append(line);
    // The oldest line goes, so judge() sees the last kMaxLogLines lines, where the end of the run
    // is told.
    if (run.log.size() > kMaxLogLines) run.log.removeFirst();
}

void QueueRunner::onOutput(const QByteArray& key)
{
    EngineProcess* engine = m_engines.value(key);
    QueueRun* r = runOf(key);
    if (!engine || !r) return;
    // A line without its end stays in the splitter until more output comes or the engine ends.
    const QByteArrayList lines = m_splitters[key].feed(engine->readAllStandardOutput());
    for (const QByteArray& line : lines) {
        // Status lines go into the log as well, because judge() looks for the end line there.
        addLog(*r, line);
        const EngineStatusLine status = EngineStatusLine::parse(line);
        if (status.kind != EngineStatusLine::Kind::None) onStatus(*r, status);
    }
    // The log grew: an open log view follows it.
    if (!lines.isEmpty()) Q_EMIT runChanged(key);
}

void QueueRunner::onStatus(QueueRun& run, const EngineStatusLine& status)
{
    switch (status.kind) {
    case EngineStatusLine::Kind::State:
        // Each state line sets or releases the hold, so the server is free for the next entry as
        // soon as the engine has moved on from its exchange.
        holdServer(run.server, run.key, EngineStateHoldsServer(status.state));
        return;
    case EngineStatusLine::Kind::Progress: {
        QElapsedTimer& clock = m_rateClocks[run.key];
        const qint64 ms = clock.restart();
        // Bytes per second since the last report: from 1000 to 51000 bytes in 500 ms gives 50000 *
        // 1000 / 500 = 100000. With no time passed or a smaller count the old rate stays.
        if (ms > 0 && status.bytes >= run.bytes) run.rate = (status.bytes - run.bytes) * 1000 / ms;
        run.bytes = status.bytes;
        if (status.size > 0) run.size = status.size;
        return;
    }
    case EngineStatusLine::Kind::End:
        // Frees the server before the process has gone; the verdict still waits for the exit
        // status.
        holdServer(run.server, run.key, false);
        return;
    case EngineStatusLine::Kind::None:
        return;
    }
}

void QueueRunner::onEngineEnded(const QByteArray& key, bool normalExit, int exitCode)
{
    QueueRun* r = runOf(key);
    EngineProcess* engine = m_engines.value(key);
    if (engine && r) {
        // Reads what is still in the pipe, then the last line without an end. Both must come
        // before endEngine(), which removes the splitter, and before judge(), which needs the full
        // log.
        onOutput(key);
        for (const QByteArray& line : m_splitters[key].finish())
            addLog(*r, line);
    }
    endEngine(key);
    if (!r || r->state != State::Running) return;
    decide(*r, EngineEnd::judge(normalExit, exitCode, r->log));
}

// Clears everything kept for a key besides its run: splitter, clock, whois, server hold and
// process. It does not change the run's state, which is left to the caller, and does no harm for a
// key that has no engine.
void QueueRunner::endEngine(const QByteArray& key)
{
    m_splitters.remove(key);
    m_rateClocks.remove(key);
    m_whoisPending.remove(key);
    if (m_elsewhere.remove(key)) endEngineElsewhere(key);
    dropWhois(key);
    if (QueueRun* r = runOf(key)) holdServer(r->server, key, false);
    EngineProcess* engine = m_engines.take(key);
    if (!engine) return;
    // From here the process can no longer report back, so its end does not start a decision on an
    // entry that was stopped or launched again.
    engine->disconnect(this);
    if (engine->state() == QProcess::NotRunning) {
        // Not deleted directly, as this can be called from one of the engine's own signals.
        engine->deleteLater();
        return;
    }
    // kill() does not wait, so the object stays until the process has really ended.
    connect(engine, &QProcess::finished, engine, &QObject::deleteLater);
    engine->kill();
}

// Turns a verdict into the entry's next state. Complete and Final end the run, MayPass leads to a
// retry or, with none left, to Failed. AskWhois and Elsewhere leave the entry Running, so it keeps
// its slot until endWhois() or checkElsewhere() settles it.
void QueueRunner::decide(QueueRun& run, const EngineEnd& end)
{
    using V = EngineEnd::Verdict;
    run.rate = 0;
    switch (end.verdict) {
    case V::Complete:
        run.reason = end.reason;
        // The last progress line may have come before the last bytes, so the count is filled up to
        // 100%.
        if (run.size > 0) run.bytes = run.size;
        Q_EMIT logLine("Download Complete: " + run.filename);
        setState(run, State::Done);
        return;
    case V::AskWhois:
        run.reason = "asking whether " + run.user + " is online";
        m_whoisPending.insert(run.key);
        Q_EMIT runChanged(run.key);
        requestSchedule();
        return;
    case V::Final:
        run.reason = end.reason;
        Q_EMIT logLine("Download failed: " + run.filename + ": " + end.reason);
        setState(run, State::Failed);
        return;
    case V::Elsewhere:
        run.reason = end.reason;
        m_elsewhere.insert(run.key);
        Q_EMIT logLine("Download of " + run.filename + " goes on in an engine started before");
        Q_EMIT runChanged(run.key);
        checkElsewhere();
        return;
    case V::MayPass:
        break;
    }
    if (run.retriesUsed >= kRetries) {
        // The first run is counted with its retries, hence one more than kRetries.
        run.reason = end.reason + " (tried " + QByteArray::number(kRetries + 1) + " times)";
        Q_EMIT logLine("Download failed: " + run.filename + ": " + run.reason);
        setState(run, State::Failed);
        return;
    }
    // Indexed before the count goes up: the first failure waits retryDelays[0], the second
    // retryDelays[1]. There must be a delay for each of the kRetries retries.
    const std::chrono::milliseconds wait = retryDelays[size_t(run.retriesUsed)];
    ++run.retriesUsed;
    run.reason = end.reason;
    run.nextTry = QDateTime::currentDateTime().addMSecs(wait.count());
    m_retryDue.insert(run.key, QDeadlineTimer(wait));
    Q_EMIT logLine("Download of " + run.filename + " will be tried again at " +
                   run.nextTry.toString(QStringLiteral("HH:mm:ss")).toLatin1() + ": " + end.reason);
    setState(run, State::Retry);
    armRetryTimer();
}

void QueueRunner::askWhois(QueueRun& run)
{
    const QByteArray key = run.key;
    // Taken off the list first, so the next schedule() does not ask a second time.
    m_whoisPending.remove(key);
    if (!whoisProbe) {
        decide(run, {EngineEnd::Verdict::MayPass, "User offline or file not shared (no whois)"});
        return;
    }
    // The query counts as an exchange with the server, and no other entry is launched there until
    // endWhois() releases it.
    holdServer(run.server, key, true);
    // Marks this one query. If an entry is stopped and asked about again, an answer with serial 7
    // is ignored once serial 8 is kept in m_whois.
    const quint64 serial = ++m_whoisSerial;
    // Answers come back from the event loop: a probe may answer inside its own start,
    // before its handle is kept here.
    auto done = [this, key, serial](const WhoisAnswer& answer) {
        QMetaObject::invokeMethod(
            this,
            [this, key, serial, answer] {
                switch (answer.kind) {
                case WhoisAnswer::Kind::Online:
                    endWhois(key, serial,
                             {EngineEnd::Verdict::Final, "File not shared (the user is online)"});
                    return;
                case WhoisAnswer::Kind::Offline:
                    endWhois(key, serial,
                             {EngineEnd::Verdict::MayPass,
                              "User offline (the server says: not currently online)"});
                    return;
                case WhoisAnswer::Kind::Error:
                    endWhois(key, serial,
                             {EngineEnd::Verdict::MayPass,
                              "User offline or file not shared (whois: " + answer.text + ')'});
                    return;
                }
            },
            Qt::QueuedConnection);
    };
    std::unique_ptr<QObject> handle = whoisProbe(run.user, run.server, done);
    // A probe may return no handle; an empty object then takes its place as owner of the deadline
    // timer.
    if (!handle) handle = std::make_unique<QObject>();
    // A child of the handle, so dropping the whois also ends its deadline.
    auto* deadline = new QTimer(handle.get());
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, key, serial] {
        endWhois(key, serial,
                 {EngineEnd::Verdict::MayPass,
                  "User offline or file not shared (the whois got no answer)"});
    });
    deadline->start(whoisTimeout);
    m_whois.insert(key, {handle.release(), serial});
}

void QueueRunner::dropWhois(const QByteArray& key)
{
    const RunningWhois whois = m_whois.take(key);
    if (!whois.handle) return;
    whois.handle->disconnect(this);
    // Deleted later, because the timeout that leads here comes from a child of this handle.
    whois.handle->deleteLater();
}

void QueueRunner::endWhois(const QByteArray& key, quint64 serial, const EngineEnd& end)
{
    const auto found = m_whois.constFind(key);
    // Answer and deadline both end here; the first one removes the entry, so the other finds
    // nothing and does nothing.
    if (found == m_whois.constEnd() || found->serial != serial) return;
    dropWhois(key);
    QueueRun* r = runOf(key);
    if (!r) return;
    // Released before decide(), so the server is free whatever the verdict, even when the entry is
    // no longer running.
    holdServer(r->server, key, false);
    if (r->state == State::Running) decide(*r, end);
}

void QueueRunner::endEngineElsewhere(const QByteArray& key)
{
    // The engine is found through the lock it holds on the file; only an engine of this
    // machine that is still the program named there is ended, never a process that took
    // over its number.
    const QString path = localFile(key);
    if (path.isEmpty()) return;
    // Used only to read who holds the lock; it is never locked here.
    const QLockFile lock(LocalFileLockPath(path));
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0 ||
        pid == QCoreApplication::applicationPid() || host != QSysInfo::machineHostName())
        return;
    const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    // A link that cannot be read gives an empty name, which does not match, and the process is
    // left alone.
    if (QFileInfo(program).fileName() != QFileInfo(m_handoff.enginePath).fileName()) return;
    const QueueRun* r = runOf(key);
    Q_EMIT logLine("Ending the engine started before for " + (r ? r->filename : key));
    ::kill(pid_t(pid), SIGTERM);
}

void QueueRunner::checkElsewhere()
{
    const QList<QByteArray> keys = m_elsewhere.values();
    for (const QByteArray& key : keys) {
        QueueRun* r = runOf(key);
        // An entry that was stopped, or that has an engine of its own by now, is no longer
        // followed through the file.
        if (!r || r->state != State::Running || m_engines.contains(key)) {
            m_elsewhere.remove(key);
            continue;
        }
        const QString path = localFile(key);
        if (path.isEmpty()) {
            // No file to follow: the entry's own engine says what is wrong with its name.
            m_elsewhere.remove(key);
            setState(*r, State::Waiting);
            continue;
        }
        const QFileInfo file(path);
        bool ok = false;
        const qint64 size = parseFileKey(key).filesize.toLongLong(&ok);
        // Asked before the lock, so an engine that finished and went away counts as complete and
        // not as one that gave up.
        if (ok && file.isFile() && file.size() == size) {
            m_elsewhere.remove(key);
            decide(*r, {EngineEnd::Verdict::Complete, "completed by an engine started before"});
            continue;
        }
        // Free again: the other engine has gone without the whole file, and this entry
        // takes its turn again, without counting as a retry.
        QLockFile probe(LocalFileLockPath(path));
        // With 0 a lock never counts as stale because of its age, so a download that runs for
        // hours keeps it; Qt's default is 30 seconds.
        probe.setStaleLockTime(0);
        if (probe.tryLock(0)) {
            // Given back at once, since the entry's own engine has to take this lock when it is
            // launched.
            probe.unlock();
            m_elsewhere.remove(key);
            Q_EMIT logLine("The engine started before for " + r->filename +
                           " has ended; its download starts again");
            setState(*r, State::Waiting);
            continue;
        }
        if (file.isFile() && file.size() != r->bytes) {
            // With no output to read, the size of the growing file stands in for the progress
            // lines.
            r->bytes = file.size();
            Q_EMIT runChanged(key);
        }
    }
    // The timer fires once and is set again here while entries are left to follow. One already
    // running is not restarted, so a new entry does not put off the next look.
    if (m_elsewhere.isEmpty())
        m_elsewhereTimer.stop();
    else if (!m_elsewhereTimer.isActive())
        m_elsewhereTimer.start(elsewhereInterval);
}

void QueueRunner::armRetryTimer()
{
    qint64 soonest = -1;
    for (const QDeadlineTimer& due : std::as_const(m_retryDue)) {
        // 0 for a deadline that has passed, so the timer then fires on the next turn of the event
        // loop.
        const qint64 left = due.remainingTime();
        if (soonest < 0 || left < soonest) soonest = left;
    }
    if (soonest < 0) {
        m_retryTimer.stop();
        return;
    }
    // At most a day, which fits the timer's int. A retry 30 hours away wakes it after 24 hours,
    // finds nothing due and sets it for the remaining 6.
    m_retryTimer.start(int(std::min<qint64>(soonest, 24 * 3600 * 1000)));
}

void QueueRunner::retryDue()
{
    QByteArrayList due;
    // Collected first, because the removal and setState() below both change m_retryDue.
    for (auto it = m_retryDue.cbegin(); it != m_retryDue.cend(); ++it)
        if (it.value().hasExpired()) due << it.key();
    for (const QByteArray& key : due) {
        m_retryDue.remove(key);
        if (QueueRun* r = runOf(key); r && r->state == State::Retry) setState(*r, State::Waiting);
    }
    // Sets the timer for the next deadline, or stops it when none is left.
    armRetryTimer();
}
