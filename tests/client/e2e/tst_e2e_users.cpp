// SPDX-License-Identifier: GPL-3.0-or-later

// The built `trw --browse` and `trw --whois` against napsim servers started as separate
// processes, without a display.
#include "napsimprocess.h"
#include "peakrun.h"
#include "testfiles.h"
#include "trwrun.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs the browse and whois forms as child processes and checks their exit code, the result on
// stdout and the log on stderr. Each test makes its own Home with a TRW.ini, and where a server is
// needed either starts napsim with a config text or opens a plain listener that never answers.
// exchange() builds the arguments, Home::run() runs the client to its end, and the server's record
// of received messages then shows what was really asked. Exit code 0 goes with a result, 1 with a
// failed exchange and 2 with a wrong command line.
const QByteArray kBrowseHeader = "Filename\tFilesize\tBitrate\tFreq\tTime\tKey";

// Files of "sharer", one of them twice and one with control characters in its name, and of two
// other nicks, one differing only in case.
const QByteArray kFiles =
    "login-ack = me@napsim\n"
    "file = sharer | C:\\mp3\\Harbour Song.mp3 | 4000000 | 128 | 44100 | 200 | 8 | 6699\n"
    "file = other | C:\\mp3\\Not Mine.mp3 | 5 | 128 | 44100 | 200 | 8 | 6699\n"
    "file = sharer | D:\\share\\Third Song|avi.mp3 | 999 | 192 | 22050 | 3725 | 8 | 6699\n"
    "file = Sharer | C:\\mp3\\Case.mp3 | 10 | 128 | 44100 | 200 | 8 | 6699\n"
    "file = sharer | C:\\mp3\\Harbour Song.mp3 | 4000000 | 128 | 44100 | 200 | 8 | 6699\n"
    "file = sharer | C:\\mp3\\Tab\there\x1b[2J.mp3 | 7 | 128 | 44100 | 200 | 8 | 6699\n";

// The values come back in whoisPrintsTheTenFieldsAndTheMeasuredPing(): 3725 seconds as 01 h 02
// min. 05 sec., 42 as shared files, 1 as downloads, 2 as uploads and 8 as DSL. The channel list
// keeps its blanks at both ends.
const QByteArray kWhois = "whois = sharer | sharer \"Elite\" 3725 \" #one #two \" \"Active\" 42 "
                          "1 2 8 \"client 1.0\"\n";

struct Home
{
    QTemporaryDir dir;

    // The download account is given a different name on purpose: with sameuser=0, a login as
    // "searcher" proves that the search account was used.
    bool writeAccount()
    {
        return dir.isValid() && writeFile(dir.filePath(u"TRW.ini"_s),
                                          "[CFG]\r\ntname=searcher\r\ntpass=pw\r\n"
                                          "sameuser=0\r\ndlname=downloader\r\ndlpass=x\r\n");
    }
    TrwRun run(const QStringList& arguments) const { return runTrw(dir.path(), arguments); }
};

QStringList exchange(const char* form, const char* nick, const QByteArray& server,
                     const QStringList& more = {})
{
    return QStringList{QString::fromLatin1(form), QString::fromLatin1(nick), u"--server"_s,
                       QString::fromLatin1(server)} +
           more;
}

} // namespace

// Qt Test runs a slot once for each row of its _data slot. No state is kept between tests, so each
// can be run alone.
class TestUserForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void browsePrintsTheExactNicksFilesOnce();
    void browseEndings_data();
    void browseEndings();
    void whoisPrintsTheTenFieldsAndTheMeasuredPing();
    void whoisFailures_data();
    void whoisFailures();
    void pingFloodTakesBoundedMemory();
    void usageErrors_data();
    void usageErrors();
    void helpListsTheForms();
    void storedNickThatCannotLogInContactsNoServer_data();
    void storedNickThatCannotLogInContactsNoServer();
};

namespace {

// Peak resident memory of one `trw` run. The sanitizers' quarantine of freed memory would
// count as the program's own, so it is kept small for the child.
PeakRun runForPeakMemory(const Home& home, const QStringList& arguments)
{
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    // Appended to the options already set, with a colon only when there are some: detect_leaks=0
    // becomes detect_leaks=0:quarantine_size_mb=16, and an empty value becomes the new option
    // alone.
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "quarantine_size_mb=16");
    // This run does not go through Home::run(), so the home folder has to be passed by hand.
    QByteArrayList words{"--home", QFile::encodeName(home.dir.path())};
    for (const QString& argument : arguments)
        words.append(argument.toLocal8Bit());
    // Output goes to files in the home folder; the caller reads err.txt from there to explain a
    // failure.
    const PeakRun run =
        runForPeak(QFile::encodeName(qEnvironmentVariable("TRW_BIN")), words,
                   home.dir.filePath(u"out.txt"_s), home.dir.filePath(u"err.txt"_s), 120);
    // The variable belongs to this whole test process, so it is put back before later tests start
    // their own children.
    qputenv("ASAN_OPTIONS", asan);
    return run;
}

