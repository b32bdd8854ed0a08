// SPDX-License-Identifier: GPL-3.0-or-later

// The engine's start-up sequence and its server session, in one process against the
// fixture server: the decision on an existing local file, the settings as the session
// applies them, the start-up failures, restarts and the queue-limit countdown.
#include "closedport.h"
#include "common/formatting.h"
#include "common/settingskeys.h"
#include "download/session/enginesession.h"
#include "napserver.h"
#include "protocol/trw.h"
#include "testfiles.h"
#include "transport/socks5.h"

#include <QDir>
#include <QFile>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Fills a buffer with capital letters that depend on their position, so a shifted or cut file
// shows up in a comparison. The i / 13 term keeps the letters from repeating every 26 bytes:
// position 0 gives 'A', while position 26 gives (182 + 2) % 26 = 2, a 'C'. Size 0 gives an empty
// array; callers must not pass a negative size.
QByteArray pattern(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char('A' + (i * 7 + i / 13) % 26);
    return b;
}

// The closing line when the server goes away while the request is still open; it follows the
// disconnect line and then stands last in the log.
const QByteArray kServerLost = "Download not Accepted (Connection to the Server lost)";

// True when `wanted` appears in `lines` in this order (other lines may come between).
bool inOrder(const QByteArrayList& lines, const QByteArrayList& wanted)
{
    // The search position moves past every match, so a line named twice in `wanted` has to occur
    // twice: {a, b, a} holds {a, a} but not {b, b}. An empty `wanted` gives true.
    qsizetype at = 0;
    for (const QByteArray& w : wanted) {
        at = lines.indexOf(w, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

// A session over a temporary data folder, save folder and information file, with a
// fixture server that stays silent on download requests unless told otherwise.
struct Rig
{
    // Members are destroyed in reverse order, so the session and the server are gone before the
    // temporary folder is removed.
    QTemporaryDir dir;
    NapServer server;
    EngineSession session;
    // Collects the log lines of all attempts and is never emptied, so a check on it also sees what
    // an earlier attempt logged. Use `attempts` where the attempt matters.
    QByteArrayList lines;
    QList<QByteArrayList> attempts; // the log of each run, as cleared at its start
    QByteArrayList statuses;        // everything st2 showed
    QList<QPair<QString, QString>> errors;
    QList<int> ends;
    // Goes into TRW.ini through prepare(), so a change made after that call has no effect on the
    // file. With useproxy=1 the session counts as firewalled and opens no listening port; tests
    // that need a peer to connect set 0.
    QByteArray cfg = "tname=me\ntpass=pw\nuseproxy=1\n";

    QString saveDir() const { return dir.filePath(QStringLiteral("save")); }
    QString infoFile() const { return dir.filePath(QStringLiteral("Song.mp3.TRW")); }
    // The session takes the last part of the Windows path in the information file and puts it in
    // the save folder, so C:\MP3\Song.mp3 ends up as save/Song.mp3.
    QString localFile() const { return QDir(saveDir()).filePath(QStringLiteral("Song.mp3")); }
    // Holds the real port only once the server listens, so it is to be used after prepare().
    QByteArray serverAddress() const { return "127.0.0.1:" + QByteArray::number(server.port()); }

    Rig()
    {
        // A silent server leaves the request open, so a test can send its own answer with
        // sendPacket() at a moment it chooses.
        server.downloadMode = NapServer::DownloadMode::Silent;
        server.motdLines.clear();
        // Short delays keep the restarts and the 60 ticks of the queue countdown within
        // milliseconds. The tests that prove that no restart comes depend on this: their 200 or
        // 300 ms of waiting must stay well above these values.
        session.restartDelayFirst = 20ms;
        session.restartDelayMax = 80ms;
        session.queryInterval = 1ms;
        session.requestPause = 0ms;
        session.acceptPause = 0ms;
        // The lambdas below capture `this`, so a Rig has to stay where it was built.
        QObject::connect(&session.display(), &EngineDisplay::logLine, [this](const QByteArray& l) {
            lines << l;
            // A line that comes before any logCleared opens the first list itself, as last() needs
            // a list that isn't empty.
            if (attempts.isEmpty()) attempts.append(QByteArrayList());
            attempts.last() << l;
        });
        // Every clearing of the log starts a new list. That makes attempts.size() the count of
        // attempts, and first() of a later list the line that opened the restart.
        QObject::connect(&session.display(), &EngineDisplay::logCleared,
                         [this] { attempts.append(QByteArrayList()); });
        QObject::connect(&session.display(), &EngineDisplay::statusChanged,
                         [this](const QByteArray& s) { statuses << s; });
        QObject::connect(&session, &EngineSession::startupError,
                         [this](const QString& text, const QString& title) {
                             errors.append({text, title});
                         });
        // Only records the exit code, so a test can go on checking the session after it asked for
        // the program to end.
        QObject::connect(&session, &EngineSession::programEnd, [this](int code) { ends << code; });
    }

    // Writes the information file with the fixture's present address, replacing an earlier one.
    // `fileKey` goes in as it stands: the quoted remote path and, if wanted, a blank and the size.
    // The server has to listen already, as its port is part of the text.
    bool writeInfo(const QByteArray& fileKey, const QByteArray& user = "sharer")
    {
        return writeFile(infoFile(), "[TRW Download]\r\nfilename=" + fileKey + "\r\nuser=" + user +
                                         "\r\nserver=" + serverAddress() + "\r\n");
    }
    // Sets up everything start() reads and returns false at the first step that fails. Listening
    // comes first because the port goes into the information file. With the default size the
    // filename key reads "C:\MP3\Song.mp3" 5000; an empty `sizeText` leaves out the blank as well.
    // Start the session, and spoil any file, only after this call.
    bool prepare(const QByteArray& sizeText = "5000")
    {
        if (!server.listen() || !QDir().mkpath(saveDir())) return false;
        session.setAppDir(dir.path());
        // The path is quoted as on a real command line; an empty pair of quotes instead makes the
        // session ask for a file.
        session.setCommandLine(QLatin1Char('"') + infoFile() + QLatin1Char('"'));
        QByteArray key = "\"C:\\MP3\\Song.mp3\"";
        if (!sizeText.isEmpty()) key += " " + sizeText;
        return writeFile(dir.filePath(QStringLiteral("TRW.ini")),
                         "[CFG]\nsavepath=" + saveDir().toLocal8Bit() + "\n" + cfg) &&
               writeInfo(key);
    }
    // Tells whether the line announcing the server connection was ever logged, not whether a
    // connection is open. It stays true once the line has come.
    bool connecting() const
    {
        return lines.contains("Connecting Napster-Server...(" + serverAddress() + ")");
    }
};

} // namespace

// QTest runs every private slot and feeds a test from the slot of the same name ending in _data,
// one call per row. Each call builds its own Rig, so rows share neither files nor ports nor a
// session.
class tst_EngineStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The give-up message is compared as "1.5 sec.", so the separator is fixed here rather than
    // left to the machine's locale.
    void initTestCase() { SetDecimalSeparator("."); }

    void existingLocalFile_data();
    void existingLocalFile();
    void settingsAsApplied_data();
    void settingsAsApplied();
    void startupFailures_data();
    void startupFailures();
    void errorTextAfterLogin_data();
    void errorTextAfterLogin();
    void restartReadsTheInfoFileAgain();
    void queueLimitCountdown();
    void serverAnswers_data();
    void serverAnswers();
    void finalAnswerEndsTheWaitForThePeer_data();
    void finalAnswerEndsTheWaitForThePeer();
    void unusableSetupEndsAtOnce_data();
    void unusableSetupEndsAtOnce();
    void runWithoutProgressGivesUp_data();
    void runWithoutProgressGivesUp();
    void queueLimitWaitIsNoStall();
};

void tst_EngineStart::existingLocalFile_data()
{
    QTest::addColumn<int>("localSize"); // -1: no local file
    QTest::addColumn<QByteArray>("sizeText");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("connects");
    // The offset a resume starts from, which is 10 bytes before the end of the local file; -1
    // means that nothing is resumed.
    QTest::addColumn<qint64>("resumebyte");
    QTest::addColumn<QString>("errorTitle");

    const QByteArray small = "File already exists - But to small - Overwriting!";
    const QByteArray same = "File already exists - But have the same Size - Cancel Download!";
    const QByteArray bigger = "File already exists - Local File is Bigger - Cancel Download!";
    const QByteArray resume = "File already exists (1000 bytes) - Checking for Resume!";
    // Without a local file there is nothing to compare, so even a size that is no number does no
    // harm and the download starts.
    QTest::newRow("no local file, size not a number")
        << -1 << QByteArray("abc") << QByteArray() << true << qint64(-1) << QString();
    // Below 10 bytes the file is overwritten whatever the expected size is. That is decided before
    // the size is looked at: 5 bytes of an expected 5 are not "the same size", and the row with 9
    // bytes and "abc" raises no error.
    QTest::newRow("5 bytes, expected 5")
        << 5 << QByteArray("5") << small << true << qint64(-1) << QString();
    QTest::newRow("9 bytes, size not a number")
        << 9 << QByteArray("abc") << small << true << qint64(-1) << QString();
    // Ten bytes is the shortest file that is compared with the expected size, the counterpart to
    // the 9 bytes above.
    QTest::newRow("10 bytes, expected 10")
        << 10 << QByteArray("10") << same << false << qint64(-1) << QString();
    // The fraction is cut off, not rounded: rounding 5000.9 would give 5001 and turn an equal file
    // into one to resume.
    QTest::newRow("5000 bytes, integer part of 5000.9")
        << 5000 << QByteArray("5000.9") << same << false << qint64(-1) << QString();
    QTest::newRow("11 bytes, expected 10")
        << 11 << QByteArray("10") << bigger << false << qint64(-1) << QString();
    // 1000 local bytes resume at 1000 - 10 = 990, so the last ten bytes overlap with what the peer
    // sends.
    QTest::newRow("1000 of 5000") << 1000 << QByteArray("5000") << resume << true << qint64(990)
                                  << QString();
    QTest::newRow("1000 of 0005000")
        << 1000 << QByteArray("0005000") << resume << true << qint64(990) << QString();
    // A size that no 64-bit integer can hold must still count as larger than the local file
    // instead of wrapping round to a small or negative number.
    QTest::newRow("1000 of a size past 64 bits")
        << 1000 << QByteArray("1e30") << resume << true << qint64(990) << QString();
    // From here on the local file is long enough for the size to matter, so a size that is
    // infinite, not a number, a word or missing ends the start-up with error 13.
    QTest::newRow("1000, size inf")
        << 1000 << QByteArray("inf") << QByteArray() << false << qint64(-1) << "Error 13";
    QTest::newRow("1000, size nan")
        << 1000 << QByteArray("nan") << QByteArray() << false << qint64(-1) << "Error 13";
    QTest::newRow("1000, size a word")
        << 1000 << QByteArray("abc") << QByteArray() << false << qint64(-1) << "Error 13";
    QTest::newRow("1000, no size")
        << 1000 << QByteArray() << QByteArray() << false << qint64(-1) << "Error 13";
}

// The local file decides between a fresh download, a resume and none at all; only the
// first two reach the server, and a cancelled one leaves the file as it was.
void tst_EngineStart::existingLocalFile()
{
    QFETCH(int, localSize);
    QFETCH(QByteArray, sizeText);
    QFETCH(QByteArray, line);
    QFETCH(bool, connects);
    QFETCH(qint64, resumebyte);
    QFETCH(QString, errorTitle);

    Rig r;
    QVERIFY(r.prepare(sizeText));
    // The -1 for "no local file" is raised to 0, as it can't serve as a length.
    const QByteArray content = pattern(qMax(localSize, 0));
    if (localSize >= 0) QVERIFY(writeFile(r.localFile(), content));
    r.session.start();

    // No event loop has run since start() returned, so these checks also require the whole
    // decision, its log line and its error box to come from within start().
    QCOMPARE(r.session.FullDownloadFile(), r.localFile());
    if (!line.isEmpty()) QVERIFY2(r.lines.contains(line), r.session.display().log().constData());
    QCOMPARE(r.connecting(), connects);
    QCOMPARE(r.session.resumebyte(), resumebyte);
    // For 1000 local bytes this compares positions 990 to 999, the overlap kept from the end of
    // the file.
    if (resumebyte >= 0) QCOMPARE(r.session.last10bytes(), content.mid(resumebyte, 10));

    // A cancelled download is no error: it logs its reason but shows no box and doesn't end the
    // program.
    if (errorTitle.isEmpty()) {
        QVERIFY(r.errors.isEmpty());
        QVERIFY(r.ends.isEmpty());
    } else {
        QCOMPARE(r.errors.size(), 1);
        QCOMPARE(r.errors.first().second, errorTitle);
        QVERIFY(r.errors.first().first.startsWith(
            QStringLiteral("Error Loading TRW Download, ErrorMsg: ")));
        QCOMPARE(r.ends, QList<int>{1});
    }
    // Files under 10 bytes are already deleted when start() returns, not just replaced once data
    // arrives. A longer file has to be there still, byte for byte, whether it is to be resumed or
    // was refused.
    const bool removed = localSize >= 0 && localSize < 10;
    QCOMPARE(QFile::exists(r.localFile()), localSize >= 0 && !removed);
    if (localSize >= 0 && !removed) QCOMPARE(readFile(r.localFile()), content);
    // A cancelled download waits for the user; it never starts again on its own.
    QCOMPARE(r.session.outcome(),
             connects ? EngineSession::Outcome::Running : EngineSession::Outcome::Failed);
    // Type 2 is the login packet. Its arrival shows that the connecting line led to a real
    // connection, which takes the event loop and so a wait.
    if (connects) QTRY_VERIFY_WITH_TIMEOUT(!r.server.receivedOfType(2).isEmpty(), 5000);
}

void tst_EngineStart::settingsAsApplied_data()
{
    QTest::addColumn<QByteArray>("cfg");
    // Turning the switches on beforehand separates a setting that clears a switch from one that
    // leaves it alone; starting from off, both would look the same.
    QTest::addColumn<bool>("preset"); // the switches all on before the start
    QTest::addColumn<QByteArrayList>("wanted");
    QTest::addColumn<QByteArrayList>("unwanted");
    QTest::addColumn<bool>("listens");
    QTest::addColumn<bool>("firewalled");
    // What trw1 reports after the start. It goes by the number, so "01" turns it on just as "1"
    // does.
    QTest::addColumn<bool>("useSocks5");
    // What tcp reports after the start. It goes by the text, so "01" is not "1" and leaves it off;
    // that row is the one where the two proxy switches differ.
    QTest::addColumn<bool>("tcpProxy");

    // These texts have two uses: as entries of `wanted`, where the test adds the changing part,
    // and as entries of `unwanted`, where they are beginnings that no line may have.
    const QByteArray search = "Searching for Free local Ports...";
    const QByteArray firewall = "Setting your Mode to 'Firewalled User'";
    const QByteArray socks = "Using Socks 5 server (";
    // Both switches start on and 0 has to turn them off. Not being firewalled is also what makes
    // the session look for a port to listen on.
    QTest::newRow("direct, listening")
        << QByteArray("useproxy=0\nsocksproxy=0\n") << true << QByteArrayList{search}
        << QByteArrayList{firewall, socks} << true << false << false << false;
    QTest::newRow("firewalled, no listener")
        << QByteArray("useproxy=1\n") << false << QByteArrayList{firewall}
        << QByteArrayList{search, socks} << false << true << false << false;
    // A value other than 0 or 1 neither logs a mode nor touches the switch: the firewall switch
    // stays on from the preset, and no port is searched for either.
    QTest::newRow("useproxy 2 changes neither")
        << QByteArray("useproxy=2\nsocksproxy=1\n") << true << QByteArrayList{socks}
        << QByteArrayList{search, firewall} << false << true << true << true;
    QTest::newRow("socksproxy 2 changes neither")
        << QByteArray("useproxy=1\nsocksproxy=2\n") << true << QByteArrayList{firewall}
        << QByteArrayList{search, socks} << false << true << true << true;
    // The peer connector compares the text, the server connection the number.
    QTest::newRow("socksproxy 01")
        << QByteArray("useproxy=1\nsocksproxy=01\n") << false << QByteArrayList{firewall, socks}
        << QByteArrayList{search} << false << true << true << false;
    QTest::newRow("socksproxy 1, both through the proxy")
        << QByteArray("useproxy=1\nsocksproxy=1\n") << false << QByteArrayList{firewall, socks}
        << QByteArrayList{search} << false << true << true << true;
}

// What each setting switches, in the order the lines are logged.
void tst_EngineStart::settingsAsApplied()
{
    QFETCH(QByteArray, cfg);
    QFETCH(bool, preset);
    QFETCH(QByteArrayList, wanted);
    QFETCH(QByteArrayList, unwanted);
    QFETCH(bool, listens);
    QFETCH(bool, firewalled);
    QFETCH(bool, useSocks5);
    QFETCH(bool, tcpProxy);

    Rig r;
    // The proxy address points to a port from closedPort(), as only the settings and the lines
    // logged during start() are checked here, not a connection through the proxy.
    const QByteArray proxy = "127.0.0.1:" + QByteArray::number(closedPort());
    r.cfg = "tname=me\ntpass=pw\nproxyserver=127.0.0.1\nproxyport=" + proxy.mid(10) + "\n" + cfg;
    QVERIFY(r.prepare());
    // The presets have to be in place before start(), which lays the settings over them.
    r.session.trw1()->setUseSocks5(preset);
    r.session.trw1()->setBehindaFirewall(preset);
    r.session.tcp()->setUseproxy(preset);
    r.session.start();

    // Full lines for the ones that carry a value.
    for (QByteArray& w : wanted) {
        // QFETCH made a local copy of the row, so its entries can be completed in place. This one
        // becomes the full line with host and port.
        if (w == "Using Socks 5 server (") w += proxy + ") for connection.";
        if (w == "Searching for Free local Ports...") {
            QVERIFY(r.session.listeningPort() != 0);
            const int at = int(r.lines.indexOf(w));
            // The line with the port found has to come directly after the search line and name the
            // port the session really listens on.
            QVERIFY(at >= 0 && at + 1 < r.lines.size());
            QCOMPARE(r.lines.at(at + 1),
                     "FreePort found! (" + QByteArray::number(r.session.listeningPort()) + ")");
        }
    }
    // The user name line comes before anything the switches log, and the connecting line after it,
    // so both ends of the sequence are fixed as well.
    wanted.prepend("Using \"me\" as username for download.");
    wanted.append("Connecting Napster-Server...(" + r.serverAddress() + ")");
    QVERIFY2(inOrder(r.lines, wanted), r.session.display().log().constData());
    for (const QByteArray& u : std::as_const(unwanted)) {
        for (const QByteArray& l : std::as_const(r.lines))
            QVERIFY2(!l.startsWith(u), l.constData());
    }
    QCOMPARE(r.session.listeningPort() != 0, listens);
    QCOMPARE(r.session.trw1()->BehindaFirewall(), firewalled);
    QCOMPARE(r.session.trw1()->UseSocks5(), useSocks5);
    QCOMPARE(r.session.tcp()->useproxy(), tcpProxy);
    // Host and port of the proxy are taken over even where socksproxy is 0 or missing; the switch
    // alone decides on their use.
    QCOMPARE(r.session.trw1()->SocksHost(), QByteArray("127.0.0.1"));
    QCOMPARE(QByteArray::number(r.session.trw1()->SocksPort()), proxy.mid(10));
    QVERIFY(r.errors.isEmpty());
}

void tst_EngineStart::startupFailures_data()
{
    QTest::addColumn<QByteArray>("cfg");
    QTest::addColumn<int>("path"); // 0 quoted on the command line, 1 missing, 2 none + dialog
    QTest::addColumn<bool>("dialogChooses");
    QTest::addColumn<QString>("text"); // "%1" stands for the info file's path
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("exitCode"); // -1: the program goes on

    // The same opening that existingLocalFile() checks for an unusable size: failures while
    // loading share one box text, with the cause at its end.
    const QString loading = QStringLiteral("Error Loading TRW Download, ErrorMsg: ");
    QTest::newRow("info file missing")
        << QByteArray() << 1 << false << QStringLiteral("Error can not open \"%1\"!")
        << QStringLiteral("Error starting up!") << 1;
    // Cancelling the dialog is the user's choice, not an error: no box appears and the exit code
    // is 0, though the run still reports that it did not succeed.
    QTest::newRow("no path, dialog cancelled")
        << QByteArray() << 2 << false << QString() << QString() << 0;
    QTest::newRow("no path, dialog chooses the file")
        << QByteArray() << 2 << true << QString() << QString() << -1;
    QTest::newRow("autowrap a word")
        << QByteArray("autowrap=maybe\n") << 0 << false << loading + QStringLiteral("Type mismatch")
        << QStringLiteral("Error 13") << 1;
    // A number outside the range of the property gives error 380; text that is no number at all
    // gives error 13, as in the rows around this one.
    QTest::newRow("closedlwind out of range")
        << QByteArray("closedlwind=3\n") << 0 << false
        << loading + QStringLiteral("Invalid property value") << QStringLiteral("Error 380") << 1;
    QTest::newRow("proxyport a word")
        << QByteArray("proxyport=socks\n") << 0 << false
        << loading + QStringLiteral("Type mismatch") << QStringLiteral("Error 13") << 1;
    QTest::newRow("useproxy a word")
        << QByteArray("useproxy=yes\n") << 0 << false << loading + QStringLiteral("Type mismatch")
        << QStringLiteral("Error 13") << 1;
    // "inf" can be read as a floating-point value, yet it counts as a type mismatch here, just as
    // it does for the file size.
    QTest::newRow("useproxy inf") << QByteArray("useproxy=inf\n") << 0 << false
                                  << loading + QStringLiteral("Type mismatch")
                                  << QStringLiteral("Error 13") << 1;
}

// Each failure has its box text and title, ends the program and never reaches the server.
void tst_EngineStart::startupFailures()
{
    QFETCH(QByteArray, cfg);
    QFETCH(int, path);
    QFETCH(bool, dialogChooses);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(int, exitCode);

    Rig r;
    // Thus useproxy=yes in a row wins over the useproxy=1 that the Rig supplies.
    r.cfg = cfg + r.cfg; // the first of two equal keys counts
    QVERIFY(r.prepare());
    int asked = 0;
    // The file is removed only now because prepare() writes it; the command line keeps the path
    // that no longer exists.
    if (path == 1) QVERIFY(QFile::remove(r.infoFile()));
    if (path == 2) {
        r.session.setCommandLine(QStringLiteral("\"\""));
        // Takes the place of the file dialog. The counter shows that it is asked exactly once
        // without a path and not at all when a path was given, even if that file is missing.
        r.session.loadfilename = [&] {
            ++asked;
            return dialogChooses ? r.infoFile() : QString();
        };
    }
    // The spy has to be connected before start(), since the verdict can come from within it and
    // its count is checked right afterwards without waiting.
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();

    QCOMPARE(asked, path == 2 ? 1 : 0);
    if (text.isEmpty()) {
        QVERIFY(r.errors.isEmpty());
    } else {
        QCOMPARE(r.errors.size(), 1);
        // arg() warns when the text has no place marker, so it is called only for the row that has
        // one.
        if (text.contains(QStringLiteral("%1"))) text = text.arg(r.infoFile());
        QCOMPARE(r.errors.first().first, text);
        QCOMPARE(r.errors.first().second, title);
    }
    if (exitCode < 0) {
        QVERIFY(r.ends.isEmpty());
        QCOMPARE(r.session.FullDownloadInfoFile(), r.infoFile());
        QVERIFY(r.connecting());
        QCOMPARE(verdict.size(), 0);
    } else {
        // Any ending, the cancelled dialog included, gives one programEnd with its code and one
        // finished with false.
        QCOMPARE(r.ends, QList<int>{exitCode});
        QVERIFY(!r.connecting());
        QCOMPARE(verdict.size(), 1);
        QCOMPARE(verdict.first().first().toBool(), false);
    }
}

void tst_EngineStart::errorTextAfterLogin_data()
{
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("This...") << QByteArray("This user is not sharing that file") << true;
    // The shortest text that restarts: the three letters alone are enough, nothing has to follow
    // them.
    QTest::newRow("Thi alone") << QByteArray("Thi") << true;
    QTest::newRow("other letter case") << QByteArray("this user is gone") << false;
    QTest::newRow("another text") << QByteArray("Invalid request") << false;
}

// After the login only an error text beginning with "Thi" starts a new attempt; any
// other ends it, as nothing can answer the request once the server is gone.
void tst_EngineStart::errorTextAfterLogin()
{
    QFETCH(QByteArray, error);
    QFETCH(bool, restarts);

    Rig r;
    QVERIFY(r.prepare());
    r.session.start();
    // Type 203 is the download request. It goes out only after the login, so its arrival puts the
    // session in the state this test is about.
    QTRY_COMPARE_WITH_TIMEOUT(r.server.receivedOfType(203).size(), 1, 5000);
    QVERIFY(r.session.successlogin());
    // A packet of type 0 carries an error text, which the session logs behind "<ERR>".
    r.server.sendPacket(0, error);
    QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains("<ERR>" + error), 5000);
    QVERIFY(inOrder(
        r.lines, {"Requesting Download...", "<ERR>" + error, "DisConnected from Napster-Server!"}));
    if (restarts) {
        // The second request shows that the restart went through connecting and login again, and
        // didn't just log its opening line.
        QTRY_COMPARE_WITH_TIMEOUT(r.server.receivedOfType(203).size(), 2, 5000);
        QCOMPARE(r.server.connectionCount(), 2);
        QCOMPARE(r.attempts.size(), 2);
        QCOMPARE(r.attempts.last().first(),
                 QByteArray("Error while connecting the Server. Reconnecting..."));
    } else {
        // Restarts come after 20 ms here; none may come at all.
        QSignalSpy again(&r.server, &NapServer::clientConnected);
        // wait() runs the event loop for the full 300 ms, so a pending restart timer would have
        // had its chance to fire.
        QVERIFY(!again.wait(300));
        QCOMPARE(r.server.connectionCount(), 1);
        QCOMPARE(r.attempts.size(), 1);
        QCOMPARE(r.lines.last(), kServerLost);
        QCOMPARE(r.session.outcome(), EngineSession::Outcome::Failed);
    }
}

