// SPDX-License-Identifier: GPL-3.0-or-later

// The built `trw --search` against napsim servers started as separate processes.
#include "closedport.h"
#include "napsimprocess.h"
#include "testfiles.h"
#include "trwrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kShared =
    "file = sharer | C:\\mp3\\Harbour Song.mp3 | 4000000 | 128 | 44100 | 200 | 8 | 6699\n";

QByteArray serverConfig(const QByteArray& nick, const QByteArray& extra)
{
    return "login-ack = " + nick + "@napsim\nmotd = hello from " + nick + "\n" + kShared + extra;
}

using Run = TrwRun;

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void walkSkipsUnreachableServerAndMergesResults();
    void wrapsterMethodSendsItsPresets();
    void outsideTextIsPrintedEscaped();
    void namesInAnyEncodingPrintAsUtf8();
    void storedOptionsReachEveryMethod_data();
    void storedOptionsReachEveryMethod();
    void wordListSearchesEveryEntryOnEveryServer();
    void serversAtOnceFromTrwIniOrTheCommandLine_data();
    void serversAtOnceFromTrwIniOrTheCommandLine();
    void refusesToStartWithoutAccountOrServers_data();
    void refusesToStartWithoutAccountOrServers();
    void walkEndingAtOnceStillExits();
    void noServerAnsweringIsAFailure();
    void helpAndVersion();
    void argumentErrorsAreUsageErrors_data();
    void argumentErrorsAreUsageErrors();
};

void TestEndToEnd::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("TRW_BIN")), "TRW_BIN must name the trw program");
    QVERIFY2(QFile::exists(qEnvironmentVariable("TRW_NAPSIM")), "TRW_NAPSIM must name napsim");
}

void TestEndToEnd::walkSkipsUnreachableServerAndMergesResults()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    NapsimProcess first, third;
    QVERIFY(first.start(home.path(), QStringLiteral("first"),
                        serverConfig("first", "file = alice | C:\\mp3\\Only First Song.mp3 | "
                                              "1234567 | 192 | 44100 | 65 | 9 | 6699\n")));
    QVERIFY(third.start(
        home.path(), QStringLiteral("third"),
        serverConfig(
            "third",
            "file = bob | D:\\share\\Third Song|avi.mp3 | 999 | 128 | 22050 | 3725 | 4 | 0\n")));
    const quint16 unreachable = closedPort();
    QVERIFY(unreachable);
    const QByteArray second = "127.0.0.1:" + QByteArray::number(unreachable);

    QVERIFY(writeFile(home.filePath(QStringLiteral("TRW.ini")),
                      "[CFG]\r\ntname=e2euser\r\ntpass=e2epass\r\n[Options]\r\nmaxresult=6\r\n"
                      "compare1=1\r\nspeed=8\r\n"));
    QVERIFY(writeFile(home.filePath(QStringLiteral("servers.ini")),
                      first.address() + "|First Net\r\n" + second + "|Gone Net\r\n" +
                          third.address() + "|Third Net\r\n"));

    const Run run = runTrw(home.path(), {QStringLiteral("--search"), QStringLiteral("song")});
    QVERIFY2(run.exitCode == 0, run.err.constData());

    // The log: each server's turn in order, the error for the second, then the third.
    const QByteArrayList log = outputLines(run.err);
    const QByteArrayList expectedOrder = {
        "<STAT>Connecting: " + first.address(),
        "<STAT>Connected!",
        "<STAT>Searching for: song",
        "<STAT>Finished. 2 Files Recieved!",
        "<STAT>Connecting: " + second,
        "<STAT>Connected!",
        "<ERR>",
        "<STAT>Connecting: " + third.address(),
        "<STAT>Connected!",
        "<STAT>Searching for: song",
        "<STAT>Finished. 2 Files Recieved!",
        "<STAT>2 of 3 servers answered",
    };
    qsizetype at = 0;
    for (const QByteArray& want : expectedOrder) {
        while (at < log.size() && !log.at(at).startsWith(want))
            ++at;
        QVERIFY2(at < log.size(),
                 ("missing or out of order: " + want + "\nlog:\n" + run.err).constData());
        ++at;
    }
    // The greeting arrives after the login, so it may land either side of the search line.
    QCOMPARE(run.err.count("<MoTD>hello from first"), 1);
    QCOMPARE(run.err.count("<MoTD>hello from third"), 1);
    QVERIFY(run.err.indexOf("<MoTD>hello from first") <
            run.err.indexOf("<STAT>Connecting: " + second));
    QVERIFY(run.err.indexOf("<MoTD>hello from third") >
            run.err.indexOf("<STAT>Connecting: " + third.address()));
    // The unreachable server is reported exactly once and does not cost the third its turn.
    QCOMPARE(run.err.count("<STAT>Connecting: " + second), 1);
    QCOMPARE(run.err.count("<STAT>Connecting: " + third.address()), 1);

    // The exact request each reachable server received.
    const QByteArray request =
        "FILENAME CONTAINS \"song\" MAX_RESULTS 100 LINESPEED \"AT LEAST\" 7";
    QCOMPARE(first.receivedOfType(200), QByteArrayList{request});
    QCOMPARE(third.receivedOfType(200), QByteArrayList{request});

    // One row per key, the shared file under the first server.
    const QByteArrayList rows = outputLines(run.out);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(
        rows.at(0),
        QByteArray(
            "Filename\tFilesize\tBitrate\tFreq\tTime\tUser\tLinespeed\tOn Server\tSources\tKey"));
    // Found on both servers: one row, two sources.
    QCOMPARE(rows.at(1), "Harbour Song.mp3\t3.90 mb\t128\t44100\t03:20\tsharer\tDSL\t" +
                             first.address() + "\t2\t\"C:\\mp3\\Harbour Song.mp3\" 4000000");
    QVERIFY2(rows.at(2).startsWith("Only First Song.mp3\t"), rows.at(2).constData());
    QVERIFY(rows.at(2).contains("\t" + first.address() + "\t"));
    QCOMPARE(rows.at(3), "Third Song.avi\t999 bytes\t128\t22050\t01:02:05\tbob\t56.7\t" +
                             third.address() + "\t1\t\"D:\\share\\Third Song|avi.mp3\" 999");
}

