// SPDX-License-Identifier: GPL-3.0-or-later

// The built `trw` with the hunt options: hunts added, listed and removed in the data
// folder, and `--hunts` printing only the files no run reported before.
#include "napsimprocess.h"
#include "testfiles.h"
#include "trwrun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A hunt run prints the ten columns of a plain search behind a leading Hunt column, so a row here
// splits into eleven fields. The tests compare it as a whole line, tabs included.
const QByteArray kHeader =
    "Hunt\tFilename\tFilesize\tBitrate\tFreq\tTime\tUser\tLinespeed\tOn Server\tSources\tKey";
// The name holds both "Harbour" and "song", and the key in the output is built from the path and
// size: "C:\mp3\Harbour Song.mp3" 4000000. Serving this same line from two servers therefore
// offers one known file twice, whatever the address.
const QByteArray kHarbour =
    "file = sharer | C:\\mp3\\Harbour Song.mp3 | 4000000 | 128 | 44100 | 200 | 8 | 6699\n";
const QByteArray kOther =
    "file = bob | C:\\mp3\\Other Song.mp3 | 1000 | 128 | 44100 | 60 | 8 | 6699\n";

using Run = TrwRun;

void account(const QTemporaryDir& home)
{
    writeFixture(home.filePath(u"TRW.ini"_s), "[CFG]\r\ntname=u\r\ntpass=p\r\n");
}

// Sets the complete list of servers for the next run. Each row is address|label ended by CR LF,
// and the label may differ from the address freely.
void serverList(const QTemporaryDir& home, const QByteArray& rows)
{
    writeFixture(home.filePath(u"servers.ini"_s), rows);
}

} // namespace

// Each test works in a temporary data folder of its own, so nothing carries over between tests.
// Within a test the successive trw processes share only the files in that folder: a hunt stored by
// one run is what the next one lists, runs or removes, which makes the order of the runs part of
// the test.
class TestEndToEndHunts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void huntsPrintOnlyWhatIsNew();
    void huntsAreAddedListedAndRemoved();
    void badArgumentsAreUsageErrors_data();
    void badArgumentsAreUsageErrors();
    void unreadableHuntsFileIsLeftAlone();
};

// Qt Test runs this first and skips every test if it fails. An unset variable reads as an empty
// path, which does not exist, so it is reported here and not as a failed start later.
void TestEndToEndHunts::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("TRW_BIN")), "TRW_BIN must name the trw program");
    QVERIFY2(QFile::exists(qEnvironmentVariable("TRW_NAPSIM")), "TRW_NAPSIM must name napsim");
}

// Three --hunts runs over one data folder: the first reports a file, the second finds it again and
// stays silent, the third meets it on another server beside a new one. The queue and the listing
// are checked last because they depend on all three runs.
void TestEndToEndHunts::huntsPrintOnlyWhatIsNew()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    account(home);
    auto first = std::make_unique<NapsimProcess>();
    QVERIFY(first->start(home.path(), u"first"_s, "login-ack = a@napsim\n" + kHarbour));
    serverList(home, first->address() + "|Net\r\n");
    Run add = runTrw(home.path(), {u"--hunt-add"_s, u"Harbour"_s, u"song"_s, u"--category"_s,
                                   u"Found"_s, u"--every"_s, u"15"_s});
    QVERIFY2(add.exitCode == 0, add.err.constData());

    Run run = runTrw(home.path(), {u"--hunts"_s});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The shared line's 200 seconds print as 03:20 and its speed code 8 as DSL. One server with
    // one sharer gives 1 in the Sources column.
    QCOMPARE(outputLines(run.out),
             (QByteArrayList{kHeader, "Harbour\tHarbour Song.mp3\t3.90 mb\t128\t44100\t03:20\t"
                                      "sharer\tDSL\t" +
                                          first->address() +
                                          "\t1\t\"C:\\mp3\\Harbour Song.mp3\" 4000000"}));
    // The walk's lines name their hunt.
    QVERIFY2(run.err.contains("[Harbour] <STAT>Searching for: song"), run.err.constData());

    // Nothing shared since: the header alone.
    run = runTrw(home.path(), {u"--hunts"_s});
    // This run follows directly on the last one although the hunt was added with --every 15:
    // --hunts does not wait for the interval. Finding nothing new is still a success, with status
    // 0.
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(outputLines(run.out), QByteArrayList{kHeader});
    QCOMPARE(first->receivedOfType(200).size(), 2); // searched again all the same

    // Another server shares the known file and a new one: only the new one is printed.
    auto second = std::make_unique<NapsimProcess>();
    // Both names contain "song", so this server answers with two files. Harbour Song comes from a
    // new address, yet it must count as known.
    QVERIFY(second->start(home.path(), u"second"_s, "login-ack = b@napsim\n" + kHarbour + kOther));
    serverList(home, second->address() + "|Net\r\n");
    run = runTrw(home.path(), {u"--hunts"_s});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArrayList lines = outputLines(run.out);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(1).startsWith("Harbour\tOther Song.mp3\t"), lines.at(1).constData());
    QVERIFY(lines.at(1).endsWith("\t\"C:\\mp3\\Other Song.mp3\" 1000"));

    // Both new files went into the download manager's category.
    const QByteArray queue = readFile(home.filePath(u"TRW.que"_s));
    QVERIFY2(queue.startsWith("[QUERYNAMES]\r\n1=Found\r\n"), queue.constData());
    QCOMPARE(queue.count("\r\n1=\""), 1);
    QCOMPARE(queue.count("\r\n2=\""), 1);
    QVERIFY(queue.contains("Other Song.mp3\" 1000 " + second->address() + " bob"));

    const Run list = runTrw(home.path(), {u"--hunt-list"_s});
    QCOMPARE(list.exitCode, 0);
    const QByteArrayList listed = outputLines(list.out);
    QCOMPARE(listed.size(), 2);
    const QByteArrayList fields = listed.at(1).split('\t');
    QCOMPARE(fields.size(), 10);
    // In order: name, search text, method, interval, a field that is 1 here, category and word
    // list path. The path is empty because this hunt searches for a text.
    QCOMPARE(fields.mid(0, 7),
             (QByteArrayList{"Harbour", "song", "normal", "15", "1", "Found", ""}));
    QVERIFY(!fields.at(7).isEmpty()); // the last run
    // The three runs found 1, 0 and 1 new files; the listing shows the last figure, not the sum of
    // 2.
    QCOMPARE(fields.at(9), "1"_ba);   // new files of that run
}

