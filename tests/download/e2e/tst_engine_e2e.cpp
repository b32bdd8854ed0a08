// SPDX-License-Identifier: GPL-3.0-or-later

// The built `trwdownload --headless` on real information files, against a fixture
// Napster server and a sharing peer running in this test's event loop.
#include "closedport.h"
#include "napserver.h"
#include "sharingpeer.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// shared() lists the file under this nick and Engine names it by default in the information file,
// so both sides agree unless a test overrides the field.
const QByteArray kNick = "sharer";
// The engine is expected to save under the part after the last backslash, which is why kLocalName
// has to be changed together with this path.
const QByteArray kRemote = "C:\\MP3\\Artist - Song.mp3";
const QString kLocalName = QStringLiteral("Artist - Song.mp3");

// Builds the expected file content from the same byte function the peer uses. The byte at an index
// depends on that index alone, so pattern(1000) is a prefix of pattern(5000) and can serve as a
// correctly started partial download.
QByteArray pattern(qint64 size)
{
    // Skipping initialization is fine because the loop writes each index from 0 to size - 1 before
    // anything reads the array.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = SharingPeer::patternByte(i);
    return bytes;
}

// One engine process with its own data folder, save folder and information file.
struct Engine
{
    // Declared before the process, so it is destroyed after it: the folder is removed only once
    // the engine that works in it has been dealt with.
    QTemporaryDir dir;
    QProcess process;
    // Standard output collected since the start, never trimmed. It grows only while Qt handles the
    // process's events, so a test has to wait with a QTRY macro before it looks for a line.
    QByteArray out;
    QByteArray infoContent; // when set, written as the information file instead
    // Written as key=value lines under [CFG]. Tests change entries before start(); a later change
    // no longer reaches the engine. The save path is not in here because start() adds it itself.
    QMap<QByteArray, QByteArray> ini{{"tname", "me"},      {"tpass", "secret"},
                                     {"useproxy", "0"},    {"socksproxy", "0"},
                                     {"closedlwind", "0"}, {"queryreconnect", "0"}};

    QString home() const { return dir.filePath(QStringLiteral("home")); }
    // Kept apart from both home() and the top of the temporary folder, so a test can tell from the
    // place of a file which rule chose it.
    QString saveDir() const { return dir.filePath(QStringLiteral("save")); }
    // The shared file the information file names.
    QByteArray nick = kNick;
    QByteArray remote = kRemote;
    QString localName = kLocalName;
    QStringList extraArgs; // before the path

    // Non-empty: passed as --limit-scale, so the limits that end a stuck run come soon.
    QString limitScale;

    // Follows localName, so a test that downloads another file has to set that field before it
    // asks for this path.
    QString localFile() const { return QDir(saveDir()).filePath(localName); }
    QString infoFile() const { return dir.filePath(QStringLiteral("Artist - Song.mp3.TRW")); }

    // Writes the settings and the information file, then launches the engine. Fields such as ini,
    // nick, remote and extraArgs must be set before the call. False means a folder, a file or the
    // launch failed; true says only that the process runs, not that it reached a server.
    bool start(quint16 serverPort, qint64 size)
    {
        // mkpath() also succeeds on a folder that exists already, so a test may create the save
        // folder and put a partial file there before calling start().
        if (!dir.isValid() || !QDir().mkpath(home()) || !QDir().mkpath(saveDir())) return false;
        QByteArray cfg = "[CFG]\r\nsavepath=" + saveDir().toLocal8Bit() + "\r\n";
        for (auto it = ini.cbegin(); it != ini.cend(); ++it)
            cfg += it.key() + '=' + it.value() + "\r\n";
        // With the defaults and a size of 5000 the second line reads filename="C:\MP3\Artist -
        // Song.mp3" 5000, the size standing outside the quotes.
        const QByteArray info = "[TRW Download]\r\nfilename=\"" + remote + "\" " +
                                QByteArray::number(size) + "\r\nuser=" + nick +
                                "\r\nserver=127.0.0.1:" + QByteArray::number(serverPort) + "\r\n";
        if (!writeFile(QDir(home()).filePath(QStringLiteral("TRW.ini")), cfg) ||
            !writeFile(infoFile(), infoContent.isEmpty() ? info : infoContent))
            return false;
        // Connected before the launch so that the first lines are not missed. The lambda holds a
        // pointer to this object, which therefore has to stay in place while the process lives.
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { out += process.readAllStandardOutput(); });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides LANG and the other LC_ variables inherited from the system environment,
        // so the run does not depend on the locale of the machine.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(env);
        // The engine's error output goes straight to the test's own and never enters out, which
        // keeps the line checks to the log alone.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("--home"), home(), QStringLiteral("--time-scale"),
                         QStringLiteral("0.01")};
        if (!limitScale.isEmpty()) args << QStringLiteral("--limit-scale") << limitScale;
        // QProcess uses no shell here, so the quotes around the path are not stripped on the way:
        // the engine receives them as part of the argument.
        args << QStringLiteral("--headless") << extraArgs
             << QLatin1Char('"') + infoFile() + QLatin1Char('"');
        // If the variable is unset the program name is empty, the launch fails and start() returns
        // false.
        process.start(qEnvironmentVariable("TRW_DOWNLOAD_BIN"), args);
        return process.waitForStarted(5000);
    }
    // Compares whole lines, not parts of them. "Download Complete" inside a longer error line does
    // not count, and serverTextIsShownEscaped() relies on that.
    bool has(const QByteArray& line) const { return lines().contains(line); }
    // Splits the output collected so far. "a\nb\n" gives a, b and an empty piece after the last
    // newline; only that piece is dropped, so blank lines in the middle keep their place. A line
    // still being written appears as it stands.
    QByteArrayList lines() const
    {
        QByteArrayList l = out.split('\n');
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    int count(const QByteArray& line) const { return int(lines().count(line)); }
    // Also true before start(), so it means the end of a run only after start() has returned true.
    bool done() const { return process.state() == QProcess::NotRunning; }
    // A crash gives -2, which matches none of the statuses the tests expect (0, 1 and 3), so it
    // cannot pass for an orderly failure. The value has a meaning only once done() is true.
    int exitCode() const
    {
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
    // The listener port the engine found, once it logged it.
    quint16 listenPort() const
    {
        static const QRegularExpression re(QStringLiteral("FreePort found! \\((\\d+)\\)"));
        // Latin-1 turns each byte into one character, so the search works whatever bytes a file
        // name or a server put into the log.
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(out));
        // "FreePort found! (5021)" gives 5021. Before that line is logged the result is 0, so
        // callers check for it before they let the peer connect.
        return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
    }
    // The process is ended here, while out still exists. Members are destroyed after this body,
    // and out goes before process, so output arriving during process's own destructor would reach
    // the lambda after its target was gone. This also lets a test return with the engine still
    // running.
    ~Engine()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

// Describes the peer's file for the server's list. The size is read at the time of the call, so
// patternSize has to be set first. A dataPort of 0 announces a firewalled sharer, who must connect
// to the engine instead of being connected to.
NapServer::SharedFile shared(const SharingPeer& peer, int dataPort)
{
    NapServer::SharedFile f;
    f.nick = kNick;
    f.path = kRemote;
    f.size = peer.fileSize();
    f.dataPort = dataPort;
    return f;
}

} // namespace