void TestEndToEnd::wrapsterMethodSendsItsPresets()
{
    QTemporaryDir home;
    NapsimProcess server;
    QVERIFY(server.start(home.path(), QStringLiteral("one"), serverConfig("one", {})));
    QVERIFY(writeFile(home.filePath(QStringLiteral("TRW.ini")), "[CFG]\r\ntname=u\r\ntpass=p\r\n"));
    QVERIFY(writeFile(home.filePath(QStringLiteral("servers.ini")), server.address() + "|\r\n"));
    const Run run = runTrw(home.path(), {QStringLiteral("--search"), QStringLiteral("abc"),
                                         QStringLiteral("--method"), QStringLiteral("wrapster")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(server.receivedOfType(200),
             QByteArrayList{"FILENAME CONTAINS \"abc\" MAX_RESULTS 100 BITRATE \"EQUAL TO\" \"32\" "
                            "FREQ \"EQUAL TO\" \"32000\""});
}

// A server's greeting and a shared file's name reach stderr and the rows with their
// control characters escaped: no raw escape sequence reaches the terminal.
void TestEndToEnd::outsideTextIsPrintedEscaped()
{
    QTemporaryDir home;
    NapsimProcess server;
    const QByteArray config =
        "login-ack = x@napsim\nmotd = fake\x1b[2K\x1b[1A<STAT>Finished.\n"
        "file = sh\x1b]0;t\x07r | C:\\mp3\\Song\x1b[31m.mp3 | 1000 | 128 | 44100 | 60 | 8 | 6699\n";
    QVERIFY(server.start(home.path(), QStringLiteral("one"), config));
    QVERIFY(writeFile(home.filePath(QStringLiteral("TRW.ini")), "[CFG]\r\ntname=u\r\ntpass=p\r\n"));
    QVERIFY(writeFile(home.filePath(QStringLiteral("servers.ini")), server.address() + "|\r\n"));
    const Run run = runTrw(home.path(), {QStringLiteral("--search"), QStringLiteral("song")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("<MoTD>fake\\x1b[2K\\x1b[1A<STAT>Finished.\n"), run.err.constData());
    const QByteArrayList rows = outputLines(run.out);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1),
             "Song\\x1b[31m.mp3\t1000 bytes\t128\t44100\t01:00\tsh\\x1b]0;t\\x07r\tDSL\t" +
                 server.address() + "\t1\t\"C:\\mp3\\Song%1B[31m.mp3\" 1000");
    for (const QByteArray& text : {run.err, run.out}) {
        QVERIFY(!text.contains('\x1b'));
        QVERIFY(!text.contains('\x07'));
    }
}

// Names announced in UTF-8, in Windows-1252 and in broken UTF-8: the rows and the log are
// valid UTF-8 with the names decoded, and each row's key reads back to the bytes the
// server sent. Typed as "Björk", the search asks for both encodings on one login.
void TestEndToEnd::namesInAnyEncodingPrintAsUtf8()
{
    QTemporaryDir home;
    NapsimProcess server;
    const QByteArray config =
        "file = J\xC3\xB6rg | C:\\mp3\\Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga.mp3 | 1000 | 128 | "
        "44100 | 60 | 8 | 6699\n"
        "file = J\xF6rg | C:\\mp3\\Bj\xF6rk \x96 Army.mp3 | 2000 | 128 | 44100 | 60 | 8 | 6699\n"
        "file = x | C:\\mp3\\Bj\xC3\xB6rk \xE2\x80.mp3 | 3000 | 128 | 44100 | 60 | 8 | 6699\n"_ba;
    QVERIFY(server.start(home.path(), QStringLiteral("one"), config));
    QVERIFY(writeFile(home.filePath(QStringLiteral("TRW.ini")), "[CFG]\r\ntname=u\r\ntpass=p\r\n"));
    QVERIFY(writeFile(home.filePath(QStringLiteral("servers.ini")), server.address() + "|\r\n"));
    const Run run = runTrw(home.path(), {QStringLiteral("--search"), u"Bj\u00f6rk"_s});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(server.receivedOfType(2).size(), 1);
    QCOMPARE(server.receivedOfType(200).size(), 2);
    QVERIFY(server.receivedOfType(200).at(0).startsWith("FILENAME CONTAINS \"Bj\xF6rk\""));
    QVERIFY(server.receivedOfType(200).at(1).startsWith("FILENAME CONTAINS \"Bj\xC3\xB6rk\""));
    for (const QByteArray& text : {run.out, run.err})
        QCOMPARE(QString::fromUtf8(text).toUtf8(), text);

    const QByteArrayList rows = outputLines(run.out);
    QCOMPARE(rows.size(), 4);
    const QList<QByteArrayList> expected{
        {u"Björk – Army.mp3"_s.toUtf8(), u"Jörg"_s.toUtf8(),
         "\"C:\\mp3\\Bj%F6rk %96 Army.mp3\" 2000"},
        {u"Björk – Jóga.mp3"_s.toUtf8(), u"Jörg"_s.toUtf8(),
         "\"C:\\mp3\\Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga.mp3\" 1000"},
    };
    for (int i = 0; i < expected.size(); ++i) {
        const QByteArrayList fields = rows.at(i + 1).split('\t');
        QCOMPARE(fields.size(), 10);
        QCOMPARE(fields.at(0), expected.at(i).at(0));
        QCOMPARE(fields.at(5), expected.at(i).at(1));
        QCOMPARE(fields.at(9), expected.at(i).at(2));
    }
    // The broken name holds the UTF-8 bytes of "Björk", so the UTF-8 request finds it;
    // as a whole it is no valid UTF-8 and shows as Windows-1252.
    const QByteArrayList broken = rows.at(3).split('\t');
    QCOMPARE(broken.at(0), u"BjÃ¶rk â€.mp3"_s.toUtf8());
    QCOMPARE(broken.at(9), "\"C:\\mp3\\Bj\xC3\xB6rk %E2%80.mp3\" 3000"_ba);
}

// The saved advanced options go out with every method; the Wrapster and Video/Picture
// presets replace only the bitrate and frequency.
void TestEndToEnd::storedOptionsReachEveryMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("payload");
    // Max 40, line speed at least Cable, bitrate equal to 192, frequency at least 44100.
    const QByteArray stored = "FILENAME CONTAINS \"song\" MAX_RESULTS 40 LINESPEED \"AT LEAST\" 7";
    QTest::newRow("normal") << u"normal"_s
                            << stored + " BITRATE \"EQUAL TO\" \"192\" FREQ \"AT LEAST\" \"44100\"";
    QTest::newRow("wordlist") << u"wordlist"_s
                              << stored +
                                     " BITRATE \"EQUAL TO\" \"192\" FREQ \"AT LEAST\" \"44100\"";
    QTest::newRow("wrapster") << u"wrapster"_s
                              << stored +
                                     " BITRATE \"EQUAL TO\" \"32\" FREQ \"EQUAL TO\" \"32000\"";
    QTest::newRow("video") << u"video"_s
                           << stored + " BITRATE \"EQUAL TO\" \"24\" FREQ \"EQUAL TO\" \"16000\"";
}

