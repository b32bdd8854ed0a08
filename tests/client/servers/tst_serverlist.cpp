// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/clientcore.h"
#include "client/messages/messagelog.h"
#include "client/servers/serverdirectory.h"
#include "client/servers/serverlist.h"
#include "closedport.h"
#include "directoryserver.h"
#include "filesizelimit.h"
#include "socksproxy.h"
#include "testfiles.h"
#include "transport/socks5.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using Rows = QList<ServerRow>;

namespace {

// Turns bytes into printable text without losing any. Printable ASCII stays as it is, and
// everything else, plus backslash, bar and square brackets, becomes \x and two hex digits, so
// "NetA\r" gives "NetA\x0d". Because the backslash itself is escaped, two different fields cannot
// come out as the same text.
QByteArray escaped(const QByteArray& text)
{
    QByteArray out;
    for (const char c : text) {
        // char may be signed, and then 0xff would be -1: it would miss the range test as intended
        // here and not print as two hex digits.
        const auto b = quint8(c);
        if (b >= 0x20 && b < 0x7f && c != '\\' && c != '|' && c != '[' && c != ']')
            out += c;
        else
            out += "\\x" + QByteArray::number(b, 16).rightJustified(2, '0');
    }
    return out;
}

// Rows as one readable text, so that a failing comparison shows both sides whole and a
// "|" or line break inside a field cannot pass for a field boundary.
QByteArray describe(const Rows& rows)
{
    QByteArray out;
    for (const ServerRow& row : rows)
        out += '[' + escaped(row.address) + '|' + escaped(row.network) + ']';
    return out;
}

// An unreadable file gives a marker text instead of empty bytes, so a comparison fails visibly and
// a missing file cannot pass for an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The whole request as the test directory must receive it; the download tests compare it byte for
// byte, including header order and the closing blank line.
const QByteArray kRequest = "GET /servers.php?version=114 HTTP/1.0\r\n"
                            "Accept: */*\r\n"
                            "Accept: gzip, deflate\r\n"
                            "\r\n"_ba;
// Ends with the blank line that separates headers from body, so a test can append rows to it
// directly and the parser starts reading right there.
const QByteArray kHeader = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"_ba;
const QByteArray kErrorStatus = "Error while connecting.."_ba;
// Put into a list before a load or download to tell a list that was emptied from one that was left
// alone.
const ServerRow kOldRow{"10.0.0.1:8888"_ba, "Old"_ba};

} // namespace