// Qt Test calls a slot once for each row its _data slot adds. The tests share no state: each
// builds its own servers, peers and folders. The fixture peer and server run in the test's thread,
// so they answer only while the test waits in a way that handles events.
class tst_EngineE2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outgoing_data();
    void outgoing();
    void savedBesideTheInformationFile();
    void resume_data();
    void resume();
    void incoming_data();
    void incoming();
    void incomingRefusesOtherAddressesAndGet();
    void peerFailures_data();
    void peerFailures();
    void peerSendsMoreThanTheSize();
    void serverTextIsShownEscaped();
    void demoServersServeBothDirections_data();
    void demoServersServeBothDirections();
    void serverAnswers_data();
    void serverAnswers();
    void queueLimitRerequests();
    void autoCloseDeletesInfoFile();
    void startupFailuresExitOne_data();
    void startupFailuresExitOne();
    void splicedInfoFileLogsInNowhere_data();
    void splicedInfoFileLogsInNowhere();
    void everyHeadlessRunEnds_data();
    void everyHeadlessRunEnds();
};

void tst_EngineE2e::outgoing_data()
{
    // The enum travels as int, a type Qt's test tables already know, and the test casts it back.
    QTest::addColumn<int>("framing");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("chunk");
    QTest::newRow("size alone") << int(SharingPeer::ReplyFraming::SizeAlone) << qint64(5000)
                                << 16384;
    QTest::newRow("size with first data")
        << int(SharingPeer::ReplyFraming::Packed) << qint64(5000) << 16384;
    QTest::newRow("size split in two")
        << int(SharingPeer::ReplyFraming::SplitSize) << qint64(5000) << 16384;
    // With pieces of 1000 bytes the last one holds a single byte, as 3000001 is 3000 times 1000
    // plus 1. An engine that lost or doubled a piece at the end would fail the content check.
    QTest::newRow("large, small pieces")
        << int(SharingPeer::ReplyFraming::Packed) << qint64(3000001) << 1000;
}

// Fresh outgoing downloads: the request line byte for byte, the file exact, the verdict.
void tst_EngineE2e::outgoing()
{
    QFETCH(int, framing);
    QFETCH(qint64, size);
    QFETCH(int, chunk);
    SharingPeer peer;
    peer.patternSize = size;
    peer.replyFraming = SharingPeer::ReplyFraming(framing);
    peer.dataChunkSize = chunk;
    // The peer has to listen before shared() is called, because its port goes into the server's
    // list.
    QVERIFY(peer.listen());
    NapServer server;
    server.files << shared(peer, peer.port());
    QVERIFY(server.listen());

    Engine e;
    QVERIFY(e.start(server.port(), size));
    // This wait keeps the event loop turning. A blocking wait on the process would leave the
    // server and the peer in this thread unable to answer the engine.
    QTRY_VERIFY_WITH_TIMEOUT(e.done(), 60000);
    QCOMPARE(e.exitCode(), 0);
    QVERIFY2(e.has("Download Complete"), e.out.constData());
    // Checks that the line is logged once per download and not once per piece, which matters for
    // the row with thousands of pieces.
    QCOMPARE(e.count("Downloading..."), 1);
    // Tested in both directions: the line has to appear when the size and the first data arrive
    // together, and must be missing in the other framings.
    QCOMPARE(e.has("Packed recieved to fast. Fixing this problem..."),
             peer.replyFraming == SharingPeer::ReplyFraming::Packed);
    // "me" is the tname from Engine::ini, and the final 0 is the starting offset of a download
    // with no partial file.
    QCOMPARE(peer.received(1), "GETme \"" + kRemote + "\" 0");
    QCOMPARE(readFile(e.localFile()), pattern(size));
    // Not auto-closing: the information file stays for the user.
    QVERIFY(QFile::exists(e.infoFile()));
    // The server saw the login and the request for exactly this file.
    QCOMPARE(server.receivedOfType(203).size(), 1);
    QCOMPARE(server.receivedOfType(203).first().payload, kNick + " \"" + kRemote + '"');
}

