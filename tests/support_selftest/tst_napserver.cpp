// SPDX-License-Identifier: GPL-3.0-or-later

// Self-test of the server fixture and of napsim, spoken to through a bare socket with
// framing written here, so that a fault in the fixture cannot hide behind the same fault
// in the client's protocol code.

#include "napserver.h"
#include "napsimconfig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <signal.h>

namespace {

// Tests the NapServer fixture inside this process and the napsim program as a child process, both
// over real sockets. RawClient cuts the incoming stream into Packet values with header code
// written here, and the tests compare that list with what they expect. Where nothing more may
// arrive, a test sends the fence request last and waits for its reply, so an unwanted packet shows
// up in front of it. The server has to be listening before a RawClient is built, because the
// constructor takes the port and connects at once. NapsimRun collects the child's output, which
// also yields its port.
struct Packet
{
    int type = 0;
    QByteArray payload;
    bool operator==(const Packet&) const = default;
};

QByteArray pack(int type, const QByteArray& payload)
{
    QByteArray out;
    // Length and type are two bytes each, low byte first. Type 200 with 300 bytes gives 2c 01 c8
    // 00, since 300 = 256 + 44. The 16-bit length limits a payload to 65535 bytes.
    const auto n = quint16(payload.size());
    out.append(char(n % 256)).append(char(n / 256));
    out.append(char(type % 256)).append(char(type / 256));
    return out + payload;
}

// A client that knows nothing but the packet layout.
class RawClient : public QObject
{
public:
    explicit RawClient(quint16 port)
    {
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(&socket, &QTcpSocket::readyRead, this, [this] {
            // Counts readyRead signals rather than packets, so a test can tell an answer sent in
            // pieces from one sent whole.
            ++reads;
            buffer += socket.readAll();
            while (buffer.size() >= 4) {
                // Without the casts a signed char would spoil bytes above 127, such as the 9c in
                // the length 40000.
                const int length = quint8(buffer[0]) + 256 * quint8(buffer[1]);
                const int type = quint8(buffer[2]) + 256 * quint8(buffer[3]);
                // An incomplete packet stays in buffer, header included, and is looked at again
                // when more bytes arrive.
                if (buffer.size() < 4 + length) break;
                packets.append(Packet{type, buffer.mid(4, length)});
                buffer.remove(0, 4 + length);
            }
        });
        connect(&socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    // Can be called right after construction: while the socket is still connecting it buffers what
    // is written.
    void send(int type, const QByteArray& payload) { socket.write(pack(type, payload)); }

    QTcpSocket socket;
    QList<Packet> packets;
    QByteArray buffer;
    int reads = 0;
    bool closed = false;
};

// Must not be the nick of a shared file or of a whois entry in any test that uses the fence, or
// the server would answer with a 604 instead of the reply below.
const QByteArray fenceNick = QByteArrayLiteral("fence-nobody");
const Packet fenceReply{404, "user " + fenceNick + " is not a known user"};

// A request whose answer comes after every answer to what was sent before it: once it is
// in, nothing else can still be on its way.
void sendFence(RawClient& client)
{
    client.send(603, fenceNick);
}

// Looks at the last packet alone, so the fence has to be the last request a test sends before
// waiting.
bool fenced(const RawClient& client)
{
    return !client.packets.isEmpty() && client.packets.last() == fenceReply;
}

// `pattern` with CK standing for a 32-digit hex checksum.
bool matchesWithChecksum(const QByteArray& actual, const QByteArray& pattern)
{
    // Escaping comes first, so that backslashes, quotes and dots in paths are taken literally; the
    // letters CK pass through it unchanged. The replacement then hits each CK in the pattern, so a
    // path in a pattern must not contain these two letters.
    QString regex = QRegularExpression::escape(QString::fromLatin1(pattern));
    regex.replace(QStringLiteral("CK"), QStringLiteral("[0-9a-fA-F]{32}"));
    // Anchored at both ends, so extra text before or after the expected payload fails the match.
    return QRegularExpression(QRegularExpression::anchoredPattern(regex))
        .match(QString::fromLatin1(actual))
        .hasMatch();
}

// The address is a number with the first octet in the lowest byte: 16777343 is 0x0100007F, which
// reads 7F 00 00 01 from the low end and so means 127.0.0.1. Fields not set here keep the defaults
// of SharedFile, which the expected payloads show as 128 44100 180.
NapServer::SharedFile shared(const char* nick, const char* path, qint64 size, int speed = 7,
                             int dataPort = 6699, quint32 ip = 16777343)
{
    NapServer::SharedFile f;
    f.nick = nick;
    f.path = path;
    f.size = size;
    f.speed = speed;
    f.dataPort = dataPort;
    f.ip = ip;
    return f;
}

// The order is part of the contract, as searchAnswer_data names files by their index here. Words
// shared between the names, such as "song" in the first three, are what the search rows select by.
QList<NapServer::SharedFile> sampleFiles()
{
    return {
        shared("alice", "C:\\MP3\\Some Band - Song Title.mp3", 3000000),
        shared("alice", "C:\\MP3\\Some Band - Other Song.mp3", 4100000),
        // 192.168.1.1, firewalled
        shared("bob", "D:\\Music\\Other Band - Song Title.wav", 52000000, 3, 0, 16885952),
        shared("carol", "C:\\Video\\clip.avi", 70000000),
    };
}

QList<Packet> withEnd(QList<Packet> packets, int endType)
{
    packets.append(Packet{endType, QByteArray()});
    return packets;
}

// Collects both output streams of the child as they arrive. The lambdas run from the event loop,
// so out and err grow only while a test is waiting in it.
struct NapsimRun
{
    QProcess process;
    QByteArray out;
    QByteArray err;

    NapsimRun()
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { out += process.readAllStandardOutput(); });
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { err += process.readAllStandardError(); });
    }
    // Returns 0 until the complete line is there. Requiring the line break keeps a half-arrived
    // line from passing, where 43121 could be read as 43. Other output in front of the line also
    // leaves the result at 0.
    quint16 listeningPort() const
    {
        static const QRegularExpression line(
            QStringLiteral("^napsim listening on 127\\.0\\.0\\.1:(\\d+)\\n$"));
        const auto m = line.match(QString::fromLatin1(out));
        return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
    }
};

QString napsimPath()
{
    // The test's environment has to name the program in TRW_NAPSIM. Without it the path is empty
    // and the child cannot start.
    return QString::fromLocal8Bit(qgetenv("TRW_NAPSIM"));
}

} // namespace

// Test tables store their cells as meta types, and these declarations make the types usable in
// addColumn and QFETCH.
Q_DECLARE_METATYPE(Packet)
Q_DECLARE_METATYPE(QList<Packet>)
Q_DECLARE_METATYPE(NapServer::SearchMode)
Q_DECLARE_METATYPE(NapServer::DownloadMode)

class TestNapServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest finds a test's table by name: it calls the slot ending in _data first, then runs the
    // test once per row. Both names have to change together, or the test runs without its rows.
    void frameLayout_data();
    void frameLayout();
    void resultPayloadLayout();
    void login_data();
    void login();
    void loginRefusal_data();
    void loginRefusal();
    void searchAnswer_data();
    void searchAnswer();
    void searchModes_data();
    void searchModes();
    void floodPadsEveryResult_data();
    void floodPadsEveryResult();
    void trickleRepeatsInPieces();
    void browse_data();
    void browse();
    void whois_data();
    void whois();
    void ping_data();
    void ping();
    void download_data();
    void download();
    void chunkedRepliesReassemble();
    void replyDelayKeepsTheOrder();
    void clientStreamReassembled_data();
    void clientStreamReassembled();
    void connectionsAreNumbered();
    void handlerRunsFirst();
    void packetReceivedFollowsTheAnswer();
    void closeFromHandlerStopsTheBatch();
    void configApplies();
    void configErrors_data();
    void configErrors();
    void samplesLoad_data();
    void samplesLoad();
    void napsimServes_data();
    void napsimServes();
    void napsimConfigErrorExits2();
    void napsimExitsOnStdinClose();
};

void TestNapServer::frameLayout_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("headerHex");

    QTest::newRow("login, empty") << 2 << QByteArray() << QByteArray("00000200");
    QTest::newRow("end of search") << 202 << QByteArray() << QByteArray("0000ca00");
    // 10112 is 0x2780, so the low byte 80 comes before 27.
    QTest::newRow("linked servers") << 10112 << QByteArray() << QByteArray("00008027");
    QTest::newRow("300-byte search") << 200 << QByteArray(300, 'x') << QByteArray("2c01c800");
    // 40000 is 0x9c40, which does not fit a signed 16-bit number. A server that handled the length
    // as signed would fail here.
    QTest::newRow("length over 32767") << 212 << QByteArray(40000, 'y') << QByteArray("409cd400");
}

void TestNapServer::frameLayout()
{
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, headerHex);
    const QByteArray packet = NapServer::frame(type, payload);
    // Compares the raw header bytes as hex, so the fixture's own framing is checked against
    // constants and not against pack().
    QCOMPARE(packet.left(4).toHex(), headerHex);
    QCOMPARE(packet.mid(4), payload);
}

void TestNapServer::resultPayloadLayout()
{
    const auto file = shared("bob", "D:\\Music\\a b.wav", 52000000, 3, 0, 16885952);
    // The order is path in quotes, checksum, size, bitrate, frequency, length, nick, address and
    // speed. The data port, 0 for this file, does not appear in a search result. The blank in the
    // path checks that the quotes hold it together.
    const QByteArray payload = NapServer::resultPayload(file);
    QVERIFY2(matchesWithChecksum(payload, "\"D:\\Music\\a b.wav\" CK 52000000 128 44100 180 bob "
                                          "16885952 3"),
             payload.constData());
}

void TestNapServer::login_data()
{
    QTest::addColumn<QList<QByteArray>>("motd");
    QTest::addColumn<bool>("sendStats");
    QTest::addColumn<QList<Packet>>("expected");

    // The rows list just the answer to the login; the test adds the fence reply itself.
    QTest::newRow("motd and stats")
        << QList<QByteArray>{"Welcome", "second line"} << true
        << QList<Packet>{
               {3, "anon@napsim"}, {621, "Welcome"}, {621, "second line"}, {214, "3 42 17"}};
    QTest::newRow("no motd") << QList<QByteArray>{} << true
                             << QList<Packet>{{3, "anon@napsim"}, {214, "3 42 17"}};
    QTest::newRow("no stats") << QList<QByteArray>{"only line"} << false
                              << QList<Packet>{{3, "anon@napsim"}, {621, "only line"}};
}

void TestNapServer::login()
{
    QFETCH(QList<QByteArray>, motd);
    QFETCH(bool, sendStats);
    QFETCH(QList<Packet>, expected);

    NapServer server;
    server.motdLines = motd;
    server.sendStats = sendStats;
    QVERIFY(server.listen());
    RawClient client(server.port());
    const QByteArray login = "me secret 6699 \"TRW v2\" 0";
    client.send(2, login);
    // With the fence behind the login, a missing 621 or 214 is proved by its absence from the list
    // rather than by waiting for some time.
    sendFence(client);
    QTRY_VERIFY(fenced(client));

    expected.append(fenceReply);
    QCOMPARE(client.packets, expected);
    QCOMPARE(server.receivedOfType(2).size(), 1);
    QCOMPARE(server.receivedOfType(2).first().connection, 1);
    QCOMPARE(server.receivedOfType(2).first().payload, login);
}

void TestNapServer::loginRefusal_data()
{
    QTest::addColumn<int>("chunkSize");
    QTest::newRow("whole") << 0;
    QTest::newRow("one byte per turn") << 1;
}

void TestNapServer::loginRefusal()
{
    QFETCH(int, chunkSize);
    NapServer server;
    server.loginRefusal = "Invalid Password";
    // A refused login must not be followed by the greeting, so a line is set that would show up in
    // the packets if it were.
    server.motdLines = {"never shown"};
    server.chunkSize = chunkSize;
    QVERIFY(server.listen());
    RawClient client(server.port());
    client.send(2, "me wrong 6699 \"TRW v2\" 0");

    // No fence here, because the server closes the connection after the refusal and could not
    // answer one.
    QTRY_VERIFY(client.closed);
    // The close waits for the whole refusal, even when it goes out piece by piece.
    QCOMPARE(client.packets, (QList<Packet>{{0, "Invalid Password"}}));
}

void TestNapServer::searchAnswer_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("filter");
    QTest::addColumn<QList<int>>("expectedFiles");

    QTest::newRow("one word, several files")
        << QByteArray("FILENAME CONTAINS \"song\" MAX_RESULTS 100") << true << QList<int>{0, 1, 2};
    // Each word has to occur, whatever its case. File 1 lacks "title" and file 2 lacks "some",
    // which leaves file 0.
    QTest::newRow("every word, any case")
        << QByteArray("FILENAME CONTAINS \"SOME band title\" MAX_RESULTS 100") << true
        << QList<int>{0};
    QTest::newRow("max results cuts the list")
        << QByteArray("FILENAME CONTAINS \"song\" MAX_RESULTS 2") << true << QList<int>{0, 1};
    // File 2 is expected although its speed is 3 and the query asks for at least 4. The words and
    // MAX_RESULTS pick the files, while the other clauses merely have to be accepted.
    QTest::newRow("full client query")
        << QByteArray("FILENAME CONTAINS \"other\" MAX_RESULTS 100 LINESPEED \"AT LEAST\" 4 "
                      "BITRATE \"AT BEST\" 128 FREQ \"EQUAL TO\" 44100")
        << true << QList<int>{1, 2};
    QTest::newRow("nothing matches")
        << QByteArray("FILENAME CONTAINS \"zzz\" MAX_RESULTS 100") << true << QList<int>{};
    // With the filter off the words no longer matter, so all four files come back. The next row
    // shows that MAX_RESULTS still cuts the list.
    QTest::newRow("filter off") << QByteArray("FILENAME CONTAINS \"zzz\" MAX_RESULTS 100") << false
                                << QList<int>{0, 1, 2, 3};
    QTest::newRow("filter off, max results")
        << QByteArray("FILENAME CONTAINS \"zzz\" MAX_RESULTS 3") << false << QList<int>{0, 1, 2};
}

