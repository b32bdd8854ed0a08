// SPDX-License-Identifier: GPL-3.0-or-later

// Engines of one data folder log in to a server with the same account, which ends the
// older session of that account. Each engine's login, request and answer stay whole
// against a server that does so: directly, and after a move from a source on another
// server, which no one but the engine itself starts.
#include "common/downloadinfo.h"
#include "common/exchangelock.h"
#include "common/formatting.h"
#include "common/locknames.h"
#include "download/session/enginesession.h"
#include "download/session/serverexchange.h"
#include "napserver.h"
#include "sharingpeer.h"
#include "testfiles.h"

#include <QDir>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSize = 20000;

QByteArray address(const NapServer& s)
{
    return "127.0.0.1:" + QByteArray::number(s.port());
}

QByteArray remotePath(int n)
{
    return "C:\\MP3\\Song " + QByteArray::number(n) + ".mp3";
}

struct Engine
{
    std::unique_ptr<SharingPeer> peer = std::make_unique<SharingPeer>();
    std::unique_ptr<EngineSession> session = std::make_unique<EngineSession>();
    QByteArrayList lines;
};

// One data folder, a far server that ends the older session of a nick, a second server
// whose users are all offline, and the engines.
struct Rig
{
    QTemporaryDir dir;
    NapServer server;
    NapServer elsewhere;
    std::vector<std::unique_ptr<Engine>> engines;

    QString save() const { return dir.filePath(QStringLiteral("save")); }

    bool setUp()
    {
        server.motdLines.clear();
        elsewhere.motdLines.clear();
        server.oneSessionPerNick = true;
        // Each exchange takes long enough for another login to overlap it.
        server.replyDelayMs = 150;
        return dir.isValid() && QDir().mkpath(save()) && server.listen() && elsewhere.listen() &&
               writeFile(dir.filePath(QStringLiteral("TRW.ini")),
                         "[CFG]\nsavepath=" + save().toLocal8Bit() +
                             "\ntname=me\ntpass=pw\nuseproxy=0\n");
    }

    // Engine `n` downloads file `n` from user n on `server`; with `moves`, its first source
    // is an offline user on the other server.
    bool add(int n, bool moves)
    {
        auto e = std::make_unique<Engine>();
        const QByteArray nick = "user" + QByteArray::number(n);
        e->peer->nick = nick;
        e->peer->fileName = remotePath(n);
        e->peer->patternSize = kSize;
        if (!e->peer->listen()) return false;
        NapServer::SharedFile f;
        f.nick = nick;
        f.path = remotePath(n);
        f.size = kSize;
        f.dataPort = e->peer->port();
        server.files << f;
        const QByteArray key = '"' + remotePath(n) + "\" " + QByteArray::number(kSize);
        DownloadInfo info;
        info.fileKey = key;
        info.username = moves ? "gone" + QByteArray::number(n) : nick;
        info.server = moves ? address(elsewhere) : address(server);
        if (moves) info.moreSources << DownloadSource::of(key, nick, address(server));
        const QString infoFile = dir.filePath(u"Song %1.mp3.TRW"_s.arg(n));
        if (!writeDownloadInfo(infoFile, info)) return false;
        prepare(*e->session, infoFile, e->lines);
        engines.push_back(std::move(e));
        return true;
    }

    void prepare(EngineSession& s, const QString& infoFile, QByteArrayList& lines) const
    {
        s.restartDelayFirst = 10ms;
        s.restartDelayMax = 20ms;
        s.requestPause = 0ms;
        s.acceptPause = 0ms;
        s.progressInterval = 20ms;
        s.setAppDir(dir.path());
        s.setCommandLine(QLatin1Char('"') + infoFile + QLatin1Char('"'));
        QObject::connect(&s.display(), &EngineDisplay::logLine,
                         [&lines](const QByteArray& l) { lines << l; });
    }

    QByteArray logOf(size_t n) const { return engines[n]->lines.join('\n').right(900); }
};

} // namespace

class tst_EngineLogins : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetDecimalSeparator("."); }
    void sameAccountLoginsNeverCutAnExchange_data();
    void sameAccountLoginsNeverCutAnExchange();
    void keptLoginGivesWayToAnotherEnginesExchange();
    void secondEngineForOneFileRefuses();
    void lockNamesStayInTheirFolder();
};

void tst_EngineLogins::sameAccountLoginsNeverCutAnExchange_data()
{
    QTest::addColumn<int>("direct");
    QTest::addColumn<int>("moving");
    QTest::newRow("four at once") << 4 << 0;
    QTest::newRow("two at once, two moving in from another server") << 2 << 2;
}

void tst_EngineLogins::sameAccountLoginsNeverCutAnExchange()
{
    QFETCH(int, direct);
    QFETCH(int, moving);
    Rig rig;
    QVERIFY(rig.setUp());
    for (int n = 1; n <= direct + moving; ++n)
        QVERIFY(rig.add(n, n > direct));
    std::vector<std::unique_ptr<QSignalSpy>> finished;
    for (const auto& e : rig.engines) {
        finished.push_back(
            std::make_unique<QSignalSpy>(e->session.get(), &EngineSession::finished));
        e->session->start();
    }
    for (size_t n = 0; n < rig.engines.size(); ++n) {
        QTRY_VERIFY2_WITH_TIMEOUT(finished[n]->size() == 1, rig.logOf(n).constData(), 30000);
        QVERIFY2(finished[n]->at(0).at(0).toBool(), rig.logOf(n).constData());
    }
    QCOMPARE(rig.server.sessionsEndedByLogin(), 0);
    // Each asked once: no exchange had to start over.
    QCOMPARE(rig.server.receivedOfType(int(MessageType::DownloadRequest)).size(), direct + moving);
    // Several had to wait for their turn, and every lock is gone afterwards.
    int waited = 0;
    for (const auto& e : rig.engines)
        waited += int(e->lines.count("Waiting for another download's login to " +
                                     address(rig.server) + "..."));
    QVERIFY(waited > 0);
    QVERIFY(QDir(rig.dir.path())
                .entryList({QStringLiteral("TRW.login.*")}, QDir::Files | QDir::Hidden)
                .isEmpty());
}

