// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/enginesession.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>

#include "common/downloadinfo.h"
#include "common/formatting.h"
#include "common/ini.h"
#include "common/locknames.h"
#include "download/session/attemptlimits.h"
#include "download/session/serverexchange.h"
#include "download/session/startupchecks.h"
#include "download/session/startupplan.h"
#include "download/transfer/peerlink.h"
#include "download/transfer/peertransfer.h"
#include "protocol/trw.h"
#include "transport/socks5.h"

namespace {

using State = EngineSession::AttemptState;

} // namespace

EngineSession::EngineSession(QObject* parent)
    : QObject(parent), m_display(new EngineDisplay(this)), m_server(new ServerExchange(this)),
      m_tcp(new socks5(this)), m_wtcp(new QTcpServer(this)), m_link(new PeerLink(m_tcp, this)),
      m_timer1(new QTimer(this)), m_restartTimer(new QTimer(this)),
      m_limits(new AttemptLimits(this))
{
    m_restartDelay = restartDelayFirst;
    m_restartTimer->setSingleShot(true);
    connect(m_restartTimer, &QTimer::timeout, this, &EngineSession::runRestart);
    connect(m_timer1, &QTimer::timeout, this, &EngineSession::onProgressTick);
    connect(m_limits, &AttemptLimits::noProgress, this, &EngineSession::onNoProgress);
    connect(m_limits, &AttemptLimits::peerSilent, this, &EngineSession::onPeerSilent);
    // Whatever ended the attempt, nothing runs any more: the button closes.
    connect(this, &EngineSession::finished, m_display, &EngineDisplay::showTransferEnded);

    connect(m_server, &ServerExchange::logLine, this, &EngineSession::addtostat);
    connect(m_server, &ServerExchange::status, m_display, &EngineDisplay::setStatus);
    connect(m_server, &ServerExchange::loggedIn, this, &EngineSession::onLoggedIn);
    connect(m_server, &ServerExchange::disconnected, this, &EngineSession::onServerDisconnected);
    connect(m_server, &ServerExchange::connectionError, this, &EngineSession::onConnectionError);
    connect(m_server, &ServerExchange::downloadAck, this, &EngineSession::onDownloadAck);
    connect(m_server, &ServerExchange::altDownloadAck, this, &EngineSession::onAltDownloadAck);
    connect(m_server, &ServerExchange::queueLimit, this, &EngineSession::onQueueLimit);
    connect(m_server, &ServerExchange::downloadError, this, &EngineSession::onDownloadError);
    connect(m_server, &ServerExchange::countdownOver, this, &EngineSession::onCountdownOver);

    connect(m_link, &PeerLink::connected, this, [this] {
        if (m_state != State::ConnectingToPeer || !m_transfer) return;
        m_peerReached = true;
        m_limits->reached(AttemptLimits::Stage::PeerConnected);
        m_transfer->connected();
    });
    connect(m_link, &PeerLink::dataArrived, this, &EngineSession::onPeerData);
    connect(m_link, &PeerLink::closed, this, &EngineSession::onPeerClosed);
    connect(m_link, &PeerLink::failed, this, &EngineSession::onPeerFailed);
    connect(m_wtcp, &QTcpServer::newConnection, this, &EngineSession::onNewPeerConnection);
}

EngineSession::~EngineSession()
{
    shutdown();
}

void EngineSession::setState(AttemptState next)
{
    Q_ASSERT_X(AttemptMoveAllowed(m_state, next), "EngineSession::setState",
               "illegal attempt move");
    const bool peerBefore = m_state == State::ConnectingToPeer || m_state == State::PeerAccepted;
    m_state = next;
    Q_EMIT attemptChanged(next);
    const Outcome verdict = AttemptVerdict(next);
    const bool peerNow = exchangeRuns();
    if (peerNow && !peerBefore) m_limits->watchPeer();
    if (!peerNow) m_limits->stopPeerWatch();
    if (next == State::Countdown) m_limits->pauseProgressWatch();
    if (verdict != Outcome::Running || next == State::ShutDown || next == State::AutoClosing)
        m_limits->stop();
    if (m_outcome != Outcome::Running || verdict == Outcome::Running) return;
    m_outcome = verdict;
    Q_EMIT finished(verdict == Outcome::Complete);
}