void TestEndToEnd::storedOptionsReachEveryMethod()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, payload);
    QTemporaryDir home;
    NapsimProcess server;
    QVERIFY(server.start(home.path(), QStringLiteral("one"), serverConfig("one", {})));
    QVERIFY(writeFile(home.filePath(QStringLiteral("TRW.ini")),
                      "[CFG]\r\ntname=u\r\ntpass=p\r\n[Options]\r\nmaxresult=3\r\ncompare1=1\r\n"
                      "compare2=3\r\ncompare3=1\r\nspeed=8\r\nbr=3\r\nfre=2\r\n"));
    QVERIFY(writeFile(home.filePath(QStringLiteral("servers.ini")), server.address() + "|\r\n"));
    QStringList arguments{u"--method"_s, method};
    if (method == "wordlist"_L1) {
        const QString list = home.filePath(QStringLiteral("words.twl"));
        QVERIFY(writeFile(list, "TRW wordlist v1\r\nsong\r\n"));
        arguments << u"--wordlist"_s << list;
    } else {
        arguments << u"--search"_s << u"song"_s;
    }
    const Run run = runTrw(home.path(), arguments);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(server.receivedOfType(200), QByteArrayList{payload});
}

void TestEndToEnd::wordListSearchesEveryEntryOnEveryServer()
{
    QTemporaryDir home;
    NapsimProcess a, b;
    QVERIFY(a.start(home.path(), QStringLiteral("a"), serverConfig("a", {})));
    QVERIFY(b.start(home.path(), QStringLiteral("b"), serverConfig("b", {})));
    QVERIFY(writeFile(home.filePath(QStringLiteral("TRW.ini")), "[CFG]\r\ntname=u\r\ntpass=p\r\n"));
    QVERIFY(writeFile(home.filePath(QStringLiteral("servers.ini")),
                      a.address() + "|\r\n" + b.address() + "|\r\n"));
    const QString list = home.filePath(QStringLiteral("words.twl"));
    QVERIFY(writeFile(list, "TRW wordlist v1\r\nharbour\r\nsong -harbour\r\n"));

    const Run run = runTrw(home.path(), {QStringLiteral("--wordlist"), list});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    for (NapsimProcess* server : {&a, &b}) {
        QCOMPARE(server->receivedOfType(200),
                 (QByteArrayList{"FILENAME CONTAINS \"harbour\" MAX_RESULTS 100",
                                 "FILENAME CONTAINS \"song\" MAX_RESULTS 100"}));
    }
    QCOMPARE(run.err.count("<STAT>Switching to next Word in Wordlist..."), 2);
    QCOMPARE(run.err.count("<STAT>Searching for: harbour"), 2);
    QCOMPARE(run.err.count("<STAT>Searching for: song"), 2);
    // The second entry ignores what the first found, so the only file stays one row.
    QCOMPARE(outputLines(run.out).size(), 2);
}