// One data folder is carried through adding, refusing, listing and removing. Only the hunt Words
// is left at the end, and the closing message check relies on that name.
void TestEndToEndHunts::huntsAreAddedListedAndRemoved()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The Advance Options of TRW.ini go with the hunt.
    writeFixture(home.filePath(u"TRW.ini"_s),
                 "[CFG]\r\ntname=u\r\ntpass=p\r\n[Options]\r\nmaxresult=3\r\ncompare1=1\r\n"
                 "speed=8\r\n");
    const QString words =
        writeFixture(home.filePath(u"list.twl"_s), "TRW wordlist v1\r\nfirst\r\nsecond\r\n");
    // The text is a single argument, space included; a second one after it would be a usage error.
    QCOMPARE(runTrw(home.path(), {u"--hunt-add"_s, u"Live"_s, u"live -bootleg"_s}).exitCode, 0);
    QCOMPARE(runTrw(home.path(), {u"--hunt-add"_s, u"Words"_s, u"--wordlist"_s, words}).exitCode,
             0);
    Run again = runTrw(home.path(), {u"--hunt-add"_s, u"Live"_s, u"other"_s});
    // Status 1, not 2: the command line is well formed, and it is the stored hunts that rule it
    // out.
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains("A hunt named Live exists already."), again.err.constData());

    const QByteArray ini = readFile(home.filePath(u"hunts.ini"_s));
    QVERIFY2(ini.contains("[Hunt 1]\r\ntext=live -bootleg\r\nmethod=0\r\n"), ini.constData());
    QVERIFY(ini.contains("maxresult=3\r\ncompare1=1\r\nspeed=8\r\n"));
    // No --every was given for this hunt, so 60 is stored. The path is compared in the file
    // system's encoding, as QFile::encodeName gives it.
    QVERIFY(ini.contains("method=1\r\nwordlist=" + QFile::encodeName(words) + "\r\nevery=60\r\n"));

    Run list = runTrw(home.path(), {u"--hunt-list"_s});
    QCOMPARE(list.exitCode, 0);
    // The header and two hunts: the refused second Live left no entry.
    QCOMPARE(outputLines(list.out).size(), 3);
    // A hunt that has never run has an empty last run, "now" in the field after it and 0 new
    // files.
    QVERIFY(outputLines(list.out).at(2).startsWith("Words\t\twordlist\t60\t1\t\t" +
                                                   QFile::encodeName(words) + "\t\tnow\t0"));

    Run gone = runTrw(home.path(), {u"--hunt-remove"_s, u"Nobody"_s});
    QCOMPARE(gone.exitCode, 1);
    QVERIFY(gone.err.contains("There is no hunt named Nobody."));
    QCOMPARE(runTrw(home.path(), {u"--hunt-remove"_s, u"Live"_s}).exitCode, 0);
    list = runTrw(home.path(), {u"--hunt-list"_s});
    QCOMPARE(outputLines(list.out).size(), 2);
    QVERIFY(outputLines(list.out).at(1).startsWith("Words\t"));

    // Without servers nothing runs; without an account the walk does not start.
    Run none = runTrw(home.path(), {u"--hunts"_s});
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(none.err.contains("nothing to search"), none.err.constData());
    NapsimProcess server;
    QVERIFY(server.start(home.path(), u"one"_s, "login-ack = a@napsim\n" + kHarbour));
    serverList(home, server.address() + "|Net\r\n");
    // Replaces the earlier settings, which held an account, so that the login data is the one
    // thing lacking now that a server is listed.
    writeFixture(home.filePath(u"TRW.ini"_s), "[CFG]\r\n");
    none = runTrw(home.path(), {u"--hunts"_s});
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(none.err.contains("Hunt Words did not run: Error no Username or Password"),
             none.err.constData());
    // The header is printed even though the only hunt could not start.
    QCOMPARE(outputLines(none.out), QByteArrayList{kHeader});
}