// An unreadable file gives empty text, so the result can go straight into a failure message.
QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestUserForms::initTestCase()
{
    // An unset variable gives an empty path, which does not exist, so it fails here too. A failure
    // in initTestCase() keeps the other tests from running and failing one by one for the same
    // cause.
    QVERIFY2(QFile::exists(qEnvironmentVariable("TRW_BIN")), "TRW_BIN must name the trw program");
    QVERIFY2(QFile::exists(qEnvironmentVariable("TRW_NAPSIM")), "TRW_NAPSIM must name napsim");
}

// Six configured files become four rows: the one of "other" and the repeated Harbour Song drop
// out. 200 seconds print as 03:20 and 3725 as 01:02:05, so hours appear only when there are some.
// 4000000 / 1024 / 1000 is 3.906, which fits the 3.90 mb shown if it is cut rather than rounded.
// The name column shows "Third Song|avi.mp3" as Third Song.avi, while the key keeps the path as
// shared, apart from control characters, written there as %09 and %1B.
void TestUserForms::browsePrintsTheExactNicksFilesOnce()
{
    Home home;
    QVERIFY(home.writeAccount());
    NapsimProcess server;
    QVERIFY(server.start(home.dir.path(), u"s"_s, kFiles));

    const TrwRun run = home.run(exchange("--browse", "sharer", server.address()));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // Only "sharer" (in any letter case, as the server matches it), the repeated file
    // once, in arrival order.
    QCOMPARE(outputLines(run.out),
             (QByteArrayList{kBrowseHeader,
                             "Harbour Song.mp3\t3.90 mb\t128\t44100\t03:20\t"
                             "\"C:\\mp3\\Harbour Song.mp3\" 4000000",
                             "Third Song.avi\t999 bytes\t192\t22050\t01:02:05\t"
                             "\"D:\\share\\Third Song|avi.mp3\" 999",
                             "Case.mp3\t10 bytes\t128\t44100\t03:20\t\"C:\\mp3\\Case.mp3\" 10",
                             // A tab or escape sequence in a name cannot break the line or
                             // reach the terminal.
                             "Tab\\x09here\\x1b[2J.mp3\t7 bytes\t128\t44100\t03:20\t"
                             "\"C:\\mp3\\Tab%09here%1B[2J.mp3\" 7"}));
    const QByteArrayList log = outputLines(run.err);
    // Guards the accesses below, which need a first, a second and a last line.
    QVERIFY2(log.size() >= 3, run.err.constData());
    QCOMPARE(log.first(), "Connecting...");
    QCOMPARE(log.at(1), "Requesting...");
    QCOMPARE(log.last(), "Finished! (4 Files found)");
    // Logged in with the search account, asked for the nick as given.
    const QByteArrayList logins = server.receivedOfType(2);
    QCOMPARE(logins.size(), 1);
    // The blank after the name ends the first word, so a longer nick with the same start would not
    // pass.
    QVERIFY2(logins.first().startsWith("searcher "), logins.first().constData());
    QCOMPARE(server.receivedOfType(211), QByteArrayList{"sharer"});
}

