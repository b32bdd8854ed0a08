// SPDX-License-Identifier: GPL-3.0-or-later

// A file with several sources: the engine moves from a source that cannot give the file
// to the next one, for every reason a source can fail, in both peer directions and across
// servers; a source that serves other bytes never gets to write; a run whose sources all
// failed ends with a summary of them.
#include "closedport.h"
#include "common/downloadinfo.h"
#include "common/formatting.h"
#include "download/session/enginesession.h"
#include "download/transfer/sourcerecord.h"
#include "napserver.h"
#include "sharingpeer.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSize = 300000; // past the 64 KiB of the overlap check
const QByteArray kPath = "C:\\MP3\\Song.mp3";

QByteArray pattern(qint64 size, quint8 salt = 0)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(SharingPeer::patternByte(i) ^ char(salt));
    return b;
}

// One user sharing the file: a server entry and, unless the server refuses for it, the
// peer behind it. A firewalled one (reachable = false) connects to the engine when the
// alternate download is asked for.
struct Sharer
{
    QByteArray nick;
    NapServer* server = nullptr;
    bool reachable = true;
    bool listed = true; // false: the server knows no such share (the user is offline)
    NapServer::SharedFile::Sharer kind = NapServer::SharedFile::Sharer::Serves;
    std::unique_ptr<SharingPeer> peer = std::make_unique<SharingPeer>();
    quint16 deadPort = 0;     // non-zero: announced instead of the peer's port
    bool connectsBack = true; // firewalled: connects when the engine waits for it
};

// Two fixture servers, the sharers on them and a session whose information file names
// them in the order given.
struct Rig
{
    QTemporaryDir dir;
    NapServer serverA;
    NapServer serverB;
    std::vector<std::unique_ptr<Sharer>> sharers;
    EngineSession session;
    QByteArrayList lines;
    QByteArrayList statuses;
    QByteArray cfg = "tname=me\ntpass=pw\nuseproxy=0\n";

    QString saveDir() const { return dir.filePath(QStringLiteral("save")); }
    QString infoFile() const { return dir.filePath(QStringLiteral("Song.mp3.TRW")); }
    QString localFile() const { return QDir(saveDir()).filePath(QStringLiteral("Song.mp3")); }
    static QByteArray address(const NapServer& s)
    {
        return "127.0.0.1:" + QByteArray::number(s.port());
    }

    Rig()
    {
        serverA.motdLines.clear();
        serverB.motdLines.clear();
        session.restartDelayFirst = 10ms;
        session.restartDelayMax = 20ms;
        session.requestPause = 0ms;
        session.acceptPause = 0ms;
        session.progressInterval = 20ms;
        // Long enough for a loaded machine; the rows about silence shorten it.
        session.limits().peerSilenceLimit = 5s;
        QObject::connect(&session.display(), &EngineDisplay::logLine,
                         [this](const QByteArray& l) { lines << l; });
        QObject::connect(&session.display(), &EngineDisplay::statusChanged,
                         [this](const QByteArray& s) { statuses << s; });
        for (NapServer* s : {&serverA, &serverB})
            QObject::connect(s, &NapServer::packetReceived,
                             [this, s](int, int type, const QByteArray& payload) {
                                 if (type == 500) connectFirewalled(*s, payload);
                             });
    }

    Sharer& add(const QByteArray& nick, NapServer& server, bool reachable = true)
    {
        auto sharer = std::make_unique<Sharer>();
        sharer->nick = nick;
        sharer->server = &server;
        sharer->reachable = reachable;
        sharer->peer->nick = nick;
        sharer->peer->fileName = kPath;
        sharer->peer->patternSize = kSize;
        sharers.push_back(std::move(sharer));
        return *sharers.back();
    }

    void connectFirewalled(NapServer& server, const QByteArray& payload)
    {
        for (const auto& s : sharers)
            if (s->server == &server && !s->reachable && s->connectsBack &&
                payload.startsWith(s->nick + ' '))
                s->peer->connectTo(session.listeningPort());
    }

