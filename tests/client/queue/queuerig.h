// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A download manager run against fixtures in this test's event loop: a data folder with
// its TRW.ini, one category, a NapServer and one SharingPeer per user, and the built
// `trwdownload` started by the QueueRunner under test.
#include "client/app/queuewhois.h"
#include "client/messages/messagelog.h"
#include "client/queue/downloadhandoff.h"
#include "client/queue/downloadqueue.h"
#include "client/queue/queuerunner.h"
#include "client/search/resultintake.h"
#include "napserver.h"
#include "sharingpeer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Bundles the queue objects with their fake server and peers so that a test can run whole
// downloads on the local machine. A test calls setUp first, then addPeer to offer files and
// addEntry to queue them, and follows progress through state, reason and describe. The queue,
// handoff and runner pointers are null until setUp succeeds, and the methods that use them do not
// check.
struct QueueRig
{
    // Members are destroyed in reverse order, so the runner goes before the handoff and queue it
    // was built on, and the temporary folder is removed last.
    QTemporaryDir dir;
    MessageLog log;
    NapServer server;
    // Held by pointer so that references returned by addPeer stay valid when the vector grows.
    std::vector<std::unique_ptr<SharingPeer>> peers;
    std::unique_ptr<DownloadQueue> queue;
    std::unique_ptr<DownloadHandoff> handoff;
    std::unique_ptr<QueueRunner> runner;

    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString save() const { return dir.filePath(QStringLiteral("save")); }
    // Meaningful only once the server listens, because the port comes from it.
    QByteArray serverText() const { return "127.0.0.1:" + QByteArray::number(server.port()); }

    static QByteArray iniText(const QString& save)
    {
        return "[CFG]\r\nsavepath=" + save.toLocal8Bit() +
               "\r\ntname=me\r\ntpass=secret\r\nuseproxy=0\r\nsocksproxy=0\r\n"
               "closedlwind=0\r\nqueryreconnect=0\r\n";
    }

    // Returns false at the first step that fails. The ini file is written and closed before the
    // queue is built on the same folder, so its content is on disk by then.
    bool setUp()
    {
        if (!dir.isValid() || !QDir().mkpath(home()) || !QDir().mkpath(save())) return false;
        QFile ini(QDir(home()).filePath(QStringLiteral("TRW.ini")));
        if (!ini.open(QIODevice::WriteOnly) || ini.write(iniText(save())) < 0) return false;
        ini.close();
        if (!server.listen()) return false;
        queue = std::make_unique<DownloadQueue>(home(), log);
        queue->all().addCategory("Music");
        handoff = std::make_unique<DownloadHandoff>(home());
        // Taken from the environment, and empty when the variable is unset; setUp still returns
        // true in that case.
        handoff->enginePath = qEnvironmentVariable("TRW_DOWNLOAD_BIN");
        runner = std::make_unique<QueueRunner>(*queue, *handoff);
        runner->downloadFolder = save();
        // Short pauses, and stuck runs end within seconds.
        runner->engineOptions = {QStringLiteral("--time-scale"), QStringLiteral("0.01"),
                                 QStringLiteral("--limit-scale"), QStringLiteral("0.05")};
        runner->whoisProbe = queueWhoisProbe(
            [] {
                // The name and password match those in iniText, so keep the two in step.
                UserSessionSettings account;
                account.username = "me";
                account.password = "secret";
                return account;
            },
            home());
        runner->whoisTimeout = std::chrono::seconds(10);
        return true;
    }

    // Builds the path shared by addPeer and addEntry, for example C:\MP3\ann - Song 2.mp3 for nick
    // ann and number 2.
    static QByteArray remotePath(const QByteArray& nick, int n)
    {
        return "C:\\MP3\\" + nick + " - Song " + QByteArray::number(n) + ".mp3";
    }

    // A sharer of `count` files of `size` bytes, announced by the server.
    SharingPeer& addPeer(const QByteArray& nick, qint64 size, int files = 1)
    {
        auto peer = std::make_unique<SharingPeer>();
        peer->nick = nick;
        peer->patternSize = size;
        // Must come before the loop, which copies the peer's port into each announced file.
        peer->listen();
        for (int n = 1; n <= files; ++n) {
            NapServer::SharedFile f;
            f.nick = nick;
            f.path = remotePath(nick, n);
            f.size = size;
            f.dataPort = peer->port();
            server.files << f;
        }
        peers.push_back(std::move(peer));
        // The local pointer is empty after the move, so the reference is taken from the vector.
        return *peers.back();
    }

    // An entry of the one category; returns its key.
    QByteArray addEntry(const QByteArray& nick, int n, qint64 size, QByteArray onServer = {})
    {
        if (onServer.isEmpty()) onServer = serverText();
        const QByteArray path = remotePath(nick, n);
        // The key combines path, size and server, and the size reaches the queue only through it.
        // Pass the same nick and size as to addPeer, with n from 1 to its file count, to name a
        // file that is really announced.
        const QByteArray key = queueKey(resultKey(path, QByteArray::number(size)), onServer);
        queue->all().addEntry(1, key, nick + " - Song " + QByteArray::number(n) + ".mp3", nick,
                              onServer);
        return key;
    }

    // Every entry's state and its engine's last lines, for a failure message.
    QByteArray describe() const
    {
        QByteArray text;
        for (const QueueEntry& e : queue->all().entries()) {
            const QueueRun* run = runner->run(e.key);
            text += "\n" + e.filename + ": " + (run ? run->stateText() : QByteArray("-"));
            // Shows at most six log lines: with 10 lines it starts at index 4, and with 3 the
            // signed difference of -3 is raised to 0.
            if (run)
                for (qsizetype n = std::max<qsizetype>(0, run->log.size() - 6); n < run->log.size();
                     ++n)
                    text += "\n    " + run->log[n];
        }
        return text;
    }

    QueueRunState state(const QByteArray& key) const { return runner->state(key); }
    // Empty both when the entry has no run and when its run gave no reason.
    QByteArray reason(const QByteArray& key) const
    {
        const QueueRun* run = runner->run(key);
        return run ? run->reason : QByteArray();
    }
};