void TestUserForms::browseEndings_data()
{
    QTest::addColumn<QByteArray>("config"); // empty: a listener that never answers
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<int>("exitCode");
    // Counts files without the header line. It is -1 where the run fails, since browseEndings()
    // returns before reading it.
    QTest::addColumn<int>("rows");
    // Left empty where the closing words are not fixed; browseEndings() then looks for an "Error!"
    // line instead.
    QTest::addColumn<QByteArray>("lastLog"); // "%A" stands for the server's address
    // The sign-off notice before the end of an empty list: the nick is not there.
    QTest::newRow("offline user") << kFiles << QByteArray("nobody") << 1 << -1
                                  << QByteArray("nobody is not online on %A.");
    // Gives the same four files as "sharer" does, so letter case in the request changes nothing.
    QTest::newRow("nick in another letter case")
        << kFiles << QByteArray("SHARER") << 0 << 4 << QByteArray("Finished! (4 Files found)");
    // The 5 in the expected message is the flood-count: the oversized answers are counted but none
    // becomes a row.
    QTest::newRow("every answer oversized")
        << QByteArray("login-ack = me@napsim\nbrowse = flood\nflood-count = 5\n"
                      "flood-payload = 3000\n")
        << QByteArray("sharer") << 1 << -1
        << QByteArray("The server sent 5 answers, none of them a file of sharer.");
    // The files are configured but the list is never closed, so the one-second limit ends the run,
    // and rows received by then must not be printed.
    QTest::newRow("list never ends")
        << kFiles + "browse = noend\n"
        << QByteArray("sharer") << 1 << -1 << QByteArray("No answer within 1 s, giving up.");
    QTest::newRow("closed mid-list") << kFiles + "browse = close\n"
                                     << QByteArray("sharer") << 1 << -1 << QByteArray();
    QTest::newRow("login refused") << kFiles + "refuse-login = Invalid password\n"
                                   << QByteArray("sharer") << 1 << -1 << QByteArray();
    // The empty config selects the silent listener: the connection succeeds, yet no login answer
    // comes.
    QTest::newRow("server never answers") << QByteArray() << QByteArray("sharer") << 1 << -1
                                          << QByteArray("No answer within 1 s, giving up.");
}

void TestUserForms::browseEndings()
{
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, nick);
    QFETCH(int, exitCode);
    QFETCH(int, rows);
    QFETCH(QByteArray, lastLog);
    Home home;
    QVERIFY(home.writeAccount());
    NapsimProcess server;
    QTcpServer silent; // the kernel completes the handshake; nothing ever reads or answers
    QByteArray address;
    // Only one of the two servers is started, and either way address holds what the client is told
    // to contact.
    if (config.isEmpty()) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        address = "127.0.0.1:" + QByteArray::number(silent.serverPort());
    } else {
        QVERIFY(server.start(home.dir.path(), u"s"_s, config));
        address = server.address();
    }

    // One second keeps the rows that wait for the limit short, and it is the "1 s" in their
    // expected message.
    const TrwRun run =
        home.run(exchange("--browse", nick.constData(), address, {u"--timeout"_s, u"1"_s}));
    QVERIFY2(run.exitCode == exitCode, run.err.constData());
    const QByteArrayList log = outputLines(run.err);
    // last() on an empty list would be invalid, so this check has to come first.
    QVERIFY(!log.isEmpty());
    // Puts the address in at run time because the port is not known when the rows are built.
    if (!lastLog.isEmpty()) QCOMPARE(log.last(), lastLog.replace("%A", address));
    if (exitCode != 0) {
        // A failed run prints no list, not even a partial one.
        QVERIFY2(run.out.isEmpty(), run.out.constData());
        if (lastLog.isEmpty()) QVERIFY2(log.contains("Error!"), run.err.constData());
        return;
    }
    const QByteArrayList out = outputLines(run.out);
    // The extra line is the header, so 4 files make 5 lines.
    QCOMPARE(out.size(), rows + 1);
    QCOMPARE(out.first(), kBrowseHeader);
}

void TestUserForms::whoisPrintsTheTenFieldsAndTheMeasuredPing()
{
    Home home;
    QVERIFY(home.writeAccount());
    NapsimProcess server;
    // The delay gives the measured ping a known lower bound; without it a made-up small number
    // could pass.
    QVERIFY(server.start(home.dir.path(), u"s"_s, kFiles + kWhois + "ping-delay = 150\n"));

    const TrwRun run = home.run(exchange("--whois", "sharer", server.address()));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArrayList out = outputLines(run.out);
    QCOMPARE(out.size(), 10);
    // The first nine lines are fixed by the record and compared exactly. The tenth holds a
    // measured time and is checked by pattern and range below.
    QCOMPARE(out.mid(0, 9), (QByteArrayList{
                                "Userlevel:\tElite",
                                "Online since:\t01 h 02 min. 05 sec.",
                                "Client Version:\tclient 1.0",
                                "Online in channels:\t #one #two ",
                                "Users Linespeed:\tDSL",
                                "Status:\tActive",
                                "Shared Files:\t42",
                                "Uploads:\t2",
                                "Downloads:\t1",
                            }));
    // The real round trip: at least the server's delay, well inside the limit.
    static const QRegularExpression ping(u"^Users Ping:\\t(\\d+) ms$"_s);
    const QRegularExpressionMatch m = ping.match(QString::fromLatin1(out.at(9)));
    QVERIFY2(m.hasMatch(), out.at(9).constData());
    const int ms = m.captured(1).toInt();
    // 150 is the configured delay, and 1000 leaves room for a slow machine while still catching a
    // value in the wrong unit.
    QVERIFY2(ms >= 150 && ms < 1000, out.at(9).constData());
    // The nick is asked for once and exactly as typed, and the ping is sent a single time.
    QCOMPARE(server.receivedOfType(603), QByteArrayList{"sharer"});
    QCOMPARE(server.receivedOfType(751).size(), 1);
}