    DownloadSource sourceOf(const Sharer& s) const
    {
        return DownloadSource::of('"' + kPath + "\" " + QByteArray::number(kSize), s.nick,
                                  address(*s.server));
    }

    bool prepare()
    {
        for (const auto& s : sharers) {
            if (s->reachable && !s->peer->listen()) return false;
            if (s->kind == NapServer::SharedFile::Sharer::NotShared)
                s->peer->refusal = SharingPeer::Refusal::FileNotShared;
            if (s->kind == NapServer::SharedFile::Sharer::InvalidRequest)
                s->peer->refusal = SharingPeer::Refusal::InvalidRequest;
            if (s->kind == NapServer::SharedFile::Sharer::OtherBytes) s->peer->patternSalt = 0x5a;
            if (!s->listed) continue;
            NapServer::SharedFile f;
            f.nick = s->nick;
            f.path = kPath;
            f.size = kSize;
            f.dataPort = !s->reachable ? 0 : s->deadPort ? s->deadPort : s->peer->port();
            f.sharer = s->kind;
            s->server->files << f;
        }
        if (!serverA.listen() || !serverB.listen() || !QDir().mkpath(saveDir())) return false;
        session.setAppDir(dir.path());
        session.setCommandLine(QLatin1Char('"') + infoFile() + QLatin1Char('"'));
        DownloadInfo info;
        const DownloadSource first = sourceOf(*sharers.front());
        info.fileKey = first.fileKey;
        info.username = first.username;
        info.server = first.server;
        for (size_t i = 1; i < sharers.size(); ++i)
            info.moreSources << sourceOf(*sharers[i]);
        return writeFile(dir.filePath(QStringLiteral("TRW.ini")),
                         "[CFG]\nsavepath=" + saveDir().toLocal8Bit() + "\n" + cfg) &&
               writeDownloadInfo(infoFile(), info);
    }

    QByteArray label(int index) const
    {
        const Sharer& s = *sharers[size_t(index)];
        return "Source " + QByteArray::number(index + 1) + " of " +
               QByteArray::number(sharers.size()) + ": " + s.nick + " on " + address(*s.server);
    }
    QByteArray moveLine(int from, const QByteArray& why) const
    {
        const Sharer& s = *sharers[size_t(from)];
        return "Leaving source " + QByteArray::number(from + 1) + " (" + s.nick + " on " +
               address(*s.server) + "): " + why + " - " + label(from + 1);
    }
    QByteArrayList movesLogged() const
    {
        QByteArrayList moves;
        for (const QByteArray& l : lines)
            if (l.startsWith("Leaving source ")) moves << l;
        return moves;
    }
    // The end of the log, where a failure shows (a test message is cut after about 1 KiB).
    QByteArray log() const { return lines.join('\n').right(900); }
};

} // namespace

class tst_EngineSources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetDecimalSeparator("."); }
    void movesOnWhenASourceCannotGiveTheFile_data();
    void movesOnWhenASourceCannotGiveTheFile();
    void eachSourceHasItsOwnRestarts();
    void nextUserOnTheSameServerIsAskedOnTheOpenLogin();
    void unusableSourcesAreSkipped();
    void otherBytesAreNeverWritten_data();
    void otherBytesAreNeverWritten();
    void resumeFromTheWriterChecksTenBytes_data();
    void resumeFromTheWriterChecksTenBytes();
    void fourthSourceCompletesTheFile();
    void everySourceFailedEndsWithASummary();
    void oneSourceRunsAsAlways();
};

using Kind = NapServer::SharedFile::Sharer;