trw* EngineSession::trw1() const
{
    return m_server->trw1();
}

// The peer's own digits once a transfer runs.
QByteArray EngineSession::FullFilesize() const
{
    return m_transfer ? m_transfer->filesize() : m_plan.FullFilesize;
}

qint64 EngineSession::ak() const
{
    return m_transfer ? m_transfer->ak() : 0;
}

qint64 EngineSession::kbs() const
{
    return m_transfer ? m_transfer->kbs() : 0;
}

qint16 EngineSession::queryre() const
{
    return m_server->queryre();
}

bool EngineSession::successlogin() const
{
    switch (m_state) {
    case State::Requested:
    case State::AltRequested:
    case State::Countdown:
    case State::ConnectingToPeer:
    case State::WaitingForPeer:
    case State::PeerAccepted:
    case State::PeerRefused:
    case State::Refused:
    case State::Aborted:
    case State::TransferError:
    case State::GaveUp:
    case State::Complete:
    case State::AutoClosing:
    case State::Closed:
        return true;
    default:
        return false;
    }
}

bool EngineSession::ontopOn() const
{
    // The main window's own "always on top" counts too: an engine window below it would
    // open hidden behind the window that started it.
    bool ok = false;
    if (SettingNumber(m_plan.settings.ontop, &ok) == 1 && ok) return true;
    return SettingNumber(m_plan.settings.clientOntop, &ok) == 1 && ok;
}

bool EngineSession::mindltotrayOn() const
{
    bool ok = false;
    return SettingNumber(m_plan.settings.mindltotray, &ok) == 1 && ok;
}

quint16 EngineSession::listeningPort() const
{
    return m_wtcp->isListening() ? m_wtcp->serverPort() : 0;
}

void EngineSession::addtostat(const QByteArray& text)
{
    m_display->addtostat(text);
}

void EngineSession::start()
{
    if (m_state != State::NotStarted) return;
    m_restartDelay = restartDelayFirst;
    m_limits->begin();
    startupSequence(StartKind::First);
}

void EngineSession::stopStartup(const StartupPlan::Stop& stop)
{
    dropKeptLogin();
    if (stop.kind == StartupPlan::Stop::Kind::Error)
        Q_EMIT startupError(QStringLiteral("Error Loading TRW Download, ErrorMsg: ") +
                                stop.description,
                            QStringLiteral("Error ") + QString::number(stop.number));
    setState(State::Cancelled);
    if (stop.kind == StartupPlan::Stop::Kind::Error) Q_EMIT programEnd(1);
}