// Qt Test runs each private slot as a test. A slot with a partner ending in _data runs once per
// row of that table, and QFETCH picks up the columns by name, so the names and types in both must
// agree.
class TstServerList : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Raised before use, so the folders are home1, home2 and so on. No two calls share a
    // "servers.ini", even between data rows of the same test.
    int m_dirs = 0;

    // Ends the program on failure, because the QVERIFY macros return without a value and so cannot
    // be used in a function that returns one.
    QString newAppDir()
    {
        const QString dir = m_dir.filePath(u"home%1"_s.arg(++m_dirs));
        if (!QDir().mkpath(dir)) qFatal("cannot create %s", qPrintable(dir));
        return dir;
    }

    // Reads the proxy's port at the moment of the call, so the proxy must already be listening.
    static void useProxy(ServerDirectory& directory, const SocksProxy& proxy)
    {
        ServerDirectory::Proxy settings;
        settings.useproxy = true;
        settings.SocksHost = "127.0.0.1"_ba;
        settings.SocksPort = proxy.port();
        directory.setProxy(settings);
    }

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them if it fails, so no test works with a
    // temporary folder that does not exist.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // --- the directory's response ------------------------------------------------

    void parsesResponse_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<Rows>("rows");

        // Only the first three blank-separated fields count: address, port and network. The
        // trailing 10 and 20 are dropped, and "somehost" is no dotted address, so its line gives
        // no row.
        QTest::newRow("dotted addresses only")
            << kHeader + "1.2.3.4 8888 NetA 10 20\nsomehost 8888 NetB\n"
            << Rows{{"1.2.3.4:8888", "NetA"}};
        // The heading needs no special case: its first field "IP" has no dots and fails the same
        // address check as a host name.
        QTest::newRow("order kept, heading skipped")
            << kHeader + "IP Port Network Users\n5.6.7.8 7777 NetC\n1.2.3.4 8888 NetA\n"
            << Rows{{"5.6.7.8:7777", "NetC"}, {"1.2.3.4:8888", "NetA"}};
        QTest::newRow("only after the last blank line")
            << kHeader + "1.1.1.1 1 A\n\r\n\r\n2.2.2.2 2 B\n"
            << Rows{{"2.2.2.2:2", "B"}};
        QTest::newRow("last line without line feed unused")
            << kHeader + "1.1.1.1 1 A\n3.3.3.3 3 C" << Rows{{"1.1.1.1:1", "A"}};
        // Lines end at the line feed alone, so the carriage return belongs to whichever field is
        // last: the network in the first line, the port in the second, which has no network.
        QTest::newRow("carriage return stays in the line")
            << kHeader + "1.2.3.4 8888 NetA\r\n1.2.3.5 8888\r\n"
            << Rows{{"1.2.3.4:8888", "NetA\r"}, {"1.2.3.5:8888\r", ""}};
        QTest::newRow("two blanks give an empty field") << kHeader + "1.2.3.4  8888 NetA\n"
                                                        << Rows{{"1.2.3.4:", "8888"}};
        QTest::newRow("address alone") << kHeader + "1.2.3.4\n" << Rows{{"1.2.3.4:", ""}};
        // The check counts dots in the first field and does not ask for digits. "1.2.3" has two
        // and "1.2.3.4.5" has four; the third line starts with a blank, so its first field is
        // empty. Only "a.b.c.d" has three.
        QTest::newRow("exactly three dots")
            << kHeader + "1.2.3 80 N\n1.2.3.4.5 80 N\n a.b.c.d 80 N\na.b.c.d 80 N\n"
            << Rows{{"a.b.c.d:80", "N"}};
        // The length is given because the text contains a zero byte, at which a plain literal
        // would end: 12 visible characters, three odd bytes and the line feed make 16.
        QTest::newRow("odd bytes kept") << kHeader + QByteArray("1.2.3.4 80 N\0\xff\x01\n", 16)
                                        << Rows{{"1.2.3.4:80", QByteArray("N\0\xff\x01", 4)}};
        // A bar separates address and network in "servers.ini", so one inside the address or port
        // drops the line, as in "80|x" and "a|.b.c.d". In the network name it is kept.
        QTest::newRow("bar in the first column skipped")
            << kHeader + "1.2.3.4 80|x N\na|.b.c.d 80 N\n5.6.7.8 90 N|et\n"
            << Rows{{"5.6.7.8:90", "N|et"}};
        QTest::newRow("status line not examined")
            << "HTTP/1.0 404 Not Found\r\n\r\n1.2.3.4 80 N\n"_ba << Rows{{"1.2.3.4:80", "N"}};
        // Without a carriage return and line feed twice in a row there is no body. The next case
        // shows that two bare line feeds do not count either.
        QTest::newRow("no blank line, no body") << "HTTP/1.0 200 OK\r\n1.2.3.4 80 N\n"_ba << Rows{};
        QTest::newRow("line-feed-only headers") << "HTTP/1.0 200 OK\n\n1.2.3.4 80 N\n"_ba << Rows{};
        QTest::newRow("empty") << QByteArray() << Rows{};
        // The last blank line is followed by nothing, so the body is empty and the row in front of
        // it is lost.
        QTest::newRow("blank line at the very end")
            << kHeader + "1.2.3.4 80 N\n\r\n\r\n"_ba << Rows{};
    }
    void parsesResponse()
    {
        QFETCH(QByteArray, response);
        QFETCH(Rows, rows);
        // The parser is a static function over the complete response, so these cases need no
        // socket or event loop.
        QCOMPARE(describe(ServerDirectory::parseDirectoryResponse(response)), describe(rows));
    }

    // --- "servers.ini" -----------------------------------------------------------

    void readsServersIni_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Rows>("rows");

        // Exactly as long as the reader allows, to test the limit itself; the cases with 'y' and
        // 'z' go far beyond it.
        const QByteArray longField(ServerList::kMaxLineLength, 'x');
        QTest::newRow("empty") << QByteArray() << Rows{};
        QTest::newRow("rows in order") << "1.2.3.4:8888|NetA\r\n5.6.7.8:7777|\r\n"_ba
                                       << Rows{{"1.2.3.4:8888", "NetA"}, {"5.6.7.8:7777", ""}};
        QTest::newRow("no bar: all is the address") << "host:1\r\n"_ba << Rows{{"host:1", ""}};
        // Here the network stops at the second bar, unlike in a directory response, where "N|et"
        // stays whole. A saved name with a bar therefore comes back shortened.
        QTest::newRow("second bar ends the network")
            << "a:1|N|junk|more\r\n"_ba << Rows{{"a:1", "N"}};
        QTest::newRow("empty line is an empty row")
            << "a:1|N\r\n\r\nb:2|M\r\n"_ba << Rows{{"a:1", "N"}, {}, {"b:2", "M"}};
        QTest::newRow("cut short: last line kept")
            << "a:1|N\r\nb:2|M"_ba << Rows{{"a:1", "N"}, {"b:2", "M"}};
        QTest::newRow("line feed alone ends a line")
            << "a:1|N\nb:2|M\n"_ba << Rows{{"a:1", "N"}, {"b:2", "M"}};
        // With the two cases above, all three line endings are covered. A carriage return followed
        // by a line feed must still count as one ending, or each line of a normal file would be
        // followed by an empty row.
        QTest::newRow("carriage return alone ends a line")
            << "a:1|N\rb:2|M\r"_ba << Rows{{"a:1", "N"}, {"b:2", "M"}};
        // Eight bytes counted by hand, since the text starts with a zero byte: three for the
        // address, the bar, two for the network and the line ending.
        QTest::newRow("odd bytes kept")
            << QByteArray("\0a\xff|\x01\x7f\r\n", 8)
            << Rows{{QByteArray("\0a\xff", 3), QByteArray("\x01\x7f", 2)}};
        // The line ending comes after the allowed length and must not count towards it. Otherwise
        // the row would be cut or a stray empty row would follow.
        QTest::newRow("longest line whole, CR LF dropped") << longField + "\r\nb:2|M\r\n"
                                                           << Rows{{longField, ""}, {"b:2", "M"}};
        // The cut falls before the bar, so the network is lost with the rest of the line. The
        // reader must skip to the line's end, or the remaining 'y' characters would turn up as
        // further rows.
        QTest::newRow("overlong line cut, next line intact")
            << QByteArray(100000, 'y') + "|N\r\nb:2|M\r\n"
            << Rows{{QByteArray(ServerList::kMaxLineLength, 'y'), ""}, {"b:2", "M"}};
        // The end of the file has to stop the skipping here, as there is no line ending to find.
        QTest::newRow("overlong last line without end")
            << "a:1|N\r\n"_ba + QByteArray(300000, 'z')
            << Rows{{"a:1", "N"}, {QByteArray(ServerList::kMaxLineLength, 'z'), ""}};
    }
    void readsServersIni()
    {
        QFETCH(QByteArray, file);
        QFETCH(Rows, rows);
        // The reader takes any open device, so a buffer in memory stands in for the file.
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(describe(ServerList::readServerList(buffer)), describe(rows));
    }

    // Writes ten lines more than the limit. The reader must stop at the limit with a complete last
    // row, so that a huge file cannot fill the memory.
    void hugeServersIniStopsAtTheRowLimit()
    {
        QByteArray file;
        const QByteArray line = "1.2.3.4:8888|N\r\n"_ba;
        file.reserve(line.size() * (ServerList::kMaxRows + 10));
        for (qsizetype i = 0; i < ServerList::kMaxRows + 10; ++i)
            file += line;
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const Rows rows = ServerList::readServerList(buffer);
        QCOMPARE(rows.size(), ServerList::kMaxRows);
        QCOMPARE(rows.last(), (ServerRow{"1.2.3.4:8888"_ba, "N"_ba}));
    }

    // What the walk could not connect to is named in the user's words.
    void addressProblems_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("problem"); // empty: usable
        QTest::newRow("usable") << "1.2.3.4:8888"_ba << QByteArray();
        QTest::newRow("host name, blank before the port") << "host: 7777"_ba << QByteArray();
        // The last colon divides host and port, so "a:b" is the host and 8888 the port.
        QTest::newRow("port after the last colon") << "a:b:8888"_ba << QByteArray();
        // Together with "port 0" and "port too high" this pins both ends of the range: 1 to 65535
        // inclusive.
        QTest::newRow("highest port") << "h:65535"_ba << QByteArray();
        QTest::newRow("empty") << QByteArray()
                               << "the line is empty; a server line reads host:port|network"_ba;
        QTest::newRow("no port") << "1.2.3.4"_ba
                                 << "\"1.2.3.4\" has no \":port\"; a server line reads "
                                    "host:port|network"_ba;
        QTest::newRow("no host") << ":8888"_ba
                                 << "\":8888\" has no host before the \":\""_ba;
        QTest::newRow("nothing after the colon") << "h:"_ba
                                                 << "\"h:\" has no port after the \":\""_ba;
        QTest::newRow("port not a number") << "h:88a8"_ba
                                           << "the port \"88a8\" of \"h:88a8\" is not a number"_ba;
        // A sign makes the port "not a number" and not a number out of range, so the check must
        // look at the digits before it looks at the value.
        QTest::newRow("negative port") << "h:-1"_ba
                                       << "the port \"-1\" of \"h:-1\" is not a number"_ba;
        QTest::newRow("port 0") << "h:0"_ba
                                << "the port \"0\" of \"h:0\" is not between 1 and 65535"_ba;
        QTest::newRow("port too high")
            << "h:65536"_ba
            << "the port \"65536\" of \"h:65536\" is not between 1 and 65535"_ba;
        // Too large for a 64-bit integer, yet made of digits only. It must be reported as out of
        // range; a conversion that overflows must neither wrap to a usable port nor turn it into
        // "not a number".
        QTest::newRow("port beyond 64 bits")
            << "h:99999999999999999999999"_ba
            << "the port \"99999999999999999999999\" of \"h:99999999999999999999999\" is not "
               "between 1 and 65535"_ba;
        // The quoted address is cut to 60 characters and "...", so one very long line cannot flood
        // the log.
        QTest::newRow("long line cut in the note")
            << QByteArray(100, 'x')
            << "\"" + QByteArray(60, 'x') +
                   "...\" has no \":port\"; a server line reads "
                   "host:port|network";
    }
    void addressProblems()
    {
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, problem);
        QCOMPARE(ServerList::addressProblem(address), problem);
    }

    // A bad line of "servers.ini" stays a row, and is reported with the file, its line
    // number and what is wrong, after the start-up lines.
    void badServersIniLinesAreNamed()
    {
        // The file must be in place before load(), which looks for it in the folder given to the
        // core. Its first line is good; the other three each have a different fault.
        const QString home = newAppDir();
        const QString path = ServerList::fileIn(home);
        QVERIFY(writeFile(path, "1.2.3.4:8888|NetA\r\nmy.host|NetB\r\n\r\n5.6.7.8:abc|\r\n"_ba));
        ClientCore core(home);
        QList<MessageLog::Line> lines;
        // Connected before load(), so a line logged too early would be caught by the check that
        // none has arrived yet.
        connect(&core.log(), &MessageLog::lineAdded, this,
                [&lines](const MessageLog::Line& line) { lines << line; });
        core.load();
        // Bad and empty lines still count as rows, which keeps the row order equal to the line
        // order of the file.
        QCOMPARE(core.servers().rows().size(), 4);
        // load() only keeps its notes; logServerListNotes() is what writes them to the log.
        QVERIFY(lines.isEmpty());
        core.logServerListNotes();
        // The message names the file with the platform's separators and in the file system's
        // encoding, so the expected text is built the same way.
        const QByteArray file = QFile::encodeName(QDir::toNativeSeparators(path));
        QByteArrayList texts;
        for (const MessageLog::Line& line : lines) {
            QCOMPARE(line.kind, int(MessageLog::Error));
            texts << line.text;
        }
        QCOMPARE(texts, (QByteArrayList{"<ERR>" + file +
                                            ", line 2: \"my.host\" has no \":port\"; a server "
                                            "line reads host:port|network",
                                        "<ERR>" + file +
                                            ", line 3: the line is empty; a server line reads "
                                            "host:port|network",
                                        "<ERR>" + file +
                                            ", line 4: the port \"abc\" of \"5.6.7.8:abc\" is "
                                            "not a number"}));
        // The first call used up the notes, so the second adds nothing to the three lines.
        core.logServerListNotes(); // said once
        QCOMPARE(lines.size(), 3);
    }

    // A file of nothing but bad lines gives a bounded report.
    void manyBadLinesAreCounted()
    {
        const QString path = ServerList::fileIn(newAppDir());
        QByteArray file;
        // Seven lines more than are reported one by one, which gives the "7 more lines" of the
        // summary.
        for (int i = 0; i < ServerList::kMaxLineNotes + 7; ++i)
            file += "nohost\r\n";
        QVERIFY(writeFile(path, file));
        ServerList list;
        const QByteArrayList notes = list.loadserverlist(path);
        // One note for each line up to the limit, then a single note that counts the rest.
        QCOMPARE(notes.size(), ServerList::kMaxLineNotes + 1);
        QVERIFY2(notes.first().endsWith(", line 1: \"nohost\" has no \":port\"; a server line "
                                        "reads host:port|network"),
                 notes.first().constData());
        QCOMPARE(notes.last(), QFile::encodeName(QDir::toNativeSeparators(path)) +
                                   ": 7 more lines that are not host:port");
        // A missing file is the normal state of a first start, so it gives no note, unlike a file
        // that exists but cannot be read.
        QVERIFY(list.loadserverlist(ServerList::fileIn(newAppDir())).isEmpty()); // missing
    }

    // A list the client could not load whole is never replaced by a save of what it has.
    void aListNotLoadedWholeIsNeverSavedOver()
    {
        const QString path = ServerList::fileIn(newAppDir());
        QByteArray file;
        // The remainder keeps the ports between 1000 and 60999 however large the row limit is.
        // Every line is then a usable address, and the one note expected below can only be about
        // the rows left out.
        for (qsizetype i = 0; i < ServerList::kMaxRows + 5; ++i)
            file += "10.0.0.1:" + QByteArray::number(1000 + i % 60000) + "|Net\r\n";
        QVERIFY(writeFile(path, file));
        ServerList list;
        QSignalSpy refused(&list, &ServerList::saveFailed);
        const QByteArrayList notes = list.loadserverlist(path);
        QCOMPARE(list.rows().size(), ServerList::kMaxRows);
        QVERIFY2(notes.size() == 1 && notes.first().contains("is not saved over it"),
                 notes.join('\n').constData());
        // The list remembers that its load was incomplete. The refusal must both return false and
        // emit saveFailed once, and the file must keep every byte.
        QVERIFY(!list.savelist(path));
        QCOMPARE(refused.size(), 1);
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), file);

        // A list that cannot be read at all (here a folder of that name) leaves the list
        // empty and says why, instead of loading as an empty list without a word.
        const QString folder = ServerList::fileIn(newAppDir());
        // A folder in place of the file exists but cannot be read as a list, whatever rights the
        // test runs with.
        QVERIFY(QDir().mkpath(folder));
        ServerList none;
        const QByteArrayList why = none.loadserverlist(folder);
        QCOMPARE(none.rows().size(), 0);
        QCOMPARE(why.size(), 1);
        QVERIFY2(why.first().contains("was not loaded"), why.first().constData());
    }

    // Covers a readable file and three paths that give no rows. In each case the rows from before
    // must be gone.
    void loadReplacesTheList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("file") << u"file"_s << Rows{{"a:1", "N"}, {"b:2", ""}};
        QTest::newRow("missing") << u"missing"_s << Rows{};
        QTest::newRow("a folder") << u"folder"_s << Rows{};
        // A pipe nobody writes to must not hold the start-up.
        QTest::newRow("a pipe") << u"fifo"_s << Rows{};
    }
    void loadReplacesTheList()
    {
        QFETCH(QString, how);
        QFETCH(Rows, rows);
        const QString path = ServerList::fileIn(newAppDir());
        if (how == "file"_L1) QVERIFY(writeFile(path, "a:1|N\r\nb:2|\r\n"_ba));
        if (how == "folder"_L1) QVERIFY(QDir().mkpath(path));
        // Opening a pipe for reading normally blocks until someone opens it for writing. If the
        // loader did that, this case would hang instead of failing.
        if (how == "fifo"_L1) QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

        ServerList list;
        // Two old rows, so that a loader that appends, or that returns early without clearing,
        // shows up in the comparison.
        list.setRows({kOldRow, kOldRow});
        // Attached after the old rows are set and before the load, so it checks that the model
        // announces the replacement to its views correctly.
        QAbstractItemModelTester tester(&list,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.loadserverlist(path);
        QCOMPARE(describe(list.rows()), describe(rows));
        QCOMPARE(list.rowCount(), int(rows.size()));
    }

    // --- "Save to Disk" ----------------------------------------------------------

    void saveWritesRowsAndReadsBack()
    {
        // The old file is longer than the new one: had it been overwritten in place, '#'
        // characters would remain after the last row.
        const QString path = ServerList::fileIn(newAppDir());
        // An older, longer file must be replaced whole.
        QVERIFY(writeFile(path, QByteArray(1000, '#')));
        ServerList list;
        // Holds an entirely empty row, a network with a bar and a row without a network, the three
        // cases where writing and reading back could disagree.
        const Rows rows{{"1.2.3.4:8888", "NetA"}, {}, {"5.6.7.8:7777", "Net|B"}, {"host:1", ""}};
        list.setRows(rows);
        QSignalSpy failed(&list, &ServerList::saveFailed);
        QVERIFY(list.savelist(path));
        QCOMPARE(failed.count(), 0);
        // Each row is address, bar, network, carriage return and line feed. The bar is written
        // even for empty fields, so the empty row becomes "|" and keeps its place.
        QCOMPARE(readAll(path), "1.2.3.4:8888|NetA\r\n|\r\n5.6.7.8:7777|Net|B\r\nhost:1|\r\n"_ba);

        ServerList again;
        again.loadserverlist(path);
        // Everything comes back in order, except what followed a "|" in a network name.
        Rows expected = rows;
        expected[2].network = "Net";
        QCOMPARE(describe(again.rows()), describe(expected));
    }

    // Each case breaks the save at a different point. All must return false, emit one message with
    // a reason and leave the rows in memory as they were.
    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("write fails midway") << u"limit"_s;
        QTest::newRow("target is a folder") << u"folder"_s;
        QTest::newRow("data folder missing") << u"missing"_s;
    }
    void failedSaveKeepsOldFile()
    {
        QFETCH(QString, how);
        const QString appdir = newAppDir();
        QString path = ServerList::fileIn(appdir);
        // 16 bytes repeated 20 times make 320, written before any limit applies. The comparison at
        // the end would notice even a partly overwritten file.
        const QByteArray oldBytes = "9.9.9.9:9|Kept\r\n"_ba.repeated(20);
        QVERIFY(writeFile(path, oldBytes));

        ServerList list;
        Rows rows;
        // 500 rows of at least 18 bytes are 9000 bytes or more, far past the 256 allowed below, so
        // the save cannot finish.
        for (int i = 0; i < 500; ++i)
            rows.append({"1.2.3." + QByteArray::number(i) + ":8888", "Net"});
        list.setRows(rows);
        QSignalSpy failed(&list, &ServerList::saveFailed);

        bool saved = true;
        if (how == "limit"_L1) {
            // The limit object lives only in this block, so it surrounds the save and not the
            // checks after it.
            FileSizeLimit limit(256);
            QVERIFY(limit.ok());
            saved = list.savelist(path);
        } else if (how == "folder"_L1) {
            // The file has to go first, because a folder cannot be created under a name that is
            // taken.
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(path));
            saved = list.savelist(path);
        } else {
            // No folder on this path exists, and the final check expects that a failed save leaves
            // nothing there.
            path = ServerList::fileIn(appdir + "/not/there"_L1);
            saved = list.savelist(path);
        }

        QVERIFY(!saved);
        QCOMPARE(failed.count(), 1);
        const QByteArray message = failed.at(0).at(0).toByteArray();
        QVERIFY2(message.contains("servers.ini"), message.constData());
        // The reason follows a colon, so a message ending in ": " would mean that the reason was
        // empty.
        QVERIFY2(!message.endsWith(": "), "a failed save must say why");
        QCOMPARE(describe(list.rows()), describe(rows));
        if (how == "limit"_L1) {
            QCOMPARE(readAll(path), oldBytes);
            // No half-written temporary file stays behind.
            QCOMPARE(QDir(appdir).entryList(QDir::Files | QDir::Hidden),
                     QStringList{u"servers.ini"_s});
        } else if (how == "folder"_L1) {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            QVERIFY(!QFileInfo::exists(path));
        }
    }

    // --- "Remove Selected" -------------------------------------------------------

    void removesSelected_data()
    {
        // Row numbers as they were before the removal, in any order, possibly repeated or out of
        // range.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QByteArray>("left"); // first letters of the rows that stay

        QTest::newRow("nothing selected") << QList<int>{} << "abcde"_ba;
        QTest::newRow("one") << QList<int>{2} << "abde"_ba;
        // Unsorted on purpose: removing row 0 moves "e" from 4 to 3, so a removal that does not
        // allow for the shift would miss it.
        QTest::newRow("first and last") << QList<int>{4, 0} << "bcd"_ba;
        QTest::newRow("apart") << QList<int>{1, 3} << "ace"_ba;
        QTest::newRow("a block and one more") << QList<int>{3, 1, 2, 0} << "e"_ba;
        // If the repeat were not dropped, "c" would go first and then "d", which has moved up to
        // row 2.
        QTest::newRow("same row twice") << QList<int>{2, 2} << "abde"_ba;
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4} << ""_ba;
        // Of the four numbers only 3 is a row, so just "d" goes; -1, 5 and 99 have no effect on
        // it.
        QTest::newRow("out of range ignored") << QList<int>{-1, 5, 99, 3} << "abce"_ba;
    }
    void removesSelected()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QByteArray, left);
        const Rows rows{{"a:1", "A"}, {"b:1", "B"}, {"c:1", "C"}, {"d:1", "D"}, {"e:1", "E"}};
        // Reduces a list to one letter per row, which is enough here as the addresses start with a
        // to e.
        auto firstLetters = [](const Rows& r) {
            QByteArray out;
            for (const ServerRow& row : r)
                out += row.address.left(1);
            return out;
        };

        // By row numbers.
        ServerList list;
        list.setRows(rows);
        // Checks that the model announces removals with matching ranges, including when the
        // selected rows are not adjacent.
        QAbstractItemModelTester tester(&list,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.removeSelected(selected);
        QCOMPARE(firstLetters(list.rows()), left);

        // By the view's selected indexes: both columns of a row, and nothing of another
        // model, as a selection model hands them over.
        ServerList byIndex;
        byIndex.setRows(rows);
        ServerList other;
        other.setRows(rows);
        // An index of another model and an invalid one come first. Were the model not compared,
        // the first would remove row 0 here, which several cases expect to stay.
        QModelIndexList indexes{other.index(0, 0), QModelIndex()};
        for (const int row : std::as_const(selected)) {
            // Both columns are passed, so each row arrives at least twice and must still be
            // removed only once.
            indexes << byIndex.index(row, ServerList::ServerNetworkColumn)
                    << byIndex.index(row, ServerList::ServerIpColumn);
        }
        byIndex.removeSelected(indexes);
        QCOMPARE(firstLetters(byIndex.rows()), left);
        QCOMPARE(other.rowCount(), 5);
    }

    // --- "Download List" over the network ---------------------------------------

    void downloadsList_data()
    {
        QTest::addColumn<bool>("viaProxy");
        QTest::newRow("direct") << false;
        QTest::newRow("through the SOCKS5 proxy") << true;
    }
    void downloadsList()
    {
        QFETCH(bool, viaProxy);
        DirectoryServer server;
        QVERIFY(server.listen());
        // The middle line is a host name without dots, so three lines arrive but only two become
        // rows.
        server.response = kHeader + "1.2.3.4 8888 NetA 10 20\nsomehost 8888 NetB\n"
                                    "5.6.7.8 7777 NetC 1 2\n";
        SocksProxy proxy;
        ServerList list;
        list.setRows({kOldRow});
        // Declared after the list it points to, so it is destroyed before the list.
        ServerDirectory directory(&list);
        if (viaProxy) {
            QVERIFY(proxy.listen());
            useProxy(directory, proxy);
        }
        directory.setDirectory("127.0.0.1"_ba, server.port());
        // The spies exist before the download starts, so no signal can be missed.
        QSignalSpy done(&directory, &ServerDirectory::listDownloaded);
        QSignalSpy failed(&directory, &ServerDirectory::downloadFailed);

        directory.downloadlist();
        // No event loop has run since the call. The progress, the first status and the emptied
        // list must therefore all be set by downloadlist() itself.
        QVERIFY(directory.isProgressVisible());
        QCOMPARE(directory.status(), "Connecting to 127.0.0.1..."_ba);
        QCOMPARE(directory.progressCaption(), "127.0.0.1 - serverlist"_ba);
        QVERIFY(list.rows().isEmpty()); // emptied when the download starts

        QVERIFY(done.wait(5000));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(server.connectionCount(), 1);
        QCOMPARE(server.request(1), kRequest);
        // The signal carries the number of rows taken over, not the number of lines received.
        QCOMPARE(done.at(0).at(0).toInt(), 2);
        QCOMPARE(describe(list.rows()),
                 describe(Rows{{"1.2.3.4:8888", "NetA"}, {"5.6.7.8:7777", "NetC"}}));
        QCOMPARE(directory.status(), "Download Complete!"_ba);
        QVERIFY(!directory.isProgressVisible());
        // Without these checks the case would also pass if the client ignored the proxy and
        // connected directly.
        if (viaProxy) {
            QCOMPARE(proxy.connectionCount(), 1);
            QCOMPARE(proxy.requestedHost(), "127.0.0.1"_ba);
            QCOMPARE(proxy.requestedPort(), server.port());
        }
    }

    void statusCountsArrivals()
    {
        DirectoryServer server;
        QVERIFY(server.listen());
        // The server takes the request but stays silent, so the test decides when each piece of
        // the answer is sent.
        server.answerRequests = false;
        ServerList list;
        ServerDirectory directory(&list);
        directory.setDirectory("127.0.0.1"_ba, server.port());
        QSignalSpy requested(&server, &DirectoryServer::requestReceived);
        QSignalSpy done(&directory, &ServerDirectory::listDownloaded);

        directory.downloadlist();
        QVERIFY(requested.wait(5000));
        QTRY_COMPARE_WITH_TIMEOUT(directory.status(), "Requesting Serverlist"_ba, 5000);

        // A line split across arrivals, and a last piece without its line feed.
        const QByteArrayList pieces{"HTTP/1.0 200 OK\r\n", "\r\n1.2.3.4 88", "88 NetA 10\n5.6",
                                    ".7.8 7777 NetC\n", "9.9.9.9 1 Cut"};
        QByteArray dots;
        // Waiting for the status after each piece keeps them apart. Sent in one go, TCP could
        // deliver several as one arrival, and there would be fewer dots than pieces.
        for (const QByteArray& piece : pieces) {
            server.sendToClient(1, piece);
            dots += '.';
            QTRY_COMPARE_WITH_TIMEOUT(directory.status(), "Downloading Serverlist" + dots, 5000);
            // Rows appear only when the directory closes the connection, never piece by piece.
            QVERIFY(list.rows().isEmpty());
        }
        server.closeClient(1);
        QVERIFY(done.wait(5000));
        QCOMPARE(directory.status(), "Download Complete!"_ba);
        QCOMPARE(describe(list.rows()),
                 describe(Rows{{"1.2.3.4:8888", "NetA"}, {"5.6.7.8:7777", "NetC"}}));
    }

    void downloadOutcomes_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QByteArray>("response");
        // Number of response bytes the server sends before it closes; -1 sends the whole response.
        QTest::addColumn<qint64>("closeAfter");
        QTest::addColumn<bool>("keepOpen");
        // 0 keeps the client's own limit.
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<Rows>("rows");

        const QByteArray twoRows = kHeader + "1.1.1.1 1 A\n2.2.2.2 2 B\n";
        QByteArray big = kHeader;
        // More than 300 KB against the 64 KB limit of the case that uses it, so the limit is
        // reached long before the server has sent everything.
        while (big.size() < 300 * 1024)
            big += "1.1.1.1 8888 Net 1 2 3\n";

        QTest::newRow("connection refused")
            << true << QByteArray() << qint64(-1) << false << 0 << true << Rows{};
        // A connection that closes early is not a failure: the download completes with no rows,
        // and the old row is gone all the same.
        QTest::newRow("closed without an answer")
            << false << QByteArray() << qint64(-1) << false << 0 << false << Rows{};
        QTest::newRow("cut inside the headers")
            << false << twoRows << qint64(10) << false << 0 << false << Rows{};
        // Five bytes of the second line, "2.2.2", get through. Without a line feed they are
        // dropped, and the complete first row is kept.
        QTest::newRow("cut inside the second row")
            << false << twoRows << qint64(twoRows.indexOf("2.2.") + 5) << false << 0 << false
            << Rows{{"1.1.1.1:1", "A"}};
        // The limit is inclusive. The next case lowers it by one byte, which turns the same answer
        // into a failure without any rows.
        QTest::newRow("exactly the size limit")
            << false << twoRows << qint64(-1) << false << int(twoRows.size()) << false
            << Rows{{"1.1.1.1:1", "A"}, {"2.2.2.2:2", "B"}};
        QTest::newRow("one byte over the size limit")
            << false << twoRows << qint64(-1) << false << int(twoRows.size() - 1) << true << Rows{};
        // The directory never stops: the client must hang up instead of collecting.
        QTest::newRow("oversized and never closed")
            << false << big << qint64(-1) << true << 64 * 1024 << true << Rows{};
    }
    void downloadOutcomes()
    {
        QFETCH(bool, refused);
        QFETCH(QByteArray, response);
        QFETCH(qint64, closeAfter);
        QFETCH(bool, keepOpen);
        QFETCH(int, maxBytes);
        QFETCH(bool, fails);
        QFETCH(Rows, rows);

        DirectoryServer server;
        QVERIFY(server.listen());
        server.response = response;
        server.closeAfter = closeAfter;
        server.closeWhenDone = !keepOpen;
        ServerList list;
        list.setRows({kOldRow});
        ServerDirectory directory(&list);
        // Cuts the time the error stays on display, since the test waits for isRunning() to turn
        // false and the progress to close.
        directory.errorDisplaySeconds = 0.01;
        if (maxBytes > 0) directory.maxResponseBytes = maxBytes;
        // For a refused connection the client gets a port nobody listens on; the server object is
        // then not contacted.
        const quint16 port = refused ? closedPort() : server.port();
        QVERIFY(port != 0);
        directory.setDirectory("127.0.0.1"_ba, port);
        QSignalSpy statuses(&directory, &ServerDirectory::statusChanged);
        QSignalSpy done(&directory, &ServerDirectory::listDownloaded);
        QSignalSpy failed(&directory, &ServerDirectory::downloadFailed);
        QSignalSpy closed(&directory, &ServerDirectory::progressClosed);

        directory.downloadlist();
        QTRY_VERIFY_WITH_TIMEOUT(!directory.isRunning(), 10000);
        QCOMPARE(closed.count(), 1);
        // Exactly one of the two signals must come, and only once, however the connection ended.
        QCOMPARE(failed.count(), fails ? 1 : 0);
        QCOMPARE(done.count(), fails ? 0 : 1);
        QVERIFY(!statuses.isEmpty());
        QCOMPARE(statuses.last().at(0).toByteArray(),
                 fails ? kErrorStatus : "Download Complete!"_ba);
        QCOMPARE(describe(list.rows()), describe(rows));
        if (!refused) {
            QCOMPARE(server.request(1), kRequest);
            // Matters most for the server that keeps the connection open: there the closing can
            // only come from the client.
            QTRY_VERIFY_WITH_TIMEOUT(!server.clientConnected(1), 5000);
        }
    }

    void proxyFailuresShowTheError_data()
    {
        QTest::addColumn<QByteArray>("host");
        // The SOCKS5 reply code the proxy gives to CONNECT: 0 means success, 5 connection refused.
        // With the host name it stays 0, and the failure comes from the name not resolving.
        QTest::addColumn<int>("connectReply");
        QTest::addColumn<QByteArray>("because");
        // A name goes to the proxy to resolve; this one resolves none.
        QTest::newRow("host name") << "directory.test"_ba << 0 << "4 Host unreachable"_ba;
        QTest::newRow("CONNECT refused") << "127.0.0.1"_ba << 5 << "Connection refused"_ba;
    }
    void proxyFailuresShowTheError()
    {
        QFETCH(QByteArray, host);
        QFETCH(int, connectReply);
        QFETCH(QByteArray, because);
        DirectoryServer server;
        QVERIFY(server.listen());
        server.response = kHeader + "1.2.3.4 80 N\n";
        SocksProxy proxy;
        QVERIFY(proxy.listen());
        proxy.connectReply = quint8(connectReply);
        ServerList list;
        ServerDirectory directory(&list);
        directory.errorDisplaySeconds = 0.01;
        useProxy(directory, proxy);
        directory.setDirectory(host, server.port());
        QSignalSpy failed(&directory, &ServerDirectory::downloadFailed);

        directory.downloadlist();
        QVERIFY(failed.wait(5000));
        QCOMPARE(directory.status(), kErrorStatus);
        QVERIFY(directory.isProgressVisible()); // the error stays readable for a moment
        const QByteArray message = failed.at(0).at(0).toByteArray();
        QVERIFY2(message.contains(because), message.constData());
        QTRY_VERIFY_WITH_TIMEOUT(!directory.isProgressVisible(), 5000);
        // After a proxy failure the client must not fall back to a direct connection, which would
        // go round the user's proxy setting.
        QCOMPARE(server.connectionCount(), 0);
        QVERIFY(list.rows().isEmpty());
        QCOMPARE(proxy.requestedHost(1), host);
        // SOCKS5 address types: 1 is an IPv4 address, 3 a domain name. A type 3 request shows that
        // the client left the name to the proxy and did not look it up itself.
        QCOMPARE(proxy.requestedAddressType(1), host == "127.0.0.1" ? 1 : 3);
    }

    void noDirectoryContactsNothing()
    {
        DirectoryServer server;
        QVERIFY(server.listen());
        server.response = kHeader + "1.2.3.4 80 N\n";
        SocksProxy proxy;
        QVERIFY(proxy.listen());
        ServerList list;
        list.setRows({kOldRow});
        ServerDirectory directory(&list);
        directory.errorDisplaySeconds = 0.01;
        useProxy(directory, proxy);
        // The proxy and the port are usable, so the absent host is the only thing that can stop
        // the download.
        directory.setDirectory(QByteArray(), server.port());
        QSignalSpy failed(&directory, &ServerDirectory::downloadFailed);
        QSignalSpy shown(&directory, &ServerDirectory::progressShown);

        directory.downloadlist();
        // The connector was never asked to connect, and the user's list is untouched.
        QCOMPARE(directory.napigator()->State(), 0);
        QCOMPARE(directory.napigator()->SockState(), 0);
        // Checked without waiting, so the failure must be reported before downloadlist() returns.
        QCOMPARE(failed.count(), 1);
        const QByteArray message = failed.at(0).at(0).toByteArray();
        QVERIFY2(message.contains("directoryhost"), message.constData());
        QCOMPARE(shown.count(), 1);
        // The status shows the full message and not the general connection error, because the user
        // has to change a setting.
        QCOMPARE(directory.status(), message);
        QTRY_VERIFY_WITH_TIMEOUT(!directory.isProgressVisible(), 5000);
        QCOMPARE(describe(list.rows()), describe(Rows{kOldRow}));

        // Once configured, the next download is the proxy's first connection.
        directory.setDirectory("127.0.0.1"_ba, server.port());
        QSignalSpy done(&directory, &ServerDirectory::listDownloaded);
        directory.downloadlist();
        QVERIFY(done.wait(5000));
        // One connection in total shows that the first attempt never reached the proxy.
        QCOMPARE(proxy.connectionCount(), 1);
        QCOMPARE(server.connectionCount(), 1);
    }

    void noDirectoryIsLogged()
    {
        // A fresh folder holds no settings, so the core starts without a directory host.
        ClientCore core(newAppDir());
        QList<MessageLog::Line> lines;
        connect(&core.log(), &MessageLog::lineAdded, this,
                [&lines](const MessageLog::Line& line) { lines << line; });
        core.directory().errorDisplaySeconds = 0.01;
        core.directory().downloadlist();
        // Logged within the call, once. This covers the link from the directory's failure to the
        // core's message log.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).kind, int(MessageLog::Error));
        QVERIFY2(lines.at(0).text.contains("directoryhost"), lines.at(0).text.constData());
        QTRY_VERIFY_WITH_TIMEOUT(!core.directory().isRunning(), 5000);
    }

    void restartDropsTheRunningDownload()
    {
        DirectoryServer slow;
        QVERIFY(slow.listen());
        // Keeps the first download waiting for its answer, so it is certainly still running when
        // the second starts.
        slow.answerRequests = false;
        DirectoryServer fast;
        QVERIFY(fast.listen());
        fast.response = kHeader + "2.2.2.2 2 Fast\n";
        ServerList list;
        ServerDirectory directory(&list);
        directory.setDirectory("127.0.0.1"_ba, slow.port());
        QSignalSpy requested(&slow, &DirectoryServer::requestReceived);
        QSignalSpy done(&directory, &ServerDirectory::listDownloaded);

        directory.downloadlist();
        // Once the request has arrived, the first connection is fully set up and there is
        // something to drop.
        QVERIFY(requested.wait(5000));
        directory.setDirectory("127.0.0.1"_ba, fast.port());
        directory.downloadlist();
        // The client itself must close the old connection; the slow server does not do so until
        // later.
        QTRY_VERIFY_WITH_TIMEOUT(!slow.clientConnected(1), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
        QCOMPARE(describe(list.rows()), describe(Rows{{"2.2.2.2:2", "Fast"}}));
        // What the dropped directory still sends reaches nobody.
        slow.sendToClient(1, kHeader + "1.1.1.1 1 Slow\n");
        slow.closeClient(1);
        QVERIFY(!directory.isRunning());
        QCOMPARE(done.count(), 1);
    }

    void cancelFromInsideAStatusChange()
    {
        DirectoryServer server;
        QVERIFY(server.listen());
        server.answerRequests = false;
        ServerList list;
        list.setRows({kOldRow});
        ServerDirectory directory(&list);
        directory.setDirectory("127.0.0.1"_ba, server.port());
        // The handler calls cancel() while the directory is still in the middle of handling
        // received data, so the code that emitted the status must cope with the download being
        // gone when it returns.
        connect(&directory, &ServerDirectory::statusChanged, this,
                [&directory](const QByteArray& status) {
                    // "Downloading" matches the status of arriving data but not "Download
                    // Complete!", so the cancel comes at the first piece.
                    if (status.startsWith("Downloading")) directory.cancel();
                });
        QSignalSpy requested(&server, &DirectoryServer::requestReceived);
        QSignalSpy done(&directory, &ServerDirectory::listDownloaded);
        QSignalSpy closed(&directory, &ServerDirectory::progressClosed);

        directory.downloadlist();
        QVERIFY(requested.wait(5000));
        // A complete row is sent, so an empty list afterwards shows that cancelling discards data
        // already received.
        server.sendToClient(1, kHeader + "1.2.3.4 80 N\n");
        QVERIFY(closed.wait(5000));
        QVERIFY(!directory.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!server.clientConnected(1), 5000);
        QCOMPARE(done.count(), 0);
        // Cancelling does not bring back the row that was removed when the download started.
        QVERIFY(list.rows().isEmpty());
    }
};

// Creates the application object, whose event loop the sockets, timers and signal waits depend on,
// and then runs the tests. The moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TstServerList)
#include "tst_serverlist.moc"