void TestNapServer::searchAnswer()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, filter);
    QFETCH(QList<int>, expectedFiles);

    NapServer server;
    server.files = sampleFiles();
    server.filterResults = filter;
    QVERIFY(server.listen());
    RawClient client(server.port());
    client.send(200, query);
    sendFence(client);
    QTRY_VERIFY(fenced(client));

    QList<Packet> expected;
    for (int i : expectedFiles)
        expected.append(Packet{201, NapServer::resultPayload(server.files[i])});
    expected = withEnd(expected, 202);
    expected.append(fenceReply);
    QCOMPARE(client.packets, expected);
}

void TestNapServer::searchModes_data()
{
    QTest::addColumn<NapServer::SearchMode>("mode");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QList<Packet>>("expected");
    QTest::addColumn<bool>("closes");

    const QByteArray good = "FILENAME CONTAINS \"song\" MAX_RESULTS 100";
    const Packet error{404, "invalid search request"};
    const Packet end{202, QByteArray()};
    // An empty list still means something: the test adds the fence reply, so the row passes only
    // if the search itself got no answer.
    QTest::newRow("silent") << NapServer::SearchMode::Silent << good << QList<Packet>{} << false;
    QTest::newRow("close") << NapServer::SearchMode::Close << good << QList<Packet>{} << true;
    QTest::newRow("404") << NapServer::SearchMode::Error404 << good << QList<Packet>{error}
                         << false;
    QTest::newRow("404 then end") << NapServer::SearchMode::Error404End << good
                                  << QList<Packet>{error, end} << false;
    // A query the server cannot parse gets the error followed by the end of the search, even in
    // the normal Answer mode. The row below does the same with a quote that is not closed.
    QTest::newRow("answer, no FILENAME clause")
        << NapServer::SearchMode::Answer << QByteArray("MAX_RESULTS 100")
        << QList<Packet>{error, end} << false;
    QTest::newRow("answer, unterminated words")
        << NapServer::SearchMode::Answer << QByteArray("FILENAME CONTAINS \"song")
        << QList<Packet>{error, end} << false;
}

void TestNapServer::searchModes()
{
    QFETCH(NapServer::SearchMode, mode);
    QFETCH(QByteArray, query);
    QFETCH(QList<Packet>, expected);
    QFETCH(bool, closes);

    NapServer server;
    server.files = sampleFiles();
    server.searchMode = mode;
    QVERIFY(server.listen());
    RawClient client(server.port());
    client.send(200, query);
    // A closed connection cannot answer a fence, so this case waits for the close and compares
    // what arrived before it.
    if (closes) {
        QTRY_VERIFY(client.closed);
        QCOMPARE(client.packets, expected);
        return;
    }
    sendFence(client);
    QTRY_VERIFY(fenced(client));
    expected.append(fenceReply);
    QCOMPARE(client.packets, expected);
    QVERIFY(!client.closed);
}

void TestNapServer::floodPadsEveryResult_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("payload");
    QTest::addColumn<bool>("padded");

    QTest::newRow("padded to 300") << 3 << 300 << true;
    QTest::newRow("padded to 2049") << 2 << 2049 << true;
    // The size is a minimum to pad up to, not a limit. A result longer than 10 bytes keeps its
    // natural length, which the test checks with a greater-than.
    QTest::newRow("shorter than a result: unpadded") << 2 << 10 << false;
    QTest::newRow("none, only the end") << 0 << 300 << true;
}

void TestNapServer::floodPadsEveryResult()
{
    QFETCH(int, count);
    QFETCH(int, payload);
    QFETCH(bool, padded);

    NapServer server;
    server.searchMode = NapServer::SearchMode::Flood;
    server.floodCount = count;
    server.floodPayload = payload;
    QVERIFY(server.listen());
    RawClient client(server.port());
    client.send(200, "FILENAME CONTAINS \"song\" MAX_RESULTS 100");
    // The packet count serves as the stop condition: count results and one end packet. With a
    // count of 0 the end packet comes alone.
    QTRY_COMPARE(client.packets.size(), count + 1);
    QCOMPARE(client.packets.last(), (Packet{202, QByteArray()}));

    QSet<QByteArray> paths;
    for (int n = 0; n < count; ++n) {
        const Packet& p = client.packets.at(n);
        QCOMPARE(p.type, 201);
        QCOMPARE(p.payload, NapServer::floodResultPayload(n, payload));
        if (padded)
            QCOMPARE(p.payload.size(), payload);
        else
            QVERIFY(p.payload.size() > payload);
        QVERIFY(p.payload.startsWith("\"C:\\flood\\" + QByteArray::number(n) + ' '));
        // Takes the text up to the closing quote, searching from index 1 to skip the opening one.
        // The payloads are compared by this path because the padding alone would not make rows
        // distinct.
        paths.insert(p.payload.left(p.payload.indexOf('"', 1)));
    }
    QCOMPARE(paths.size(), count); // distinct rows, not duplicates the list would skip
    // Another server's tag makes other rows of the same size.
    const QByteArray tagged = NapServer::floodResultPayload(0, payload, "b");
    QVERIFY(tagged.startsWith("\"C:\\floodb\\0 "));
    if (padded) QCOMPARE(tagged.size(), payload);
}

