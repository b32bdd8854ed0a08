// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/servers/serverdirectory.h"

#include "common/textfields.h"
#include "common/waitseconds.h"
#include "transport/socks5.h"

#include <utility>

namespace {

const QByteArray kErrorStatus = QByteArrayLiteral("Error while connecting..");
const QByteArray kNoDirectory =
    QByteArrayLiteral("No server directory is configured: enter its host in the Directory field "
                      "beside \"Download List\" (directoryhost in [CFG] of TRW.ini)");

} // namespace

ServerDirectory::ServerDirectory(ServerList* list, QObject* parent)
    : QObject(parent), m_list(list), m_napigator(new socks5(this))
{
    connect(m_napigator, qOverload<>(&socks5::Connect), this, &ServerDirectory::onConnected);
    connect(m_napigator, &socks5::DataArrival, this,
            [this](const QByteArray& data, qint32) { onDataArrival(data); });
    connect(m_napigator, &socks5::Close, this, &ServerDirectory::onClose);
    connect(m_napigator, &socks5::SocksError, this, &ServerDirectory::onError);
    connect(m_napigator, &socks5::SocksConnectError, this, &ServerDirectory::onError);
    connect(m_napigator, &socks5::SocksConnectionError, this, &ServerDirectory::onError);
    connect(m_napigator, &socks5::ConError, this, &ServerDirectory::onError);
}

ServerDirectory::~ServerDirectory()
{
    // Nothing the connector raises while it goes may reach a half-destroyed directory.
    m_napigator->disconnect(this);
    m_napigator->DisConnect();
}

void ServerDirectory::setDirectory(const QByteArray& host, int port)
{
    m_host = host;
    m_port = port;
}

QByteArray ServerDirectory::request()
{
    return QByteArrayLiteral("GET /servers.php?version=114 HTTP/1.0\r\n"
                             "Accept: */*\r\n"
                             "Accept: gzip, deflate\r\n"
                             "\r\n");
}

QList<ServerRow> ServerDirectory::parseDirectoryResponse(const QByteArray& response)
{
    QList<ServerRow> rows;
    const qsizetype headerEnd = response.lastIndexOf("\r\n\r\n");
    if (headerEnd < 0) return rows;
    const QByteArrayView body = QByteArrayView(response).sliced(headerEnd + 4);

    qsizetype start = 0;
    while (rows.size() < ServerList::kMaxRows) {
        // Only lines ended by a line feed count; a carriage return stays in the line.
        const qsizetype end = body.indexOf('\n', start);
        if (end < 0) break;
        QByteArrayView rest = body.sliced(start, end - start);
        start = end + 1;
        const QByteArrayView address = TakeField(rest, ' ');
        const QByteArrayView port = TakeField(rest, ' ');
        const QByteArrayView network = TakeField(rest, ' ');
        // Headings and empty lines have no dotted address.
        if (!IsDottedQuad(address)) continue;
        // "servers.ini" ends the first column at a "|": a row holding one there would be
        // saved as a different server than the one listed.
        if (address.contains('|') || port.contains('|')) continue;
        QByteArray column1;
        column1.reserve(address.size() + port.size() + 1);
        column1 += address;
        column1 += ':';
        column1 += port;
        rows.append(ServerRow{column1, network.toByteArray()});
    }
    return rows;
}

void ServerDirectory::downloadlist()
{
    if (m_stage != Stage::Idle) cancel();
    const quint64 run = ++m_run;
    serverlistbuffer.clear();
    m_dots = 0;

    if (m_host.isEmpty()) {
        // Nothing is contacted and the list the user has stays as it is; the progress
        // window says why for a moment, as it does for a failed connection.
        setStage(Stage::ShowingError);
        if (!setStatus(kNoDirectory, run)) return;
        Q_EMIT progressShown(progressCaption());
        if (run != m_run) return;
        fail(kNoDirectory, kNoDirectory);
        return;
    }

    setStage(Stage::Connecting);
    if (m_list) m_list->clear();
    if (!setStatus("Connecting to " + m_host + "...", run)) return;
    Q_EMIT progressShown(progressCaption());
    if (run != m_run) return;

    m_napigator->setUseproxy(m_proxy.useproxy);
    m_napigator->setSocksHost(m_proxy.SocksHost);
    m_napigator->setSocksPort(m_proxy.SocksPort);
    m_napigator->setSocksUser(m_proxy.SocksUser);
    m_napigator->setSocksPassword(m_proxy.SocksPassword);
    // The connector may report a failure from inside this call already.
    m_napigator->Connect(m_host, qint64(m_port));
}