// Several servers at once, from [Options] parallel or --parallel for one run: every server
// still gets one turn and the rows are those of the walk of one server after another;
// with more than one at once each line of a turn names its server.
void TestEndToEnd::serversAtOnceFromTrwIniOrTheCommandLine_data()
{
    QTest::addColumn<QByteArray>("options"); // [Options] of TRW.ini
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("one at a time") << QByteArray() << QStringList{} << false;
    QTest::newRow("stored") << QByteArray("[Options]\r\nparallel=3\r\n") << QStringList{} << true;
    QTest::newRow("command line") << QByteArray() << QStringList{u"--parallel"_s, u"3"_s} << true;
    QTest::newRow("command line over stored") << QByteArray("[Options]\r\nparallel=3\r\n")
                                              << QStringList{u"--parallel"_s, u"1"_s} << false;
}

void TestEndToEnd::serversAtOnceFromTrwIniOrTheCommandLine()
{
    QFETCH(QByteArray, options);
    QFETCH(QStringList, arguments);
    QFETCH(bool, atOnce);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    NapsimProcess a, b, c;
    QVERIFY(a.start(home.path(), u"a"_s,
                    serverConfig("a", "file = al | C:\\mp3\\A Song.mp3 | 11 | 128 | 44100 | 60 | "
                                      "8 | 6699\n")));
    QVERIFY(b.start(home.path(), u"b"_s, serverConfig("b", "search = close\n")));
    QVERIFY(c.start(home.path(), u"c"_s,
                    serverConfig("c", "file = cy | C:\\mp3\\C Song.mp3 | 33 | 128 | 44100 | 60 | "
                                      "8 | 6699\n")));
    const QByteArray gone = "127.0.0.1:" + QByteArray::number(closedPort());
    const QByteArrayList rows{a.address(), gone, b.address(), c.address()};
    QByteArray list;
    for (const QByteArray& row : rows)
        list += row + "|\r\n";
    const QByteArray ini = "[CFG]\r\ntname=u\r\ntpass=p\r\n" + options;
    QVERIFY(writeFile(home.filePath(u"TRW.ini"_s), ini));
    QVERIFY(writeFile(home.filePath(u"servers.ini"_s), list));

    const Run run = runTrw(home.path(), QStringList{u"--search"_s, u"song"_s} + arguments);
    QVERIFY2(run.exitCode == 0, run.err.constData());

    // The same rows whatever the count, in the order the servers' answers reached the list.
    QByteArrayList out = outputLines(run.out);
    QCOMPARE(out.size(), 4);
    out.removeFirst();
    std::sort(out.begin(), out.end());
    QVERIFY2(out.at(0).startsWith("A Song.mp3\t"), out.at(0).constData());
    QVERIFY(out.at(0).contains("\t" + a.address() + "\t"));
    QVERIFY2(out.at(1).startsWith("C Song.mp3\t"), out.at(1).constData());
    QVERIFY(out.at(1).contains("\t" + c.address() + "\t"));
    QVERIFY2(out.at(2).startsWith("Harbour Song.mp3\t"), out.at(2).constData());
    QVERIFY(out.at(2).contains("\t" + a.address() + "\t") ||
            out.at(2).contains("\t" + c.address() + "\t"));

    // Each server once; its lines carry its name only with several at once.
    for (const QByteArray& row : rows) {
        const QByteArray prefix = atOnce ? "[" + row + "] " : QByteArray();
        QCOMPARE(run.err.count("<STAT>" + prefix + "Connecting: " + row + "\n"), 1);
    }
    for (NapsimProcess* server : {&a, &b, &c})
        QCOMPARE(server->receivedOfType(2).size(), 1);
    for (const NapsimProcess* answering : {&a, &c}) {
        const QByteArray prefix = atOnce ? "[" + answering->address() + "] " : QByteArray();
        QCOMPARE(run.err.count("<STAT>" + prefix + "Finished. 2 Files Recieved!\n"),
                 atOnce ? 1 : 2);
    }
    QCOMPARE(run.err.contains("<STAT>["), atOnce);
    // The count of one run is no change to the stored settings.
    QCOMPARE(readFile(home.filePath(u"TRW.ini"_s)), ini);
}