void EngineSession::startupSequence(StartKind kind)
{
    const bool firstRun = kind == StartKind::First;
    setState(State::Starting);
    // A login kept for the next source announced this listener's port; closing it would
    // let another engine take the port and cost that source a new login.
    if (!(kind == StartKind::NextSource && m_keepLogin)) m_wtcp->close();
    m_FullClientIP.clear();
    // A new source keeps the log: it tells why the sources before it were left.
    if (kind != StartKind::NextSource) m_display->clearLog();

    if (firstRun) {
        const QByteArray stars(50, '*');
        addtostat(stars);
        addtostat(QByteArrayLiteral("TRW DownloadEngine"));
        addtostat(QByteArrayLiteral("Build 0004"));
        addtostat(stars);
    } else if (kind == StartKind::NextSource) {
        // The move's own line has said it.
    } else if (m_server->queryre() == -1) {
        addtostat(QByteArrayLiteral("ReRequesting file after QueryLimit reached!"));
    } else {
        addtostat(QByteArrayLiteral("Error while connecting the Server. Reconnecting..."));
    }
    if (DecimalSeparator().isEmpty()) ProbeDecimalSeparator();

    if (!choosePath(firstRun)) return;
    const auto log = [this](const QByteArray& line) { addtostat(line); };
    if (kind == StartKind::NextSource) {
        // This run has read its files; the next source is one of theirs, and a move
        // costs no reading.
        m_plan.useSource(m_plan.sourceIndex);
    } else {
        if (const StartupPlan::Stop stop = m_plan.readFiles(m_chosenPath, m_appDir, log)) {
            stopStartup(stop);
            return;
        }
        m_sources.reset(m_plan.sources);
        if (firstRun && m_sources.several()) addtostat(m_sources.label(0));
        applySettings();
    }
    showSource();
    if (!checkUsable()) return;
    // The same file has the same size everywhere; another size is another file.
    const QByteArray& firstSize = m_plan.sources.front().filesize;
    if (m_plan.FullFilesize != firstSize) {
        const QByteArray why =
            "a different size (" + m_plan.FullFilesize + " bytes, not " + firstSize + ")";
        if (moveToNextSource(why)) return;
        endAttempt(State::Cancelled, "Source offers " + why + " - Cancel Download!");
        sayEverySourceFailed();
        return;
    }
    if (const StartupPlan::Stop stop = m_plan.nameLocalFile(log)) {
        stopStartup(stop);
        return;
    }
    if (!lockLocalFile()) return;
    if (const StartupPlan::Stop stop = m_plan.decideLocalFile(log)) {
        stopStartup(stop);
        return;
    }
    const int announcedPort = trw1()->Port();
    if (!prepareConnection()) return;
    // The login told the server our data port; a listener on another one needs a new login.
    if (m_keepLogin && trw1()->Port() != announcedPort) dropKeptLogin();
    m_server->setLockFolder(m_appDir);
    // Another engine logging in to this server now would end the kept login in the middle
    // of our request: log in again once its exchange is over.
    if (m_keepLogin && !m_server->holdExchange(m_plan.FullServer)) {
        addtostat("Another download is logging in to " + m_plan.FullServer +
                  " - logging in again after it");
        dropKeptLogin();
    }
    setState(State::Connecting);
    if (m_keepLogin) {
        // The previous source was on this server and its refusal left the login open: the
        // next request goes out on it, one round trip instead of a new login.
        m_keepLogin = false;
        addtostat("Still logged in to " + m_plan.FullServer + " - asking the next user there");
        onLoggedIn();
        return;
    }
    m_server->login(m_plan.FullServer);
}

// One engine per local file: a second one (an engine the client left running when it
// quit, and the same entry started again) would write the same bytes twice over each
// other. The lock is held until the session ends; only a dead holder's lock is taken
// over, however old. False when the run ended here.
bool EngineSession::lockLocalFile()
{
    const QString path = LocalFileLockPath(m_plan.FullDownloadFile);
    if (m_fileLock && m_fileLock->isLocked() && m_fileLock->fileName() == path) return true;
    m_fileLock = std::make_unique<QLockFile>(path);
    m_fileLock->setStaleLockTime(0);
    if (m_fileLock->tryLock(0)) return true;
    const bool busy = m_fileLock->error() == QLockFile::LockFailedError;
    m_fileLock.reset();
    // A folder that cannot take the lock cannot take the file either: the write says so.
    if (!busy) return true;
    m_localFileBusy = true;
    endAttempt(State::Cancelled, "Another engine is downloading " +
                                     QFile::encodeName(m_plan.FullDownloadFile) +
                                     " already - Cancel Download!");
    return false;
}