void TestUserForms::whoisFailures_data()
{
    QTest::addColumn<QByteArray>("config"); // empty: a listener that never answers
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("expect"); // on stdout for 0, on stderr for 1
    // The record counts; a missing ping answer is part of the result.
    QTest::newRow("no ping answer")
        << kFiles + kWhois + "ping = off\n"
        << QByteArray("sharer") << 0 << QByteArray("Users Ping:\tNo Ping respond.");
    QTest::newRow("unknown nick") << kFiles << QByteArray("nobody") << 1
                                  << QByteArray("Whois error! user nobody is not a known user");
    // Only the fixed start of the line is expected, so the server's own reason may follow it.
    QTest::newRow("login refused") << kFiles + "refuse-login = Invalid password\n"
                                   << QByteArray("sharer") << 1 << QByteArray("Whois error! ");
    QTest::newRow("server never answers") << QByteArray() << QByteArray("sharer") << 1
                                          << QByteArray("No answer within 1 s, giving up.");
}

// Uses the same choice of server as browseEndings(), with an empty config for the silent one.
// Where the result is expected differs by exit code: the last stdout line for 0, anywhere on
// stderr for 1.
void TestUserForms::whoisFailures()
{
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, nick);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, expect);
    Home home;
    QVERIFY(home.writeAccount());
    NapsimProcess server;
    QTcpServer silent;
    QByteArray address;
    if (config.isEmpty()) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        address = "127.0.0.1:" + QByteArray::number(silent.serverPort());
    } else {
        QVERIFY(server.start(home.dir.path(), u"s"_s, config));
        address = server.address();
    }
    const TrwRun run =
        home.run(exchange("--whois", nick.constData(), address, {u"--timeout"_s, u"1"_s}));
    QVERIFY2(run.exitCode == exitCode, run.err.constData());
    if (exitCode == 0) {
        // The line count stays at ten even without a ping answer, so the output keeps its shape
        // for whoever reads it.
        QCOMPARE(outputLines(run.out).size(), 10);
        QCOMPARE(outputLines(run.out).last(), expect);
    } else {
        // A failed whois leaves stdout empty, so a script never takes part of a record for a
        // result.
        QVERIFY2(run.out.isEmpty(), run.out.constData());
        QVERIFY2(run.err.contains(expect), run.err.constData());
    }
}

// The rows start no server, since a wrong command line should be reported without one. Messages
// are matched as substrings, so a row may give only the beginning.
void TestUserForms::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no server") << QStringList{u"--browse"_s, u"x"_s}
                               << QByteArray("--server HOST:PORT is missing.");
    QTest::newRow("server without port")
        << exchange("--whois", "x", "127.0.0.1") << QByteArray("Malformed --server 127.0.0.1");
    // 70000 is above 65535, the highest port number; the message repeats the text as typed.
    QTest::newRow("port out of range") << exchange("--browse", "x", "127.0.0.1:70000")
                                       << QByteArray("Malformed --server 127.0.0.1:70000");
    QTest::newRow("port not a number")
        << exchange("--browse", "x", "host:abc") << QByteArray("Malformed --server host:abc");
    QTest::newRow("both forms") << exchange("--browse", "x", "127.0.0.1:1", {u"--whois"_s, u"y"_s})
                                << QByteArray("--browse and --whois cannot be used together.");
    // Zero is refused as a limit rather than taken as "no limit".
    QTest::newRow("bad timeout") << exchange("--whois", "x", "127.0.0.1:1",
                                             {u"--timeout"_s, u"0"_s})
                                 << QByteArray("Bad --timeout 0");
    QTest::newRow("server alone") << QStringList{u"--server"_s, u"127.0.0.1:1"_s}
                                  << QByteArray("--server and --timeout go with");
    // The nick reaches the program as one argument with a blank inside, not as two arguments.
    QTest::newRow("nick with blank")
        << exchange("--browse", "a b", "127.0.0.1:1") << QByteArray("A nick without blanks");
}

void TestUserForms::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    Home home;
    QVERIFY(home.writeAccount());
    const TrwRun run = home.run(arguments);
    // 2 keeps a mistake in the arguments apart from the 1 of a failed exchange.
    QVERIFY2(run.exitCode == 2, run.err.constData());
    QVERIFY2(run.err.contains(message), run.err.constData());
    QVERIFY(run.out.isEmpty());
}