void TestEndToEnd::refusesToStartWithoutAccountOrServers_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: TRW.ini is a folder
    QTest::addColumn<bool>("withServer");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no password") << QByteArray("[CFG]\r\ntname=u\r\n") << true
                                 << QByteArray("Error no Username or Password Configurated!");
    QTest::newRow("no servers") << QByteArray("[CFG]\r\ntname=u\r\ntpass=p\r\n") << false
                                << QByteArray("nothing to search");
    // The missing account is not the whole story: the file is named with the reason, and
    // the search refuses with that rather than the account text, said once.
    QTest::newRow("TRW.ini is a folder")
        << QByteArray() << true
        << QByteArray("<ERR>Could not read %1: is not a regular file; every setting has its "
                      "default.\n");
}

void TestEndToEnd::refusesToStartWithoutAccountOrServers()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, withServer);
    QFETCH(QByteArray, message);
    QTemporaryDir home;
    QTcpServer listener; // must never be contacted
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const QString iniPath = home.filePath(QStringLiteral("TRW.ini"));
    QVERIFY(ini.isEmpty() ? QDir().mkdir(iniPath) : writeFile(iniPath, ini));
    message.replace("%1", QFile::encodeName(iniPath));
    if (withServer) {
        QVERIFY(writeFile(home.filePath(QStringLiteral("servers.ini")),
                          "127.0.0.1:" + QByteArray::number(listener.serverPort()) + "|\r\n"));
    }
    const Run run = runTrw(home.path(), {QStringLiteral("--search"), QStringLiteral("x")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.count(message) == 1, run.err.constData());
    if (ini.isEmpty()) {
        QVERIFY2(!run.err.contains("Configurated"), run.err.constData());
        QCOMPARE(run.err.count("Could not read"), 1);
    }
    QVERIFY(run.out.isEmpty());
    // Accepts what the kernel queued: no event loop ran to notice it.
    QVERIFY(!listener.waitForNewConnection(0));
}

