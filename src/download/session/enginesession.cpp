#include "download/session/enginesession.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "common/downloadinfo.h"
#include "common/formatting.h"
#include "common/ini.h"
#include "download/transfer/localname.h"
#include "common/names.h"
#include "common/outsidetext.h"
#include "download/transfer/peertransfer.h"
#include "transport/socks5.h"
#include "common/textfields.h"
#include "protocol/trw.h"
#include "common/waitseconds.h"

namespace {

const QByteArray kStars(50, '*');

double seconds(std::chrono::milliseconds ms)
{
    return std::chrono::duration<double>(ms).count();
}

// The dotted IPv4 form of a peer address (an IPv4-mapped IPv6 address included).
QByteArray dottedAddress(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok) return address.toString().toLatin1();
    return QHostAddress(v4).toString().toLatin1();
}

} // namespace

EngineSession::EngineSession(QObject* parent)
    : QObject(parent), m_trw1(new trw(this)), m_tcp(new socks5(this)), m_wtcp(new QTcpServer(this)),
      m_query(new QTimer(this)), m_timer1(new QTimer(this)), m_restartTimer(new QTimer(this))
{
    m_restartDelay = restartDelayFirst;
    m_restartTimer->setSingleShot(true);
    connect(m_restartTimer, &QTimer::timeout, this, &EngineSession::runRestart);
    connect(m_query, &QTimer::timeout, this, &EngineSession::onQueryTick);
    connect(m_timer1, &QTimer::timeout, this, &EngineSession::onProgressTick);

    connect(m_trw1, &trw::NapsterConnected, this, &EngineSession::onNapsterConnected);
    connect(m_trw1, &trw::NapsterDisConnected, this, &EngineSession::onNapsterDisConnected);
    connect(m_trw1, &trw::NapsterConnectionError, this,
            [this](const QByteArray& error, qint32) { onNapsterConnectionError(error); });
    connect(m_trw1, &trw::NapsterDownloadAck, this,
            [this](const QByteArray&, const QByteArray& TIp, const QByteArray& TPort,
                   const QByteArray&, const QByteArray&) { onNapsterDownloadAck(TIp, TPort); });
    connect(m_trw1, &trw::NapsterAltDownloadAck, this,
            [this](const QByteArray&, const QByteArray& TIp, const QByteArray&, const QByteArray&,
                   const QByteArray&) { onNapsterAltDownloadAck(TIp); });
    connect(m_trw1, &trw::NapsterDownloadQueryReached, this,
            [this](const QByteArray&, const QByteArray&) { onNapsterDownloadQueryReached(); });
    connect(m_trw1, &trw::NapsterDownloadError, this,
            [this](const QByteArray&, const QByteArray&) { onNapsterDownloadError(); });

    connect(m_tcp, qOverload<>(&socks5::Connect), this, &EngineSession::onPeerConnected);
    connect(m_tcp, &socks5::DataArrival, this,
            [this](const QByteArray& data, qint32) { onPeerData(data); });
    connect(m_tcp, &socks5::Close, this, &EngineSession::onPeerClosed);
    // A failed peer connection says why and then ends like a refusal.
    for (auto signal : {&socks5::SocksError, &socks5::SocksConnectError,
                        &socks5::SocksConnectionError, &socks5::ConError})
        connect(m_tcp, signal, this, [this](qint32, const QByteArray& desc) { onPeerError(desc); });

    connect(m_wtcp, &QTcpServer::newConnection, this, &EngineSession::onNewPeerConnection);
}

EngineSession::~EngineSession()
{
    shutdown();
}

qint64 EngineSession::ak() const
{
    return m_transfer ? m_transfer->ak() : 0;
}

qint64 EngineSession::kbs() const
{
    return m_transfer ? m_transfer->kbs() : 0;
}

bool EngineSession::ontopOn() const
{
    bool ok = false;
    return SettingNumber(m_settings.ontop, &ok) == 1 && ok;
}

bool EngineSession::mindltotrayOn() const
{
    bool ok = false;
    return SettingNumber(m_settings.mindltotray, &ok) == 1 && ok;
}

quint16 EngineSession::listeningPort() const
{
    return m_wtcp->isListening() ? m_wtcp->serverPort() : 0;
}