// Every restart reads the information file again from the same path.
void tst_EngineStart::restartReadsTheInfoFileAgain()
{
    Rig r;
    // The refused login makes the session restart again and again, which gives the test time to
    // change the file between two attempts.
    r.server.loginRefusal = "Invalid password";
    QVERIFY(r.prepare());
    r.session.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains("<ERR>Invalid password"), 5000);
    QVERIFY(r.writeInfo("\"D:\\Other\\Tune.mp3\" 77", "someone"));
    r.server.loginRefusal.clear();
    QTRY_COMPARE_WITH_TIMEOUT(r.server.receivedOfType(203).size(), 1, 5000);
    // The request carries the user and the quoted path without the size; the 77 shows up only in
    // FullFilesize().
    QCOMPARE(r.server.receivedOfType(203).first().payload,
             QByteArray("someone \"D:\\Other\\Tune.mp3\""));
    QCOMPARE(r.session.FullFilesize(), QByteArray("77"));
    QCOMPARE(r.session.FullDownloadFile(), QDir(r.saveDir()).filePath(QStringLiteral("Tune.mp3")));
    // How many refused attempts fit in before the file changes depends on timing, so only a lower
    // bound can be checked, and the loop below covers however many there were.
    QVERIFY(r.attempts.size() >= 2);
    // The banner belongs to the first start alone; a restart opens with its reason instead.
    QCOMPARE(r.attempts.first().count("TRW DownloadEngine"), 1);
    for (int i = 1; i < r.attempts.size(); ++i) {
        QCOMPARE(r.attempts.at(i).first(),
                 QByteArray("Error while connecting the Server. Reconnecting..."));
        QVERIFY(!r.attempts.at(i).contains("TRW DownloadEngine"));
    }
}