void TestEndToEnd::walkEndingAtOnceStillExits()
{
    // The only row fails inside the connect call itself, so the walk is over before the
    // program reaches its event loop; it must still end, with the header and no rows, and
    // with status 1, since no server answered.
    QTemporaryDir home;
    QVERIFY(writeFile(home.filePath(QStringLiteral("TRW.ini")), "[CFG]\r\ntname=u\r\ntpass=p\r\n"));
    QVERIFY(writeFile(home.filePath(QStringLiteral("servers.ini")), "127.0.0.1:notaport|\r\n"));
    const Run run = runTrw(home.path(), {QStringLiteral("--search"), QStringLiteral("x")});
    QVERIFY2(run.exitCode == 1, run.err.constData());
    QCOMPARE(outputLines(run.out),
             QByteArrayList{"Filename\tFilesize\tBitrate\tFreq\tTime\tUser\tLinespeed\tOn "
                            "Server\tSources\tKey"});
    QCOMPARE(run.err.count("<STAT>Connecting: 127.0.0.1:notaport"), 1);
    QCOMPARE(run.err.count("<STAT>0 of 1 servers answered"), 1);
}

// A walk over servers that all refused the login or could not be reached searched
// nothing: it ends with status 1, not as a search that found nothing.
void TestEndToEnd::noServerAnsweringIsAFailure()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    NapsimProcess refusing;
    QVERIFY(refusing.start(home.path(), QStringLiteral("refusing"),
                           serverConfig("refusing", "refuse-login = Invalid password\n")));
    const quint16 unreachable = closedPort();
    QVERIFY(unreachable);
    QVERIFY(writeFile(home.filePath(QStringLiteral("TRW.ini")), "[CFG]\r\ntname=u\r\ntpass=p\r\n"));
    QVERIFY(writeFile(home.filePath(QStringLiteral("servers.ini")),
                      refusing.address() + "|\r\n127.0.0.1:" + QByteArray::number(unreachable) +
                          "|\r\n"));
    const Run run = runTrw(home.path(), {QStringLiteral("--search"), QStringLiteral("song")});
    QVERIFY2(run.exitCode == 1, run.err.constData());
    QVERIFY2(run.err.count("<STAT>0 of 2 servers answered") == 1, run.err.constData());
    QVERIFY(refusing.receivedOfType(200).isEmpty());
}