// The path: the command line, else the dialog, once; restarts reuse it. False when the
// program ends here.
bool EngineSession::choosePath(bool firstRun)
{
    if (firstRun) {
        m_chosenPath = unquoteCommandLinePath(m_commandLine);
        if (m_chosenPath.isEmpty() && loadfilename) m_chosenPath = loadfilename();
    }
    if (m_chosenPath.isEmpty()) {
        setState(State::Cancelled);
        Q_EMIT programEnd(0);
        return false;
    }
    if (!fileexists(m_chosenPath)) {
        Q_EMIT startupError(QStringLiteral("Error can not open \"") + m_chosenPath +
                                QStringLiteral("\"!"),
                            QStringLiteral("Error starting up!"));
        setState(State::Cancelled);
        Q_EMIT programEnd(1);
        return false;
    }
    return true;
}

// Settings and files that no restart can mend end the run at once, before anything is
// touched or contacted. False when the run ended here.
bool EngineSession::checkUsable()
{
    const QString ini = QDir(m_appDir).filePath(QStringLiteral("TRW.ini"));
    QByteArray problem = SettingsFileProblem(ini, m_plan.settingsUnreadable);
    if (problem.isEmpty()) problem = AccountProblem(m_plan.settings, ini);
    if (problem.isEmpty()) {
        // Only this source is unusable; another one may still give the file.
        problem = ServerAddressProblem(m_plan.FullServer, m_plan.FullDownloadInfoFile);
        if (!problem.isEmpty()) {
            if (hasNextSource()) addtostat(problem);
            if (moveToNextSource(problem)) return false;
            endAttempt(State::Cancelled, problem);
            sayEverySourceFailed();
            return false;
        }
    }
    if (problem.isEmpty()) problem = ProxyProblem(m_plan.settings, m_plan.proxyPort, ini);
    if (problem.isEmpty()) return true;
    endAttempt(State::Cancelled, problem);
    return false;
}

// A final state with its reason as the last log line and in the status line; the button
// turns into "Close".
void EngineSession::endAttempt(AttemptState verdictState, const QByteArray& reason)
{
    dropKeptLogin();
    m_restartTimer->stop();
    m_server->stopCountdown();
    m_link->drop();
    setState(verdictState);
    addtostat(reason);
    m_display->showTransferEnded();
}

// A limit ended the run. A server connection still open is closed first, so the reason
// stays the last line; after a failed attempt it is closed already. A peer exchange
// under way ends as if the peer had closed.
void EngineSession::giveUp(const QByteArray& reason, bool serverMayBeOpen)
{
    if (exchangeRuns()) {
        stopExchange(reason);
        return;
    }
    const bool serverOpen =
        serverMayBeOpen && (m_state == State::Connecting || m_state == State::Requested ||
                            m_state == State::AltRequested);
    if (hasNextSource()) addtostat(reason);
    if (moveToNextSource(reason)) return;
    m_restartTimer->stop();
    m_server->stopCountdown();
    m_link->drop();
    setState(State::GaveUp);
    if (serverOpen || m_loggedIn) m_server->hangUp();
    addtostat(reason);
    m_display->showTransferEnded();
    sayEverySourceFailed();
}

// The local file cannot take the download: whatever the peer still sends has nowhere
// to go, so the exchange ends as a failure with the reason in the status line.
void EngineSession::failTransfer(const QByteArray& reason)
{
    if (!m_transfer || !exchangeRuns()) return;
    closeServer();
    addtostat(reason);
    addtostat(QByteArrayLiteral("Transfer Error!"));
    m_link->drop();
    m_display->showTransferEnded();
    m_transfer->closeFile();
    setState(State::TransferError);
    m_display->setStatus(reason);
}

// A limit ended the exchange: its reason, then the verdict the file has earned so far,
// as when the peer closes. A failure keeps the reason in the status line.
void EngineSession::stopExchange(const QByteArray& reason)
{
    if (!m_transfer || !exchangeRuns()) return;
    addtostat(reason);
    m_exchangeReason = reason;
    endOfTransfer();
    if (m_outcome == Outcome::Failed) m_display->setStatus(reason);
}