void EngineSession::setCheckState(int state)
{
    if (state == m_checkState) return;
    m_checkState = state;
    Q_EMIT checkStateChanged(state);
}

void EngineSession::start()
{
    m_restartDelay = restartDelayFirst;
    startupSequence();
}

void EngineSession::addtostat(const QByteArray& rawText)
{
    // Server texts and names from the network reach this log: a line break or escape
    // sequence in them must not make up lines of their own in the window or on stdout.
    const QByteArray text = escapeControls(rawText);
    m_log += text + "\r\n";
    Q_EMIT logLine(text);
    setStatus(text);
}

void EngineSession::setStatus(const QByteArray& text)
{
    m_st2 = text;
    Q_EMIT statusChanged(text);
}

void EngineSession::clearLog()
{
    m_log.clear();
    Q_EMIT logCleared();
}

void EngineSession::setOutcome(Outcome outcome)
{
    if (m_outcome != Outcome::Running || outcome == Outcome::Running) return;
    m_outcome = outcome;
    Q_EMIT finished(outcome == Outcome::Complete);
}

void EngineSession::failStartup(int number, const QString& description)
{
    Q_EMIT startupError(QStringLiteral("Error Loading TRW Download, ErrorMsg: ") + description,
                        QStringLiteral("Error ") + QString::number(number));
    setOutcome(Outcome::Failed);
    Q_EMIT programEnd(1);
}

void EngineSession::startupSequence()
{
    if (m_shutDown) return;
    m_successlogin = false;
    m_wtcp->close();
    m_FullClientIP.clear();
    m_waitingForPeer = false;
    clearLog();

    if (m_firstRun) {
        addtostat(kStars);
        addtostat(QByteArrayLiteral("TRW DownloadEngine"));
        addtostat(QByteArrayLiteral("Build 0004"));
        addtostat(kStars);
    } else if (m_queryre == -1) {
        addtostat(QByteArrayLiteral("ReRequesting file after QueryLimit reached!"));
    } else {
        addtostat(QByteArrayLiteral("Error while connecting the Server. Reconnecting..."));
    }
    if (DecimalSeparator().isEmpty()) ProbeDecimalSeparator();

    // The path: the command line, else the dialog, once; restarts reuse it.
    if (m_firstRun) {
        m_firstRun = false;
        m_chosenPath = unquoteCommandLinePath(m_commandLine);
        if (m_chosenPath.isEmpty() && loadfilename) m_chosenPath = loadfilename();
    }
    if (m_chosenPath.isEmpty()) {
        setOutcome(Outcome::Failed);
        Q_EMIT programEnd(0);
        return;
    }
    if (!fileexists(m_chosenPath)) {
        Q_EMIT startupError(QStringLiteral("Error can not open \"") + m_chosenPath +
                                QStringLiteral("\"!"),
                            QStringLiteral("Error starting up!"));
        setOutcome(Outcome::Failed);
        Q_EMIT programEnd(1);
        return;
    }

    addtostat(QByteArrayLiteral("Reading TRW Download File..."));
    m_FullDownloadInfoFile = m_chosenPath;
    const std::optional<DownloadInfo> info = readDownloadInfo(m_chosenPath);
    if (!info) {
        failStartup(53, QStringLiteral("File not found"));
        return;
    }
    m_FullFilename = info->filename;
    m_FullFilesize = info->filesize;
    m_FullUsername = info->username;
    m_FullServer = info->server;

    const SettingsError error =
        ReadEngineSettings(QDir(m_appDir).filePath(QStringLiteral("TRW.ini")), m_settings);
    if (error.failed()) {
        failStartup(error.number, error.description);
        return;
    }
    if (m_settings.socksproxy == "0") m_tcp->setUseproxy(false);
    if (m_settings.socksproxy == "1") m_tcp->setUseproxy(true);
    bool ok = false;
    const int proxyPort = m_settings.proxyport.trimmed().toInt(&ok);
    if (!ok) {
        failStartup(13, QStringLiteral("Type mismatch"));
        return;
    }
    m_tcp->setSocksHost(m_settings.proxyserver);
    m_tcp->setSocksPort(proxyPort);
    m_checkState = -1; // every run applies the setting afresh
    setCheckState(m_settings.closedlwind);
    m_trw1->setNapsterUsername(m_settings.loginName());
    m_trw1->setNapsterPassword(m_settings.loginPassword());
    addtostat("Using \"" + m_trw1->NapsterUsername() + "\" as username for download.");
    m_trw1->setNapsterVersionString(m_settings.verstring);
    if (ontopOn()) Q_EMIT ontopChanged(true);

    QString nameError;
    m_FullDownloadFile = localFilePath(SaveFolder(m_settings.savepath), m_FullFilename, &nameError);
    if (m_FullDownloadFile.isEmpty()) {
        // The remote name would leave the save folder; nothing is written anywhere.
        addtostat(nameError.toLatin1());
        setOutcome(Outcome::Failed);
        return;
    }

    m_resumebyte = -1;
    m_last10bytes.clear();
    if (!decideLocalFile()) return;

    m_trw1->setSocksHost(m_settings.proxyserver);
    m_trw1->setSocksPort(proxyPort);
    const double useproxy = SettingNumber(m_settings.useproxy, &ok);
    if (!ok) {
        failStartup(13, QStringLiteral("Type mismatch"));
        return;
    }
    if (useproxy == 0) {
        m_trw1->setBehindaFirewall(false);
        calculateport();
    } else if (useproxy == 1) {
        m_trw1->setBehindaFirewall(true);
        addtostat(QByteArrayLiteral("Setting your Mode to 'Firewalled User'"));
    }
    const double socks = SettingNumber(m_settings.socksproxy, &ok);
    if (!ok) {
        failStartup(13, QStringLiteral("Type mismatch"));
        return;
    }
    if (socks == 0) {
        m_trw1->setUseSocks5(false);
    } else if (socks == 1) {
        m_trw1->setUseSocks5(true);
        addtostat("Using Socks 5 server (" + m_trw1->SocksHost() + ":" +
                  QByteArray::number(m_trw1->SocksPort()) + ") for connection.");
    }

    addtostat("Connecting Napster-Server...(" + m_FullServer + ")");
    m_trw1->Napster_Connect(TextBeforeColon(m_FullServer), TextAfterColon(m_FullServer));
}