void TestNapServer::trickleRepeatsInPieces()
{
    NapServer server;
    server.searchMode = NapServer::SearchMode::Trickle;
    // The first packet takes 4 + 3 = 7 bytes and the second 4, so the first piece of 5 bytes ends
    // one byte into the first payload. The client must hold it back until the rest arrives.
    server.tricklePacket = pack(201, "abc") + pack(3, {});
    server.trickleBytes = 5;
    server.trickleMs = 5;
    QVERIFY(server.listen());
    RawClient client(server.port());
    client.send(200, "FILENAME CONTAINS \"song\" MAX_RESULTS 100");
    // The two packets again and again, never an end; a packet of 7 bytes and one of 4
    // in pieces of 5 bytes, so pieces cross the packets' bounds.
    QTRY_VERIFY(client.packets.size() >= 6);
    // The two packets alternate, so even positions hold the 201 and odd ones the 3. A byte lost or
    // repeated between pieces would put the whole list out of step.
    for (int n = 0; n < client.packets.size(); ++n)
        QCOMPARE(client.packets.at(n), n % 2 == 0 ? (Packet{201, "abc"}) : (Packet{3, {}}));
    // Guards against a server that ignores trickleBytes and writes everything together, which the
    // packet comparison alone would not notice.
    QVERIFY(client.reads > 2);

    // The default packet is an empty result.
    NapServer plain;
    // Sets no packet and no piece size, so that the fixture's defaults are what is tested.
    plain.searchMode = NapServer::SearchMode::Trickle;
    plain.trickleMs = 1;
    QVERIFY(plain.listen());
    RawClient second(plain.port());
    second.send(200, "FILENAME CONTAINS \"song\" MAX_RESULTS 100");
    QTRY_VERIFY(second.packets.size() >= 2);
    QCOMPARE(second.packets.first(), (Packet{201, QByteArray()}));
}

void TestNapServer::browse_data()
{
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<QList<QByteArray>>("expected"); // 212 payloads, CK = checksum

    // A browse row starts with the nick and ends with the length. Unlike a search result it
    // carries neither address nor speed.
    QTest::newRow("two files") << QByteArray("alice")
                               << QList<QByteArray>{
                                      "alice \"C:\\MP3\\Some Band - Song Title.mp3\" CK 3000000 "
                                      "128 44100 180",
                                      "alice \"C:\\MP3\\Some Band - Other Song.mp3\" CK 4100000 "
                                      "128 44100 180"};
    QTest::newRow("one file")
        << QByteArray("bob")
        << QList<QByteArray>{"bob \"D:\\Music\\Other Band - Song Title.wav\" CK 52000000 128 "
                             "44100 180"};
    QTest::newRow("no files") << QByteArray("nobody") << QList<QByteArray>{};
}

void TestNapServer::browse()
{
    QFETCH(QByteArray, nick);
    QFETCH(QList<QByteArray>, expected);

    NapServer server;
    server.files = sampleFiles();
    QVERIFY(server.listen());
    RawClient client(server.port());
    client.send(211, nick);
    // The 213 packet ends a browse, so no fence is needed to know that the list is complete.
    QTRY_VERIFY(!client.packets.isEmpty() && client.packets.last().type == 213);

    // A nick without files gets the sign-off notice before the end, as OpenNap sends it.
    const qsizetype notice = expected.isEmpty() ? 1 : 0;
    // For alice this is 2 files + 0 + 1 end = 3 packets; for a nick without files it is 0 + 1
    // notice + 1 end = 2.
    QCOMPARE(client.packets.size(), expected.size() + notice + 1);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(client.packets[i].type, 212);
        QVERIFY2(matchesWithChecksum(client.packets[i].payload, expected[i]),
                 client.packets[i].payload.constData());
    }
    if (notice) QCOMPARE(client.packets.first(), (Packet{210, nick}));
    QCOMPARE(client.packets.last().payload, QByteArray());
}

void TestNapServer::whois_data()
{
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<Packet>("expected");

    // A configured entry is sent exactly as it was inserted, and dave needs no shared files for
    // it.
    QTest::newRow("configured")
        << QByteArray("dave")
        << Packet{604, "dave \"Elite\" 99 \"#a #b\" \"Away\" 0 1 2 10 \"other client\""};
    // Put together from the sample files: the 2 matches alice's two files and the 7 their speed.
    QTest::newRow("built from the files")
        << QByteArray("alice")
        << Packet{604, "alice \"User\" 3600 \" \" \"Active\" 2 0 0 7 \"napsim\""};
    // This is the same kind of answer the fence relies on, so the row also checks the ground the
    // other tests stand on.
    QTest::newRow("unknown") << QByteArray("zed") << Packet{404, "user zed is not a known user"};
}

void TestNapServer::whois()
{
    QFETCH(QByteArray, nick);
    QFETCH(Packet, expected);

    NapServer server;
    server.files = sampleFiles();
    server.whois.insert("dave", "dave \"Elite\" 99 \"#a #b\" \"Away\" 0 1 2 10 \"other client\"");
    QVERIFY(server.listen());
    RawClient client(server.port());
    client.send(603, nick);
    // The request has the same type as the fence, so the test simply waits for the single reply.
    QTRY_COMPARE(client.packets.size(), 1);
    QCOMPARE(client.packets.first(), expected);
}

void TestNapServer::ping_data()
{
    QTest::addColumn<bool>("answerPings");
    QTest::addColumn<QList<Packet>>("expected");
    // The 752 reply carries back the nick that the ping named.
    QTest::newRow("answered") << true << QList<Packet>{{752, "bob"}};
    QTest::newRow("ignored") << false << QList<Packet>{};
}

void TestNapServer::ping()
{
    QFETCH(bool, answerPings);
    QFETCH(QList<Packet>, expected);

    NapServer server;
    server.answerPings = answerPings;
    QVERIFY(server.listen());
    RawClient client(server.port());
    client.send(751, "bob");
    sendFence(client);
    QTRY_VERIFY(fenced(client));
    expected.append(fenceReply);
    QCOMPARE(client.packets, expected);
}

void TestNapServer::download_data()
{
    QTest::addColumn<int>("requestType");
    QTest::addColumn<NapServer::DownloadMode>("mode");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("expectedType");           // 0: no answer
    QTest::addColumn<QByteArray>("expectedPayload"); // CK = checksum

    using M = NapServer::DownloadMode;
    const QByteArray song = "alice \"C:\\MP3\\Some Band - Song Title.mp3\"";
    const QByteArray wav = "bob \"D:\\Music\\Other Band - Song Title.wav\"";
    // The grant holds nick, address, data port, path, checksum and speed, so 16777343 6699 in
    // front of the path and 7 at the end come from the shared file.
    QTest::newRow("ack") << 203 << M::Ack << song << 204
                         << QByteArray(
                                "alice 16777343 6699 \"C:\\MP3\\Some Band - Song Title.mp3\" "
                                "CK 7");
    QTest::newRow("ack, unknown file") << 203 << M::Ack << QByteArray("alice \"C:\\none.mp3\"")
                                       << 206 << QByteArray("alice \"C:\\none.mp3\"");
    // The path exists but belongs to alice. Nick and path have to fit together, or the file counts
    // as not available.
    QTest::newRow("ack, file of another nick")
        << 203 << M::Ack << QByteArray("bob \"C:\\MP3\\Some Band - Song Title.mp3\"") << 206
        << QByteArray("bob \"C:\\MP3\\Some Band - Song Title.mp3\"");
    QTest::newRow("offline") << 203 << M::Offline << song << 206 << song;
    // The refusal repeats the request and adds the queue limit, which is 3 when a test does not
    // set it.
    QTest::newRow("queue limit") << 203 << M::QueueLimit << song << 620 << song + " 3";
    QTest::newRow("silent") << 203 << M::Silent << song << 0 << QByteArray();
    // Bob's file has data port 0, and the grant passes that 0 on to the client.
    QTest::newRow("alternate ack")
        << 500 << M::Ack << wav << 501
        << QByteArray("bob 16885952 0 \"D:\\Music\\Other Band - Song Title.wav\" CK 3");
    QTest::newRow("alternate offline") << 500 << M::Offline << wav << 206 << wav;
    QTest::newRow("alternate queue limit") << 500 << M::QueueLimit << wav << 620 << wav + " 3";
    QTest::newRow("alternate silent") << 500 << M::Silent << wav << 0 << QByteArray();
}