void TestEndToEnd::helpAndVersion()
{
    QTemporaryDir home;
    const Run help = runTrw(home.path(), {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    for (const char* option : {"--search", "--method", "--wordlist", "--home", "--version"})
        QVERIFY2(help.out.contains(option), option);
    const Run helpAll = runTrw(home.path(), {QStringLiteral("--help-all")});
    QCOMPARE(helpAll.exitCode, 0);
    QVERIFY2(helpAll.out.contains("--search"), helpAll.err.constData());
    const Run version = runTrw(home.path(), {QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QVERIFY2(version.out.contains("0.2"), version.out.constData());
    const Run bad = runTrw(home.path(), {QStringLiteral("--search"), QStringLiteral("x"),
                                         QStringLiteral("--method"), QStringLiteral("fast")});
    QCOMPARE(bad.exitCode, 2);
}

void TestEndToEnd::argumentErrorsAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("unknown option")
        << QStringList{u"--search"_s, u"x"_s, u"--bogus"_s} << QByteArray("Unknown option 'bogus'");
    QTest::newRow("method without its value") << QStringList{u"--search"_s, u"x"_s, u"--method"_s}
                                              << QByteArray("Missing value after '--method'");
    QTest::newRow("home without its folder") << QStringList{u"--search"_s, u"x"_s, u"--home"_s}
                                             << QByteArray("Missing value after '--home'");
    // Unquoted words: searching for the first alone would be a different search.
    QTest::newRow("second search word") << QStringList{u"--search"_s, u"harbour"_s, u"song"_s}
                                        << QByteArray("Unexpected argument: song");
    QTest::newRow("unknown option alone")
        << QStringList{u"--frobnicate"_s} << QByteArray("Unknown option 'frobnicate'");
    // Servers at once: 1 to 32, never a walk of none or an unbounded number of connections.
    for (const char* bad : {"0", "33", "-2", "four", ""}) {
        QTest::addRow("--parallel '%s'", bad)
            << QStringList{u"--search"_s, u"x"_s, u"--parallel"_s, QString::fromLatin1(bad)}
            << QByteArray("Bad --parallel ") + bad + ": a number of servers from 1 to 32 expected.";
    }
    QTest::newRow("--parallel with --whois")
        << QStringList{u"--whois"_s,     u"bob"_s,        u"--server"_s,
                       u"127.0.0.1:1"_s, u"--parallel"_s, u"2"_s}
        << QByteArray("--search and --parallel cannot be used with --browse or --whois.");
}

void TestEndToEnd::argumentErrorsAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QTemporaryDir home;
    QTcpServer listener; // a usage error searches nothing
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    QVERIFY(writeFile(home.filePath(QStringLiteral("TRW.ini")), "[CFG]\r\ntname=u\r\ntpass=p\r\n"));
    QVERIFY(writeFile(home.filePath(QStringLiteral("servers.ini")),
                      "127.0.0.1:" + QByteArray::number(listener.serverPort()) + "|\r\n"));
    const Run run = runTrw(home.path(), arguments);
    QVERIFY2(run.exitCode == 2, run.err.constData());
    QVERIFY2(run.err.contains(message), run.err.constData());
    QVERIFY(run.out.isEmpty());
    // Accepts what the kernel queued: no event loop ran to notice it.
    QVERIFY(!listener.waitForNewConnection(0));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
