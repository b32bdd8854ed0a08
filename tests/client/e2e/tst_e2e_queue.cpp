// SPDX-License-Identifier: GPL-3.0-or-later

// `trw --run-queue` as its own process, with its engines, against a fixture server and
// sharing peers in this test's event loop.
#include "napserver.h"
#include "sharingpeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Runs the client's queue mode as a child process and judges it by what it prints, its exit code
// and the TRW.que it leaves behind. Each QueueHome holds one run: setUp(), then addPeer() and a
// queue file, then run(), and ended() before the exit code, the output or the queue is read. The
// server and peers answer only while this process spins its event loop, so waits have to go
// through that loop. Tests share nothing but the constants.
constexpr int kWait = 60000;

struct QueueHome
{
    QTemporaryDir dir;
    NapServer server;
    // Held by pointer so that a reference from addPeer() stays good when a later call makes the
    // vector grow; the kill test keeps one across a second addPeer().
    std::vector<std::unique_ptr<SharingPeer>> peers;
    QProcess trw;
    QByteArray out;
    QByteArray err;

    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString save() const { return dir.filePath(QStringLiteral("save")); }
    QString queFile() const { return QDir(home()).filePath(QStringLiteral("TRW.que")); }
    // Asks the server for its port at each call, so setUp() has to succeed before a key or queue
    // text is built.
    QByteArray serverText() const { return "127.0.0.1:" + QByteArray::number(server.port()); }

    bool setUp()
    {
        // Stops at the first step that fails, so the settings are written only once both folders
        // exist and the server listens.
        if (!dir.isValid() || !QDir().mkpath(home()) || !QDir().mkpath(save()) || !server.listen())
            return false;
        return write(QDir(home()).filePath(QStringLiteral("TRW.ini")),
                     "[CFG]\r\nsavepath=" + save().toLocal8Bit() +
                         "\r\ntname=me\r\ntpass=secret\r\nuseproxy=0\r\nsocksproxy=0\r\n"
                         "closedlwind=0\r\nqueryreconnect=0\r\n[Options]\r\ndownloads=2\r\n");
    }

    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // WriteOnly truncates, so no tail of an older file survives, and without the Text flag the
        // \r\n in the bytes is written as given. A short write counts as failure.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QByteArray queue() const
    {
        QFile file(queFile());
        // The marker tells a missing queue file from an empty one in a failed comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // Starts a peer and lists one file for it on the server. The peer must listen before its port
    // is copied into the listing, and the same size goes to both, so what is offered matches what
    // is sent.
    SharingPeer& addPeer(const QByteArray& nick, const QByteArray& path, qint64 size)
    {
        auto peer = std::make_unique<SharingPeer>();
        peer->nick = nick;
        peer->patternSize = size;
        peer->listen();
        NapServer::SharedFile f;
        f.nick = nick;
        f.path = path;
        f.size = size;
        f.dataPort = peer->port();
        server.files << f;
        peers.push_back(std::move(peer));
        return *peers.back();
    }

    // The key of an entry as TRW.que holds it (before the user).
    QByteArray key(const QByteArray& path, qint64 size) const
    {
        return '"' + path + "\" " + QByteArray::number(size) + ' ' + serverText();
    }

    void run(const QStringList& arguments)
    {
        // The readers are connected before the start and append piece by piece, so out and err
        // grow only while events are processed.
        QObject::connect(&trw, &QProcess::readyReadStandardOutput,
                         [this] { out += trw.readAllStandardOutput(); });
        QObject::connect(&trw, &QProcess::readyReadStandardError,
                         [this] { err += trw.readAllStandardError(); });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.remove(QStringLiteral("DISPLAY"));
        trw.setProcessEnvironment(env);
        trw.start(qEnvironmentVariable("TRW_BIN"),
                  QStringList{QStringLiteral("--home"), home(), QStringLiteral("--run-queue")} +
                      arguments +
                      QStringList{QStringLiteral("--time-scale"), QStringLiteral("0.01")});
    }
    bool ended(int ms = kWait)
    {
        // Without this check a child that had already ended would never emit finished() for the
        // new spy, and the wait would run to its limit. True means only that it no longer runs;
        // callers check the exit code themselves.
        if (trw.state() == QProcess::NotRunning) return true;
        QSignalSpy spy(&trw, &QProcess::finished);
        return spy.wait(ms);
    }
    QByteArrayList lines() const
    {
        // "a\nb\n" splits into "a", "b" and an empty last piece, which is dropped. Empty output
        // gives an empty list, and blank lines elsewhere are kept.
        QByteArrayList l = out.split('\n');
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    ~QueueHome()
    {
        // A failed check returns from the test early with the child still running. It has to end
        // here, while out and err exist: they are destroyed before trw, and its readers write to
        // them.
        if (trw.state() != QProcess::NotRunning) {
            trw.kill();
            trw.waitForFinished(3000);
        }
    }
};

const QByteArray kSong = "C:\\MP3\\amy - Song.mp3";
const QByteArray kOther = "C:\\MP3\\amy - Other.mp3";
const QByteArray kBo = "C:\\MP3\\bo - Tune.mp3";

} // namespace

class TestE2eQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runReportsEveryEntryAndKeepsWhatIsLeft();
    void killDuringARunLosesNoEntry();
    void usageErrors();
};