void ServerDirectory::cancel()
{
    if (m_stage == Stage::Idle) return;
    m_napigator->DisConnect();
    serverlistbuffer.clear();
    closeProgress();
}

void ServerDirectory::onConnected()
{
    if (m_stage != Stage::Connecting) return;
    setStage(Stage::Receiving);
    if (!setStatus(QByteArrayLiteral("Requesting Serverlist"), m_run)) return;
    m_napigator->SendData(request());
}

void ServerDirectory::onDataArrival(const QByteArray& data)
{
    if (m_stage != Stage::Receiving) return;
    if (data.size() > maxResponseBytes - serverlistbuffer.size()) {
        m_napigator->DisConnect();
        fail("The server directory sent more than " + QByteArray::number(maxResponseBytes) +
                 " bytes; this is no server list",
             kErrorStatus);
        return;
    }
    const quint64 run = m_run;
    if (m_dots < kMaxStatusDots) {
        QByteArray status = m_status;
        if (!status.endsWith('.')) status = QByteArrayLiteral("Downloading Serverlist");
        status += '.';
        ++m_dots;
        if (!setStatus(status, run)) return;
    }
    serverlistbuffer += data;
}

void ServerDirectory::onClose()
{
    if (m_stage == Stage::Connecting) {
        // Closed before the directory was reached (a proxy giving up): no list came.
        onError(0, QByteArrayLiteral("Connection closed before it was established"));
        return;
    }
    if (m_stage != Stage::Receiving) return;
    const quint64 run = m_run;
    m_napigator->DisConnect();
    if (!setStatus(QByteArrayLiteral("Download Complete!"), run)) return;
    const QByteArray response = std::exchange(serverlistbuffer, QByteArray());
    const QList<ServerRow> rows = parseDirectoryResponse(response);
    if (m_list) m_list->setRows(rows);
    if (run != m_run) return;
    closeProgress();
    Q_EMIT listDownloaded(int(rows.size()));
}

void ServerDirectory::onError(qint32 num, const QByteArray& desc)
{
    if (m_stage != Stage::Connecting && m_stage != Stage::Receiving) return;
    m_napigator->DisConnect();
    fail("Could not download the server list from " + m_host + ": " + QByteArray::number(num) +
             ' ' + desc,
         kErrorStatus);
}

void ServerDirectory::fail(const QByteArray& message, const QByteArray& status)
{
    const quint64 run = m_run;
    setStage(Stage::ShowingError);
    serverlistbuffer.clear();
    if (m_status != status && !setStatus(status, run)) return;
    Q_EMIT downloadFailed(message);
    if (run != m_run) return;
    // The error stays readable for a moment; a download started or cancelled meanwhile
    // owns the window by then.
    WaitSeconds(errorDisplaySeconds, this, [this, run] {
        if (run == m_run && m_stage == Stage::ShowingError) closeProgress();
    });
}

bool ServerDirectory::stageMoveAllowed(Stage from, Stage to)
{
    // Closing the progress window ends any download.
    if (to == Stage::Idle || from == to) return true;
    switch (from) {
    case Stage::Idle:
        return to == Stage::Connecting || to == Stage::ShowingError; // no directory set
    case Stage::Connecting:
        return to == Stage::Receiving || to == Stage::ShowingError;
    case Stage::Receiving:
        return to == Stage::ShowingError;
    case Stage::ShowingError:
        return false;
    }
    return false;
}

// The one place the download's stage changes.
void ServerDirectory::setStage(Stage next)
{
    Q_ASSERT_X(stageMoveAllowed(m_stage, next), "ServerDirectory::setStage",
               "a move the download does not make");
    m_stage = next;
}

void ServerDirectory::closeProgress()
{
    ++m_run;
    setStage(Stage::Idle);
    Q_EMIT progressClosed();
}

bool ServerDirectory::setStatus(const QByteArray& status, quint64 run)
{
    m_status = status;
    Q_EMIT statusChanged(m_status);
    return run == m_run;
}