// The queue-limit answer counts 59 down to 0 in the status line and asks again on the
// 60th tick; the re-request line stays for later restarts of any cause.
void tst_EngineStart::queueLimitCountdown()
{
    Rig r;
    r.cfg += "queryreconnect=1\n";
    r.server.downloadMode = NapServer::DownloadMode::QueueLimit;
    QVERIFY(r.prepare());
    // Once the countdown ran out, the next attempts fail before the login.
    QObject::connect(&r.session.display(), &EngineDisplay::statusChanged,
                     [&r](const QByteArray& s) {
                         // The handler runs while the status text is being set, before the next
                         // attempt connects. From then on logins are refused, so a later restart
                         // has a cause other than the queue limit.
                         if (s == "Rerequesting File...")
                             r.server.loginRefusal = "Invalid password";
                     });
    r.session.start();
    // Three attempts are needed: the one that met the queue limit, the re-request with its refused
    // login, and the restart which that refusal causes.
    QTRY_VERIFY_WITH_TIMEOUT(r.attempts.size() >= 3, 10000);

    QVERIFY(inOrder(r.attempts.at(0),
                    {"Requesting Download...", "Download not Accepted (Querylimit reached)",
                     "DisConnected from Napster-Server!"}));
    // The reason stays in the status line until the countdown replaces it.
    const qsizetype from = r.statuses.indexOf("Download not Accepted (Querylimit reached)");
    QVERIFY(from >= 0);
    QByteArrayList expected;
    // From 59 to 0 makes 60 texts, and the two added below bring the list to 62. They are compared
    // as one unbroken run, so no other status text may slip in between.
    for (int left = 59; left >= 0; --left)
        expected << QByteArray::number(left) + " sec. left for rerequesting file...";
    expected << "Rerequesting File..."
             << "ReRequesting file after QueryLimit reached!";
    QCOMPARE(r.statuses.mid(from + 1, expected.size()), expected);

    for (int i = 1; i < 3; ++i) {
        QCOMPARE(r.attempts.at(i).first(),
                 QByteArray("ReRequesting file after QueryLimit reached!"));
        // The line opens the attempt and must not be logged a second time within it.
        QCOMPARE(r.attempts.at(i).count("ReRequesting file after QueryLimit reached!"), 1);
        QVERIFY(!r.attempts.at(i).contains("Error while connecting the Server. Reconnecting..."));
    }
    QVERIFY(r.attempts.at(1).contains("<ERR>Invalid password"));
    // Still set although the last attempts failed at the login. It is the reason why they too open
    // with the re-request line and not with the reconnecting one.
    QCOMPARE(r.session.queryre(), qint16(-1));
    // Only the first attempt got as far as a request; the refused logins stopped the others before
    // it.
    QCOMPARE(r.server.receivedOfType(203).size(), 1);
    QCOMPARE(r.session.outcome(), EngineSession::Outcome::Running);
}