void tst_EngineSources::movesOnWhenASourceCannotGiveTheFile_data()
{
    QTest::addColumn<QByteArray>("failure"); // what goes wrong at the first source
    QTest::addColumn<bool>("nextReachable"); // the second source's direction
    QTest::addColumn<QByteArray>("why");     // the move line's reason ("*" at the end: a prefix)

    QTest::newRow("offline, on to a firewalled peer")
        << "offline"_ba << false << "the user is offline or does not share the file"_ba;
    QTest::newRow("queue full, on to a reachable peer")
        << "queue"_ba << true << "the user's upload queue is full (limit 3)"_ba;
    QTest::newRow("FILE NOT SHARED") << "notshared"_ba << false << "FILE NOT SHARED"_ba;
    QTest::newRow("INVALID REQUEST") << "invalid"_ba << true << "INVALID REQUEST"_ba;
    QTest::newRow("both firewalled")
        << "firewalled"_ba << true << "both sides are behind a firewall"_ba;
    QTest::newRow("peer does not connect (outgoing)")
        << "deadport"_ba << false << "the peer cannot be reached (*"_ba;
    QTest::newRow("peer does not connect (incoming)")
        << "noshow"_ba << true << "No progress for 1 sec. - Giving up!"_ba;
    QTest::newRow("peer silent halfway (outgoing)")
        << "silent"_ba << false << "No data from Client for 0.4 sec. - Client went silent!"_ba;
    QTest::newRow("peer silent halfway (incoming)")
        << "silentin"_ba << true << "No data from Client for 0.4 sec. - Client went silent!"_ba;
    QTest::newRow("transfer breaks (outgoing), next appends")
        << "breaks"_ba << true << "the transfer broke off after 100000 bytes"_ba;
    QTest::newRow("transfer breaks (incoming), next appends")
        << "breaksin"_ba << false << "the transfer broke off after 100000 bytes"_ba;
}

// The first source fails in one of the ways a source can; the engine says so in one line
// naming both sources, logs in to the second source's server and gets the whole file there.
void tst_EngineSources::movesOnWhenASourceCannotGiveTheFile()
{
    QFETCH(QByteArray, failure);
    QFETCH(bool, nextReachable);
    QFETCH(QByteArray, why);
    Rig r;
    const bool firstReachable = !failure.endsWith("in") && failure != "noshow";
    Sharer& first = r.add("first", r.serverA, firstReachable && failure != "firewalled");
    if (failure == "offline") first.listed = false;
    if (failure == "queue") first.kind = Kind::QueueFull;
    if (failure == "notshared") first.kind = Kind::NotShared;
    if (failure == "invalid") first.kind = Kind::InvalidRequest;
    if (failure == "deadport") first.deadPort = closedPort();
    if (failure == "noshow") first.connectsBack = false;
    if (failure.startsWith("silent")) first.peer->pauseAfterBytes = 100000;
    if (failure.startsWith("breaks")) first.peer->closeAfterBytes = 100000;
    if (failure == "firewalled") r.cfg = "tname=me\ntpass=pw\nuseproxy=1\n";
    r.add("second", r.serverB, nextReachable || failure == "firewalled");
    if (failure == "noshow") r.session.limits().progressLimit = 1s;
    if (failure.startsWith("silent")) r.session.limits().peerSilenceLimit = 400ms;
    QVERIFY(r.prepare());
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    QVERIFY(verdict.wait(20000));
    QVERIFY2(verdict.first().first().toBool(), r.log().constData());
    QCOMPARE(r.session.state(), EngineSession::AttemptState::Complete);

    const QByteArrayList moves = r.movesLogged();
    QCOMPARE(moves.size(), 1);
    if (why.endsWith('*')) {
        // The system's reason follows; only the start is ours.
        const QByteArray start = r.moveLine(0, why.chopped(1));
        QVERIFY2(moves.front().startsWith(start.left(start.indexOf(" - Source 2"))),
                 moves.front().constData());
        QVERIFY(moves.front().endsWith(" - " + r.label(1)));
    } else {
        QCOMPARE(moves.front(), r.moveLine(0, why));
    }
    // The second source's server is logged in to after the move.
    const qsizetype moved = r.lines.indexOf(moves.front());
    QVERIFY(r.lines.indexOf("Connecting Napster-Server...(" + Rig::address(r.serverB) + ")",
                            moved) > moved);
    QVERIFY(r.statuses.contains("[" + r.label(1) + "] Download Complete"));
    QCOMPARE(readFile(r.localFile()), pattern(kSize));
    if (failure.startsWith("breaks") || failure.startsWith("silent")) {
        // The second source continued what the first wrote, after showing the same bytes.
        QVERIFY2(r.lines.contains("Same Bytes - Appending on Byte: 100000"), r.log().constData());
        QVERIFY(r.sharers[1]->peer->requestedOffset(1) == 100000 - 65536);
    }
    QVERIFY(!QFile::exists(SourceRecord::pathFor(r.localFile()))); // complete: no record left
}

