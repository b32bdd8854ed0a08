// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The rig the search walk tests run on: scriptable servers, the driver with its own
// protocol client and a captured message log, and a counter for the countdown's ticks.
#include "client/messages/messagelog.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverlist.h"
#include "closedport.h"
#include "napserver.h"
#include "protocol/trw.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

// The countdown's interval. No other timer in these tests runs at it, so its ticks can be
// told apart from everything else the event loop does.
inline constexpr int kTickMs = 17;
inline constexpr int kWalkTimeoutMs = 15000;

inline NapServer::SharedFile shared(const QByteArray& path)
{
    NapServer::SharedFile file;
    file.nick = "alice";
    file.path = path;
    file.size = 1000 + path.size();
    return file;
}

inline QList<NapServer::SharedFile> sharedFiles(const QByteArrayList& paths)
{
    QList<NapServer::SharedFile> files;
    for (const QByteArray& path : paths)
        files.append(shared(path));
    return files;
}

// A server's reply to one search, step by step: "result PATH" (201), "end" (202),
// "close", or "TYPE payload" for any other packet.
inline void play(NapServer& server, int connection, const QByteArrayList& script)
{
    for (const QByteArray& step : script) {
        if (step == "end") {
            server.sendPacket(202, {}, connection);
        } else if (step == "close") {
            server.closeConnection(connection);
        } else if (step.startsWith("result ")) {
            server.sendPacket(201, NapServer::resultPayload(shared(step.mid(7))), connection);
        } else {
            const qsizetype blank = step.indexOf(' ');
            server.sendPacket(step.left(blank).toInt(),
                              blank < 0 ? QByteArray() : step.mid(blank + 1), connection);
        }
    }
}

// One scriptable server: the n-th search it receives is answered by scripts[n]; searches
// beyond the scripts get the fixture's own answer from `files`.
struct Server
{
    NapServer nap;
    QList<QByteArrayList> scripts;
    int searches = 0;

    Server()
    {
        nap.handler = [this](int connection, int type, const QByteArray&) {
            if (type != 200) return false;
            const int n = searches++;
            if (n >= scripts.size()) return false;
            play(nap, connection, scripts.at(n));
            return true;
        };
    }
    bool listen() { return nap.listen(); }
    QByteArray row() const { return "127.0.0.1:" + QByteArray::number(nap.port()); }
    QByteArrayList searchPayloads() const
    {
        QByteArrayList payloads;
        for (const NapServer::Received& r : nap.receivedOfType(200))
            payloads.append(r.payload);
        return payloads;
    }
};

// A server row nothing listens on.
inline QByteArray deadRow()
{
    return "127.0.0.1:" + QByteArray::number(closedPort());
}

// Counts the countdown's ticks: an application-wide filter sees every timer event, and
// the countdown is the one QTimer running at kTickMs.
class TickCounter : public QObject
{
public:
    int ticks = 0;
    TickCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~TickCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            if (const auto* timer = qobject_cast<QTimer*>(watched);
                timer && timer->interval() == kTickMs)
                ++ticks;
        }
        return false;
    }
};

// The driver with its own protocol client, server list, result buffer and list, and a
// message log whose lines are collected in `lines` as the view would show them.
struct Rig
{
    QByteArrayList lines;
    int completions = 0;
    trw client;
    ServerList servers;
    ResultBuffer buffer;
    ResultListModel results;
    MessageLog log;
    SearchDriver driver{&client, &servers, &buffer, &results, &log};

    Rig()
    {
        client.setNapsterUsername("tester");
        client.setNapsterPassword("secret");
        driver.tickMs = kTickMs;
        QObject::connect(&log, &MessageLog::lineAdded,
                         [this](const MessageLog::Line& line) { lines.append(line.text); });
        QObject::connect(&driver, &SearchDriver::searchComplete, [this] { ++completions; });
    }

    void add(const QByteArray& row) { servers.addRow(row, "TestNet"); }
    void add(const Server& server) { add(server.row()); }

    bool search(const QByteArray& text)
    {
        driver.setSearchText(text);
        return driver.start();
    }
    bool waitForCompletion()
    {
        return QTest::qWaitFor([this] { return completions > 0; }, kWalkTimeoutMs);
    }
    QByteArrayList linesStartingWith(const QByteArray& prefix) const
    {
        QByteArrayList found;
        for (const QByteArray& line : lines)
            if (line.startsWith(prefix)) found.append(line);
        return found;
    }
};

// "{1}", "{2}", ... in the expected lines stand for the rows of the servers.
inline QByteArrayList expand(QByteArrayList lines, const QByteArrayList& rows)
{
    for (QByteArray& line : lines)
        for (int i = 0; i < rows.size(); ++i)
            line.replace("{" + QByteArray::number(i + 1) + "}", rows.at(i));
    return lines;
}

inline QByteArray describe(const SearchControls& c)
{
    return "wordlist:" + QByteArray::number(c.wordlistButton) +
           " start:" + QByteArray::number(c.startSearch) +
           " stop:" + QByteArray::number(c.stopSearch) +
           " next:" + QByteArray::number(c.nextServer) +
           " pause:" + QByteArray::number(c.pauseButton) +
           " method:" + QByteArray::number(c.methodSwitch) +
           " paused:" + QByteArray::number(c.pausedPicture);
}