void EngineSession::onNoProgress()
{
    giveUp("No progress for " + QByteArray::number(m_limits->progressLimit.count() / 1000.0) +
               " sec. - Giving up!",
           true);
}

void EngineSession::onPeerSilent()
{
    const QByteArray seconds = QByteArray::number(m_limits->peerSilenceLimit.count() / 1000.0);
    stopExchange(m_peerReached
                     ? "No data from Client for " + seconds + " sec. - Client went silent!"
                     : "Could not connect to Client within " + seconds + " sec.!");
}

// The settings as read, given to the connector, the check box and the account.
void EngineSession::applySettings()
{
    const EngineSettings& settings = m_plan.settings;
    if (settings.socksproxy == "0") m_tcp->setUseproxy(false);
    if (settings.socksproxy == "1") m_tcp->setUseproxy(true);
    m_tcp->setSocksHost(settings.proxyserver);
    m_tcp->setSocksPort(m_plan.proxyPort);
    m_tcp->setSocksUser(settings.socks5user);
    m_tcp->setSocksPassword(settings.socks5passwd);
    m_display->applyCheckSetting(settings.closedlwind);
    m_server->setAccount(settings.loginName(), settings.loginPassword(), settings.verstring);
    if (ontopOn()) Q_EMIT ontopChanged(true);
}

// The connection mode for the server and the listener. False when the attempt ended.
bool EngineSession::prepareConnection()
{
    const EngineSettings& settings = m_plan.settings;
    m_server->setProxy(settings.proxyserver, m_plan.proxyPort, settings.socks5user,
                       settings.socks5passwd);
    bool ok = false;
    const double useproxy = SettingNumber(settings.useproxy, &ok);
    if (!ok) {
        stopStartup(StartupPlan::Stop::error(EngineError::TypeMismatch));
        return false;
    }
    if (useproxy == 0) {
        m_server->setFirewalled(false);
        addtostat(QByteArrayLiteral("Searching for Free local Ports..."));
        const StartupPlan::PortSearch search =
            StartupPlan::calculateport(*m_wtcp, trw1()->Port(), lastPort);
        if (search.port != trw1()->Port()) trw1()->setPort(search.port);
        if (search.result == StartupPlan::PortResult::Found)
            addtostat("FreePort found! (" + QByteArray::number(search.port) + ")");
        else if (search.result == StartupPlan::PortResult::NoneLeft)
            addtostat(QByteArrayLiteral("No free local Port found!"));
    } else if (useproxy == 1) {
        m_server->setFirewalled(true);
    }
    const double socks = SettingNumber(settings.socksproxy, &ok);
    if (!ok) {
        stopStartup(StartupPlan::Stop::error(EngineError::TypeMismatch));
        return false;
    }
    if (socks == 0)
        m_server->setUseSocks5(false);
    else if (socks == 1)
        m_server->setUseSocks5(true);
    return true;
}

// Restarts are deferred to the event loop, never nested, and repeated failures back
// off so an unreachable server is not hammered.
void EngineSession::requestRestart()
{
    if (m_state != State::Connecting && m_state != State::Requested &&
        m_state != State::AltRequested)
        return;
    if (!m_limits->takeRestart()) {
        giveUp("Giving up after " + QByteArray::number(m_limits->maxRestarts) + " reconnects!",
               false);
        return;
    }
    // Leaving the attempt also ends any wait for a peer its alternative request announced.
    setState(State::RestartPending);
    m_restartTimer->start(m_restartDelay);
    m_restartDelay = std::min(m_restartDelay * 2, restartDelayMax);
}

void EngineSession::runRestart()
{
    if (m_state == State::RestartPending) startupSequence(StartKind::Restart);
    if (m_state != State::NextSource) return;
    // Each source has today's limits of its own.
    m_limits->begin();
    m_restartDelay = restartDelayFirst;
    startupSequence(StartKind::NextSource);
}