void tst_EngineStart::serverAnswers_data()
{
    QTest::addColumn<QByteArray>("useproxy");
    // Each entry: the packet type, a blank and its payload; "close" closes the connection.
    QTest::addColumn<QByteArrayList>("answers");
    // The log after "Requesting Download...", exactly, as far as the answers lead.
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<int>("outcome"); // EngineSession::Outcome once the answers are handled
    QTest::addColumn<bool>("altRequested");
    QTest::addColumn<EngineSession::AttemptState>("state"); // where the attempt then rests
    // The status line afterwards; empty: the last log line. A final refusal keeps its
    // reason there rather than the disconnect that follows it.
    QTest::addColumn<QByteArray>("status");

    using State = EngineSession::AttemptState;
    // The line of 50 stars that frames the notice for two firewalled sides.
    const QByteArray stars(50, '*');
    // Begins with a blank because it is appended to the user, address and port in the
    // acknowledgements.
    const QByteArray file = " \"C:\\MP3\\Song.mp3\" 00112233445566778899aabbccddeeff 3";
    // The address is a number with the first part in its lowest byte: 16777343 = 127 + 1 *
    // 16777216, which is 127.0.0.1. The 0 after it is the peer's port and means that it can't be
    // connected to.
    const QByteArray ack0 = "204 sharer 16777343 0" + file;
    const QByteArray off = "DisConnected from Napster-Server!";
    const int running = int(EngineSession::Outcome::Running);
    const int failed = int(EngineSession::Outcome::Failed);

    // PORT stands for a listening peer that never says anything.
    QTest::newRow("peer has a port")
        << QByteArray("1") << QByteArrayList{"204 sharer 16777343 PORT" + file}
        << QByteArrayList{"Download Accepted!", off, "Connecting to Client...(127.0.0.1:PORT)",
                          "Connected to Client!"}
        << running << false << State::ConnectingToPeer << QByteArray();
    // The peer has no port and useproxy=1 means that this side doesn't listen, so neither can
    // connect to the other and no alternative is requested. The log spreads the notice over
    // several lines, the status line joins them into one.
    QTest::newRow("both firewalled") << QByteArray("1") << QByteArrayList{ack0}
                                     << QByteArrayList{"Download Accepted!",
                                                       stars,
                                                       "Sorry other Side is behind a Firewall,",
                                                       "You behind a Firewall so you can't",
                                                       "Download this File from this User!",
                                                       stars,
                                                       off}
                                     << failed << false << State::Refused
                                     << QByteArray("Sorry other Side is behind a Firewall, You "
                                                   "behind a Firewall so you can't Download "
                                                   "this File from this User!");
    // The disconnect comes between the acknowledgement and the alternative line.
    QTest::newRow("peer firewalled, alternative accepted")
        << QByteArray("0") << QByteArrayList{ack0, "501 sharer 16777343 0" + file}
        << QByteArrayList{"Download Accepted!", "Request alt. Download Method",
                          "alt. Download Accepted!", off, "Waiting for Connection from: 127.0.0.1"}
        << running << true << State::WaitingForPeer << QByteArray();
    // No disconnect line here: the server connection has to stay open, as the answer to the
    // alternative request would come over it.
    QTest::newRow("peer firewalled, alternative not answered")
        << QByteArray("0") << QByteArrayList{ack0}
        << QByteArrayList{"Download Accepted!", "Request alt. Download Method"} << running << true
        << State::AltRequested << QByteArray();
    QTest::newRow("peer offline") << QByteArray("1")
                                  << QByteArrayList{"206 sharer \"C:\\MP3\\Song.mp3\""}
                                  << QByteArrayList{"Download not Accepted (User Offline?)", off}
                                  << failed << false << State::Refused
                                  << QByteArray("Download not Accepted (User Offline?)");
    // The same refusal as in queueLimitCountdown(), but without queryreconnect in the settings it
    // ends the run instead of starting a countdown.
    QTest::newRow("queue limit without re-request")
        << QByteArray("1") << QByteArrayList{"620 sharer \"C:\\MP3\\Song.mp3\" 5000 3"}
        << QByteArrayList{"Download not Accepted (Querylimit reached)", off} << failed << false
        << State::Refused << QByteArray("Download not Accepted (Querylimit reached)");
    // One disconnect line only: the engine's own disconnect replaces the client's. With
    // the server gone nothing can answer the request any more.
    QTest::newRow("error text after login")
        << QByteArray("1") << QByteArrayList{"0 Invalid request"}
        << QByteArrayList{"<ERR>Invalid request", off, kServerLost} << failed << false
        << State::Refused << QByteArray();
    // Type 404 is handled like the error text of type 0. Its text doesn't begin with "Thi", so no
    // restart follows.
    QTest::newRow("error notice after login")
        << QByteArray("1") << QByteArrayList{"404 no such file"}
        << QByteArrayList{"<ERR>no such file", off, kServerLost} << failed << false
        << State::Refused << QByteArray();
    QTest::newRow("server closes after login")
        << QByteArray("1") << QByteArrayList{"close"} << QByteArrayList{off, kServerLost} << failed
        << false << State::Refused << QByteArray();
}

