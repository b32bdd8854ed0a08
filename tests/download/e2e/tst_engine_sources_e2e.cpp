// SPDX-License-Identifier: GPL-3.0-or-later

// The built `trwdownload --headless` on an information file with several sources, against
// the demo's two napsim servers as run.sh starts them: the song both share is fetched
// from whichever of its users can give it, and a run whose sources all fail says why.
#include "common/downloadinfo.h"
#include "sharingpeer.h"
#include "testfiles.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// kSongSize goes both into the file key that song() builds and into the expected content, so the
// size asked for and the bytes compared stay in step.
constexpr qint64 kSongSize = 4823040;

QByteArray pattern(qint64 size)
{
    // The array may stay uninitialized because the loop writes indexes 0 to size - 1.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = SharingPeer::patternByte(i);
    return bytes;
}

// One napsim process on a sample configuration, with sharers behind its files.
struct Napsim
{
    QProcess process;
    // Zero means the port is not known yet; address() is of use only after listening() has
    // returned true.
    quint16 port = 0;

    bool start(const QString& config)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 leaves the choice of port to the started process, so the two servers do not
        // compete for one number; listening() has to read the real one from the output. The last
        // option is what the destructor relies on.
        process.start(qEnvironmentVariable("TRW_NAPSIM"),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--config"),
                       QStringLiteral(TRW_SAMPLES_DIR "/") + config,
                       QStringLiteral("--serve-files"), QStringLiteral("--exit-on-stdin-close")});
        return process.waitForStarted(5000);
    }
    // The port once napsim said it listens.
    bool listening()
    {
        static const QRegularExpression re(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        said += process.readAllStandardOutput();
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(said));
        if (m.hasMatch()) port = quint16(m.captured(1).toUInt());
        return port != 0;
    }
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(port); }
    ~Napsim()
    {
        // Closing the channel ends the process's standard input, on which it was told to exit;
        // kill() is the fallback after five seconds.
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) process.kill();
    }

private:
    QByteArray said;
};

} // namespace