// False when the download does not go ahead (cancelled, or a start-up error).
bool EngineSession::decideLocalFile()
{
    if (!fileexists(m_FullDownloadFile)) return true;
    const qint64 length = QFileInfo(m_FullDownloadFile).size();
    if (length < 10) {
        if (!QFile::remove(m_FullDownloadFile)) {
            failStartup(75, QStringLiteral("Path/File access error"));
            return false;
        }
        addtostat(QByteArrayLiteral("File already exists - But to small - Overwriting!"));
        return true;
    }
    bool ok = false;
    const double expected = SettingNumber(m_FullFilesize, &ok);
    if (!ok) {
        failStartup(13, QStringLiteral("Type mismatch"));
        return false;
    }
    // Compared as numbers of any size: a size text past what qint64 holds still counts
    // as bigger than the local file.
    const double size = std::floor(expected);
    if (double(length) == size) {
        addtostat(
            QByteArrayLiteral("File already exists - But have the same Size - Cancel Download!"));
        setOutcome(Outcome::Failed);
        return false;
    }
    if (double(length) > size) {
        addtostat(
            QByteArrayLiteral("File already exists - Local File is Bigger - Cancel Download!"));
        setOutcome(Outcome::Failed);
        return false;
    }
    addtostat("File already exists (" + QByteArray::number(length) +
              " bytes) - Checking for Resume!");
    QFile file(m_FullDownloadFile);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(length - 10) ||
        (m_last10bytes = file.read(10)).size() != 10) {
        failStartup(57, QStringLiteral("Device I/O error"));
        return false;
    }
    m_resumebyte = length - 10;
    return true;
}

void EngineSession::calculateport()
{
    addtostat(QByteArrayLiteral("Searching for Free local Ports..."));
    int port = m_trw1->Port();
    for (;;) {
        if (port < 1 || port > lastPort) {
            addtostat(QByteArrayLiteral("No free local Port found!"));
            return;
        }
        if (m_wtcp->listen(QHostAddress::AnyIPv4, quint16(port))) break;
        if (m_wtcp->serverError() != QAbstractSocket::AddressInUseError) return;
        m_trw1->setPort(++port);
    }
    addtostat("FreePort found! (" + QByteArray::number(port) + ")");
}