// Each answer to the download request, with its log lines in their exact order; none of
// these answers starts another attempt.
void tst_EngineStart::serverAnswers()
{
    QFETCH(QByteArray, useproxy);
    QFETCH(QByteArrayList, answers);
    QFETCH(QByteArrayList, expected);
    QFETCH(int, outcome);
    QFETCH(bool, altRequested);
    QFETCH(EngineSession::AttemptState, state);
    QFETCH(QByteArray, status);

    Rig r;
    r.server.altDownloadMode = NapServer::DownloadMode::Silent; // answered by the table
    r.cfg = "tname=me\ntpass=pw\nuseproxy=" + useproxy + "\n";
    QVERIFY(r.prepare());
    r.session.start();
    // The peer listens on a port of its own choice, known only now; the loops below put it into
    // the answers and the expected lines alike.
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost));
    const QByteArray port = QByteArray::number(peer.serverPort());
    for (QByteArray& a : answers)
        a.replace("PORT", port);
    for (QByteArray& e : expected)
        e.replace("PORT", port);
    // An answer makes sense only once the request is out, so nothing is sent before it has
    // arrived.
    QTRY_COMPARE_WITH_TIMEOUT(r.server.receivedOfType(203).size(), 1, 5000);
    for (const QByteArray& a : std::as_const(answers)) {
        if (a == "close") {
            r.server.closeConnection();
            continue;
        }
        // Split at the first blank only, as the payload has blanks itself: "204 sharer ..."
        // becomes type 204 and the payload "sharer ...".
        const qsizetype blank = a.indexOf(' ');
        r.server.sendPacket(a.left(blank).toInt(), a.mid(blank + 1));
    }
    // Works out the lines after the request anew on every call, so it can be polled. If the
    // request line is missing, indexOf() gives -1 and the whole log of the attempt comes back,
    // which then fails the comparison.
    auto tail = [&r] {
        const QByteArrayList& l = r.attempts.last();
        return l.mid(l.indexOf("Requesting Download...") + 1);
    };
    // Waits for at least the expected number of lines. A line too many doesn't hang the wait but
    // fails in the exact comparison further down.
    QTRY_VERIFY2_WITH_TIMEOUT(tail().size() >= expected.size(),
                              r.session.display().log().constData(), 5000);
    // Nothing further follows: no more lines, no new attempt, no other connection.
    QSignalSpy more(&r.session.display(), &EngineDisplay::logLine);
    QVERIFY(!more.wait(300));
    QCOMPARE(tail(), expected);
    QCOMPARE(r.attempts.size(), 1);
    QCOMPARE(r.server.connectionCount(), 1);
    QCOMPARE(int(r.session.outcome()), outcome);
    QCOMPARE(r.session.state(), state);
    // The last expected line already has the real port in place of PORT, so it can be compared
    // with the status line directly.
    QCOMPARE(r.session.display().st2(), status.isEmpty() ? expected.last() : status);
    // Nothing runs after a final answer, so the button closes.
    QCOMPARE(r.session.display().command1Text(), outcome == int(EngineSession::Outcome::Failed)
                                                     ? QStringLiteral("Close")
                                                     : QStringLiteral("Cancel"));
    // Having logged in once stays on record even after the server connection has gone.
    QVERIFY(r.session.successlogin());
    const QList<NapServer::Received> alt = r.server.receivedOfType(500);
    // Checked for every row, so a session that can't use the alternative method is also shown not
    // to ask for it.
    QCOMPARE(alt.size(), altRequested ? 1 : 0);
    if (altRequested) QCOMPARE(alt.first().payload, QByteArray("sharer \"C:\\MP3\\Song.mp3\""));
    if (answers.first().startsWith("204"))
        QCOMPARE(r.session.FullClientIP(), QByteArray("127.0.0.1"));
}