// Both servers serve all tests of the class, while run() starts with an empty save folder and a
// new information file, so no download is left over for the next test.
class tst_EngineSourcesE2e : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Napsim> m_demo1;
    std::unique_ptr<Napsim> m_demo2;
    QTemporaryDir m_dir;
    QByteArray m_out;

    QString saveDir() const { return m_dir.filePath(QStringLiteral("save")); }

    // Runs the engine on `sources` (nick, server, remote path) and returns its exit code.
    int run(const QList<DownloadSource>& sources)
    {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        QDir(saveDir()).removeRecursively();
        if (!QDir().mkpath(home) || !QDir().mkpath(saveDir())) return -3;
        if (!writeFile(QDir(home).filePath(QStringLiteral("TRW.ini")),
                       "[CFG]\r\nsavepath=" + saveDir().toLocal8Bit() +
                           "\r\ntname=me\r\ntpass=pw\r\nuseproxy=0\r\nsocksproxy=0\r\n"
                           "closedlwind=0\r\n"))
            return -3;
        DownloadInfo info;
        // The first source fills the main fields and the rest go to moreSources, so three sources
        // give one plus two. The list must not be empty, as front() needs an element.
        info.fileKey = sources.front().fileKey;
        info.username = sources.front().username;
        info.server = sources.front().server;
        info.moreSources = sources.mid(1);
        const QString infoFile = m_dir.filePath(QStringLiteral("Song Title.mp3.TRW"));
        if (!writeDownloadInfo(infoFile, info)) return -3;
        QProcess engine;
        engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        engine.start(qEnvironmentVariable("TRW_DOWNLOAD_BIN"),
                     {QStringLiteral("--home"), home, QStringLiteral("--time-scale"),
                      QStringLiteral("0.01"), QStringLiteral("--headless"),
                      QLatin1Char('"') + infoFile + QLatin1Char('"')});
        // A blocking wait is possible here because the servers are processes of their own and need
        // no event loop of this test. -2 stands for an engine that did not start, hung or crashed,
        // -3 for a failed preparation; neither collides with the expected codes 0 and 1.
        if (!engine.waitForStarted(5000) || !engine.waitForFinished(90000)) {
            engine.kill();
            engine.waitForFinished(3000);
            return -2;
        }
        m_out = engine.readAllStandardOutput();
        return engine.exitStatus() == QProcess::NormalExit ? engine.exitCode() : -2;
    }
    QByteArrayList lines() const { return m_out.split('\n'); }

    static DownloadSource song(const QByteArray& nick, const Napsim& server, const QByteArray& path)
    {
        // Gives a key such as "C:\Radio\Some Band - Song Title.mp3" 4823040, with the path in
        // quotes and the size after a space.
        return DownloadSource::of('"' + path + "\" " + QByteArray::number(kSongSize), nick,
                                  server.address());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_demo1 = std::make_unique<Napsim>();
        m_demo2 = std::make_unique<Napsim>();
        QVERIFY(m_demo1->start(QStringLiteral("demo1.cfg")));
        QVERIFY(m_demo2->start(QStringLiteral("demo2.cfg")));
        // The macro evaluates the condition again and again, and listening() reads new output at
        // each call; the second server is not asked until the first has its port.
        QTRY_VERIFY_WITH_TIMEOUT(m_demo1->listening() && m_demo2->listening(), 10000);
    }
    void cleanupTestCase()
    {
        m_demo1.reset();
        m_demo2.reset();
    }

    // The demo's refusing user, an offline one, then a firewalled one on the other
    // server: the third gives the file, exit status 0.
    void demoSongFromItsThirdSource()
    {
        // The order in this list is the order of the attempts and gives the numbers in the log:
        // nightowl is source 1, ghost 2, radiokid 3.
        const int code = run({song("nightowl", *m_demo1, "D:\\Shared\\Some Band - Song Title.mp3"),
                              song("ghost", *m_demo2, "C:\\Gone\\Some Band - Song Title.mp3"),
                              song("radiokid", *m_demo2, "C:\\Radio\\Some Band - Song Title.mp3")});
        QVERIFY2(code == 0, m_out.constData());
        const QByteArray demo1 = m_demo1->address();
        const QByteArray demo2 = m_demo2->address();
        QVERIFY2(lines().contains("Leaving source 1 (nightowl on " + demo1 +
                                  "): FILE NOT SHARED - Source 2 of 3: ghost on " + demo2),
                 m_out.constData());
        QVERIFY(lines().contains("Leaving source 2 (ghost on " + demo2 +
                                 "): the user is offline or does not share the file - Source 3 "
                                 "of 3: radiokid on " +
                                 demo2));
        QVERIFY(lines().contains("Download Complete"));
        QCOMPARE(readFile(QDir(saveDir()).filePath(QStringLiteral("Some Band - Song Title.mp3"))),
                 pattern(kSongSize));
    }

    // No source gives the file: exit status 1 and a line for each source.
    void everySourceFailedExitsWithTheirReasons()
    {
        const int code = run({song("nightowl", *m_demo1, "D:\\Shared\\Some Band - Song Title.mp3"),
                              song("ghost", *m_demo2, "C:\\Gone\\Some Band - Song Title.mp3")});
        QCOMPARE(code, 1);
        // The output ends with a line break, so split() leaves an empty last element: the heading,
        // two source lines and that element make four.
        const QByteArrayList tail = lines().mid(lines().size() - 4);
        const QByteArrayList summary = {"No source could give the file (2 tried):",
                                        "Source 1 of 2: nightowl on " + m_demo1->address() +
                                            " - FILE NOT SHARED",
                                        "Source 2 of 2: ghost on " + m_demo2->address() +
                                            " - the user is offline or does not share the file",
                                        ""};
        QVERIFY2(tail == summary, m_out.constData());
    }
};

// The sockets of this test live in other processes, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_EngineSourcesE2e)
#include "tst_engine_sources_e2e.moc"