void tst_EngineLogins::keptLoginGivesWayToAnotherEnginesExchange()
{
    // The login an engine kept for its next source is not used while another process is
    // in its exchange with that server: the engine logs in again once that one is over.
    Rig rig;
    QVERIFY(rig.setUp());
    rig.server.replyDelayMs = 0;
    QVERIFY(rig.add(1, false));
    // The first source is a user the server does not know: its refusal keeps the login.
    Engine& e = *rig.engines.front();
    {
        DownloadInfo info;
        info.fileKey = '"' + remotePath(1) + "\" " + QByteArray::number(kSize);
        info.username = "gone1";
        info.server = address(rig.server);
        info.moreSources << DownloadSource::of(info.fileKey, "user1", address(rig.server));
        QVERIFY(writeDownloadInfo(rig.dir.filePath(u"Song 1.mp3.TRW"_s), info));
    }
    // Another process's exchange with the server begins as the engine leaves the refusal.
    QLockFile other(LoginLockPath(rig.dir.path(), address(rig.server)));
    bool taken = false;
    QObject::connect(&e.session->display(), &EngineDisplay::logLine, &rig.server,
                     [&](const QByteArray& line) {
                         if (line.startsWith("Leaving source 1 ") && !taken)
                             taken = other.tryLock(0);
                     });
    QSignalSpy finished(e.session.get(), &EngineSession::finished);
    e.session->start();
    QTRY_VERIFY_WITH_TIMEOUT(
        e.lines.contains("Waiting for another download's login to " + address(rig.server) + "..."),
        10000);
    QVERIFY(taken);
    QVERIFY(e.lines.contains("Another download is logging in to " + address(rig.server) +
                             " - logging in again after it"));
    const int logins = rig.server.receivedOfType(int(MessageType::Login)).size();
    other.unlock();
    QVERIFY2(finished.wait(10000), rig.logOf(0).constData());
    QVERIFY2(finished.at(0).at(0).toBool(), rig.logOf(0).constData());
    QCOMPARE(rig.server.receivedOfType(int(MessageType::Login)).size(), logins + 1);
}

void tst_EngineLogins::secondEngineForOneFileRefuses()
{
    Rig rig;
    QVERIFY(rig.setUp());
    QVERIFY(rig.add(1, false));
    // A part too small to resume from, which a start would delete, and its engine.
    const QString local = QDir(rig.save()).filePath(u"Song 1.mp3"_s);
    QVERIFY(writeFile(local, "12345"));
    QLockFile running(LocalFileLockPath(local));
    QVERIFY(running.tryLock(0));
    EngineSession& second = *rig.engines.front()->session;
    QSignalSpy finished(&second, &EngineSession::finished);
    second.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(second.localFileBusy());
    QCOMPARE(rig.engines.front()->lines.last(), "Another engine is downloading " +
                                                    QFile::encodeName(local) +
                                                    " already - Cancel Download!");
    // Nothing was asked for, and the other engine's file is as it was.
    QCOMPARE(rig.server.connectionCount(), 0);
    QCOMPARE(readFile(local), "12345"_ba);

    // Once the other engine is gone, the same file downloads.
    running.unlock();
    auto again = std::make_unique<EngineSession>();
    QByteArrayList lines;
    rig.prepare(*again, rig.dir.filePath(u"Song 1.mp3.TRW"_s), lines);
    QSignalSpy done(again.get(), &EngineSession::finished);
    again->start();
    QVERIFY(done.wait(10000));
    QVERIFY2(done.at(0).at(0).toBool(), lines.join('\n').right(900).constData());
    QCOMPARE(QFileInfo(local).size(), kSize);
    QVERIFY(QFileInfo::exists(LocalFileLockPath(local)));
    // Its lock goes with the session.
    again.reset();
    QVERIFY(!QFileInfo::exists(LocalFileLockPath(local)));
}

void tst_EngineLogins::lockNamesStayInTheirFolder()
{
    const QString folder = u"/data"_s;
    const struct
    {
        QByteArray server;
        QString name;
    } cases[] = {
        {"127.0.0.1:8888", u"/data/TRW.login.127.0.0.1%3A8888.lock"_s},
        {"../../etc/x:1", u"/data/TRW.login...%2F..%2Fetc%2Fx%3A1.lock"_s},
        {"a b\n:1", u"/data/TRW.login.a%20b%0A%3A1.lock"_s},
    };
    for (const auto& c : cases)
        QCOMPARE(LoginLockPath(folder, c.server), c.name);
    // A long name is a digest, still one per server.
    const QString a = LoginLockPath(folder, QByteArray(300, 'a'));
    const QString b = LoginLockPath(folder, QByteArray(301, 'a'));
    QVERIFY(a != b);
    QVERIFY(a.startsWith(u"/data/TRW.login."_s) && a.size() < 100);
    QCOMPARE(LocalFileLockPath(u"/save/Song.mp3"_s), u"/save/Song.mp3.trwlock"_s);
}

QTEST_GUILESS_MAIN(tst_EngineLogins)
#include "tst_enginelogins.moc"