// Today's restarts of an unreachable server count per source: after them the next source
// gets its own.
void tst_EngineSources::eachSourceHasItsOwnRestarts()
{
    Rig r;
    r.add("lost", r.serverA);
    r.add("good", r.serverB);
    r.session.limits().maxRestarts = 2;
    QVERIFY(r.prepare());
    // Source 1 names a server nobody listens on.
    DownloadInfo info = *readDownloadInfo(r.infoFile());
    info.server = "127.0.0.1:" + QByteArray::number(closedPort());
    QVERIFY(writeDownloadInfo(r.infoFile(), info));
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    QVERIFY(verdict.wait(20000));
    QVERIFY2(verdict.first().first().toBool(), r.log().constData());
    QCOMPARE(r.lines.count("Error while connecting the Server. Reconnecting..."), 2);
    QCOMPARE(r.movesLogged().size(), 1);
    QVERIFY(r.movesLogged().front().contains("): Giving up after 2 reconnects! - Source 2 of 2"));
    QCOMPARE(readFile(r.localFile()), pattern(kSize));
}

// A server's refusal leaves its login open; the next source on the same server is asked
// on it, not after another login.
void tst_EngineSources::nextUserOnTheSameServerIsAskedOnTheOpenLogin()
{
    Rig r;
    r.add("gone", r.serverA).listed = false;
    r.add("busy", r.serverA).kind = Kind::QueueFull;
    r.add("good", r.serverA);
    QVERIFY(r.prepare());
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    QVERIFY(verdict.wait(20000));
    QVERIFY2(verdict.first().first().toBool(), r.log().constData());
    QVERIFY2(r.serverA.connectionCount() == 1, r.log().constData());
    QCOMPARE(r.serverA.receivedOfType(203).size(), 3);
    QCOMPARE(r.lines.count("Still logged in to " + Rig::address(r.serverA) +
                           " - asking the next user there"),
             2);
    QCOMPARE(readFile(r.localFile()), pattern(kSize));
}

// A source whose server address is unusable, or whose size is another than the chosen
// one's (another file), is left before anything is contacted for it.
void tst_EngineSources::unusableSourcesAreSkipped()
{
    Rig r;
    r.add("nowhere", r.serverA);
    r.add("bigger", r.serverA);
    r.add("good", r.serverB);
    QVERIFY(r.prepare());
    DownloadInfo info = *readDownloadInfo(r.infoFile());
    info.moreSources.prepend(DownloadSource::of(info.fileKey, "nowhere", "no-port-here"));
    info.moreSources[1].fileKey = '"' + kPath + "\" 999";
    info.username = "first";
    info.server = "127.0.0.1:" + QByteArray::number(closedPort());
    // Sources: first (unreachable, no restarts), nowhere (no address), bigger, good.
    r.session.limits().maxRestarts = 0;
    QVERIFY(writeDownloadInfo(r.infoFile(), info));
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    QVERIFY(verdict.wait(20000));
    QVERIFY2(verdict.first().first().toBool(), r.log().constData());
    const QList<QByteArray> why = r.session.sourceFailures();
    QCOMPARE(why.size(), 4);
    QCOMPARE(why[0], "Giving up after 0 reconnects!"_ba);
    QCOMPARE(why[1], "No usable Server address in \"" +
                         QDir::toNativeSeparators(r.infoFile()).toLocal8Bit() +
                         "\": \"no-port-here\"");
    QCOMPARE(why[2], "a different size (999 bytes, not 300000)"_ba);
    QVERIFY(why[3].isEmpty());
    QCOMPARE(r.serverA.connectionCount(), 0);
    QCOMPARE(readFile(r.localFile()), pattern(kSize));
}