void EngineSession::showSource()
{
    m_display->setSource(m_sources.several() ? m_sources.label(m_plan.sourceIndex) : QByteArray());
}

// The current source cannot give the file: `why` is kept for the summary and, when a
// source is left, the attempt ends here and the next source's starts from the event loop.
// False when this was the last source; the caller then ends the run as it always did.
bool EngineSession::moveToNextSource(const QByteArray& why)
{
    const int from = m_plan.sourceIndex;
    m_sources.fail(from, why);
    if (!hasNextSource() || m_state == State::ShutDown) return false;
    const bool serverOpen = m_state == State::Connecting || m_state == State::Requested ||
                            m_state == State::AltRequested || m_loggedIn;
    const bool loggedIn = m_loggedIn;
    const bool sameServer = m_plan.sources.at(from + 1).server == m_plan.FullServer;
    m_restartTimer->stop();
    m_server->stopCountdown();
    setState(State::NextSource);
    m_link->drop();
    if (m_transfer) m_transfer->closeFile();
    if (serverOpen && !(loggedIn && sameServer)) m_server->hangUp();
    m_keepLogin = loggedIn && sameServer;
    m_plan.sourceIndex = from + 1;
    const QByteArray line = m_sources.moveLine(from, why);
    addtostat(line);
    // The refusal held in the status line gives way to the new source.
    showSource();
    m_display->setStatus(line);
    m_restartTimer->start(0);
    return true;
}

// Contacting the peer ends the login, unless the next source is on the same server: a
// refusal of this peer then costs that source one request, not a new login.
void EngineSession::leaveServer()
{
    if (hasNextSource() && m_plan.sources.at(m_plan.sourceIndex + 1).server == m_plan.FullServer)
        return;
    m_server->hangUp();
}

// The run ends with an exchange: a login kept for the next source goes.
void EngineSession::closeServer()
{
    if (m_loggedIn) m_server->hangUp();
}

// A start-up that ends before the next request closes the login the last source left open.
void EngineSession::dropKeptLogin()
{
    if (!m_keepLogin) return;
    m_keepLogin = false;
    m_server->hangUp();
}

bool EngineSession::hasNextSource() const
{
    return m_plan.sourceIndex + 1 < sourceCount();
}

// Every source has failed: one line each, after the last one's own reason.
void EngineSession::sayEverySourceFailed()
{
    if (!m_sources.several()) return;
    for (const QByteArray& line : m_sources.summary())
        addtostat(line);
}

bool EngineSession::serverAnswerExpected() const
{
    return m_state == State::Requested || m_state == State::AltRequested;
}

void EngineSession::onLoggedIn()
{
    if (m_state != State::Connecting) return;
    m_loggedIn = true;
    setState(State::Requested);
    m_limits->reached(AttemptLimits::Stage::LoggedIn);
    m_restartDelay = restartDelayFirst;
    m_server->requestDownload(m_plan.FullUsername, m_plan.FullFilename);
}

void EngineSession::onServerDisconnected()
{
    m_keepLogin = false;
    m_loggedIn = false;
    addtostat(QByteArrayLiteral("DisConnected from Napster-Server!"));
    if (!successlogin() || m_restartOnHangUp) {
        requestRestart();
    } else if (m_state == State::Requested) {
        // The request went unanswered and nothing can answer it any more.
        const QByteArray why = "Download not Accepted (Connection to the Server lost)";
        if (hasNextSource()) addtostat(why);
        if (moveToNextSource(why)) return;
        endAttempt(State::Refused, why);
        sayEverySourceFailed();
    }
}

void EngineSession::onConnectionError(const QByteArray& error)
{
    addtostat("<ERR>" + error);
    // Decided before the disconnect report, which would otherwise end a logged-in attempt.
    m_restartOnHangUp = error.startsWith("Thi");
    m_server->hangUp();
    if (m_restartOnHangUp) requestRestart();
    m_restartOnHangUp = false;
}