void TestNapServer::download()
{
    QFETCH(int, requestType);
    QFETCH(NapServer::DownloadMode, mode);
    QFETCH(QByteArray, request);
    QFETCH(int, expectedType);
    QFETCH(QByteArray, expectedPayload);

    NapServer server;
    server.files = sampleFiles();
    // The other kind of request gets a mode of its own, so that mixing them up shows.
    const NapServer::DownloadMode other = mode == NapServer::DownloadMode::Offline
                                              ? NapServer::DownloadMode::QueueLimit
                                              : NapServer::DownloadMode::Offline;
    // For a 203 request with mode Offline the other field becomes QueueLimit. A server that read
    // the wrong field would then send 620 where the test expects 206.
    server.downloadMode = requestType == 203 ? mode : other;
    server.altDownloadMode = requestType == 500 ? mode : other;
    QVERIFY(server.listen());
    RawClient client(server.port());
    client.send(requestType, request);
    sendFence(client);
    QTRY_VERIFY(fenced(client));

    // For the silent rows the fence reply must be the sole packet, which proves that the request
    // was left unanswered.
    if (expectedType == 0) {
        QCOMPARE(client.packets, QList<Packet>{fenceReply});
        return;
    }
    QCOMPARE(client.packets.size(), 2);
    QCOMPARE(client.packets.first().type, expectedType);
    QVERIFY2(matchesWithChecksum(client.packets.first().payload, expectedPayload),
             client.packets.first().payload.constData());
}

void TestNapServer::chunkedRepliesReassemble()
{
    NapServer server;
    server.files = sampleFiles();
    server.motdLines = {"Welcome"};
    // One byte per piece splits headers as well as payloads, and the answers to three requests
    // queue up behind one another. A mix-up between them would break the framing.
    server.chunkSize = 1;
    QVERIFY(server.listen());
    RawClient client(server.port());
    client.send(2, "me pw 6699 \"TRW v2\" 0");
    client.send(200, "FILENAME CONTAINS \"some band\" MAX_RESULTS 100");
    sendFence(client);
    QTRY_VERIFY(fenced(client));

    const QList<Packet> expected{{3, "anon@napsim"},
                                 {621, "Welcome"},
                                 {214, "3 42 17"},
                                 {201, NapServer::resultPayload(server.files[0])},
                                 {201, NapServer::resultPayload(server.files[1])},
                                 {202, QByteArray()},
                                 fenceReply};
    QCOMPARE(client.packets, expected);
    // Written whole, these would arrive in a read or two; in pieces, in many.
    QVERIFY2(client.reads > expected.size(), qPrintable(QString::number(client.reads)));
}

// A distant server: nothing comes back before the delay, then every answer in the order
// of the requests, the login's before the search's.
void TestNapServer::replyDelayKeepsTheOrder()
{
    NapServer server;
    server.sendStats = false;
    server.files = {shared("alice", "C:\\MP3\\Song.mp3", 10)};
    server.replyDelayMs = 120;
    QVERIFY(server.listen());
    RawClient client(server.port());
    // The clock starts only once the connection is up, so the time spent connecting cannot make up
    // for a missing delay.
    QTRY_VERIFY(client.socket.state() == QAbstractSocket::ConnectedState);
    QElapsedTimer clock;
    clock.start();
    client.send(2, "me secret 6699 \"TRW v2\" 0");
    client.send(200, "FILENAME CONTAINS \"song\" MAX_RESULTS 10");
    sendFence(client);
    QTRY_VERIFY(fenced(client));
    // Leaves 5 ms below the configured 120, since a timer may fire slightly early.
    QVERIFY2(clock.elapsed() >= 115, QByteArray::number(clock.elapsed()).constData());

    // With the statistics off and no greeting lines set, four packets remain: the login reply, one
    // result, the end of the search and the fence reply.
    QCOMPARE(client.packets.size(), 4);
    QCOMPARE(client.packets.at(0).type, 3);
    QCOMPARE(client.packets.at(1).type, 201);
    QCOMPARE(client.packets.at(2), (Packet{202, {}}));
    QCOMPARE(client.packets.at(3), fenceReply);
}

void TestNapServer::clientStreamReassembled_data()
{
    QTest::addColumn<int>("pieceSize"); // 0: everything in one write
    QTest::newRow("one write") << 0;
    QTest::newRow("one byte per turn") << 1;
    QTest::newRow("seven bytes per turn") << 7;
}

void TestNapServer::clientStreamReassembled()
{
    QFETCH(int, pieceSize);

    // Mixes an empty payload, a type the server does not know and a large packet, so a slip in the
    // length handling shows in the packets behind it. 33000 is 0x80E8, which is negative when read
    // as a signed 16-bit number.
    const QList<Packet> sent{
        {2, "me pw 6699 \"TRW v2\" 0"}, {10112, QByteArray()},
        {2000, "unknown type"},         {200, "FILENAME CONTAINS \"x\" MAX_RESULTS 1"},
        {205, QByteArray(33000, 'm')}, // length with its high bit set
        {751, "after the big one"}};
    QByteArray stream;
    for (const Packet& p : sent)
        stream += pack(p.type, p.payload);

    NapServer server;
    QVERIFY(server.listen());
    QSignalSpy spy(&server, &NapServer::packetReceived);
    RawClient client(server.port());
    qsizetype offset = 0;
    QTimer feeder;
    feeder.setInterval(0);
    connect(&feeder, &QTimer::timeout, this, [&] {
        // A piece size of 0 means the whole stream in a single write. The last piece may be
        // shorter, as mid() stops at the end.
        const qsizetype n = pieceSize > 0 ? pieceSize : stream.size();
        client.socket.write(stream.mid(offset, n));
        // Sends the piece on now. Without it the socket could gather several pieces and the server
        // would not see them apart.
        client.socket.flush();
        offset += n;
        if (offset >= stream.size()) feeder.stop();
    });
    feeder.start();

    // One byte per turn takes more than 33000 turns of the event loop, hence the longer time
    // limit.
    QTRY_VERIFY_WITH_TIMEOUT(server.received().size() == sent.size(), 20000);
    // The raw record has to contain the headers too, byte for byte as the client wrote them.
    QCOMPARE(server.rawReceived(1), stream);
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const NapServer::Received r = server.received()[i];
        QCOMPARE(r.connection, 1);
        QCOMPARE(r.type, sent[i].type);
        QCOMPARE(r.payload, sent[i].payload);
        // The signal's arguments are the connection, the type and the payload, so index 1 is the
        // type and index 2 the payload.
        QCOMPARE(spy[i][1].toInt(), sent[i].type);
        QCOMPARE(spy[i][2].toByteArray(), sent[i].payload);
    }
    // Still in step after the big packet: the ping behind it is answered.
    QTRY_VERIFY(!client.packets.isEmpty() && client.packets.last().type == 752);
}

