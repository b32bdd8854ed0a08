// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <QByteArray>
#include <QObject>
#include <QString>

class ExchangeLock;
class QTimer;
class trw;

// The engine's conversation with the Napster server through its own protocol client:
// the login with the chosen account and connection mode, the download request and its
// alternative, the server's answers as plain events, and the re-request countdown after
// a queue-limit answer. It keeps no state of the attempt: the session decides what an
// answer means at the moment it arrives.
//
// A second login of the same account ends the first, whichever program made it. So the
// exchange from the login to the server's answer holds a lock shared by every process of
// the data folder, one per server: a login waits while another engine's exchange with
// that server is under way. The lock of an engine that died is taken over.
class ServerExchange : public QObject
{
    Q_OBJECT

public:
    explicit ServerExchange(QObject* parent = nullptr);

    trw* trw1() const { return m_trw1; }

    // Steps counted by the countdown; -1 once it ran out, until the next queue limit.
    qint16 queryre() const { return m_queryre; }

    // The account, logged as the name actually set.
    void setAccount(const QByteArray& name, const QByteArray& password, const QByteArray& version);
    // The SOCKS5 proxy and its login (no user name: none is offered).
    void setProxy(const QByteArray& host, int port, const QByteArray& user,
                  const QByteArray& password);
    void setFirewalled(bool firewalled);
    void setUseSocks5(bool on);
    bool firewalled() const;

    // The data folder whose lock files keep one exchange at a time per server; none
    // (empty) logs in without waiting.
    void setLockFolder(const QString& folder) { m_lockFolder = folder; }
    // Connects to FullServer ("host:port") and logs in, once no other exchange with that
    // server is under way.
    void login(const QByteArray& FullServer);
    // Takes the exchange for a request on a login kept open, without waiting; false when
    // another exchange with FullServer is under way (its login will end this one's).
    bool holdExchange(const QByteArray& FullServer);
    // The lock of the exchange: tests shorten its waits.
    ExchangeLock& exchangeLock() { return *m_lock; }
    void requestDownload(const QByteArray& FullUsername, const QByteArray& FullFilename);
    void requestAltDownload(const QByteArray& FullUsername, const QByteArray& FullFilename);
    // Napster_DisConnect: the disconnect is reported before this returns.
    void hangUp();
    // The five lines of two firewalled sides.
    void sayBothFirewalled();
    // The same refusal as one line, for the status line that keeps it.
    static QByteArray bothFirewalledReason();

    // Counts `ticks` steps of `step`, showing the seconds left, then reports countdownOver.
    void startCountdown(std::chrono::milliseconds step, int ticks);
    void stopCountdown();
    // The window closes: nothing is reported any more and the connection is dropped.
    void stop();

    // The limit of the last queue-full answer, as the server gave it (may be empty).
    QByteArray queueLimitReported() const { return m_queueLimit; }

    // An acknowledgement's data port 0: the peer cannot accept connections.
    static bool portIsZero(const QByteArray& TPort);

Q_SIGNALS:
    void logLine(const QByteArray& line);
    void status(const QByteArray& text); // the countdown in the status line
    void loggedIn();
    void disconnected();
    void connectionError(const QByteArray& error);
    void downloadAck(const QByteArray& TIp, const QByteArray& TPort);
    void altDownloadAck(const QByteArray& TIp);
    void queueLimit();
    void downloadError();
    void countdownOver(); // the countdown ran out: request again
private:
    void onQueryTick();
    void connectNow();
    void endExchange();

    trw* m_trw1;
    QTimer* m_query;
    qint16 m_queryre = 0;
    int m_queryTicks = 60;
    QByteArray m_queueLimit;
    ExchangeLock* m_lock;
    QString m_lockFolder;
    QByteArray m_loginServer; // the server login() waits for
};
