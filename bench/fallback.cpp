// SPDX-License-Identifier: GPL-3.0-or-later

// A download whose first three sources fail (the user is offline, the peer answers
// "FILE NOT SHARED", the peer serves another file of the same size after half the file
// came from the good source in an earlier run) and whose fourth completes it, against the
// same download from the good source alone, in one run, through the engine's session in
// this process against fixture servers and peers on 127.0.0.1. The protocol's own pauses
// (the pause after "GET" before the request line) keep their values. Prints both times,
// the pauses the longer run has in addition, what each move costs beyond them (from the
// line that leaves a source to the next request reaching its server) and one server round
// trip (a download request and its answer) for comparison.
//
//   fallback [MiB]     (default 16)
#include "common/downloadinfo.h"
#include "common/formatting.h"
#include "download/session/enginesession.h"
#include "download/transfer/sourcerecord.h"
#include "napserver.h"
#include "sharingpeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QByteArray kPath = "C:\\MP3\\bench.mp3";

struct User
{
    QByteArray nick;
    NapServer* server;
    bool listed = true;
    SharingPeer::Refusal refusal = SharingPeer::Refusal::None;
    quint8 salt = 0;
};

struct Result
{
    bool complete = false;
    double seconds = 0;
    QList<double> moveCosts; // leaving a source -> the next request at its server
    double roundTrip = -1;   // a download request and its answer
    bool identical = false;
};

QByteArray address(const NapServer& s)
{
    return "127.0.0.1:" + QByteArray::number(s.port());
}

void writePattern(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    constexpr qint64 kChunk = 1 << 20;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (qint64 at = 0; at < size; at += kChunk) {
        const qint64 n = std::min(kChunk, size - at);
        for (qint64 i = 0; i < n; ++i)
            chunk[i] = SharingPeer::patternByte(at + i);
        f.write(chunk.constData(), n);
    }
}

bool samePattern(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() != size) return false;
    qint64 at = 0;
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(1 << 20);
        for (qint64 i = 0; i < chunk.size(); ++i)
            if (chunk[i] != SharingPeer::patternByte(at + i)) return false;
        at += chunk.size();
    }
    return at == size;
}