void tst_EngineSources::otherBytesAreNeverWritten_data()
{
    QTest::addColumn<bool>("otherReachable");
    QTest::newRow("other file, outgoing") << true;
    QTest::newRow("other file, incoming") << false;
}

// Half the file came from the first source; the second serves a file of the same name
// and size with other bytes. Its last 64 KiB before the local end differ: it is left,
// the local file keeps exactly its half, and the third source completes it.
void tst_EngineSources::otherBytesAreNeverWritten()
{
    QFETCH(bool, otherReachable);
    Rig r;
    Sharer& first = r.add("half", r.serverA);
    first.peer->closeAfterBytes = kSize / 2;
    r.add("other", r.serverA, otherReachable).kind = Kind::OtherBytes;
    Sharer& good = r.add("good", r.serverB, !otherReachable);
    QVERIFY(r.prepare());
    QByteArrayList fileAtMove;
    QObject::connect(&r.session.display(), &EngineDisplay::logLine, [&](const QByteArray& l) {
        if (l.startsWith("Leaving source 2")) fileAtMove << readFile(r.localFile());
    });
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    QVERIFY(verdict.wait(20000));
    QVERIFY2(verdict.first().first().toBool(), r.log().constData());
    const QByteArray differ = "a different file (its 65536 bytes before byte 150001 differ from "
                              "the local file)";
    QCOMPARE(r.movesLogged().value(1), r.moveLine(1, differ));
    QVERIFY(r.lines.contains(
        "Different File at this Source - its last 65536 bytes differ, nothing of it is written!"));
    QCOMPARE(fileAtMove, QByteArrayList{pattern(kSize / 2)});
    QCOMPARE(r.sharers[1]->peer->requestedOffset(1), kSize / 2 - 65536);
    QCOMPARE(good.peer->requestedOffset(1), kSize / 2 - 65536);
    QCOMPARE(readFile(r.localFile()), pattern(kSize));
}

void tst_EngineSources::resumeFromTheWriterChecksTenBytes_data()
{
    QTest::addColumn<int>("writer"); // the source the record names; -1: no record
    QTest::addColumn<int>("asked");  // the source that serves the rest
    QTest::addColumn<qint64>("checked");
    QTest::newRow("the writer resumes") << 1 << 1 << qint64(10);
    QTest::newRow("no record, the first source resumes") << -1 << 0 << qint64(10);
    QTest::newRow("no record, another source checks") << -1 << 1 << qint64(65536);
    QTest::newRow("written by another, short file checked whole") << 0 << 1 << qint64(40000);
}

// A partial file from an earlier run: the source that wrote it resumes as always (ten
// bytes back); any other source first repeats the last 64 KiB, or the whole file when it
// is shorter.
void tst_EngineSources::resumeFromTheWriterChecksTenBytes()
{
    QFETCH(int, writer);
    QFETCH(int, asked);
    QFETCH(qint64, checked);
    Rig r;
    r.add("one", r.serverA).listed = asked == 0;
    r.add("two", r.serverB);
    QVERIFY(r.prepare());
    const qint64 partial = checked == 40000 ? 40000 : kSize / 2;
    QVERIFY(writeFile(r.localFile(), pattern(partial)));
    if (writer >= 0) {
        const Sharer& s = *r.sharers[size_t(writer)];
        QVERIFY(
            SourceRecord({s.nick, Rig::address(*s.server), kPath}).write(r.localFile()).isEmpty());
    }
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    QVERIFY(verdict.wait(20000));
    QVERIFY2(verdict.first().first().toBool(), r.log().constData());
    QCOMPARE(r.sharers[size_t(asked)]->peer->requestedOffset(1), partial - checked);
    QCOMPARE(r.lines.contains("Checking 10 bytes back for right Resume Offset..."), checked == 10);
    QCOMPARE(readFile(r.localFile()), pattern(kSize));
}