void TestE2eQueue::runReportsEveryEntryAndKeepsWhatIsLeft()
{
    QueueHome q;
    QVERIFY(q.setUp());
    q.addPeer("amy", kSong, 5000);
    q.addPeer("bo", kBo, 3000);
    // amy is online but shares no "Other": the server's refusal is final after the whois.
    const QByteArray song = q.key(kSong, 5000);
    const QByteArray other = q.key(kOther, 700);
    const QByteArray tune = q.key(kBo, 3000);
    // [1] belongs to the first name, Music, and [2] to Later. After the run the failed entry moves
    // up from 2= to 1=, because the completed one before it is gone.
    QVERIFY(QueueHome::write(q.queFile(), "[QUERYNAMES]\r\n1=Music\r\n2=Later\r\n[1]\r\n1=" + song +
                                              " amy\r\n2=" + other + " amy\r\n[2]\r\n1=" + tune +
                                              " bo\r\n"));
    q.run({QStringLiteral("Music")});
    QVERIFY(q.ended());
    // One failed entry is enough for 1, even though the other completed.
    QCOMPARE(q.trw.exitCode(), 1);
    const QByteArrayList lines = q.lines();
    QCOMPARE(lines.size(), 2);
    // The tab-separated fields are outcome, reason, bytes and key. A completed entry has an empty
    // reason, hence two tabs in a row; the failed one shows 0, not its listed 700.
    QCOMPARE(lines[0], "Done\t\t5000\t" + song);
    QCOMPARE(lines[1], "Failed\tFile not shared (the user is online)\t0\t" + other);
    // The completed entry left; the failed one stays for the user, the other category
    // was not touched.
    QCOMPARE(q.queue(), "[QUERYNAMES]\r\n1=Music\r\n2=Later\r\n[1]\r\n1=" + other +
                            " amy\r\n[2]\r\n1=" + tune + " bo\r\n");
    // The saved name is what follows the last backslash of the shared path.
    QCOMPARE(QFileInfo(QDir(q.save()).filePath(QStringLiteral("amy - Song.mp3"))).size(), 5000);

    // Every category, and all of it completes: exit 0 and an empty category.
    QueueHome second;
    QVERIFY(second.setUp());
    second.addPeer("bo", kBo, 3000);
    const QByteArray tune2 = second.key(kBo, 3000);
    QVERIFY(QueueHome::write(second.queFile(),
                             "[QUERYNAMES]\r\n1=Later\r\n[1]\r\n1=" + tune2 + " bo\r\n"));
    second.run({});
    QVERIFY(second.ended());
    QCOMPARE(second.trw.exitCode(), 0);
    QCOMPARE(second.lines(), QByteArrayList{"Done\t\t3000\t" + tune2});
    // The emptied category keeps both its name and its section header.
    QCOMPARE(second.queue(), "[QUERYNAMES]\r\n1=Later\r\n[1]\r\n"_ba);
}

void TestE2eQueue::killDuringARunLosesNoEntry()
{
    QueueHome q;
    QVERIFY(q.setUp());
    SharingPeer& slow = q.addPeer("amy", kSong, 40000);
    // Stopping at 1000 of 40000 bytes, and of 3000 for the other peer, keeps both downloads
    // unfinished, so the kill cannot come after a completed entry has left the queue.
    slow.pauseAfterBytes = 1000;
    q.addPeer("bo", kBo, 3000).pauseAfterBytes = 1000;
    const QByteArray file = "[QUERYNAMES]\r\n1=Music\r\n[1]\r\n1=" + q.key(kSong, 40000) +
                            " amy\r\n2=" + q.key(kBo, 3000) + " bo\r\n";
    QVERIFY(QueueHome::write(q.queFile(), file));
    q.run({});
    // Both downloads under way (two at once), then the client is killed.
    QTRY_VERIFY_WITH_TIMEOUT(slow.connectionCount() == 1 && slow.dataBytesSent(1) == 1000 &&
                                 q.peers[1]->connectionCount() == 1 &&
                                 q.peers[1]->dataBytesSent(1) == 1000,
                             kWait);
    // What was started is on disk before the kill, for the next start to take back.
    const auto startedOnDisk = [&q] {
        // Opened afresh at each poll; while the file is missing the result is empty and the
        // polling goes on.
        QFile run(QDir(q.home()).filePath(QStringLiteral("TRW.que.run")));
        return run.open(QIODevice::ReadOnly) ? run.readAll() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(
        startedOnDisk(),
        "TRW queue run 1\r\n" + q.key(kSong, 40000) + "\r\n" + q.key(kBo, 3000) + "\r\n", kWait);
    ::kill(pid_t(q.trw.processId()), SIGKILL);
    QVERIFY(q.ended());
    // SIGKILL cannot be handled, so the client had no chance to save on its way out: the queue
    // compared next is what was on disk already.
    QCOMPARE(q.trw.exitStatus(), QProcess::CrashExit);
    QCOMPARE(q.queue(), file);
}

void TestE2eQueue::usageErrors()
{
    QueueHome q;
    QVERIFY(q.setUp());
    QVERIFY(QueueHome::write(q.queFile(), "[QUERYNAMES]\r\n1=Music\r\n"));
    q.run({QStringLiteral("Nope")});
    QVERIFY(q.ended());
    // 2 marks a wrong command line, apart from the 1 of a failed download. No peer is set up, as
    // nothing should be fetched.
    QCOMPARE(q.trw.exitCode(), 2);
    QVERIFY2(q.err.contains("No category \"Nope\""), q.err.constData());
    QCOMPARE(q.queue(), "[QUERYNAMES]\r\n1=Music\r\n"_ba);
}

// The guiless main provides the event loop that the server and peers need, without a display.
QTEST_GUILESS_MAIN(TestE2eQueue)
#include "tst_e2e_queue.moc"
