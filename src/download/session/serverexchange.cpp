// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/serverexchange.h"

#include <QByteArrayList>
#include <QTimer>

#include <utility>

#include "common/exchangelock.h"
#include "common/locknames.h"
#include "common/textfields.h"
#include "protocol/trw.h"

// Runs one login and download request against a server and turns the protocol client's callbacks
// into signals. login() stores the server name and asks for the lock; the lock's acquired signal
// leads to connectNow(), which opens the connection. The server's answer, a disconnect or hangUp()
// then passes through endExchange(), which gives the lock back. A separate timer drives the
// countdown to the next request and reports through countdownOver().
ServerExchange::ServerExchange(QObject* parent)
    : QObject(parent), m_trw1(new trw(this)), m_query(new QTimer(this)),
      m_lock(new ExchangeLock(this))
{
    connect(m_lock, &ExchangeLock::acquired, this, &ServerExchange::connectNow);
    connect(m_lock, &ExchangeLock::waiting, this, [this] {
        Q_EMIT logLine("Waiting for another download's login to " + m_loginServer + "...");
    });
    connect(m_lock, &ExchangeLock::unavailable, this, [this](const QString& reason) {
        Q_EMIT logLine("Can not lock the login to " + m_loginServer + " (" + reason.toLocal8Bit() +
                       ") - logging in without");
    });
    connect(m_query, &QTimer::timeout, this, &ServerExchange::onQueryTick);
    connect(m_trw1, &trw::NapsterConnected, this, &ServerExchange::loggedIn);
    // The answer to the request ends the exchange; so does the end of the connection.
    connect(m_trw1, &trw::NapsterDisConnected, this, [this] {
        // Ended before the signal goes out: a slot that calls login() at once would otherwise have
        // its new m_loginServer cleared and its lock released afterwards. The answer handlers
        // below keep the same order.
        endExchange();
        Q_EMIT disconnected();
    });
    connect(m_trw1, &trw::NapsterConnectionError, this,
            [this](const QByteArray& error, qint32) { Q_EMIT connectionError(error); });
    // With port 0 the lock stays held across requestAltDownload(), and NapsterAltDownloadAck
    // releases it.
    connect(m_trw1, &trw::NapsterDownloadAck, this,
            [this](const QByteArray&, const QByteArray& TIp, const QByteArray& TPort,
                   const QByteArray&, const QByteArray&) {
                // Port 0 is answered by the alternative request on the same login.
                if (!portIsZero(TPort)) endExchange();
                Q_EMIT downloadAck(TIp, TPort);
            });
    connect(m_trw1, &trw::NapsterAltDownloadAck, this,
            [this](const QByteArray&, const QByteArray& TIp, const QByteArray&, const QByteArray&,
                   const QByteArray&) {
                endExchange();
                Q_EMIT altDownloadAck(TIp);
            });
    // Only records the limit. The exchange goes on until NapsterDownloadQueryReached ends it.
    connect(m_trw1, &trw::DownloadQueueLimit, this,
            [this](const QByteArray&, const QByteArray&, const QByteArray& limit) {
                // Outside text: only the digits a limit is made of are kept.
                m_queueLimit = IsDecimalDigits(limit) ? limit.left(12) : QByteArray();
            });
    connect(m_trw1, &trw::NapsterDownloadQueryReached, this,
            [this](const QByteArray&, const QByteArray&) {
                endExchange();
                Q_EMIT queueLimit();
            });
    connect(m_trw1, &trw::NapsterDownloadError, this, [this](const QByteArray&, const QByteArray&) {
        endExchange();
        Q_EMIT downloadError();
    });
}

void ServerExchange::setAccount(const QByteArray& name, const QByteArray& password,
                                const QByteArray& version)
{
    m_trw1->setNapsterUsername(name);
    m_trw1->setNapsterPassword(password);
    Q_EMIT logLine("Using \"" + m_trw1->NapsterUsername() + "\" as username for download.");
    m_trw1->setNapsterVersionString(version);
}

void ServerExchange::setProxy(const QByteArray& host, int port, const QByteArray& user,
                              const QByteArray& password)
{
    m_trw1->setSocksHost(host);
    m_trw1->setSocksPort(port);
    m_trw1->setSocksUser(user);
    m_trw1->setSocksPassword(password);
}

void ServerExchange::setFirewalled(bool firewalled)
{
    m_trw1->setBehindaFirewall(firewalled);
    if (firewalled) Q_EMIT logLine(QByteArrayLiteral("Setting your Mode to 'Firewalled User'"));
}

void ServerExchange::setUseSocks5(bool on)
{
    m_trw1->setUseSocks5(on);
    // Host and port are read back from the client, so setProxy() has to come first for this line
    // to show the right proxy.
    if (on)
        Q_EMIT logLine("Using Socks 5 server (" + m_trw1->SocksHost() + ":" +
                       QByteArray::number(m_trw1->SocksPort()) + ") for connection.");
}