// Restarts are deferred to the event loop, never nested, and repeated failures back
// off so an unreachable server is not hammered.
void EngineSession::requestRestart()
{
    if (m_shutDown || m_outcome != Outcome::Running || m_restartTimer->isActive()) return;
    // This attempt is over: a peer answering its alternative request meanwhile would be
    // cut off by the restart.
    m_waitingForPeer = false;
    m_restartTimer->start(m_restartDelay);
    m_restartDelay = std::min(m_restartDelay * 2, restartDelayMax);
}

void EngineSession::runRestart()
{
    if (m_shutDown || m_outcome != Outcome::Running) return;
    startupSequence();
}

void EngineSession::onNapsterConnected()
{
    m_successlogin = true;
    m_restartDelay = restartDelayFirst;
    addtostat(QByteArrayLiteral("Requesting Download..."));
    m_trw1->Napster_RequestDownload(m_FullUsername, m_FullFilename);
}

void EngineSession::onNapsterDisConnected()
{
    addtostat(QByteArrayLiteral("DisConnected from Napster-Server!"));
    if (!m_successlogin) requestRestart();
}

void EngineSession::onNapsterConnectionError(const QByteArray& error)
{
    addtostat("<ERR>" + error);
    m_trw1->Napster_DisConnect();
    if (error.startsWith("Thi")) requestRestart();
}

void EngineSession::onNapsterDownloadAck(const QByteArray& TIp, const QByteArray& TPort)
{
    m_query->stop();
    m_successlogin = true;
    m_restartDelay = restartDelayFirst;
    addtostat(QByteArrayLiteral("Download Accepted!"));
    m_FullClientIP = TIp;
    bool numeric = false;
    const qint64 port = TPort.trimmed().toLongLong(&numeric);
    if (numeric && port == 0) {
        if (m_trw1->BehindaFirewall()) {
            addtostat(kStars);
            addtostat(QByteArrayLiteral("Sorry other Side is behind a Firewall,"));
            addtostat(QByteArrayLiteral("You behind a Firewall so you can't"));
            addtostat(QByteArrayLiteral("Download this File from this User!"));
            addtostat(kStars);
            setOutcome(Outcome::Failed);
            m_trw1->Napster_DisConnect();
            return;
        }
        // From here on the listener takes the announced peer, whether or not the
        // server's alternative acknowledgement ever reaches us.
        m_waitingForPeer = true;
        addtostat(QByteArrayLiteral("Request alt. Download Method"));
        m_trw1->Napster_RequestAltDownload(m_FullUsername, m_FullFilename);
        return;
    }
    m_trw1->Napster_DisConnect();
    addtostat("Connecting to Client...(" + TIp + ":" + TPort + ")");
    beginTransfer(false);
    m_tcp->Connect(TIp, TPort);
}

void EngineSession::onNapsterAltDownloadAck(const QByteArray& TIp)
{
    addtostat(QByteArrayLiteral("alt. Download Accepted!"));
    m_trw1->Napster_DisConnect();
    addtostat("Waiting for Connection from: " + TIp);
}

void EngineSession::onNapsterDownloadQueryReached()
{
    bool ok = false;
    const bool again = SettingNumber(m_settings.queryreconnect, &ok) == 1 && ok;
    if (again) {
        m_queryre = 0;
        m_query->start(queryInterval);
    }
    addtostat(QByteArrayLiteral("Download not Accepted (Querylimit reached)"));
    // The attempt is over even when the alternative download had been asked for: a peer
    // taken now would be cut off by the re-request.
    m_waitingForPeer = false;
    if (!again) setOutcome(Outcome::Failed);
    m_trw1->Napster_DisConnect();
}

void EngineSession::onNapsterDownloadError()
{
    addtostat(QByteArrayLiteral("Download not Accepted (User Offline?)"));
    m_waitingForPeer = false;
    setOutcome(Outcome::Failed);
    m_trw1->Napster_DisConnect();
}

void EngineSession::onQueryTick()
{
    ++m_queryre;
    setStatus(QByteArray::number(queryTicks - m_queryre) + " sec. left for rerequesting file...");
    if (m_queryre < queryTicks) return;
    m_query->stop();
    m_queryre = -1;
    setStatus(QByteArrayLiteral("Rerequesting File..."));
    m_restartTimer->stop();
    m_restartDelay = restartDelayFirst;
    m_restartTimer->start(0);
}