void TestNapServer::connectionsAreNumbered()
{
    NapServer server;
    QVERIFY(server.listen());
    QSignalSpy connected(&server, &NapServer::clientConnected);
    QSignalSpy disconnected(&server, &NapServer::clientDisconnected);
    RawClient first(server.port());
    // Waiting for the first connection before opening the second one settles which client gets
    // number 1.
    QTRY_COMPARE(connected.size(), 1);
    RawClient second(server.port());
    QTRY_COMPARE(connected.size(), 2);
    QCOMPARE(connected[1][0].toInt(), 2);
    QCOMPARE(server.connectionCount(), 2);

    first.send(751, "one");
    second.send(751, "two");
    QTRY_COMPARE(server.received().size(), 2);
    QCOMPARE(server.receivedOfType(751).size(), 2);
    // Packets from two sockets can arrive in either order, so the payload is checked against the
    // connection number and not against the position.
    for (const NapServer::Received& r : server.received())
        QCOMPARE(r.payload, r.connection == 1 ? QByteArray("one") : QByteArray("two"));

    server.sendPacket(621, "to the first", 1);
    // Without a number the packet goes to the newest connection, here the second.
    server.sendPacket(621, "to the newest");
    // Two packets are due for each client: the answer to its ping and the one sent just above.
    QTRY_COMPARE(first.packets.size(), 2);
    QTRY_COMPARE(second.packets.size(), 2);
    QCOMPARE(first.packets.last(), (Packet{621, "to the first"}));
    QCOMPARE(second.packets.last(), (Packet{621, "to the newest"}));
    QCOMPARE(server.rawReceived(1), pack(751, "one"));
    QCOMPARE(server.rawReceived(2), pack(751, "two"));

    server.closeConnection(1);
    QTRY_VERIFY(first.closed);
    QTRY_COMPARE(disconnected.size(), 1);
    QCOMPARE(disconnected[0][0].toInt(), 1);
    // Closing one connection must leave the other one open.
    QVERIFY(!second.closed);
}

void TestNapServer::handlerRunsFirst()
{
    NapServer server;
    server.files = sampleFiles();
    QList<int> seen;
    server.handler = [&](int connection, int type, const QByteArray& payload) {
        seen.append(type);
        // Returning false hands the packet on to the server's normal answer, and true suppresses
        // that answer. So the search gets the custom result with no end packet, while the ping is
        // answered as usual.
        if (type != 200) return false;
        // The first four bytes of the query are FILE, which shows that the handler was given the
        // real payload.
        server.sendPacket(201, "\"custom\" " + payload.left(4), connection);
        return true;
    };
    QVERIFY(server.listen());
    RawClient client(server.port());
    client.send(200, "FILENAME CONTAINS \"song\" MAX_RESULTS 100");
    client.send(751, "bob");
    QTRY_COMPARE(client.packets.size(), 2);
    QCOMPARE(client.packets, (QList<Packet>{{201, "\"custom\" FILE"}, {752, "bob"}}));
    QCOMPARE(seen, (QList<int>{200, 751}));
    QCOMPARE(server.received().size(), 2); // handled packets are recorded too
}

void TestNapServer::packetReceivedFollowsTheAnswer()
{
    NapServer server;
    QVERIFY(server.listen());
    // The slot takes fewer arguments than the signal, and Qt drops the payload. The 404 sent from
    // here has to arrive last, which shows that the signal is emitted after the normal login
    // answer was queued.
    connect(&server, &NapServer::packetReceived, this, [&](int connection, int type) {
        if (type == 2) server.sendPacket(404, "from the signal", connection);
    });
    RawClient client(server.port());
    client.send(2, "me pw 6699 \"TRW v2\" 0");
    QTRY_COMPARE(client.packets.size(), 3);
    QCOMPARE(client.packets,
             (QList<Packet>{{3, "anon@napsim"}, {214, "3 42 17"}, {404, "from the signal"}}));
}

void TestNapServer::closeFromHandlerStopsTheBatch()
{
    NapServer server;
    server.handler = [&](int connection, int type, const QByteArray&) {
        if (type != 751) return false;
        server.closeConnection(connection);
        return true;
    };
    QVERIFY(server.listen());
    RawClient client(server.port());
    // One write puts the later packets right behind the ping, so the server may already hold them
    // when the handler closes the connection. They must be neither recorded nor answered, although
    // a 603 and a login would normally get replies.
    client.socket.write(pack(751, "close now") + pack(603, "alice") + pack(2, "a b 0 \"v\" 0"));
    QTRY_VERIFY(client.closed);
    QCOMPARE(server.received().size(), 1);
    QCOMPARE(server.received().first().type, 751);
    QCOMPARE(client.packets, QList<Packet>{});
}

