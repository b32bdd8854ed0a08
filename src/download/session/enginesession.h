// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "download/session/attemptlimits.h"
#include "download/session/attemptstate.h"
#include "download/session/enginedisplay.h"
#include "download/session/sourcetrail.h"
#include "download/session/startupplan.h"

class PeerLink;
class QLockFile;
class PeerTransfer;
class QTcpServer;
class QTimer;
class ServerExchange;
class socks5;
class trw;

// The download engine without its window: one attempt after another of the start-up
// sequence, the server exchange, the listener for firewalled peers and the peer transfer,
// then the end verdict. Its attempt is one state machine; the window (or the headless
// runner) shows the display model and reacts to the signals; it never drives the protocol.
class EngineSession : public QObject
{
    Q_OBJECT

public:
    using Outcome = EngineOutcome;
    using AttemptState = EngineAttempt;

    explicit EngineSession(QObject* parent = nullptr);
    ~EngineSession() override;

    // --- set up before start() ---
    // The data folder holding "TRW.ini" (TRW_HOME, else the configuration folder).
    void setAppDir(const QString& dir) { m_appDir = dir; }
    QString appDir() const { return m_appDir; }
    // The engine's whole command-line text; quotes are removed as the info file rules say.
    void setCommandLine(const QString& text) { m_commandLine = text; }
    // Save the file beside the information file instead of in the saved folder: the
    // search client writes that file into the folder the user chose on screen, which
    // "TRW.ini" holds only once the options are saved.
    void setSaveBesideInfoFile(bool on) { m_plan.saveBesideInfoFile = on; }
    // `loadfilename`: asked once, on the first run, when the command line holds no path.
    // Returns the chosen path or an empty text. Without it an empty path ends the program.
    std::function<QString()> loadfilename;
    // Expands a finished Wrapster archive and calls `done` when it has finished. Without
    // it a Wrapster archive is left as it is.
    std::function<void(const QString& archive, const QString& folder, std::function<void()> done)>
        unpacker;

    // Runs the start-up sequence (first run). Returns at once; everything else follows
    // from the event loop.
    void start();

    // --- durations (the system's values; tests set them short) ---
    std::chrono::milliseconds queryInterval{1000};     // re-request countdown step
    int queryTicks = 60;                               // countdown length in steps
    std::chrono::milliseconds restartDelayFirst{1000}; // first restart after a failure
    std::chrono::milliseconds restartDelayMax{30000};  // backoff ceiling
    std::chrono::milliseconds progressInterval{1000};  // Timer1
    std::chrono::milliseconds requestPause{2000};      // after "GET", before the request line
    std::chrono::milliseconds acceptPause{1000};       // after accepting, before "1"
    std::chrono::milliseconds illegalPause{1000};      // after "ILLEGAL REQUEST"
    // Highest port the free-port search tries.
    int lastPort = 65535;
    // Every run ends within these bounds; a silent peer ends its exchange as if it had
    // closed ("Transfer Error!" unless the file is whole).
    AttemptLimits& limits() { return *m_limits; }

    AttemptState state() const { return m_state; }
    // The sources of the file (the information file's, once read), the one the attempt
    // asks (0-based), and why each source tried so far could not give the file.
    int sourceCount() const { return int(m_plan.sources.size()); }
    int sourceIndex() const { return m_plan.sourceIndex; }
    QList<QByteArray> sourceFailures() const { return m_sources.failures(); }
    Outcome outcome() const { return m_outcome; }
    // What the window shows.
    EngineDisplay& display() const { return *m_display; }

    // --- EngineWindow state (the system's names) ---
    QString FullDownloadInfoFile() const { return m_plan.FullDownloadInfoFile; }
    QByteArray FullFilename() const { return m_plan.FullFilename; }
    QByteArray FullFilesize() const;
    QByteArray FullUsername() const { return m_plan.FullUsername; }
    QByteArray FullServer() const { return m_plan.FullServer; }
    QString FullDownloadFile() const { return m_plan.FullDownloadFile; }
    QByteArray FullClientIP() const { return m_FullClientIP; }
    qint64 resumebyte() const { return m_plan.resumebyte; }
    // The run stopped because the local file was complete already.
    bool localFileComplete() const { return m_plan.localFileComplete; }
    // The run stopped because another engine downloads the same local file.
    bool localFileBusy() const { return m_localFileBusy; }
    QByteArray last10bytes() const { return m_plan.last10bytes; }
    qint64 ak() const;
    qint64 kbs() const;
    qint64 allsec() const { return m_allsec; }
    bool autowrap() const { return m_plan.settings.autowrap; }
    QByteArray ontop() const { return m_plan.settings.ontop; }
    QByteArray mindltotray() const { return m_plan.settings.mindltotray; }
    QByteArray queryreconnect() const { return m_plan.settings.queryreconnect; }
    qint16 queryre() const;
    // The server accepted the login or acknowledged the download in this attempt.
    bool successlogin() const;
    // ontop (or the main window's own always-on-top) / mindltotray compared with 1 as
    // the window needs them.
    bool ontopOn() const;
    bool mindltotrayOn() const;