// --- the peer ---

void EngineSession::beginTransfer(bool incoming)
{
    if (m_transfer) {
        m_transfer->closeFile();
        m_transfer->disconnect(this);
        m_transfer->deleteLater();
    }
    PeerTransfer::Setup setup;
    setup.direction =
        incoming ? PeerTransfer::Direction::Incoming : PeerTransfer::Direction::Outgoing;
    setup.localPath = m_FullDownloadFile;
    setup.remotePath = m_FullFilename;
    setup.expectedSize = m_FullFilesize;
    setup.peerNick = m_FullUsername;
    setup.ownNick = m_trw1->NapsterUsername();
    setup.resumebyte = m_resumebyte;
    setup.last10bytes = m_last10bytes;
    m_transfer = new PeerTransfer(setup, this);
    m_transfer->requestPause = requestPause;
    m_transfer->acceptPause = acceptPause;
    m_transferActive = true;

    PeerTransfer* t = m_transfer;
    connect(t, &PeerTransfer::logLine, this, &EngineSession::addtostat);
    connect(t, &PeerTransfer::sendBytes, this, [this, t](const QByteArray& bytes) {
        if (t != m_transfer) return;
        if (t->direction() == PeerTransfer::Direction::Outgoing)
            m_tcp->SendData(bytes);
        else if (m_incoming)
            m_incoming->write(bytes);
    });
    connect(t, &PeerTransfer::localPathShown, this, [this] {
        m_tdldir = ShortenedPath(m_FullDownloadFile);
        Q_EMIT downloadDirChanged(m_tdldir);
    });
    connect(t, &PeerTransfer::receivingStarted, this, [this] {
        if (!m_timer1->isActive()) m_timer1->start(progressInterval);
    });
    connect(t, &PeerTransfer::progressMaximumChanged, this, [this, t](qint64 maximum) {
        m_FullFilesize = t->filesize();
        m_progressMaximum = maximum;
        Q_EMIT progressChanged(m_progressValue, m_progressMaximum);
    });
    connect(t, &PeerTransfer::progressChanged, this, [this, t](qint64 value, qint64 maximum) {
        m_FullFilesize = t->filesize();
        m_progressValue = value;
        m_progressMaximum = maximum;
        Q_EMIT progressChanged(value, maximum);
    });
    connect(t, &PeerTransfer::abortConnection, this, [this, t] {
        if (t != m_transfer || !m_transferActive) return;
        m_transferActive = false;
        dropPeerConnection();
        setOutcome(Outcome::Failed);
    });
    connect(t, &PeerTransfer::illegalRequest, this, [this, t] {
        m_transferActive = false;
        WaitSeconds(seconds(illegalPause), t, [this, t] {
            if (t != m_transfer) return;
            dropPeerConnection();
            m_waitingForPeer = true;
            relisten();
        });
    });
}

void EngineSession::onPeerConnected()
{
    if (m_transfer && m_transferActive &&
        m_transfer->direction() == PeerTransfer::Direction::Outgoing)
        m_transfer->connected();
}

void EngineSession::onPeerData(const QByteArray& data)
{
    if (m_transfer && m_transferActive &&
        m_transfer->direction() == PeerTransfer::Direction::Outgoing)
        m_transfer->feed(data);
}

void EngineSession::onPeerClosed()
{
    if (m_transfer && m_transfer->direction() == PeerTransfer::Direction::Outgoing) endOfTransfer();
}

void EngineSession::onPeerError(const QByteArray& text)
{
    if (!m_transfer || !m_transferActive ||
        m_transfer->direction() != PeerTransfer::Direction::Outgoing)
        return;
    addtostat("<ERR>" + text);
    endOfTransfer();
}