void TestNapServer::configApplies()
{
    NapServer server;
    // Covers the syntax along with the keys: comment lines, blank lines and a line ending in CR
    // LF. The '#' in "#napsim" has to stay in its value, while "# trailing comment" and "# ms" are
    // cut off.
    const QByteArray text = "# a comment\n"
                            "\n"
                            "login-ack = me@there\r\n"
                            "motd = Welcome to #napsim\n"
                            "motd =\n"
                            "stats = 5 6 7\n"
                            "search = 404end   # trailing comment\n"
                            "filter = off\n"
                            "error404 = no such thing\n"
                            "download = queuelimit\n"
                            "alt-download = silent\n"
                            "queue-limit = 9\n"
                            "ping = off\n"
                            "ping-delay = 250  # ms\n"
                            "browse = noend\n"
                            "chunk = 3\n"
                            "reply-delay = 40\n"
                            "trickle-bytes = 2\n"
                            "trickle-ms = 40\n"
                            "flood-count = 7\n"
                            "flood-payload = 3000\n"
                            "flood-tag = b\n"
                            "whois = dave | dave \"User\" 1 \" \" \"Active\" 0 0 0 1 \"x\"\n"
                            "file = alice | C:\\MP3\\Band - Song|wav.mp3 | 3000000 | 160 | 48000 | "
                            "200 | 8 | 0 | 192.168.1.1\n"
                            "file = bob | C:\\a b.avi | 1 | 0 | 0 | 0 | 0 | 6699\n";
    NapsimConfigError error;
    QVERIFY2(NapsimConfig::apply(text, server, &error), qPrintable(error.toString()));

    QCOMPARE(server.loginAckPayload, QByteArray("me@there"));
    // Repeated motd keys add lines instead of replacing the earlier one, and an empty value gives
    // an empty line.
    QCOMPARE(server.motdLines, (QList<QByteArray>{"Welcome to #napsim", ""}));
    QCOMPARE(server.statsPayload, QByteArray("5 6 7"));
    QVERIFY(server.sendStats);
    QCOMPARE(server.searchMode, NapServer::SearchMode::Error404End);
    QVERIFY(!server.filterResults);
    QCOMPARE(server.error404Text, QByteArray("no such thing"));
    QCOMPARE(server.downloadMode, NapServer::DownloadMode::QueueLimit);
    QCOMPARE(server.altDownloadMode, NapServer::DownloadMode::Silent);
    QCOMPARE(server.queueLimit, 9);
    QVERIFY(!server.answerPings);
    QCOMPARE(server.pingDelayMs, 250);
    QCOMPARE(server.browseMode, NapServer::BrowseMode::NoEnd);
    QCOMPARE(server.chunkSize, 3);
    QCOMPARE(server.replyDelayMs, 40);
    QCOMPARE(server.trickleBytes, 2);
    QCOMPARE(server.trickleMs, 40);
    QCOMPARE(server.floodCount, 7);
    QCOMPARE(server.floodPayload, 3000);
    QCOMPARE(server.floodTag, QByteArray("b"));
    QCOMPARE(server.whois.value("dave"),
             QByteArray("dave \"User\" 1 \" \" \"Active\" 0 0 0 1 \"x\""));
    QVERIFY(server.loginRefusal.isEmpty());

    QCOMPARE(server.files.size(), 2);
    const NapServer::SharedFile& f = server.files[0];
    QCOMPARE(f.nick, QByteArray("alice"));
    // A bar separates fields only with blanks around it, so the one in "Song|wav" remains part of
    // the path.
    QCOMPARE(f.path, QByteArray("C:\\MP3\\Band - Song|wav.mp3"));
    QCOMPARE(f.size, qint64(3000000));
    QCOMPARE(f.bitrate, 160);
    QCOMPARE(f.freq, 48000);
    QCOMPARE(f.length, 200);
    QCOMPARE(f.speed, 8);
    QCOMPARE(f.dataPort, 0);
    QCOMPARE(f.ip, quint32(16885952));
    QCOMPARE(server.files[1].path, QByteArray("C:\\a b.avi"));
    // The second file leaves out the last field, and the address falls back to 127.0.0.1.
    QCOMPARE(server.files[1].ip, quint32(16777343));

    NapServer other;
    // A second server takes the settings that exclude those above, such as statistics turned off
    // and a refused login.
    QVERIFY(NapsimConfig::apply("stats = off\nrefuse-login = Go away\nsearch = flood\n", other,
                                &error));
    QCOMPARE(other.searchMode, NapServer::SearchMode::Flood);
    QVERIFY(!other.sendStats);
    QCOMPARE(other.loginRefusal, QByteArray("Go away"));
}

void TestNapServer::configErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unknown key") << QByteArray("# c\nmotd = hi\ncolour = red\n")
                                 << QStringLiteral("line 3: unknown key 'colour'");
    QTest::newRow("no equals sign") << QByteArray("motd = hi\njust words\n")
                                    << QStringLiteral("line 2: expected \"key = value\"");
    QTest::newRow("bad search mode") << QByteArray("\n\n\nsearch = loud\n")
                                     << QStringLiteral("line 4: bad value 'loud' for 'search'");
    QTest::newRow("bad on/off") << QByteArray("ping = yes\n")
                                << QStringLiteral("line 1: bad value 'yes' for 'ping'");
    QTest::newRow("bad browse mode") << QByteArray("browse = later\n")
                                     << QStringLiteral("line 1: bad value 'later' for 'browse'");
    QTest::newRow("negative ping delay")
        << QByteArray("ping-delay = -5\n")
        << QStringLiteral("line 1: bad value '-5' for 'ping-delay'");
    QTest::newRow("negative reply delay")
        << QByteArray("reply-delay = -1\n")
        << QStringLiteral("line 1: bad value '-1' for 'reply-delay'");
    QTest::newRow("negative chunk")
        << QByteArray("chunk = -1\n") << QStringLiteral("line 1: bad value '-1' for 'chunk'");
    QTest::newRow("trickle of no bytes")
        << QByteArray("trickle-bytes = 0\n")
        << QStringLiteral("line 1: bad value '0' for 'trickle-bytes'");
    // 70000 is more than the 16-bit length of a packet can express, so the value is turned down
    // when the file is read.
    QTest::newRow("flood payload past a packet")
        << QByteArray("flood-payload = 70000\n")
        << QStringLiteral("line 1: bad value '70000' for 'flood-payload'");
    QTest::newRow("file, too few fields")
        << QByteArray("motd = x\nfile = a | C:\\x.mp3 | 1 | 2\n") << QStringLiteral("line 2: ");
    // Bars without blanks do not separate fields, so this line has too few of them, although it
    // names eight values.
    QTest::newRow("file, bars without blanks")
        << QByteArray("file = a|C:\\x.mp3|1|128|44100|180|7|6699\n") << QStringLiteral("line 1: ");
    QTest::newRow("file, bad size")
        << QByteArray("file = a | C:\\x.mp3 | big | 128 | 44100 | 180 | 7 | 6699\n")
        << QStringLiteral("line 1: file: bad size");
    QTest::newRow("file, speed out of range")
        << QByteArray("file = a | C:\\x.mp3 | 1 | 128 | 44100 | 180 | 11 | 6699\n")
        << QStringLiteral("line 1: file: bad speed");
    QTest::newRow("file, port out of range")
        << QByteArray("file = a | C:\\x.mp3 | 1 | 128 | 44100 | 180 | 7 | 70000\n")
        << QStringLiteral("line 1: file: bad port");
    QTest::newRow("file, bad ip")
        << QByteArray("file = a | C:\\x.mp3 | 1 | 128 | 44100 | 180 | 7 | 6699 | 1.2.3\n")
        << QStringLiteral("line 1: file: bad ip");
    QTest::newRow("whois without payload")
        << QByteArray("whois = dave\n") << QStringLiteral("line 1: whois needs");
    // A content key belongs to a file entry that stands before it, so on the first line it has
    // nothing to attach to.
    QTest::newRow("content before any file")
        << QByteArray("content = demo1.cfg\n") << QStringLiteral("line 1: content needs a file");
    QTest::newRow("content that is not there")
        << QByteArray("file = a | C:\\x.mp3 | 1 | 128 | 44100 | 180 | 7 | 6699\n"
                      "content = no-such-file.wrp\n")
        << QStringLiteral("line 2: content: cannot read");
}