void TestEndToEndHunts::badArgumentsAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no search text")
        << QStringList{u"--hunt-add"_s, u"X"_s} << "The hunt X has nothing to search for."_ba;
    QTest::newRow("two texts") << QStringList{u"--hunt-add"_s, u"X"_s, u"a"_s, u"b"_s}
                               << "unexpected b"_ba;
    // The shortest interval accepted lies above 9; the test that runs hunts uses 15 without
    // complaint.
    QTest::newRow("interval too short")
        << QStringList{u"--hunt-add"_s, u"X"_s, u"a"_s, u"--every"_s, u"9"_s} << "Bad --every 9"_ba;
    QTest::newRow("interval no number")
        << QStringList{u"--hunt-add"_s, u"X"_s, u"a"_s, u"--every"_s, u"often"_s}
        << "Bad --every often"_ba;
    QTest::newRow("every alone") << QStringList{u"--hunts"_s, u"--every"_s, u"20"_s}
                                 << "--every and --category go with --hunt-add."_ba;
    QTest::newRow("empty name") << QStringList{u"--hunt-add"_s, u""_s, u"a"_s}
                                << "A hunt needs a name."_ba;
    QTest::newRow("two forms") << QStringList{u"--hunts"_s, u"--hunt-list"_s} << "one at a time"_ba;
    QTest::newRow("with a search") << QStringList{u"--hunts"_s, u"--search"_s, u"x"_s}
                                   << "cannot be used with the hunt options"_ba;
    QTest::newRow("list takes no search")
        << QStringList{u"--hunt-list"_s, u"song"_s} << "Only --hunt-add takes a search."_ba;
    // The list is looked up when the hunt is added, so a wrong path is refused at once and not at
    // the first run.
    QTest::newRow("word list missing")
        << QStringList{u"--hunt-add"_s, u"X"_s, u"--wordlist"_s, u"/nonexistent/list.twl"_s}
        << "Not a word list: /nonexistent/list.twl"_ba;
}

// The folder starts empty, without account or servers, so status 2 has to come from the arguments
// alone. That hunts.ini does not exist afterwards shows that the refusal came before anything was
// stored.
void TestEndToEndHunts::badArgumentsAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const Run run = runTrw(home.path(), arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), run.err.constData());
    QVERIFY(!QFile::exists(home.filePath(u"hunts.ini"_s)));
}

// A folder in the file's place cannot be read as a file even by root, whom file permissions would
// not stop. All four forms must fail with status 1, the ones that only read included, since an
// unreadable file must not pass for an empty list of hunts.
void TestEndToEndHunts::unreadableHuntsFileIsLeftAlone()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    account(home);
    QVERIFY(QDir(home.path()).mkdir(u"hunts.ini"_s));
    for (const QStringList& arguments :
         {QStringList{u"--hunt-add"_s, u"X"_s, u"song"_s}, QStringList{u"--hunt-remove"_s, u"X"_s},
          QStringList{u"--hunts"_s}, QStringList{u"--hunt-list"_s}}) {
        const Run run = runTrw(home.path(), arguments);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("hunts.ini was not read, it is not a regular file"),
                 run.err.constData());
    }
    // Neither adding nor removing may put a fresh file in its place.
    QVERIFY(QFileInfo(home.filePath(u"hunts.ini"_s)).isDir());
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEndToEndHunts)
#include "tst_e2e_hunts.moc"
