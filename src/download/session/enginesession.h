#pragma once

#include <chrono>
#include <functional>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include "download/session/enginesettings.h"
#include "download/session/progresstick.h"

class PeerTransfer;
class QTcpServer;
class QTcpSocket;
class QTimer;
class socks5;
class trw;

// The download engine without its window: start-up sequence, the server session through
// its own protocol client, the listener for firewalled peers, the peer transfer, the
// progress tick and the end verdict. The window (or the headless runner) shows the state
// read through the getters and reacts to the signals; it never drives the protocol.
class EngineSession : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        Running,  // not ended yet (restarts and countdowns count as running)
        Complete, // "Download Complete"
        Failed,   // a final failure: the engine does nothing more until it is closed
    };

    explicit EngineSession(QObject* parent = nullptr);
    ~EngineSession() override;

    // --- set up before start() ---
    // The data folder holding "TRW.ini" (TRW_HOME, else the configuration folder).
    void setAppDir(const QString& dir) { m_appDir = dir; }
    QString appDir() const { return m_appDir; }
    // The engine's whole command-line text; quotes are removed as the info file rules say.
    void setCommandLine(const QString& text) { m_commandLine = text; }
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

    // --- Form1 state (the system's names) ---
    QString FullDownloadInfoFile() const { return m_FullDownloadInfoFile; }
    QByteArray FullFilename() const { return m_FullFilename; }
    QByteArray FullFilesize() const { return m_FullFilesize; }
    QByteArray FullUsername() const { return m_FullUsername; }
    QByteArray FullServer() const { return m_FullServer; }
    QString FullDownloadFile() const { return m_FullDownloadFile; }
    QByteArray FullClientIP() const { return m_FullClientIP; }
    qint64 resumebyte() const { return m_resumebyte; }
    QByteArray last10bytes() const { return m_last10bytes; }
    qint64 ak() const;
    qint64 kbs() const;
    qint64 allsec() const { return m_allsec; }
    bool autowrap() const { return m_settings.autowrap; }
    QByteArray ontop() const { return m_settings.ontop; }
    QByteArray mindltotray() const { return m_settings.mindltotray; }
    QByteArray queryreconnect() const { return m_settings.queryreconnect; }
    qint16 queryre() const { return m_queryre; }
    bool successlogin() const { return m_successlogin; }
    // ontop / mindltotray compared with 1 as the window needs them.
    bool ontopOn() const;
    bool mindltotrayOn() const;

    // --- what the window shows ---
    QByteArray st2() const { return m_st2; }         // status line: last log line or countdown
    QByteArray st1() const { return m_display.st1; } // "NN% Complete"
    QByteArray ttimeleft() const { return m_display.ttimeleft; }
    QByteArray tkabs() const { return m_display.tkabs; }
    QString tdldir() const { return m_tdldir; }      // shortened local path
    QByteArray caption() const { return m_caption; } // window caption, "Download" at first
    int iconIndex() const { return m_iconIndex; }    // progress picture 0..10, -1: none yet
    QByteArray percentage() const { return m_display.percentage; }
    qint64 progressValue() const { return m_progressValue; }
    qint64 progressMaximum() const { return m_progressMaximum; }
    QString command1Text() const { return m_command1Text; } // "Cancel", "Close" at the end
    bool command1Enabled() const { return true; }
    // `check`: 0 unchecked, 1 checked, 2 greyed (counts as unchecked).
    int checkState() const { return m_checkState; }
    void setCheckState(int state);
    Outcome outcome() const { return m_outcome; }
    QByteArray log() const { return m_log; } // the log view's text, CR LF after each line

    // The user closes the window (Command1 or the close box): connections are dropped and
    // the local file is closed with what it holds. Nothing is reported afterwards.
    void shutdown();

    // Components, for the window's wiring and for tests.
    trw* trw1() const { return m_trw1; }
    socks5* tcp() const { return m_tcp; }
    QTcpServer* wtcp() const { return m_wtcp; }
    quint16 listeningPort() const;

    // `addtostat`: appends a line to the log and shows it in the status line.
    void addtostat(const QByteArray& text);