// As the search client starts it: the file lands beside the information file, not in
// the folder "TRW.ini" names.
void tst_EngineE2e::savedBesideTheInformationFile()
{
    const qint64 size = 4000;
    SharingPeer peer;
    peer.patternSize = size;
    QVERIFY(peer.listen());
    NapServer server;
    server.files << shared(peer, peer.port());
    QVERIFY(server.listen());

    Engine e;
    // Placed before the path by start(). The settings still name the save folder, so the two
    // checks at the end show which of the two places won.
    e.extraArgs << QStringLiteral("--save-beside");
    QVERIFY(e.start(server.port(), size));
    QTRY_VERIFY_WITH_TIMEOUT(e.done(), 60000);
    QCOMPARE(e.exitCode(), 0);
    QCOMPARE(readFile(QFileInfo(e.infoFile()).dir().filePath(kLocalName)), pattern(size));
    QVERIFY(!QFile::exists(e.localFile()));
}

void tst_EngineE2e::resume_data()
{
    // There is no column for the expected outcome. resume() derives it: a corrupted local file or
    // a shift above 1 must be refused, the rest must succeed. A new row has to fit that rule.
    QTest::addColumn<qint64>("shift");
    QTest::addColumn<bool>("corruptLocal");
    QTest::addColumn<bool>("incoming");
    QTest::newRow("exact offset") << qint64(0) << false << false;
    QTest::newRow("one byte late") << qint64(1) << false << false;
    QTest::newRow("wrong offset") << qint64(0) << true << false;
    QTest::newRow("two bytes late") << qint64(2) << false << false;
    QTest::newRow("incoming exact") << qint64(0) << false << true;
    QTest::newRow("incoming one byte late") << qint64(1) << false << true;
    QTest::newRow("incoming wrong offset") << qint64(0) << true << true;
}

// A 1000-byte partial file of a 5000-byte file: asked from 990, checked 10 bytes back.
void tst_EngineE2e::resume()
{
    QFETCH(qint64, shift);
    QFETCH(bool, corruptLocal);
    QFETCH(bool, incoming);
    const qint64 size = 5000;
    SharingPeer peer;
    peer.patternSize = size;
    peer.offsetShift = shift;
    peer.sendFraming = SharingPeer::SendFraming::Together;
    QVERIFY(peer.listen());
    NapServer server;
    server.files << shared(peer, incoming ? 0 : peer.port());
    QVERIFY(server.listen());

    Engine e;
    QByteArray local = pattern(1000);
    // Index 995 lies within the ten bytes compared, 990 to 999. Damage at 500, say, would not be
    // noticed by that check. XOR with a nonzero value guarantees that the byte really changes.
    if (corruptLocal) local[995] = char(local[995] ^ 0x55);
    // The partial file has to be in place before the engine starts, so the folder is made here
    // instead of being left to start().
    QVERIFY(QDir().mkpath(e.saveDir()));
    QVERIFY(writeFile(e.localFile(), local));
    QVERIFY(e.start(server.port(), size));
    if (incoming) {
        // The peer may connect only after the engine says it is waiting, since in these rows the
        // server announced no port and the engine will not call out.
        QTRY_VERIFY_WITH_TIMEOUT(e.has("Waiting for Connection from: 127.0.0.1"), 20000);
        QVERIFY(e.listenPort() != 0);
        peer.connectTo(e.listenPort());
    }
    QTRY_VERIFY_WITH_TIMEOUT(e.done(), 30000);
    QVERIFY2(e.has("File already exists (1000 bytes) - Checking for Resume!"), e.out.constData());
    // 1000 local bytes less the 10 to be checked again: the request starts at 990.
    QCOMPARE(peer.requestedOffset(1), qint64(990));
    QVERIFY(e.has("Checking 10 bytes back for right Resume Offset..."));
    if (corruptLocal || shift > 1) {
        QCOMPARE(e.exitCode(), 1);
        QVERIFY(e.has("Wrong Offset - Ignoring Download"));
        // A refusal must leave the partial file exactly as it was, including the damaged byte,
        // with nothing appended.
        QCOMPARE(readFile(e.localFile()), local);
        QVERIFY(QFile::exists(e.infoFile()));
    } else {
        QCOMPARE(e.exitCode(), 0);
        QVERIFY(e.has("Right Offset - Resuming on Byte: 1000"));
        QVERIFY(e.has("Download Complete"));
        // The overlap of ten bytes must not end up in the file twice, so the whole content is
        // compared and not only the size.
        QCOMPARE(readFile(e.localFile()), pattern(size));
    }
}

void tst_EngineE2e::incoming_data()
{
    QTest::addColumn<int>("framing");
    QTest::addColumn<bool>("altAck");
    using F = SharingPeer::SendFraming;
    // Four framings with and without the acknowledgement make eight rows; the suffix keeps their
    // names distinct.
    for (bool ack : {true, false}) {
        const char* suffix = ack ? "" : ", no 501";
        QTest::addRow("SEND and header together%s", suffix) << int(F::Together) << ack;
        QTest::addRow("SEND, then header%s", suffix) << int(F::TwoWrites) << ack;
        QTest::addRow("header split in the middle%s", suffix) << int(F::SplitHeader) << ack;
        QTest::addRow("header after the offset%s", suffix) << int(F::HeaderAfterOffset) << ack;
    }
}