bool ServerExchange::firewalled() const
{
    return m_trw1->BehindaFirewall();
}

void ServerExchange::login(const QByteArray& FullServer)
{
    // Set before acquire(), because the handlers for waiting, unavailable and acquired all read
    // it.
    m_loginServer = FullServer;
    if (m_lockFolder.isEmpty()) {
        connectNow();
        return;
    }
    m_lock->acquire(LoginLockPath(m_lockFolder, FullServer));
}

void ServerExchange::connectNow()
{
    // Empty means the login was given up by endExchange() or has already been started, so a late
    // acquired signal connects nothing.
    if (m_loginServer.isEmpty()) return;
    // Emptying the field while taking its value lets each login() connect once only.
    const QByteArray server = std::exchange(m_loginServer, {});
    Q_EMIT logLine("Connecting Napster-Server...(" + server + ")");
    m_trw1->Napster_Connect(TextBeforeColon(server), TextAfterColon(server));
}

bool ServerExchange::holdExchange(const QByteArray& FullServer)
{
    // Without a lock folder there is nothing to wait for and the answer is true. m_loginServer
    // stays untouched, since the connection is already open and connectNow() must not start
    // another.
    return m_lockFolder.isEmpty() || m_lock->tryAcquire(LoginLockPath(m_lockFolder, FullServer));
}

void ServerExchange::endExchange()
{
    // Clearing the name cancels a login still waiting for the lock. This also runs when no lock
    // was taken, as with an empty lock folder, so release() has to accept that.
    m_loginServer.clear();
    m_lock->release();
}

void ServerExchange::requestDownload(const QByteArray& FullUsername, const QByteArray& FullFilename)
{
    Q_EMIT logLine(QByteArrayLiteral("Requesting Download..."));
    m_trw1->Napster_RequestDownload(FullUsername, FullFilename);
}

void ServerExchange::requestAltDownload(const QByteArray& FullUsername,
                                        const QByteArray& FullFilename)
{
    Q_EMIT logLine(QByteArrayLiteral("Request alt. Download Method"));
    m_trw1->Napster_RequestAltDownload(FullUsername, FullFilename);
}

void ServerExchange::hangUp()
{
    // A login still waiting for its turn is given up as well.
    endExchange();
    m_trw1->Napster_DisConnect();
}

namespace {
// The log shows the refusal boxed in stars, one piece per line.
constexpr const char* kBothFirewalled[] = {"Sorry other Side is behind a Firewall,",
                                           "You behind a Firewall so you can't",
                                           "Download this File from this User!"};
} // namespace

void ServerExchange::sayBothFirewalled()
{
    const QByteArray stars(50, '*');
    Q_EMIT logLine(stars);
    for (const char* line : kBothFirewalled)
        Q_EMIT logLine(QByteArray(line));
    Q_EMIT logLine(stars);
}

QByteArray ServerExchange::bothFirewalledReason()
{
    QByteArrayList lines;
    for (const char* line : kBothFirewalled)
        lines << QByteArray(line);
    return lines.join(' ');
}

void ServerExchange::startCountdown(std::chrono::milliseconds step, int ticks)
{
    // Starting a QTimer that is already running restarts its interval, so a second call begins the
    // whole count again.
    m_queryre = 0;
    m_queryTicks = ticks;
    m_query->start(step);
}

void ServerExchange::stopCountdown()
{
    // m_queryre keeps the count reached; it becomes -1 only when the countdown runs out by itself.
    m_query->stop();
}

void ServerExchange::stop()
{
    endExchange();
    m_query->stop();
    // Cut before the disconnect, so that closing the connection emits no signal from here. The
    // handler that would release the lock is cut too, hence the endExchange() above. The
    // connections are made only in the constructor, so the object can not be used for another
    // login after this.
    m_trw1->disconnect(this);
    m_trw1->Napster_DisConnect();
}

bool ServerExchange::portIsZero(const QByteArray& TPort)
{
    bool numeric = false;
    // "0", " 0 " and "00" count as zero. An empty or non-numeric text does not, and is handled
    // like an ordinary port.
    const qint64 port = TPort.trimmed().toLongLong(&numeric);
    return numeric && port == 0;
}

void ServerExchange::onQueryTick()
{
    ++m_queryre;
    // With 60 ticks the first one shows 59 and the last one 0. The number counts steps, so it
    // equals seconds only when the step is one second.
    Q_EMIT status(QByteArray::number(m_queryTicks - m_queryre) +
                  " sec. left for rerequesting file...");
    if (m_queryre < m_queryTicks) return;
    // The timer is stopped and the counter set before countdownOver(), so a slot that calls
    // startCountdown() keeps its new countdown.
    m_query->stop();
    m_queryre = -1;
    Q_EMIT status(QByteArrayLiteral("Rerequesting File..."));
    Q_EMIT countdownOver();
}