void EngineSession::onNewPeerConnection()
{
    while (m_wtcp->hasPendingConnections()) {
        QTcpSocket* socket = m_wtcp->nextPendingConnection();
        const QByteArray address = dottedAddress(socket->peerAddress());
        // Only the announced peer, and only while we wait for it.
        if (!m_waitingForPeer || address != m_FullClientIP || m_incoming) {
            addtostat("Illegal Connection from: " + address);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Only this peer: the listener stops.
        m_waitingForPeer = false;
        m_wtcp->close();
        m_incoming = socket;
        connect(socket, &QTcpSocket::readyRead, this, &EngineSession::onIncomingData);
        connect(socket, &QTcpSocket::disconnected, this, &EngineSession::onIncomingClosed);
        m_trw1->Napster_DisConnect();
        addtostat("Accepting Connection from Client! (" + address + ")");
        beginTransfer(true);
        m_transfer->accepted();
        // Whatever came with the connection is read from here on.
        if (socket->bytesAvailable() > 0) onIncomingData();
        return;
    }
}

void EngineSession::onIncomingData()
{
    if (!m_incoming || !m_transfer || !m_transferActive) return;
    QPointer<QTcpSocket> socket = m_incoming;
    while (socket && m_transferActive && socket->bytesAvailable() > 0)
        m_transfer->feed(socket->readAll());
}

void EngineSession::onIncomingClosed()
{
    if (!m_incoming) return;
    onIncomingData();
    if (m_transfer && m_transferActive &&
        m_transfer->direction() == PeerTransfer::Direction::Incoming)
        endOfTransfer();
}

void EngineSession::dropPeerConnection()
{
    if (!m_transfer) return;
    if (m_transfer->direction() == PeerTransfer::Direction::Outgoing) {
        m_tcp->DisConnect();
    } else if (m_incoming) {
        QTcpSocket* socket = m_incoming;
        m_incoming = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void EngineSession::relisten()
{
    if (m_shutDown || m_wtcp->isListening()) return;
    m_wtcp->listen(QHostAddress::AnyIPv4, quint16(m_trw1->Port()));
}

void EngineSession::endOfTransfer()
{
    if (!m_transfer || !m_transferActive) return;
    m_transferActive = false;
    if (m_progressValue != m_progressMaximum) {
        addtostat(QByteArrayLiteral("Transfer Error!"));
    } else {
        addtostat(QByteArrayLiteral("Download Complete"));
        if (m_checkState == 1) {
            autoClose();
            return;
        }
    }
    const bool complete = m_progressValue == m_progressMaximum;
    dropPeerConnection();
    m_command1Text = QStringLiteral("Close");
    Q_EMIT command1TextChanged(m_command1Text);
    m_transfer->closeFile();
    setOutcome(complete ? Outcome::Complete : Outcome::Failed);
}

void EngineSession::autoClose()
{
    Q_EMIT beepRequested();
    finishDownloadInfo(m_FullDownloadInfoFile, true, true);
    dropPeerConnection();
    m_transfer->closeFile();
    QByteArray mark;
    QFile file(m_FullDownloadFile);
    if (file.open(QIODevice::ReadOnly) && file.seek(10)) mark = CutAtNul(file.read(10));
    file.close();
    auto end = [this] {
        setOutcome(Outcome::Complete);
        Q_EMIT programEnd(0);
    };
    if (mark == "wrapster" && m_settings.autowrap && unpacker) {
        QPointer<EngineSession> self(this);
        unpacker(m_FullDownloadFile, QFileInfo(m_FullDownloadFile).absolutePath(), [self, end] {
            if (self) end();
        });
        return;
    }
    end();
}

void EngineSession::onProgressTick()
{
    ProgressTickInput in;
    in.ak = ak();
    in.kbs = m_transfer ? m_transfer->takeKbs() : 0;
    in.allsec = ++m_allsec;
    in.value = m_progressValue;
    in.maximum = m_progressMaximum;
    in.displayName = confinedLocalName(m_FullFilename); // the local file's own name
    m_display = ProgressTick(in);
    if (m_display.icon >= 0) m_iconIndex = m_display.icon;
    m_caption = m_display.caption;
    Q_EMIT displayChanged();
}

void EngineSession::shutdown()
{
    if (m_shutDown) return;
    m_shutDown = true;
    m_query->stop();
    m_timer1->stop();
    m_restartTimer->stop();
    m_trw1->disconnect(this);
    m_tcp->disconnect(this);
    m_trw1->Napster_DisConnect();
    m_tcp->DisConnect();
    if (m_incoming) {
        m_incoming->disconnect(this);
        m_incoming->abort();
        m_incoming->deleteLater();
        m_incoming = nullptr;
    }
    if (m_transfer) m_transfer->closeFile();
    m_wtcp->close();
}