void tst_EngineStart::finalAnswerEndsTheWaitForThePeer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("type");
    // The rows cover the three ways an attempt ends here: for good, with a countdown, and with a
    // restart pending. The peer has to be turned away in all of them.
    QTest::newRow("peer offline") << QByteArray("sharer \"C:\\MP3\\Song.mp3\"")
                                  << QByteArray("Download not Accepted (User Offline?)") << 206;
    QTest::newRow("queue limit, re-request on")
        << QByteArray("sharer \"C:\\MP3\\Song.mp3\" 5000 3")
        << QByteArray("Download not Accepted (Querylimit reached)") << 620;
    QTest::newRow("error text that restarts")
        << QByteArray("This user is not sharing that file")
        << QByteArray("<ERR>This user is not sharing that file") << 0;
}

// A final answer after the alternative download was asked for ends the attempt: the
// peer that connects afterwards is turned away, so no transfer starts that the
// re-request or restart would cut off (or that runs after the window reported its failure).
void tst_EngineStart::finalAnswerEndsTheWaitForThePeer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, line);
    QFETCH(int, type);

    Rig r;
    r.server.altDownloadMode = NapServer::DownloadMode::Silent;
    // useproxy=0 makes the session listen, without which no peer could connect at all, and
    // queryreconnect=1 turns the queue-limit row into a countdown.
    r.cfg = "tname=me\ntpass=pw\nuseproxy=0\nqueryreconnect=1\n";
    // Neither the countdown nor the restart runs out during the test.
    r.session.queryInterval = 1s;
    // With a first delay of 30 s, and 60 ticks of 1 s for the countdown, the session still rests
    // between two attempts when the late peer arrives.
    r.session.restartDelayFirst = 30s;
    QVERIFY(r.prepare());
    r.session.start();
    QTRY_COMPARE_WITH_TIMEOUT(r.server.receivedOfType(203).size(), 1, 5000);
    // Port 0 marks the peer as firewalled, which makes the session ask for the alternative
    // download.
    r.server.sendPacket(204, "sharer 16777343 0 \"C:\\MP3\\Song.mp3\" 00 3");
    QTRY_COMPARE_WITH_TIMEOUT(r.server.receivedOfType(500).size(), 1, 5000);
    r.server.sendPacket(type, answer);
    QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains(line), 5000);
    // The port stays open after the final answer, so the peer does get a connection; it is the
    // session that has to refuse it.
    QVERIFY(r.session.listeningPort() != 0);

    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, r.session.listeningPort());
    QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains("Illegal Connection from: 127.0.0.1"), 5000);
    QVERIFY(!r.lines.contains("Accepting Connection from Client! (127.0.0.1)"));
    // The refusal isn't just a log line: the session also closes the peer's socket.
    QTRY_COMPARE_WITH_TIMEOUT(late.state(), QAbstractSocket::UnconnectedState, 5000);
}