// The first three sources fail (offline, refusing, another file after half came from the
// fourth in an earlier run); the fourth completes the file, byte for byte the shared one.
void tst_EngineSources::fourthSourceCompletesTheFile()
{
    Rig r;
    r.add("gone", r.serverA).listed = false;
    r.add("refuser", r.serverA).kind = Kind::NotShared;
    r.add("impostor", r.serverB).kind = Kind::OtherBytes;
    r.add("keeper", r.serverB, false);
    QVERIFY(r.prepare());
    QVERIFY(writeFile(r.localFile(), pattern(kSize / 2)));
    QVERIFY(
        SourceRecord({"keeper", Rig::address(r.serverB), kPath}).write(r.localFile()).isEmpty());
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    QVERIFY(verdict.wait(20000));
    QVERIFY2(verdict.first().first().toBool(), r.log().constData());
    QCOMPARE(r.movesLogged().size(), 3);
    QCOMPARE(r.session.sourceIndex(), 3);
    // One login per server: the refusal of "gone" and the other bytes of "impostor" left
    // the login open for the next user on the same server.
    QCOMPARE(r.serverA.connectionCount(), 1);
    QCOMPARE(r.serverB.connectionCount(), 1);
    QTRY_VERIFY(r.serverB.receivedOfType(203).size() == 2);
    QCOMPARE(readFile(r.localFile()), pattern(kSize));
    QVERIFY(r.lines.contains("Checking 10 bytes back for right Resume Offset..."));
}

// Nothing gives the file: the last source's own end as always, then one line per source
// with its reason.
void tst_EngineSources::everySourceFailedEndsWithASummary()
{
    Rig r;
    r.add("gone", r.serverA).listed = false;
    r.add("refuser", r.serverB).kind = Kind::InvalidRequest;
    r.add("busy", r.serverB).kind = Kind::QueueFull;
    QVERIFY(r.prepare());
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    QVERIFY(verdict.wait(20000));
    QCOMPARE(verdict.first().first().toBool(), false);
    QCOMPARE(r.session.state(), EngineSession::AttemptState::Refused);
    const QByteArrayList summary = {
        "No source could give the file (3 tried):",
        r.label(0) + " - the user is offline or does not share the file",
        r.label(1) + " - INVALID REQUEST",
        r.label(2) + " - the user's upload queue is full (limit 3)",
    };
    QVERIFY2(r.lines.mid(r.lines.size() - 4) == summary, r.log().constData());
    QCOMPARE(r.session.sourceFailures(),
             (QByteArrayList{"the user is offline or does not share the file", "INVALID REQUEST",
                             "the user's upload queue is full (limit 3)"}));
    QCOMPARE(r.lines.indexOf("Download not Accepted (Querylimit reached)") <
                 r.lines.indexOf(summary.front()),
             true);
    QCOMPARE(r.session.display().command1Text(), QStringLiteral("Close"));
    QVERIFY(!QFile::exists(r.localFile()));
}

// A file with one source: no source lines, no tag in the status line, no summary.
void tst_EngineSources::oneSourceRunsAsAlways()
{
    Rig r;
    r.add("gone", r.serverA).listed = false;
    QVERIFY(r.prepare());
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    QVERIFY(verdict.wait(20000));
    QCOMPARE(r.session.state(), EngineSession::AttemptState::Refused);
    QVERIFY(r.movesLogged().isEmpty());
    for (const QByteArray& l : r.lines)
        QVERIFY2(!l.startsWith("Source ") && !l.startsWith("No source"), l.constData());
    QCOMPARE(r.session.display().st2(), "Download not Accepted (User Offline?)"_ba);
}

QTEST_GUILESS_MAIN(tst_EngineSources)
#include "tst_enginesources.moc"