void TestNapServer::configErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    NapServer server;
    NapsimConfigError error;
    QVERIFY(!NapsimConfig::apply(text, server, &error));
    // Comparing just the beginning lets a message go on with details that the rows do not fix.
    QVERIFY2(error.toString().startsWith(expected), qPrintable(error.toString()));
}

void TestNapServer::samplesLoad_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("demo1") << QStringLiteral("demo1.cfg");
    QTest::newRow("demo2") << QStringLiteral("demo2.cfg");
}

void TestNapServer::samplesLoad()
{
    QFETCH(QString, name);
    NapServer server;
    NapsimConfigError error;
    // TRW_SAMPLES_DIR has to be a string literal, since it is joined with the slash at compile
    // time.
    QVERIFY2(NapsimConfig::load(QStringLiteral(TRW_SAMPLES_DIR "/") + name, server, &error),
             qPrintable(error.toString()));
    QVERIFY(!server.files.isEmpty());
    // A file with content beside the config serves those bytes, announced with their size.
    for (const NapServer::SharedFile& file : std::as_const(server.files)) {
        // Entries without content merely announce a size, so there are no bytes to compare it
        // with.
        if (file.content.isEmpty()) continue;
        QCOMPARE(file.size, file.content.size());
        // The content is recognised by the text at byte offset 10, eight bytes long.
        QCOMPARE(file.content.mid(10, 8), QByteArray("wrapster"));
    }
    // The loop above would pass without checking a thing if no file had content, so demo1 must
    // have at least one that does.
    if (name == QStringLiteral("demo1.cfg"))
        QVERIFY(std::any_of(server.files.cbegin(), server.files.cend(),
                            [](const NapServer::SharedFile& f) { return !f.content.isEmpty(); }));
}

void TestNapServer::napsimServes_data()
{
    QTest::addColumn<int>("signal");
    // Both signals have to lead to an orderly exit, so the whole run is repeated for each of them.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestNapServer::napsimServes()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("two.cfg"));
    const QString portFile = dir.filePath(QStringLiteral("port"));
    {
        // The inner block closes the file, and so writes it out, before the child is started and
        // reads it.
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("motd = Hello from napsim\n"
                "file = alice | C:\\MP3\\Some Band - Song Title.mp3 | 3000000 | 128 | 44100 | 180 "
                "| 7 | 6699\n"
                "file = bob | D:\\Music\\Other Band - Tune.wav | 42000000 | 1411 | 44100 | 240 | 3 "
                "| 0\n");
    }

    NapsimRun run;
    run.process.start(napsimPath(), {QStringLiteral("--config"), config,
                                     QStringLiteral("--port-file"), portFile});
    QTRY_VERIFY_WITH_TIMEOUT(run.listeningPort() != 0, 15000);
    const quint16 port = run.listeningPort();
    // The port file is opened as soon as the line on standard output has been seen, so napsim has
    // to write it before announcing the port.
    QFile written(portFile);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray::number(port) + '\n');

    RawClient client(port);
    client.send(2, "me hunter2 6699 \"TRW v2\" 0");
    client.send(200, "FILENAME CONTAINS \"tune\" MAX_RESULTS 100");
    QTRY_VERIFY_WITH_TIMEOUT(!client.packets.isEmpty() && client.packets.last().type == 202, 10000);
    // Five packets: the login reply, the greeting line, the statistics, one result and the end.
    // "tune" matches only bob's file.
    QCOMPARE(client.packets.size(), 5);
    QCOMPARE(client.packets[0].type, 3);
    QCOMPARE(client.packets[1], (Packet{621, "Hello from napsim"}));
    QCOMPARE(client.packets[2].type, 214);
    QCOMPARE(client.packets[3].type, 201);
    QVERIFY2(matchesWithChecksum(client.packets[3].payload,
                                 "\"D:\\Music\\Other Band - Tune.wav\" CK 42000000 1411 44100 240 "
                                 "bob 16777343 3"),
             client.packets[3].payload.constData());

    // The log comes through a different channel than the packets and may lag behind the answers,
    // so the test keeps trying.
    QTRY_VERIFY(run.err.contains("conn 1 type 200 FILENAME CONTAINS \"tune\" MAX_RESULTS 100\n"));
    // The login is logged with stars in place of the password, and the next check makes sure the
    // password shows up nowhere else in the log.
    QVERIFY2(run.err.contains("conn 1 type 2 me *** 6699"), run.err.constData());
    QVERIFY(!run.err.contains("hunter2"));

    // Set up before the signal is sent, so that the child's end cannot slip by unnoticed.
    QSignalSpy finished(&run.process, &QProcess::finished);
    ::kill(pid_t(run.process.processId()), signal);
    QVERIFY(finished.wait(10000));
    // A process ended by the signal itself would be reported as crashed. A normal exit shows that
    // napsim caught it and shut down on its own.
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 0);
    QTRY_VERIFY(client.closed);
}

void TestNapServer::napsimConfigErrorExits2()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("bad.cfg"));
    {
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# fine\nmotd = fine\nsearch = sometimes\n");
    }
    NapsimRun run;
    // Set up before the start, as a child with a bad configuration may be gone very quickly.
    QSignalSpy finished(&run.process, &QProcess::finished);
    run.process.start(napsimPath(), {QStringLiteral("--config"), config});
    QVERIFY(finished.wait(15000));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 2);
    // Picks up error output that was not delivered through readyRead before the process finished.
    run.err += run.process.readAllStandardError();
    QVERIFY2(run.err.contains("line 3"), run.err.constData());
    QVERIFY(!run.out.contains("listening"));
}

void TestNapServer::napsimExitsOnStdinClose()
{
    NapsimRun run;
    // Runs without a configuration file, so this also checks that napsim can listen on its
    // defaults.
    run.process.start(napsimPath(), {QStringLiteral("--exit-on-stdin-close")});
    QTRY_VERIFY_WITH_TIMEOUT(run.listeningPort() != 0, 15000);
    QSignalSpy finished(&run.process, &QProcess::finished);
    // Closes the child's standard input, which with this option has to end it with exit code 0 and
    // without a signal.
    run.process.closeWriteChannel();
    QVERIFY(finished.wait(10000));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 0);
}

// Runs the tests with a QCoreApplication: sockets, timers and processes need the event loop but no
// display. The include below it brings in the meta-object code for the class declared in this
// source file.
QTEST_GUILESS_MAIN(TestNapServer)
#include "tst_napserver.moc"