Q_SIGNALS:
    void logLine(const QByteArray& line); // one line added through addtostat
    void logCleared();                    // a restart cleared the log
    void statusChanged(const QByteArray& st2);
    void progressChanged(qint64 value, qint64 maximum); // after every chunk written
    // The one-second tick refreshed st1, ttimeleft, tkabs, caption and icon.
    void displayChanged();
    void downloadDirChanged(const QString& tdldir);
    void command1TextChanged(const QString& text);
    void checkStateChanged(int state);
    void ontopChanged(bool on); // put the window above all others (now, or again on focus)
    void beepRequested();
    // A start-up failure the window shows as an error box ("Error Loading TRW Download,
    // ErrorMsg: ..." titled "Error N", or the info file's own messages); the program then
    // ends with programEnd.
    void startupError(const QString& text, const QString& title);
    // The verdict: emitted once when the outcome leaves Running.
    void finished(bool success);
    // The program should end now (auto-close, empty path, start-up failure).
    void programEnd(int exitCode);

private:
    void startupSequence();
    bool decideLocalFile();
    void calculateport();
    void requestRestart();
    void runRestart();
    void clearLog();
    void setStatus(const QByteArray& text);
    void setOutcome(Outcome outcome);
    void failStartup(int number, const QString& description);

    void onNapsterConnected();
    void onNapsterDisConnected();
    void onNapsterConnectionError(const QByteArray& error);
    void onNapsterDownloadAck(const QByteArray& TIp, const QByteArray& TPort);
    void onNapsterAltDownloadAck(const QByteArray& TIp);
    void onNapsterDownloadQueryReached();
    void onNapsterDownloadError();
    void onQueryTick();

    void onPeerConnected();
    void onPeerData(const QByteArray& data);
    void onPeerClosed();
    void onPeerError(const QByteArray& text);
    void onNewPeerConnection();
    void onIncomingData();
    void onIncomingClosed();
    void beginTransfer(bool incoming);
    void endOfTransfer();
    void dropPeerConnection();
    void relisten();
    void onProgressTick();
    void autoClose();

    QString m_appDir;
    QString m_commandLine;
    QString m_chosenPath; // the path found on the first run, reused by restarts
    bool m_firstRun = true;

    trw* m_trw1 = nullptr;
    socks5* m_tcp = nullptr;
    QTcpServer* m_wtcp = nullptr;
    QPointer<QTcpSocket> m_incoming;
    PeerTransfer* m_transfer = nullptr;
    QTimer* m_query = nullptr;
    QTimer* m_timer1 = nullptr;
    QTimer* m_restartTimer = nullptr;
    std::chrono::milliseconds m_restartDelay{0};

    EngineSettings m_settings;
    QString m_FullDownloadInfoFile;
    QByteArray m_FullFilename;
    QByteArray m_FullFilesize;
    QByteArray m_FullUsername;
    QByteArray m_FullServer;
    QString m_FullDownloadFile;
    QByteArray m_FullClientIP;
    qint64 m_resumebyte = -1;
    QByteArray m_last10bytes;
    qint64 m_allsec = 0;
    qint16 m_queryre = 0;
    bool m_successlogin = false;
    bool m_transferActive = false; // a peer exchange runs (or ran) in this attempt
    bool m_waitingForPeer = false; // the alternative download was asked for
    bool m_shutDown = false;

    QByteArray m_log;
    QByteArray m_st2 = QByteArrayLiteral("Starting...");
    ProgressDisplay m_display;
    QString m_tdldir;
    QByteArray m_caption = QByteArrayLiteral("Download");
    int m_iconIndex = -1;
    qint64 m_progressValue = 0;
    qint64 m_progressMaximum = 100;
    QString m_command1Text = QStringLiteral("Cancel");
    int m_checkState = 0;
    Outcome m_outcome = Outcome::Running;
};