void EngineSession::onDownloadAck(const QByteArray& TIp, const QByteArray& TPort)
{
    if (!serverAnswerExpected()) return;
    m_server->stopCountdown();
    m_restartDelay = restartDelayFirst;
    m_limits->reached(AttemptLimits::Stage::Acknowledged);
    addtostat(QByteArrayLiteral("Download Accepted!"));
    m_FullClientIP = TIp;
    if (ServerExchange::portIsZero(TPort)) {
        if (m_server->firewalled()) {
            m_server->sayBothFirewalled();
            m_display->holdStatus(ServerExchange::bothFirewalledReason());
            if (moveToNextSource(QByteArrayLiteral("both sides are behind a firewall"))) return;
            setState(State::Refused);
            m_server->hangUp();
            sayEverySourceFailed();
            return;
        }
        // From here on the listener takes the announced peer, whether or not the
        // server's alternative acknowledgement ever reaches us.
        setState(State::AltRequested);
        m_server->requestAltDownload(m_plan.FullUsername, m_plan.FullFilename);
        return;
    }
    setState(State::ConnectingToPeer);
    leaveServer();
    addtostat("Connecting to Client...(" + TIp + ":" + TPort + ")");
    beginTransfer();
    m_link->connectTo(TIp, TPort);
}

void EngineSession::onAltDownloadAck(const QByteArray& TIp)
{
    if (m_state != State::AltRequested) return;
    setState(State::WaitingForPeer);
    addtostat(QByteArrayLiteral("alt. Download Accepted!"));
    leaveServer();
    addtostat("Waiting for Connection from: " + TIp);
}

void EngineSession::onQueueLimit()
{
    if (!serverAnswerExpected()) return;
    bool ok = false;
    addtostat(QByteArrayLiteral("Download not Accepted (Querylimit reached)"));
    m_display->holdStatus(QByteArrayLiteral("Download not Accepted (Querylimit reached)"));
    // Another source is asked before this one's queue is waited for.
    const QByteArray limit = m_server->queueLimitReported();
    if (moveToNextSource("the user's upload queue is full" +
                         (limit.isEmpty() ? QByteArray() : " (limit " + limit + ")")))
        return;
    const bool again = SettingNumber(m_plan.settings.queryreconnect, &ok) == 1 && ok;
    if (again) m_server->startCountdown(queryInterval, queryTicks);
    // The attempt is over even when the alternative download had been asked for: a peer
    // taken now would be cut off by the re-request.
    setState(again ? State::Countdown : State::Refused);
    m_server->hangUp();
    if (!again) sayEverySourceFailed();
}

void EngineSession::onDownloadError()
{
    if (!serverAnswerExpected()) return;
    addtostat(QByteArrayLiteral("Download not Accepted (User Offline?)"));
    m_display->holdStatus(QByteArrayLiteral("Download not Accepted (User Offline?)"));
    if (moveToNextSource(QByteArrayLiteral("the user is offline or does not share the file")))
        return;
    setState(State::Refused);
    m_server->hangUp();
    sayEverySourceFailed();
}

void EngineSession::onCountdownOver()
{
    if (m_state != State::Countdown) return;
    // A wait that ends in a new request of the same source.
    m_restartTimer->stop();
    m_restartDelay = restartDelayFirst;
    setState(State::RestartPending);
    m_limits->resumeProgressWatch();
    m_restartTimer->start(0);
}

void EngineSession::shutdown()
{
    if (m_state == State::ShutDown) return;
    setState(State::ShutDown);
    m_timer1->stop();
    m_restartTimer->stop();
    m_server->stop();
    m_link->drop();
    m_tcp->DisConnect();
    if (m_transfer) m_transfer->closeFile();
    m_fileLock.reset();
    m_wtcp->close();
}