Result runDownload(const std::vector<User>& users, qint64 size, NapServer& a, NapServer& b)
{
    Result result;
    QTemporaryDir dir;
    const QString save = dir.filePath(QStringLiteral("save"));
    QDir().mkpath(save);
    a.files.clear();
    b.files.clear();
    std::vector<std::unique_ptr<SharingPeer>> peers;
    for (const User& u : users) {
        auto peer = std::make_unique<SharingPeer>();
        peer->nick = u.nick;
        peer->fileName = kPath;
        peer->patternSize = size;
        peer->refusal = u.refusal;
        peer->patternSalt = u.salt;
        peer->dataChunkSize = 256 * 1024;
        if (!peer->listen()) qFatal("peer cannot listen");
        if (u.listed) {
            NapServer::SharedFile f;
            f.nick = u.nick;
            f.path = kPath;
            f.size = size;
            f.dataPort = peer->port();
            u.server->files << f;
        }
        peers.push_back(std::move(peer));
    }
    const auto source = [&](const User& u) {
        return DownloadSource::of('"' + kPath + "\" " + QByteArray::number(size), u.nick,
                                  address(*u.server));
    };
    DownloadInfo info;
    const DownloadSource first = source(users.front());
    info.fileKey = first.fileKey;
    info.username = first.username;
    info.server = first.server;
    for (size_t i = 1; i < users.size(); ++i)
        info.moreSources << source(users[i]);
    const QString infoFile = dir.filePath(QStringLiteral("bench.mp3.TRW"));
    writeDownloadInfo(infoFile, info);
    QFile ini(dir.filePath(QStringLiteral("TRW.ini")));
    if (!ini.open(QIODevice::WriteOnly)) qFatal("cannot write TRW.ini");
    ini.write("[CFG]\nsavepath=" + save.toLocal8Bit() + "\ntname=me\ntpass=pw\nuseproxy=0\n");
    ini.close();

    // Half the file, written by the good source (the last one) in an earlier run.
    const QString local = QDir(save).filePath(QStringLiteral("bench.mp3"));
    writePattern(local, size / 2);
    const User& good = users.back();
    if (!SourceRecord{good.nick, address(*good.server), kPath}.write(local).isEmpty())
        qFatal("cannot write the source record");

    EngineSession session;
    session.setAppDir(dir.path());
    session.setCommandLine(QLatin1Char('"') + infoFile + QLatin1Char('"'));
    QElapsedTimer clock;
    QList<qint64> moveAt;
    qint64 requestAt = -1;
    const bool trace = qEnvironmentVariableIsSet("FALLBACK_TRACE");
    QObject::connect(&session.display(), &EngineDisplay::logLine, [&](const QByteArray& line) {
        if (trace)
            std::printf("%9.3f ms  %s\n", double(clock.nsecsElapsed()) / 1e6, line.constData());
        if (line.startsWith("Leaving source ")) moveAt << clock.nsecsElapsed();
        if (line == "Requesting Download..." && requestAt < 0) requestAt = clock.nsecsElapsed();
        if (line == "Download not Accepted (User Offline?)" && result.roundTrip < 0)
            result.roundTrip = double(clock.nsecsElapsed() - requestAt) / 1e6;
    });
    QList<qint64> requestArrived;
    for (NapServer* s : {&a, &b})
        QObject::connect(s, &NapServer::packetReceived, &session,
                         [&](int, int type, const QByteArray&) {
                             if (type == 203) requestArrived << clock.nsecsElapsed();
                         });
    QEventLoop loop;
    QObject::connect(&session, &EngineSession::finished, [&](bool ok) {
        result.complete = ok;
        result.seconds = double(clock.nsecsElapsed()) / 1e9;
        loop.quit();
    });
    QTimer::singleShot(600s, &loop, &QEventLoop::quit);
    clock.start();
    session.start();
    loop.exec();
    // Each move is followed by the next source's request; requestArrived[0] is the first's.
    for (qsizetype m = 0; m < moveAt.size() && m + 1 < requestArrived.size(); ++m)
        result.moveCosts << double(requestArrived[m + 1] - moveAt[m]) / 1e6;
    session.shutdown();
    result.identical = samePattern(local, size);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetDecimalSeparator(".");
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 16;
    const qint64 size = std::max<qint64>(1, mib) * 1024 * 1024;
    NapServer a;
    NapServer b;
    a.motdLines.clear();
    b.motdLines.clear();
    if (!a.listen() || !b.listen()) return 1;

    const std::vector<User> fallback = {
        {"gone", &a, false},
        {"refuser", &a, true, SharingPeer::Refusal::FileNotShared},
        {"impostor", &b, true, SharingPeer::Refusal::None, 0x5a},
        {"keeper", &b},
    };
    const std::vector<User> direct = {{"keeper", &b}};
    const Result one = runDownload(direct, size, a, b);
    const Result four = runDownload(fallback, size, a, b);
    if (!one.complete || !four.complete || !one.identical || !four.identical) {
        std::printf("a download failed (direct %d/%d, fallback %d/%d)\n", one.complete,
                    one.identical, four.complete, four.identical);
        return 1;
    }
    // The fallback contacts two more peers, each with the pause after "GET".
    const double pauses = 2 * double(EngineSession().requestPause.count()) / 1000.0;
    const double beyond = four.seconds - one.seconds - pauses;
    std::printf("file: %lld MiB, half of it on disk from the good source\n",
                static_cast<long long>(mib));
    std::printf("one good source:            %.3f s\n", one.seconds);
    std::printf("4 sources, 3 failing:       %.3f s\n", four.seconds);
    std::printf("extra protocol pauses:      %.3f s (2 more peers, pause after GET)\n", pauses);
    std::printf("beyond the pauses:          %.3f s for 3 failed sources, %.1f ms each\n", beyond,
                beyond * 1000.0 / 3);
    std::printf("server round trip:          %.3f ms (download request -> answer)\n",
                four.roundTrip);
    const char* names[] = {"offline", "FILE NOT SHARED", "other bytes"};
    for (qsizetype m = 0; m < four.moveCosts.size(); ++m)
        std::printf("move after %-16s %.3f ms to the next request (%.1f round trips)\n",
                    (QByteArray(names[m]) + ':').constData(), four.moveCosts[m],
                    four.roundTrip > 0 ? four.moveCosts[m] / four.roundTrip : 0.0);
    return 0;
}