    // The user closes the window (Command1 or the close box): connections are dropped and
    // the local file is closed with what it holds. Nothing is reported afterwards.
    void shutdown();

    // Components, for the window's wiring and for tests.
    trw* trw1() const;
    socks5* tcp() const { return m_tcp; }
    QTcpServer* wtcp() const { return m_wtcp; }
    quint16 listeningPort() const;

Q_SIGNALS:
    void ontopChanged(bool on); // put the window above all others (now, or again on focus)
    void beepRequested();
    // A start-up failure the window shows as an error box ("Error Loading TRW Download,
    // ErrorMsg: ..." titled "Error N", or the info file's own messages); the program then
    // ends with programEnd.
    void startupError(const QString& text, const QString& title);
    // Every move of the attempt, before the verdict it may bring.
    void attemptChanged(EngineAttempt state);
    // The verdict: emitted once when the outcome leaves Running.
    void finished(bool success);
    // The program should end now (auto-close, empty path, start-up failure).
    void programEnd(int exitCode);

private:
    enum class StartKind
    {
        First,      // the program's start
        Restart,    // the same source again after a failed attempt
        NextSource, // the previous source could not give the file
    };

    void setState(AttemptState next);
    void addtostat(const QByteArray& text);
    void startupSequence(StartKind kind);
    void showSource();
    bool hasNextSource() const;
    void dropKeptLogin();
    void leaveServer();
    void closeServer();
    // Before a final failure of the current source: when another source is left, this
    // attempt ends and the next one's begins (true); otherwise it only notes `why`.
    bool moveToNextSource(const QByteArray& why);
    void sayEverySourceFailed();
    void recordWriter();
    bool choosePath(bool firstRun);
    void applySettings();
    bool prepareConnection();
    void stopStartup(const StartupPlan::Stop& stop);
    bool checkUsable();
    bool lockLocalFile();
    void endAttempt(AttemptState verdictState, const QByteArray& reason);
    void giveUp(const QByteArray& reason, bool serverMayBeOpen);
    void failTransfer(const QByteArray& reason);
    void stopExchange(const QByteArray& reason);
    void requestRestart();
    void runRestart();
    bool serverAnswerExpected() const;

    void onLoggedIn();
    void onServerDisconnected();
    void onConnectionError(const QByteArray& error);
    void onDownloadAck(const QByteArray& TIp, const QByteArray& TPort);
    void onAltDownloadAck(const QByteArray& TIp);
    void onQueueLimit();
    void onDownloadError();
    void onCountdownOver();

    void beginTransfer();
    bool exchangeRuns() const;
    void onPeerData(const QByteArray& data);
    void onPeerClosed();
    void onPeerFailed(const QByteArray& reason);
    void onNewPeerConnection();
    void onIllegalRequest();
    void onTransferAborted();
    void endOfTransfer();
    void autoClose();
    void endRun();
    void onProgressTick();
    void onNoProgress();
    void onPeerSilent();

    QString m_appDir;
    QString m_commandLine;
    QString m_chosenPath; // the path found on the first run, reused by restarts

    AttemptState m_state = AttemptState::NotStarted;
    Outcome m_outcome = Outcome::Running;

    EngineDisplay* m_display;
    ServerExchange* m_server;
    socks5* m_tcp;
    QTcpServer* m_wtcp;
    PeerLink* m_link;
    PeerTransfer* m_transfer = nullptr;
    QTimer* m_timer1;
    QTimer* m_restartTimer;
    std::chrono::milliseconds m_restartDelay{0};
    AttemptLimits* m_limits;
    bool m_restartOnHangUp = false; // an error text that restarts even after the login
    bool m_peerReached = false;     // the peer connection of this exchange is made
    bool m_keepLogin = false;       // the next source's request goes out on the open login
    bool m_loggedIn = false;        // the server connection is logged in and open

    StartupPlan m_plan;
    SourceTrail m_sources;
    QByteArray m_exchangeReason; // why the running peer exchange is ending
    QByteArray m_FullClientIP;
    qint64 m_allsec = 0;
    double m_runSeconds = 0.0; // the ended transfer's time, as its rate keeps showing it
    bool m_runEnded = false;
    std::unique_ptr<QLockFile> m_fileLock; // held while this session owns the local file
    bool m_localFileBusy = false;
};