void tst_EngineStart::unusableSetupEndsAtOnce_data()
{
    // TRW.ini: 0 as written, 1 missing, 2 a folder, 3 a FIFO, 4 larger than the client writes
    QTest::addColumn<int>("ini");
    QTest::addColumn<QByteArray>("cfg");
    QTest::addColumn<QByteArray>("server"); // "-": the fixture's; "none": no server key
    QTest::addColumn<QByteArray>("line");   // %I stands for TRW.ini's path, %T the info file's

    // Complete settings, so that in the rows using them the spoilt file or address is the only
    // possible cause.
    const QByteArray account = "tname=me\ntpass=pw\nuseproxy=1\n";
    const QByteArray noAccount = "Error no Username or Password Configurated! (%I)";
    // The system's or the session's own reason follows the colon, so the user can tell a missing
    // file from one of the wrong kind or size.
    const QByteArray unreadable = "Can not read the settings \"%I\": ";
    const QByteArray badServer = "No usable Server address in \"%T\": ";
    QTest::newRow("TRW.ini missing")
        << 1 << account << QByteArray("-") << unreadable + "No such file or directory";
    QTest::newRow("TRW.ini a folder")
        << 2 << account << QByteArray("-") << unreadable + "is not a regular file";
    QTest::newRow("TRW.ini a FIFO")
        << 3 << account << QByteArray("-") << unreadable + "is not a regular file";
    QTest::newRow("TRW.ini larger than the client writes")
        << 4 << account << QByteArray("-")
        << unreadable + "is larger than " + QByteArray::number(SettingsKeys::kMaxFileBytes) +
               " bytes";
    QTest::newRow("no user name") << 0 << QByteArray("tpass=pw\nuseproxy=1\n") << QByteArray("-")
                                  << noAccount;
    QTest::newRow("no password") << 0 << QByteArray("tname=me\nuseproxy=1\n") << QByteArray("-")
                                 << noAccount;
    const QByteArray nickRule = ": a nick is one word, without blanks or control characters. (%I)";
    // Without a sameuser key the search account serves for downloads too, so its nick has to keep
    // to the same rule.
    QTest::newRow("search nick with a blank, used for downloads")
        << 0 << QByteArray("tname=demo user\ntpass=pw\nuseproxy=1\n") << QByteArray("-")
        << "The download account's Username \"demo user\" holds a blank" + nickRule;
    // sameuser=0 selects dlname and dlpass. The byte 1 is written out as \x01 in the message,
    // which would otherwise hide it. In the literal the escape ends at the "l", as that is no hex
    // digit.
    QTest::newRow("own download nick with a control character")
        << 0 << QByteArray("tname=me\ntpass=pw\nsameuser=0\ndlname=d\x01l\ndlpass=x\nuseproxy=1\n")
        << QByteArray("-")
        << "The download account's Username \"d\\x01l\" holds a control character" + nickRule;
    // A missing key is reported as the text "error" in the place where the other rows show the
    // address.
    QTest::newRow("no server key") << 0 << account << QByteArray("none") << badServer + "\"error\"";
    QTest::newRow("server without a port")
        << 0 << account << QByteArray("127.0.0.1") << badServer + "\"127.0.0.1\"";
    QTest::newRow("port not a number")
        << 0 << account << QByteArray("127.0.0.1:notaport") << badServer + "\"127.0.0.1:notaport\"";
    // Port 0 and port 65536 lie just outside the usable range of 1 to 65535 at either end.
    QTest::newRow("port 0") << 0 << account << QByteArray("127.0.0.1:0")
                            << badServer + "\"127.0.0.1:0\"";
    QTest::newRow("port past 65535")
        << 0 << account << QByteArray("127.0.0.1:65536") << badServer + "\"127.0.0.1:65536\"";
    QTest::newRow("no host") << 0 << account << QByteArray(":8888") << badServer + "\":8888\"";
    QTest::newRow("SOCKS5 port past 65535")
        << 0 << account + "socksproxy=1\nproxyserver=127.0.0.1\nproxyport=70000\n"
        << QByteArray("-") << QByteArray("No usable Socks 5 port in \"%I\": 70000");
}

// Settings and files no restart can mend end the run before anything is contacted, with
// the reason as the last line and in the status line; the window stays with "Close".
void tst_EngineStart::unusableSetupEndsAtOnce()
{
    QFETCH(int, ini);
    QFETCH(QByteArray, cfg);
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, line);

    Rig r;
    r.cfg = cfg;
    QVERIFY(r.prepare());
    const QString iniPath = r.dir.filePath(QStringLiteral("TRW.ini"));
    // prepare() has written a good file, which has to go before a folder or a FIFO can take its
    // name.
    if (ini != 0) QVERIFY(QFile::remove(iniPath));
    if (ini == 2) QVERIFY(QDir().mkdir(iniPath));
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
    // session therefore has to check the kind of file before it opens it.
    if (ini == 3) QCOMPARE(::mkfifo(QFile::encodeName(iniPath).constData(), 0600), 0);
    // The blanks alone reach the limit and the settings before them push the file past it, so its
    // size is the only thing wrong with it.
    if (ini == 4)
        QVERIFY(writeFile(iniPath, "[CFG]\n" + cfg + QByteArray(SettingsKeys::kMaxFileBytes, ' ')));
    // Replaces the information file, since writeInfo() would put in the fixture's own address.
    if (server != "-") {
        QByteArray info =
            "[TRW Download]\r\nfilename=\"C:\\MP3\\Song.mp3\" 5000\r\nuser=sharer\r\n";
        if (server != "none") info += "server=" + server + "\r\n";
        QVERIFY(writeFile(r.infoFile(), info));
    }
    line.replace("%I", iniPath.toLocal8Bit()).replace("%T", r.infoFile().toLocal8Bit());
    // Connected before start(), as the verdict comes within that call and is checked without
    // waiting.
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();

    // The list is tested for being empty first, because last() must not be called on an empty one.
    QVERIFY2(!r.lines.isEmpty() && r.lines.last() == line, r.session.display().log().constData());
    QCOMPARE(r.session.display().st2(), line);
    // This ending has a state of its own, apart from Refused for a server's answer and GaveUp for
    // a run without progress.
    QCOMPARE(r.session.state(), EngineSession::AttemptState::Cancelled);
    QCOMPARE(verdict.size(), 1);
    QCOMPARE(verdict.first().first().toBool(), false);
    QCOMPARE(r.session.display().command1Text(), QStringLiteral("Close"));
    QVERIFY(r.errors.isEmpty());
    QVERIFY(r.ends.isEmpty()); // the window stays; the headless runner ends on the verdict
    // Nothing was contacted, and no restart comes (they would after 20 ms here).
    QSignalSpy more(&r.session.display(), &EngineDisplay::logLine);
    QVERIFY(!more.wait(200));
    QCOMPARE(r.server.connectionCount(), 0);
    QVERIFY(!r.connecting());
    QCOMPARE(r.attempts.size(), 1);
}