void TestUserForms::helpListsTheForms()
{
    // No account is written here: the help has to work in an empty home folder.
    Home home;
    const TrwRun help = home.run({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    for (const char* option :
         {"--browse <NICK>", "--whois <NICK>", "--server <HOST:PORT>", "--timeout <SECONDS>"})
        QVERIFY2(help.out.contains(option), option);
}

// Three forms with two unusable names each make six rows, which hold every form to the same
// wording.
void TestUserForms::storedNickThatCannotLogInContactsNoServer_data()
{
    QTest::addColumn<QByteArray>("tname");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("refusal");
    const QByteArray rule = ": a nick is one word, without blanks or control characters.";
    const QByteArray blank = "The search account's Username \"demo user\" holds a blank" + rule;
    // The message spells the escape byte out as the visible text \x1b, so the raw byte does not
    // reach the terminal.
    const QByteArray control =
        "The search account's Username \"demo\\x1buser\" holds a control character" + rule;
    for (const char* form : {"--search", "--browse", "--whois"}) {
        QTest::addRow("%s, blank", form)
            << QByteArray("demo user") << QString::fromLatin1(form) << blank;
        // The hex escape stops before the "u", which is not a hex digit, so the name is "demo",
        // one escape byte and "user".
        QTest::addRow("%s, escape byte", form)
            << QByteArray("demo\x1buser") << QString::fromLatin1(form) << control;
    }
}

// The reason is said once, the run ends with 1, and the server is never contacted.
void TestUserForms::storedNickThatCannotLogInContactsNoServer()
{
    QFETCH(QByteArray, tname);
    QFETCH(QString, form);
    QFETCH(QByteArray, refusal);
    Home home;
    QTcpServer listener;
    // It has to listen for real: a refused connection would leave no trace, while an accepted one
    // waits in the queue for the last check.
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const QByteArray address = "127.0.0.1:" + QByteArray::number(listener.serverPort());
    QVERIFY(
        writeFile(home.dir.filePath(u"TRW.ini"_s), "[CFG]\r\ntname=" + tname + "\r\ntpass=pw\r\n"));
    // The search form gets no --server argument, so the same listener is offered to it through
    // servers.ini. Otherwise its rows would pass merely for want of a server.
    QVERIFY(writeFile(home.dir.filePath(u"servers.ini"_s), address + "|\r\n"));
    const QStringList arguments = form == u"--search"_s
                                      ? QStringList{form, u"song"_s}
                                      : exchange(form.toLatin1().constData(), "sharer", address);
    const TrwRun run = home.run(arguments);
    QVERIFY2(run.exitCode == 1, run.err.constData());
    // Exactly one: a missing reason and a repeated one both fail.
    QVERIFY2(run.err.count(refusal) == 1, run.err.constData());
    QVERIFY2(!run.err.contains("Connecting"), run.err.constData());
    QVERIFY(run.out.isEmpty());
    // Accepts what the kernel queued: no event loop ran to notice it.
    QVERIFY(!listener.waitForNewConnection(0));
}

QTEST_GUILESS_MAIN(TestUserForms)
#include "tst_e2e_users.moc"

// 300 MB of pings from a server that never reads: answering each would keep that much
// waiting to be sent. The whois form ends when the server closes, in bounded memory.
void TestUserForms::pingFloodTakesBoundedMemory()
{
    Home home;
    QVERIFY(home.writeAccount());
    NapsimProcess server(QString(), false);
    // 300000 pings of 1000 bytes make the 300 MB.
    QVERIFY(
        server.start(home.dir.path(), u"s"_s,
                     "login-ack = me@napsim\nping-flood = 300000\nping-flood-payload = 1000\n"));
    const PeakRun run = runForPeakMemory(home, exchange("--whois", "sharer", server.address()));
    const QByteArray err = fileText(home.dir.filePath(u"err.txt"_s));
    // Checked before the exit code and the peak, which mean little for a run that did not end by
    // itself.
    QVERIFY2(run.finished, err.constData());
    QCOMPARE(run.exitCode, 1);
    // The close comes as a reset when pongs were left unread on the server's side.
    QVERIFY2(err.contains("Whois error!"), err.constData());
    // The limit is 204800 KiB. 300000 stored answers of 1000 bytes would need about 293000 KiB, so
    // a client that kept them all would go over it.
    QVERIFY2(run.peakKiB < 200 * 1024, QByteArray::number(run.peakKiB).constData());
}
