// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/queue/enginereport.h"
#include "client/queue/queuerunfile.h"
#include "client/queue/queuerunstate.h"
#include "client/queue/whoisprobe.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <chrono>

class DownloadHandoff;
class DownloadQueue;
class EngineProcess;

// One kept file as the queue run sees it.
struct QueueRun
{
    QByteArray key;
    QByteArray filename;
    QByteArray user;
    QByteArray server;
    QueueRunState state = QueueRunState::Idle;
    qint64 bytes = 0; // Running: received so far (a resumed part included)
    qint64 size = 0;
    qint64 rate = 0;   // Running: bytes per second over the last progress lines
    QByteArray reason; // Failed and Retry: why; Done: how
    QDateTime nextTry; // Retry: when
    int retriesUsed = 0;
    QByteArrayList log; // the engine's lines, the newest kMaxLogLines of them

    // "Running 42% 12.5 kB/s", "Retry at 21:40:00: Peer silent", "Failed: File not shared".
    QByteArray stateText() const;
    int percent() const;
};

// Runs the download manager's queue: the entries the user started, in the order of the
// list, each by an engine without its window (`trwdownload --headless --status-lines`,
// through the hand-off's information file), under two limits: at most downloadsAtOnce()
// engines together and at most one download from the same user at once. A failure that
// may pass is tried again after each of retryDelays in turn, then it is final; one that
// will not pass is final at once. The server's one refusal for both an offline user and
// a file not shared is told apart with a whois before that choice.
//
// The entries that were started are kept in "TRW.que.run" as they change, so that the
// next start (after a quit that left the engines running, or a kill) takes them back.
// An engine started for a file that another engine still downloads refuses; the entry
// then stays Running, followed through its local file, until that engine has finished
// it or gone.
//
// A second login of the same account to one server ends the first, so an engine's
// exchange with its server (login, request, answer) is never overlapped by another
// started here: the next engine (or whois) for that server starts only once the
// running one reported the answer.
class QueueRunner : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxLogLines = 2000;
    static constexpr int kRetries = 5;

    QueueRunner(DownloadQueue& queue, const DownloadHandoff& handoff, QObject* parent = nullptr);
    // Engines still followed are ended.
    ~QueueRunner() override;

    // --- set up ---
    int downloadsAtOnce() const { return m_limit; }
    void setDownloadsAtOnce(int count);
    // The folder the files go to (the `savepath` setting as a local folder).
    QString downloadFolder;
    // Tells an offline user from a file not shared after the server's one refusal for
    // both; without it such a refusal waits for its retry like an offline user.
    WhoisProbe whoisProbe;
    // How long the whois may take.
    std::chrono::milliseconds whoisTimeout{std::chrono::seconds(30)};
    // The waits before the five retries: 2, 4, 8, 16 and 32 minutes.
    std::array<std::chrono::milliseconds, kRetries> retryDelays{
        std::chrono::minutes(2), std::chrono::minutes(4), std::chrono::minutes(8),
        std::chrono::minutes(16), std::chrono::minutes(32)};
    // Multiplies every retry wait (tests, `--retry-scale`).
    void scaleRetryDelays(double factor);
    // Put before the engine's own options (tests: "--time-scale 0.01").
    QStringList engineOptions;
    // How often a file another engine downloads is looked at.
    std::chrono::milliseconds elsewhereInterval{std::chrono::seconds(5)};

    // --- what the user does ---
    // Entries that are not waiting or running yet join the run (a failed one starts
    // over); the others are left as they are.
    void start(const QByteArrayList& keys);
    void startCategory(int category);
    // Ends the engines of these entries and takes them out of the run.
    void stop(const QByteArrayList& keys);
    void stopCategory(int category);
    void stopAll();
    // The client quits and leaves the engines downloading: they are no longer followed.
    void leaveRunning();
    // At the client's start: an entry whose local file is whole is Done.
    void markCompleteFiles();
    // At the client's start: markCompleteFiles(), then the entries the last session had
    // started wait again. With nothing left to run, the run ends at once (finished()).
    void resumeAtStart();
    // Done entries leave the table (and so "TRW.que").
    void removeCompleted();

    // --- what it shows ---
    const QueueRun* run(const QByteArray& key) const;
    QueueRunState state(const QByteArray& key) const;
    int runningCount() const;
    // Something waits, runs or waits for a retry.
    bool active() const;
    // The local file an entry's engine writes.
    QString localFile(const QByteArray& key) const;

Q_SIGNALS:
    void runChanged(const QByteArray& key);
    // The first completion of this file in this client: the tray message.
    void downloadComplete(const QByteArray& filename);
    // One line for the message log or stderr.
    void logLine(const QByteArray& line);
    // The last entry that waited or ran has ended (Done or Failed).
    void finished();

private:
    QueueRun* runOf(const QByteArray& key);
    QueueRun& ensureRun(const QByteArray& key);
    void setState(QueueRun& run, QueueRunState next);
    void requestSchedule();
    void schedule();
    bool userBusy(const QByteArray& user) const;
    bool serverHeld(const QByteArray& server, const QByteArray& key) const;
    void holdServer(const QByteArray& server, const QByteArray& key, bool hold);
    void launch(QueueRun& run);
    void onOutput(const QByteArray& key);
    void onStatus(QueueRun& run, const EngineStatusLine& status);
    void onEngineEnded(const QByteArray& key, bool normalExit, int exitCode);
    void decide(QueueRun& run, const EngineEnd& end);
    void askWhois(QueueRun& run);
    void endWhois(const QByteArray& key, quint64 serial, const EngineEnd& end);
    void dropWhois(const QByteArray& key);
    void endEngine(const QByteArray& key);
    void addLog(QueueRun& run, const QByteArray& line);
    void armRetryTimer();
    void retryDue();
    void checkElsewhere();
    void endEngineElsewhere(const QByteArray& key);
    const QSet<QByteArray>& lastSession();
    void requestRunSave();
    void saveRun();

    DownloadQueue& m_queue;
    const DownloadHandoff& m_handoff;
    int m_limit = 3;
    QHash<QByteArray, QueueRun> m_runs;
    QHash<QByteArray, EngineProcess*> m_engines;
    QHash<QByteArray, EngineLineSplitter> m_splitters;
    QHash<QByteArray, QElapsedTimer> m_rateClocks;
    struct RunningWhois
    {
        QObject* handle = nullptr; // owned: deleting it ends the whois
        quint64 serial = 0;        // an answer of an earlier whois is not this one's
    };
    QHash<QByteArray, RunningWhois> m_whois;
    quint64 m_whoisSerial = 0;
    QSet<QByteArray> m_whoisPending; // refused entries whose whois waits for the server
    QHash<QByteArray, QByteArray> m_serverHeldBy; // server -> the entry in its exchange
    QHash<QByteArray, QDeadlineTimer> m_retryDue;
    QSet<QByteArray> m_announced; // files whose completion was announced
    QTimer m_retryTimer;
    QueueRunFile m_runFile;
    QSet<QByteArray> m_lastSession; // what "TRW.que.run" held at the start, read once
    bool m_lastSessionRead = false;
    QTimer m_runSave;             // the started entries changed and are not written yet
    QSet<QByteArray> m_elsewhere; // Running entries whose file another engine downloads
    QTimer m_elsewhereTimer;
    bool m_scheduleQueued = false;
    bool m_wasActive = false;
};