void tst_EngineStart::runWithoutProgressGivesUp_data()
{
    QTest::addColumn<QByteArray>("useproxy");
    QTest::addColumn<bool>("answerLogin");
    QTest::addColumn<int>("mode");    // NapServer::DownloadMode for the request
    QTest::addColumn<int>("altMode"); // and for the alternative request
    QTest::addColumn<EngineSession::AttemptState>("stuckIn");

    using State = EngineSession::AttemptState;
    using M = NapServer::DownloadMode;
    // The modes don't matter in this row: without a login the request is never sent.
    QTest::newRow("login never answered")
        << QByteArray("1") << false << int(M::Ack) << int(M::Ack) << State::Connecting;
    QTest::newRow("request never answered")
        << QByteArray("1") << true << int(M::Silent) << int(M::Ack) << State::Requested;
    QTest::newRow("alternative never answered")
        << QByteArray("0") << true << int(M::Ack) << int(M::Silent) << State::AltRequested;
    // Both requests are accepted, so the session listens and waits for a peer that the fixture
    // never provides.
    QTest::newRow("firewalled peer never connects")
        << QByteArray("0") << true << int(M::Ack) << int(M::Ack) << State::WaitingForPeer;
}

// A run that gets no further for progressLimit ends: the server connection still open is
// closed, and the reason is the last line.
void tst_EngineStart::runWithoutProgressGivesUp()
{
    QFETCH(QByteArray, useproxy);
    QFETCH(bool, answerLogin);
    QFETCH(int, mode);
    QFETCH(int, altMode);
    QFETCH(EngineSession::AttemptState, stuckIn);

    Rig r;
    r.cfg = "tname=me\ntpass=pw\nuseproxy=" + useproxy + "\n";
    // Long enough that a loaded machine still reaches the stuck step before the limit.
    r.session.limits().progressLimit = 1500ms;
    // Nick and path match what prepare() writes into the information file. The data port 0 is what
    // leads the useproxy=0 rows on to the alternative request.
    NapServer::SharedFile f; // a firewalled sharer
    f.nick = "sharer";
    f.path = "C:\\MP3\\Song.mp3";
    f.size = 5000;
    f.dataPort = 0;
    r.server.files << f;
    r.server.downloadMode = NapServer::DownloadMode(mode);
    r.server.altDownloadMode = NapServer::DownloadMode(altMode);
    // Returning true keeps the fixture from answering the packet itself, so a login (type 2) stays
    // without a reply in the row that asks for it; other packets are handled as usual.
    r.server.handler = [answerLogin](int, int type, const QByteArray&) {
        return type == 2 && !answerLogin;
    };
    QVERIFY(r.prepare());
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    QSignalSpy hungUp(&r.server, &NapServer::clientDisconnected);
    r.session.start();
    // Reaching the step first proves that the run got stuck where the row says and didn't give up
    // earlier.
    QTRY_VERIFY2_WITH_TIMEOUT(r.session.state() == stuckIn, r.session.display().log().constData(),
                              5000);
    // wait() needs a new signal, so the verdict must not have come during the polling above; the
    // progress limit has to leave room for that.
    QVERIFY(verdict.wait(5000));
    // The limit of 1500 ms shown in seconds, with the decimal point set in initTestCase().
    const QByteArray reason = "No progress for 1.5 sec. - Giving up!";
    QVERIFY2(r.lines.last() == reason, r.session.display().log().constData());
    QCOMPARE(r.session.display().st2(), reason);
    QCOMPARE(verdict.first().first().toBool(), false);
    QCOMPARE(r.session.state(), EngineSession::AttemptState::GaveUp);
    QCOMPARE(r.session.display().command1Text(), QStringLiteral("Close"));
    QCOMPARE(r.attempts.size(), 1);
    QCOMPARE(r.server.connectionCount(), 1);
    // The server notices the closing a little later, hence the wait. In the row that waits for the
    // peer the session had already hung up when the alternative was accepted, so one disconnect is
    // right there too.
    QTRY_COMPARE_WITH_TIMEOUT(hungUp.size(), 1, 5000);
    // Only these rows have a listening port that a late peer could reach.
    if (useproxy == "0") {
        // The peer the server announced is turned away once the run has ended.
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, r.session.listeningPort());
        QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains("Illegal Connection from: 127.0.0.1"), 5000);
    }
}

// The queue-limit countdown is a wait the user asked for: it may take longer than the
// progress limit, and the run still asks again afterwards.
void tst_EngineStart::queueLimitWaitIsNoStall()
{
    Rig r;
    r.cfg += "queryreconnect=1\n";
    r.server.downloadMode = NapServer::DownloadMode::QueueLimit;
    // The countdown is twice the limit, which leaves a loaded machine time for the login.
    r.session.queryInterval = 40ms; // 60 ticks: 2.4 s
    // 60 ticks of 40 ms make 2400 ms, twice these 1200 ms. If the countdown counted as a
    // standstill, the run would end halfway through it.
    r.session.limits().progressLimit = 1200ms;
    QVERIFY(r.prepare());
    r.session.start();
    // The second request is the proof: the run outlived the countdown, connected and logged in
    // again.
    QTRY_COMPARE_WITH_TIMEOUT(r.server.receivedOfType(203).size(), 2, 10000);
    QVERIFY(!r.session.display().log().contains("Giving up"));
    QCOMPARE(r.attempts.last().first(), QByteArray("ReRequesting file after QueryLimit reached!"));
}

// Sockets, timers and the event loop need only a QCoreApplication, so the tests run without a
// display.
QTEST_GUILESS_MAIN(tst_EngineStart)
#include "tst_enginestart.moc"
