// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/servers/serverlist.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class socks5;

// "Download List": fetches a fresh server list from the directory service over HTTP/1.0
// through the connector `napigator` (through the SOCKS5 proxy when asked to) and puts it
// into the server list. The progress window shows `status()` under `progressCaption()`
// while `isProgressVisible()`; the window itself is not part of this class.
class ServerDirectory : public QObject
{
    Q_OBJECT

public:
    struct Proxy
    {
        bool useproxy = false;
        QByteArray SocksHost = QByteArrayLiteral("127.0.0.1");
        int SocksPort = 1080;
        QByteArray SocksUser;
        QByteArray SocksPassword;
    };

    // A directory answers with a few hundred KiB; anything far beyond is not a list.
    static constexpr qsizetype kDefaultMaxResponseBytes = 4 * 1024 * 1024;
    // One dot per arrival, up to this many, so a trickling peer cannot grow the status.
    static constexpr qsizetype kMaxStatusDots = 200;

    explicit ServerDirectory(ServerList* list, QObject* parent = nullptr);
    ~ServerDirectory() override;

    // Where the list comes from; an empty host means "not configured". With the proxy on
    // the connector takes numeric IPv4 addresses only.
    void setDirectory(const QByteArray& host, int port = 80);
    QByteArray directoryHost() const { return m_host; }
    int directoryPort() const { return m_port; }
    void setProxy(const Proxy& proxy) { m_proxy = proxy; }

    // Starts a download; one still running is dropped first.
    void downloadlist();
    // Drops a running download and closes the progress window; the list stays as it is.
    void cancel();

    bool isRunning() const { return m_stage != Stage::Idle; }
    bool isProgressVisible() const { return m_stage != Stage::Idle; }
    QByteArray status() const { return m_status; }
    // Title strip of the progress window, and caption of the frame around the list.
    QByteArray progressCaption() const
    {
        return m_host.isEmpty() ? QByteArrayLiteral("Serverlist") : m_host + " - serverlist";
    }
    static QByteArray frameCaption(const QByteArray& host) { return host + " - Serverlist"; }

    socks5* napigator() const { return m_napigator; }

    static QByteArray request();
    // The rows a complete directory response gives: its body is what follows the last
    // blank line; lines "address port network ..." with a dotted address become rows.
    static QList<ServerRow> parseDirectoryResponse(const QByteArray& response);

    // How long an error stays on screen before the progress window closes.
    double errorDisplaySeconds = 1.0;
    qsizetype maxResponseBytes = kDefaultMaxResponseBytes;

Q_SIGNALS:
    void progressShown(const QByteArray& caption);
    void statusChanged(const QByteArray& status);
    void progressClosed();
    // A response was received whole and parsed into the list.
    void listDownloaded(int rows);
    // Not configured, a connection failure or an oversized response; `message` says which
    // for the message log. The progress window shows the system's own error status, or
    // the same message when no directory is configured.
    void downloadFailed(const QByteArray& message);

private:
    enum class Stage
    {
        Idle,
        Connecting,
        Receiving,
        ShowingError,
    };

    static bool stageMoveAllowed(Stage from, Stage to);
    void setStage(Stage next);
    void onConnected();
    void onDataArrival(const QByteArray& data);
    void onClose();
    void onError(qint32 num, const QByteArray& desc);
    // Shows `status` for errorDisplaySeconds, then closes the progress window.
    void fail(const QByteArray& message, const QByteArray& status);
    void closeProgress();
    // False when a receiver started, cancelled or restarted a download meanwhile.
    bool setStatus(const QByteArray& status, quint64 run);

    QPointer<ServerList> m_list;
    socks5* m_napigator = nullptr;
    QByteArray m_host;
    int m_port = 80;
    Proxy m_proxy;

    Stage m_stage = Stage::Idle;
    quint64 m_run = 0; // bumped whenever a download starts or ends
    QByteArray m_status;
    qsizetype m_dots = 0;
    QByteArray serverlistbuffer;
};