// The firewalled peer connects to the engine's listener, with or without the server's
// alternative acknowledgement reaching the engine.
void tst_EngineE2e::incoming()
{
    QFETCH(int, framing);
    QFETCH(bool, altAck);
    const qint64 size = 70000;
    SharingPeer peer;
    peer.patternSize = size;
    peer.sendFraming = SharingPeer::SendFraming(framing);
    // The peer does not listen in this test. It only makes the connection, as a sharer behind a
    // firewall would.
    NapServer server;
    server.files << shared(peer, 0);
    server.altDownloadMode =
        altAck ? NapServer::DownloadMode::Ack : NapServer::DownloadMode::Silent;
    QVERIFY(server.listen());

    Engine e;
    QVERIFY(e.start(server.port(), size));
    QTRY_VERIFY_WITH_TIMEOUT(e.has("Request alt. Download Method"), 20000);
    // Without the acknowledgement this line is not waited for, so the silent rows go on as soon as
    // the alternative request is logged.
    if (altAck) QTRY_VERIFY_WITH_TIMEOUT(e.has("Waiting for Connection from: 127.0.0.1"), 10000);
    QCOMPARE(server.receivedOfType(500).size(), 1);
    QVERIFY(e.listenPort() != 0);
    peer.connectTo(e.listenPort());
    QTRY_VERIFY_WITH_TIMEOUT(e.done(), 30000);
    QVERIFY2(e.has("Accepting Connection from Client! (127.0.0.1)"), e.out.constData());
    QCOMPARE(e.exitCode(), 0);
    QVERIFY(e.has("Download Complete"));
    QCOMPARE(e.count("Downloading..."), 1);
    // In the Napster transfer the accepting side sends a "1" first. The offset 0 of a fresh file
    // follows it without a separator, which gives "10".
    QCOMPARE(peer.received(1), QByteArray("10"));
    QCOMPARE(readFile(e.localFile()), pattern(size));
}

// Only the announced address is accepted; "GET" on the listener is turned away and the
// listener waits again.
void tst_EngineE2e::incomingRefusesOtherAddressesAndGet()
{
    const qint64 size = 3000;
    SharingPeer peer;
    peer.patternSize = size;
    NapServer server;
    server.files << shared(peer, 0);
    QVERIFY(server.listen());
    Engine e;
    QVERIFY(e.start(server.port(), size));
    QTRY_VERIFY_WITH_TIMEOUT(e.has("Waiting for Connection from: 127.0.0.1"), 20000);
    // Read once and used for all three connections, so the test also shows that the listener stays
    // on the same port after turning two of them away.
    const quint16 port = e.listenPort();
    QVERIFY(port != 0);

    // The last argument is the address the peer connects from. The peer numbers its connections
    // from 1, in the order of the connectTo() calls.
    peer.connectTo(port, QHostAddress(QHostAddress::LocalHost),
                   QHostAddress(QStringLiteral("127.0.0.2")));
    QTRY_VERIFY_WITH_TIMEOUT(e.has("Illegal Connection from: 127.0.0.2"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!peer.isOpen(1), 10000);
    // The stranger is dropped without a single byte, not even the "1" a permitted peer receives.
    QCOMPARE(peer.received(1), QByteArray());

    // The greeting is set before connectTo() so that it applies to the new connection; the next
    // attempt sets it back to "SEND".
    peer.greeting = "GET";
    peer.connectTo(port);
    // Only the end is compared, because other bytes may precede the refusal on the same
    // connection.
    QTRY_VERIFY_WITH_TIMEOUT(peer.received(2).endsWith("ILLEGAL REQUEST"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!peer.isOpen(2), 10000);
    QVERIFY(!e.done());

    peer.greeting = "SEND";
    peer.connectTo(port);
    QTRY_VERIFY_WITH_TIMEOUT(e.done(), 30000);
    QCOMPARE(e.exitCode(), 0);
    QCOMPARE(readFile(e.localFile()), pattern(size));
}

void tst_EngineE2e::peerFailures_data()
{
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QByteArray>("sizeText");
    QTest::addColumn<bool>("unreachable");
    QTest::addColumn<QByteArray>("line");
    using R = SharingPeer::Refusal;
    QTest::newRow("connection refused") << int(R::None) << QByteArray() << true << QByteArray();
    QTest::newRow("closed at once") << int(R::CloseAtOnce) << QByteArray() << false << QByteArray();
    QTest::newRow("FILE NOT SHARED")
        << int(R::FileNotShared) << QByteArray() << false << QByteArray("FILE NOT SHARED");
    QTest::newRow("INVALID REQUEST")
        << int(R::InvalidRequest) << QByteArray() << false << QByteArray("INVALID REQUEST");
    QTest::newRow("size not digits")
        << int(R::None) << QByteArray("50x0") << false << QByteArray("Internal Error!");
    // Its values equal those of a peer without any fault. The test knows this row by its name, so
    // the two have to be renamed together.
    QTest::newRow("peer closes early") << int(R::None) << QByteArray() << false << QByteArray();
}

// Every way the peer side can fail ends with its line, exit status 1, the information
// file kept and no data written.
void tst_EngineE2e::peerFailures()
{
    QFETCH(int, refusal);
    QFETCH(QByteArray, sizeText);
    QFETCH(bool, unreachable);
    QFETCH(QByteArray, line);
    const bool early = QByteArray(QTest::currentDataTag()) == "peer closes early";
    SharingPeer peer;
    peer.patternSize = 5000;
    peer.refusal = SharingPeer::Refusal(refusal);
    peer.sizeText = sizeText;
    if (early) peer.closeAfterBytes = 1234;
    QVERIFY(peer.listen());
    // The peer listens in any case. For the unreachable row the server is simply given a different
    // port, on which nothing answers.
    const quint16 port = unreachable ? closedPort() : peer.port();
    NapServer server;
    server.files << shared(peer, port);
    QVERIFY(server.listen());

    Engine e;
    QVERIFY(e.start(server.port(), 5000));
    QTRY_VERIFY_WITH_TIMEOUT(e.done(), 30000);
    QCOMPARE(e.exitCode(), 1);
    if (!line.isEmpty()) QVERIFY2(e.has(line), e.out.constData());
    if (unreachable) {
        // The connector's own words, instead of "Connecting to Client..." for ever.
        const QByteArrayList l = e.lines();
        // The connector's error has to follow directly after this line, and at least one more line
        // has to come after the error.
        const qsizetype at =
            l.indexOf("Connecting to Client...(127.0.0.1:" + QByteArray::number(port) + ")");
        QVERIFY2(at >= 0 && at + 2 < l.size(), e.out.constData());
        QVERIFY(l.at(at + 1).startsWith("<ERR>"));
        // "<ERR>" alone is five characters long, so this demands some actual text behind it.
        QVERIFY(l.at(at + 1).size() > 5);
    }
    // A size that cannot be read ends the run with its own message before any transfer begins, so
    // the transfer error must not appear there. The other failures do log it.
    if (!sizeText.isEmpty()) {
        QVERIFY(!e.has("Transfer Error!"));
        QCOMPARE(readFile(e.localFile()), QByteArray());
    } else {
        QVERIFY(e.has("Transfer Error!"));
    }
    // The 1234 bytes received before an early close stay on disk as the start of the file; in the
    // other rows nothing was received.
    QCOMPARE(readFile(e.localFile()), early ? pattern(1234) : QByteArray());
    QVERIFY(!e.has("Download Complete"));
    QVERIFY(QFile::exists(e.infoFile()));
}

// A peer that keeps sending past the announced size: the file holds exactly the size,
// the verdict is an error, and the information file stays for a later resume.
void tst_EngineE2e::peerSendsMoreThanTheSize()
{
    SharingPeer peer;
    peer.patternSize = 60000;
    // The peer announces 5000 although it has 60000 bytes to send, so 55000 would be surplus.
    peer.sizeText = "5000";
    QVERIFY(peer.listen());
    NapServer server;
    server.files << shared(peer, peer.port());
    QVERIFY(server.listen());

    Engine e;
    QVERIFY(e.start(server.port(), 5000));
    QTRY_VERIFY_WITH_TIMEOUT(e.done(), 30000);
    QCOMPARE(e.exitCode(), 1);
    QVERIFY2(e.has("Transfer Error!"), e.out.constData());
    QVERIFY(!e.has("Download Complete"));
    QCOMPARE(readFile(e.localFile()), pattern(5000));
    QVERIFY(QFile::exists(e.infoFile()));
}

// A server's own words cannot forge a line of the log: control characters come out
// escaped, so no raw escape sequence and no made-up "Download Complete" line appear.
void tst_EngineE2e::serverTextIsShownEscaped()
{
    NapServer server;
    // No file is listed because the login itself is refused. The text carries an escape sequence,
    // a line break and a forged success message in one reply.
    server.loginRefusal = "Bad login\x1b[2K\r\nDownload Complete";
    QVERIFY(server.listen());

    Engine e;
    QVERIFY(e.start(server.port(), 5000));
    // A control character is shown as a backslash, x and two hex digits: the escape character
    // becomes \x1b, CR becomes \x0d and LF becomes \x0a.
    const QByteArray shown = "<ERR>Bad login\\x1b[2K\\x0d\\x0aDownload Complete";
    // Waits for the line and not for the end of the process, which ~Engine() stops if it is still
    // running.
    QTRY_VERIFY2_WITH_TIMEOUT(e.has(shown), e.out.constData(), 30000);
    QVERIFY(!e.out.contains('\x1b'));
    QVERIFY(!e.out.contains('\r'));
    QVERIFY(!e.has("Download Complete"));
}

void tst_EngineE2e::demoServersServeBothDirections_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("localName");
    QTest::newRow("reachable sharer")
        << QStringLiteral("demo1.cfg") << QByteArray("rockfan")
        << QByteArray("C:\\MP3\\Some Band - Song Title.mp3") << qint64(4823040)
        << QStringLiteral("Some Band - Song Title.mp3");
    QTest::newRow("firewalled sharer")
        << QStringLiteral("demo2.cfg") << QByteArray("songbird")
        << QByteArray("D:\\mp3\\Some Band - Song Title (Acoustic).mp3") << qint64(4014080)
        << QStringLiteral("Some Band - Song Title (Acoustic).mp3");
    // The demo's names beyond ASCII, in both encodings, land under their decoded names.
    QTest::newRow("UTF-8 name") << QStringLiteral("demo1.cfg") << QByteArray("rockfan")
                                << QByteArray("C:\\MP3\\Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga.mp3")
                                << qint64(5120000)
                                << QStringLiteral("Bj\u00f6rk \u2013 J\u00f3ga.mp3");
    // Here ö is the single byte F6, which is not valid UTF-8 in front of "r", while the row above
    // spells it C3 B6. Both have to give the same letter in the local file name.
    QTest::newRow("Windows-1252 name")
        << QStringLiteral("demo2.cfg") << QByteArray("jazzcat")
        << QByteArray("C:\\My Music\\Bj\xF6rk - Army of Me.mp3") << qint64(3900000)
        << QStringLiteral("Bj\u00f6rk - Army of Me.mp3");
}

// The demo's servers, as run.sh starts them, have real sharers behind their files: a
// newcomer's first download works in both directions.
void tst_EngineE2e::demoServersServeBothDirections()
{
    QFETCH(QString, config);
    QFETCH(QByteArray, nick);
    QFETCH(QByteArray, remote);
    QFETCH(qint64, size);
    QFETCH(QString, localName);
    QProcess napsim;
    napsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free one, so the simulator's own output is the only place to
    // learn the number.
    napsim.start(qEnvironmentVariable("TRW_NAPSIM"),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--config"),
                  QStringLiteral(TRW_SAMPLES_DIR "/") + config, QStringLiteral("--serve-files"),
                  QStringLiteral("--exit-on-stdin-close")});
    QVERIFY(napsim.waitForStarted(5000));
    QByteArray said;
    static const QRegularExpression listening(
        QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    // The comma expression first adds the new output and then searches all of it, at each retry.
    // The line may arrive in several pieces, so looking at the newest piece alone could miss it.
    QTRY_VERIFY_WITH_TIMEOUT((said += napsim.readAllStandardOutput(),
                              listening.match(QString::fromLatin1(said)).hasMatch()),
                             10000);
    const quint16 port = quint16(listening.match(QString::fromLatin1(said)).captured(1).toUInt());

    Engine e;
    e.nick = nick;
    e.remote = remote;
    e.localName = localName;
    QVERIFY(e.start(port, size));
    QTRY_VERIFY_WITH_TIMEOUT(e.done(), 60000);
    QVERIFY2(e.exitCode() == 0, e.out.constData());
    QVERIFY(e.has("Download Complete"));
    QCOMPARE(readFile(e.localFile()), pattern(size));
    // Closing its standard input tells the simulator to quit, as requested by
    // --exit-on-stdin-close; the wait then confirms that it does.
    napsim.closeWriteChannel();
    QVERIFY(napsim.waitForFinished(5000));
}

void tst_EngineE2e::serverAnswers_data()
{
    QTest::addColumn<QByteArray>("useproxy");
    QTest::addColumn<int>("mode");
    // -1 stands for no local file at all, while 0 would create an empty one.
    QTest::addColumn<qint64>("localSize");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<int>("exitCode");
    using M = NapServer::DownloadMode;
    // useproxy set to 1 makes the engine firewalled and shared() with port 0 makes the sharer so,
    // which leaves nobody able to accept a connection.
    QTest::newRow("both firewalled")
        << QByteArray("1") << int(M::Ack) << qint64(-1)
        << QByteArrayList{"Setting your Mode to 'Firewalled User'", QByteArray(50, '*'),
                          "Sorry other Side is behind a Firewall,",
                          "You behind a Firewall so you can't",
                          "Download this File from this User!"}
        << true << 1;
    QTest::newRow("peer offline") << QByteArray("0") << int(M::Offline) << qint64(-1)
                                  << QByteArrayList{"Download not Accepted (User Offline?)"} << true
                                  << 1;
    QTest::newRow("queue limit, no re-request")
        << QByteArray("0") << int(M::QueueLimit) << qint64(-1)
        << QByteArrayList{"Download not Accepted (Querylimit reached)"} << true << 1;
    // Nothing was left to fetch: a status of its own, so a script can tell it apart.
    QTest::newRow("local file complete")
        << QByteArray("0") << int(M::Ack) << qint64(5000)
        << QByteArrayList{"File already exists - But have the same Size - Cancel Download!"}
        << false << 3;
    QTest::newRow("local file bigger")
        << QByteArray("0") << int(M::Ack) << qint64(5001)
        << QByteArrayList{"File already exists - Local File is Bigger - Cancel Download!"} << false
        << 1;
}

// Final answers: their lines, their exit status, the local file untouched.
void tst_EngineE2e::serverAnswers()
{
    QFETCH(QByteArray, useproxy);
    QFETCH(int, mode);
    QFETCH(qint64, localSize);
    QFETCH(QByteArrayList, expected);
    QFETCH(bool, connects);
    QFETCH(int, exitCode);
    // Supplies only the file size for the server's list. It neither listens nor connects, as none
    // of these cases reaches a transfer.
    SharingPeer peer;
    peer.patternSize = 5000;
    NapServer server;
    server.files << shared(peer, 0);
    server.downloadMode = NapServer::DownloadMode(mode);
    QVERIFY(server.listen());
    Engine e;
    e.ini["useproxy"] = useproxy;
    if (localSize >= 0) {
        QVERIFY(QDir().mkpath(e.saveDir()));
        QVERIFY(writeFile(e.localFile(), pattern(localSize)));
    }
    QVERIFY(e.start(server.port(), 5000));
    QTRY_VERIFY_WITH_TIMEOUT(e.done(), 30000);
    QCOMPARE(e.exitCode(), exitCode);
    // The lines are looked up one by one, so neither their order nor other lines between them
    // matter.
    for (const QByteArray& line : expected)
        QVERIFY2(e.has(line), line.constData());
    // With a complete or larger local file the run is decided before the server is contacted,
    // hence no connection at all.
    QCOMPARE(server.connectionCount(), connects ? 1 : 0);
    QCOMPARE(readFile(e.localFile()), localSize >= 0 ? pattern(localSize) : QByteArray());
    QVERIFY(QFile::exists(e.infoFile()));
}

// With queryreconnect on, the countdown runs out and a new attempt begins with the
// re-request line after the cleared log.
void tst_EngineE2e::queueLimitRerequests()
{
    SharingPeer peer;
    peer.patternSize = 5000;
    NapServer server;
    server.files << shared(peer, 0);
    server.downloadMode = NapServer::DownloadMode::QueueLimit;
    QVERIFY(server.listen());
    Engine e;
    e.ini["queryreconnect"] = "1";
    QVERIFY(e.start(server.port(), 5000));
    // The second request shows that the new attempt really reached the server and did not merely
    // log its line.
    QTRY_VERIFY_WITH_TIMEOUT(server.receivedOfType(203).size() >= 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(e.has("ReRequesting file after QueryLimit reached!"), 10000);
    // The server refuses each request in the same way, so the engine keeps trying and the test
    // ends with it still running.
    QVERIFY(!e.done());
    const QByteArrayList l = e.lines();
    const qsizetype again = l.indexOf("ReRequesting file after QueryLimit reached!");
    // Guards the two lookups before this index, since at() requires an index inside the list.
    QVERIFY(again >= 2);
    QCOMPARE(l.at(again - 2), QByteArray("Download not Accepted (Querylimit reached)"));
    QCOMPARE(l.at(again - 1), QByteArray("DisConnected from Napster-Server!"));
    QCOMPARE(l.at(again + 1), QByteArray("Reading TRW Download File..."));
    // A single banner shows that the new attempt runs in the same process and does not start the
    // engine again.
    QCOMPARE(e.count("TRW DownloadEngine"), 1);
}

// With the box checked a complete download deletes its information file and ends 0.
void tst_EngineE2e::autoCloseDeletesInfoFile()
{
    SharingPeer peer;
    peer.patternSize = 2000;
    QVERIFY(peer.listen());
    NapServer server;
    server.files << shared(peer, peer.port());
    QVERIFY(server.listen());
    Engine e;
    e.ini["closedlwind"] = "1";
    QVERIFY(e.start(server.port(), 2000));
    QTRY_VERIFY_WITH_TIMEOUT(e.done(), 30000);
    QCOMPARE(e.exitCode(), 0);
    QVERIFY(e.has("Download Complete"));
    // The counterpart of outgoing(), where closedlwind is 0 and the information file has to stay.
    QVERIFY(!QFile::exists(e.infoFile()));
    QCOMPARE(readFile(e.localFile()), pattern(2000));
}

void tst_EngineE2e::startupFailuresExitOne_data()
{
    QTest::addColumn<QByteArray>("cfg");
    QTest::addColumn<bool>("infoFile");
    QTest::addColumn<QByteArray>("message"); // on stderr; "%1" stands for the info file
    QTest::newRow("info file missing")
        << QByteArray() << false << QByteArray("Error starting up!: Error can not open \"%1\"!");
    QTest::newRow("setting not a number")
        << QByteArray("ontop2=high\r\n") << true
        << QByteArray("Error 13: Error Loading TRW Download, ErrorMsg: Type mismatch");
}

// Without a window the start-up error box goes to stderr, and the exit status says the
// download failed.
void tst_EngineE2e::startupFailuresExitOne()
{
    // Engine is not used here: it always writes an information file and forwards the error output,
    // while this test needs the file missing in one row and has to read the errors itself.
    QFETCH(QByteArray, cfg);
    QFETCH(bool, infoFile);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    const QString info = dir.filePath(QStringLiteral("x.TRW"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("TRW.ini")),
                      "[CFG]\r\ntname=me\r\ntpass=pw\r\nsavepath=" + dir.path().toLocal8Bit() +
                          "\r\n" + cfg));
    if (infoFile)
        QVERIFY(writeFile(info, "[TRW Download]\r\nfilename=\"" + kRemote +
                                    "\" 5000\r\nuser=sharer\r\nserver=127.0.0.1:" +
                                    QByteArray::number(closedPort()) + "\r\n"));
    QProcess p;
    p.start(qEnvironmentVariable("TRW_DOWNLOAD_BIN"),
            {QStringLiteral("--home"), dir.path(), QStringLiteral("--headless"),
             QLatin1Char('"') + info + QLatin1Char('"')});
    // A blocking wait is enough because no fixture server or peer in this test has to answer
    // meanwhile.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QByteArray err = p.readAllStandardError();
    // replace() changes the test's own copy of the message; a message without "%1" stays as it is.
    QVERIFY2(err.contains(message.replace("%1", info.toLocal8Bit())), err.constData());
    const QByteArray out = p.readAllStandardOutput();
    // The banner still comes first, so the failure is reported after the engine has introduced
    // itself but before it tries a server.
    QVERIFY(out.startsWith(QByteArray(50, '*') + "\nTRW DownloadEngine\nBuild 0004\n"));
    QVERIFY(!out.contains("Connecting Napster-Server"));
}

void tst_EngineE2e::splicedInfoFileLogsInNowhere_data()
{
    // "%F" stands for the foreign server's address, "%R" for the real one's.
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QByteArray>("reason");
    const QByteArray key = "filename=\"" + kRemote + "\" 5000";
    // The reason counts lines from 1, section header included: the header is 1, filename 2, the
    // foreign server 3, user 4 and the real server 5.
    QTest::newRow("CR LF in the shared name")
        << "[TRW Download]\r\n" + key + "\r\nserver=%F\r\nuser=sharer\r\nserver=%R\r\n"
        << QByteArray("key \"server\" appears twice (lines 3 and 5)");
    QTest::newRow("real server pushed into another section")
        << "[TRW Download]\r\n" + key + "\r\nuser=sharer\r\nserver=%F\r\n[x]\r\nserver=%R\r\n"
        << QByteArray("key \"server\" appears twice (lines 4 and 6)");
    QTest::newRow("lone CR in the nick")
        << "[TRW Download]\r\n" + key + "\r\nuser=sharer\rserver=%F\r\n"
        << QByteArray("line 3 holds a lone CR");
    // Not a download file at all: said so, rather than blaming its "server".
    QTest::newRow("some other file")
        << QByteArray("[Options]\r\nparallel=2\r\n#server=%F\r\n")
        << QByteArray("not a Trawler download file (no [TRW Download] section with "
                      "filename, user or server)");
}

// An information file whose fields were spliced into extra lines ends the engine at once
// with the reason in its log: the download account logs in nowhere, least of all at the
// address the extra line names.
void tst_EngineE2e::splicedInfoFileLogsInNowhere()
{
    QFETCH(QByteArray, info);
    QFETCH(QByteArray, reason);
    NapServer real;
    NapServer foreign;
    QVERIFY(real.listen());
    QVERIFY(foreign.listen());
    Engine e;
    // replace() works in place and returns the same array, which allows the chain. A row without
    // one of the marks simply keeps its text.
    e.infoContent = info.replace("%F", "127.0.0.1:" + QByteArray::number(foreign.port()))
                        .replace("%R", "127.0.0.1:" + QByteArray::number(real.port()));
    // With infoContent set, the port and size given here do not reach the information file; only
    // the row's own text counts.
    QVERIFY(e.start(real.port(), 5000));
    QTRY_VERIFY_WITH_TIMEOUT(e.done(), 30000);
    QCOMPARE(e.exitCode(), 1);
    QVERIFY2(e.has("Invalid TRW Download File - " + reason + " - Cancel Download!"),
             e.out.constData());
    // Searches the whole output and not single lines, so an attempt to connect to whatever address
    // would be found.
    QVERIFY(!e.out.contains("Connecting Napster-Server"));
    QCOMPARE(e.count("Reading TRW Download File..."), 1); // no restart
    QCOMPARE(foreign.connectionCount(), 0);
    QVERIFY(foreign.receivedOfType(2).isEmpty());
    QCOMPARE(real.connectionCount(), 0);
}

void tst_EngineE2e::everyHeadlessRunEnds_data()
{
    QTest::addColumn<int>("serverAnswer"); // 0 silent, 1 a 404 notice, 2 it closes, 3 none
    QTest::addColumn<bool>("peerSpeaks");
    QTest::addColumn<QByteArray>("tname");
    QTest::addColumn<QByteArrayList>("ending"); // the last lines of the run
    const QByteArray lost = "Download not Accepted (Connection to the Server lost)";
    // A serverAnswer of -1 leaves the request to the fixture server's usual answer. The 0.6 here
    // and the 1.2 in the next row belong to the limit scale of 0.01 set by the test, so another
    // scale would need other texts.
    QTest::newRow("peer accepts and never speaks")
        << -1 << false << QByteArray("me")
        << QByteArrayList{"No data from Client for 0.6 sec. - Client went silent!",
                          "Transfer Error!"};
    QTest::newRow("server silent after the request")
        << 0 << true << QByteArray("me")
        << QByteArrayList{"DisConnected from Napster-Server!",
                          "No progress for 1.2 sec. - Giving up!"};
    QTest::newRow("a 404 after the login")
        << 1 << true << QByteArray("me")
        << QByteArrayList{"<ERR>no such file", "DisConnected from Napster-Server!", lost};
    QTest::newRow("server closes after the login")
        << 2 << true << QByteArray("me")
        << QByteArrayList{"DisConnected from Napster-Server!", lost};
    QTest::newRow("server unreachable")
        << 3 << true << QByteArray("me") << QByteArrayList{"Giving up after 5 reconnects!"};
    QTest::newRow("no account") << -1 << true << QByteArray("")
                                << QByteArrayList{"Error no Username or Password Configurated! "
                                                  "(%H/TRW.ini)"};
    // The login line would split the nick: no server is asked.
    QTest::newRow("nick with a blank")
        << -1 << true << QByteArray("demo user")
        << QByteArrayList{"The download account's Username \"demo user\" holds a blank: a nick "
                          "is one word, without blanks or control characters. (%H/TRW.ini)"};
}

// Whatever the other side does, the windowless engine ends with exit status 1 and says
// why in its last lines.
void tst_EngineE2e::everyHeadlessRunEnds()
{
    QFETCH(int, serverAnswer);
    QFETCH(bool, peerSpeaks);
    QFETCH(QByteArray, tname);
    QFETCH(QByteArrayList, ending);
    SharingPeer peer;
    peer.patternSize = 5000;
    peer.sendOneFirst = peerSpeaks;
    QVERIFY(peer.listen());
    NapServer server;
    server.files << shared(peer, peer.port());
    // Steps in only at the download request, type 203, so the login goes through as usual.
    // Returning true without sending anything is what makes the server silent, and returning false
    // hands the packet back to the server's own handling.
    server.handler = [&server, serverAnswer](int, int type, const QByteArray&) {
        if (type != 203 || serverAnswer < 0) return false;
        if (serverAnswer == 1) server.sendPacket(404, "no such file");
        if (serverAnswer == 2) server.closeConnection();
        return true;
    };
    QVERIFY(server.listen());
    Engine e;
    e.ini["tname"] = tname;
    e.limitScale = QStringLiteral("0.01");
    // "%H" becomes the home folder of this run, a temporary path that is not known when the rows
    // are made.
    for (QByteArray& line : ending)
        line.replace("%H", e.home().toLocal8Bit());
    // For answer 3 the engine is sent to a port where nobody listens, while the fixture server
    // stays up and unused.
    QVERIFY(e.start(serverAnswer == 3 ? closedPort() : server.port(), 5000));
    QTRY_VERIFY2_WITH_TIMEOUT(e.done(), e.out.constData(), 30000);
    QCOMPARE(e.exitCode(), 1);
    const QByteArrayList l = e.lines();
    // Compares the end of the log with the expected lines in order. With 12 lines and an ending of
    // 3, mid(9) is taken; the size check comes first so that the start index cannot be negative.
    QVERIFY2(l.size() >= ending.size() && l.mid(l.size() - ending.size()) == ending,
             e.out.constData());
    // An empty name or one with a blank is rejected before the network is touched, so the
    // connecting line has to be missing, as it is for the row that uses another port.
    const bool usable = !tname.isEmpty() && !tname.contains(' ');
    QCOMPARE(
        e.has("Connecting Napster-Server...(127.0.0.1:" + QByteArray::number(server.port()) + ")"),
        usable && serverAnswer != 3);
    if (!usable) QCOMPARE(server.connectionCount(), 0);
    QVERIFY(!e.has("Download Complete"));
    QVERIFY(QFile::exists(e.infoFile()));
}

// Runs the tests under a QCoreApplication, which provides the event loop without needing a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_EngineE2e)
#include "tst_engine_e2e.moc"
