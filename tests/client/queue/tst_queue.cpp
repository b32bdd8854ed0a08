// SPDX-License-Identifier: GPL-3.0-or-later

// The download manager's table and its file "TRW.que": what a save writes, what a load
// reads back, and what damaged or unwritable files do.
#include "client/messages/messagelog.h"
#include "client/queue/downloadqueue.h"
#include "client/queue/queuemodel.h"
#include "filesizelimit.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// One line per category and per entry, so a table of cases compares whole contents.
QByteArray summary(const QueueModel& model)
{
    // With no categories this first line is "categories=" and nothing more, which is what the
    // cases for an empty or nameless file expect.
    QByteArray out = "categories=" + model.categories().join('|');
    // Rows come out in table order, not sorted by category. The number behind the slash stays
    // empty for an entry that was added and not yet read back from the file, so such a row starts
    // with "2/ [" instead of "2/1 [".
    for (const QueueEntry& e : model.entries())
        out += "\n" + QByteArray::number(e.category) + '/' + e.nr + " [" + e.filename + "] [" +
               e.user + "] [" + e.server + "] " + e.key;
    return out;
}

// The order of the members matters: queue is built last, from dir and log, and goes first. Its
// destructor may still write the file and log a line, so the folder, the log and the list of lines
// must outlive it.
struct Home
{
    QTemporaryDir dir;
    MessageLog log;
    // Lines are kept in the order they were logged, so a test can check both that nothing was said
    // and how many times something was.
    QByteArrayList lines;
    DownloadQueue queue{dir.path(), log};

    Home()
    {
        // This runs after queue is built, so a line logged during its construction would not be
        // collected.
        QObject::connect(&log, &MessageLog::lineAdded,
                         [this](const MessageLog::Line& line) { lines << line.text; });
    }
    // The path is asked of the queue itself, so that a file a test prepares is the very one that a
    // load opens.
    QString path() const { return queue.filePath(); }
};

} // namespace

class TstQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveAndLoadKeepCategoriesEntriesAndOrder();
    void theSingleCategoryFileByteForByte();
    void aLargeQueueComesBackWhole();
    void loadReadsWhatTheFileHolds_data();
    void loadReadsWhatTheFileHolds();
    void refusedFilesLoadNothingAndAreReplacedByTheNextSave_data();
    void refusedFilesLoadNothingAndAreReplacedByTheNextSave();
    void failedSaveKeepsTheOldFileAndTheTable();
    void theLongestEntryAResultMakesComesBackWhole();
    void aFileThatDidNotLoadIsNeverSavedOver_data();
    void aFileThatDidNotLoadIsNeverSavedOver();
    void whatTheReaderWouldNotTakeBackIsNotWritten_data();
    void whatTheReaderWouldNotTakeBackIsNotWritten();
    void removingACategoryRenumbersTheOnesBehind();
    void keysAreUniqueAcrossCategories();
    void categoryNamesTheFileGivesBack_data();
    void categoryNamesTheFileGivesBack();
    void everyEditIsOnDiskWithoutAClose();
    void anEditNotYetWrittenIsWrittenWhenTheQueueGoes();
};

// The first save writes a table that was edited in memory, and the load then reads that file back
// into the same model. What changes between the two is the grouping of the rows and their numbers.
void TstQueue::saveAndLoadKeepCategoriesEntriesAndOrder()
{
    Home h;
    QueueModel& all = h.queue.all();
    // "empty" stands between two categories that have entries. Its section must still be written,
    // as a header with nothing under it, or "video" could not be checked to keep the number 3.
    for (const char* name : {"music", "empty", "video"})
        all.addCategory(name);
    // Table order interleaves the categories; each section keeps its own order.
    QCOMPARE(all.addEntry(1, R"("C:\m\a.mp3" 100 s1:8888)", "a.mp3", "ann", "s1:8888"),
             QueueModel::AddResult::Added);
    QCOMPARE(all.addEntry(3, R"("C:\v\clip.avi" 300 s2:7777)", "clip.avi", "vic", "s2:7777"),
             QueueModel::AddResult::Added);
    QCOMPARE(all.addEntry(1, R"("C:\m\b.mp3" 200 s1:8888)", "b.mp3", "bob", "s1:8888"),
             QueueModel::AddResult::Added);
    QCOMPARE(all.rowCount(), 3);
    QCOMPARE(all.headerData(QueueModel::UsernameColumn, Qt::Horizontal), QVariant(u"Username"_s));
    // Row 1 is the clip, added second. Its category shows as "3", while its own number is blank:
    // an entry gets a number when it is read from the file, not when it is added.
    QCOMPARE(all.index(1, QueueModel::CategoryColumn).data(), QVariant(u"3"_s));
    QCOMPARE(all.index(1, QueueModel::NrColumn).data(), QVariant(QString()));

    QVERIFY(h.queue.sQuery_Click());
    // An entry line is its number, "=", the key, a blank and the user. Numbering starts again at 1
    // in each section, so b.mp3 is 2 under [1] although it was the third row of the table.
    QCOMPARE(readFile(h.path()), QByteArray("[QUERYNAMES]\r\n1=music\r\n2=empty\r\n3=video\r\n"
                                            "[1]\r\n"
                                            "1=\"C:\\m\\a.mp3\" 100 s1:8888 ann\r\n"
                                            "2=\"C:\\m\\b.mp3\" 200 s1:8888 bob\r\n"
                                            "[2]\r\n"
                                            "[3]\r\n"
                                            "1=\"C:\\v\\clip.avi\" 300 s2:7777 vic\r\n"));

    // The load replaces the rows with the order of the file. The clip moves from row 1 to the end,
    // behind both music entries, and the numbers are now filled in.
    h.queue.lQuery_Click();
    QCOMPARE(summary(all), QByteArray("categories=music|empty|video\n"
                                      "1/1 [a.mp3] [ann] [s1:8888] \"C:\\m\\a.mp3\" 100 s1:8888\n"
                                      "1/2 [b.mp3] [bob] [s1:8888] \"C:\\m\\b.mp3\" 200 s1:8888\n"
                                      "3/1 [clip.avi] [vic] [s2:7777] \"C:\\v\\clip.avi\" 300 "
                                      "s2:7777"));
    // Categories are counted from 1, as in the file, so this asks for "music".
    const std::vector<QueueEntry> music = all.entriesOf(1);
    QCOMPARE(music.size(), size_t(2));
    QCOMPARE(music[1].nr, QByteArray("2"));
    QVERIFY(all.entriesOf(2).empty());
    QVERIFY(h.lines.isEmpty());
}

void TstQueue::theSingleCategoryFileByteForByte()
{
    // The folder name holds a blank, so the path can be told from the size only by its quotes. The
    // file name is the part behind the last backslash, the server follows the size, and the user
    // comes last.
    const QByteArray file = "[QUERYNAMES]\r\n1=music\r\n[1]\r\n"
                            "1=\"C:\\My Music\\song.mp3\" 4096 host:8888 nick\r\n";
    Home h;
    QVERIFY(writeFile(h.path(), file));
    h.queue.lQuery_Click();
    QCOMPARE(summary(h.queue.all()),
             QByteArray("categories=music\n1/1 [song.mp3] [nick] [host:8888] "
                        "\"C:\\My Music\\song.mp3\" 4096 host:8888"));
    // With the old file gone, the bytes compared below can only come from the save.
    QVERIFY(QFile::remove(h.path()));
    QVERIFY(h.queue.sQuery_Click());
    QCOMPARE(readFile(h.path()), file);
}

// Thousands of kept files load in one reading of the file, all of them.
void TstQueue::aLargeQueueComesBackWhole()
{
    Home h;
    QueueModel& all = h.queue.all();
    all.addCategory("a");
    all.addCategory("b");
    constexpr int kEntries = 20000;
    for (int i = 0; i < kEntries; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Even numbers go to category 1 and odd ones to category 2, so the table alternates
        // between them and the save has to gather two sections of 10,000 lines each.
        QCOMPARE(all.addEntry(1 + i % 2, "\"C:\\music\\" + n + ".mp3\" " + n + " s:1", n + ".mp3",
                              "u" + n, "s:1"),
                 QueueModel::AddResult::Added);
    }
    QVERIFY(h.queue.sQuery_Click());
    const QByteArray saved = readFile(h.path());
    h.queue.lQuery_Click();
    QCOMPARE(all.rowCount(), kEntries);
    // The last odd number is 19999, which is the 10,000th entry of category 2. Checking the last
    // number and its user together shows that no line was skipped or shifted on the way.
    QCOMPARE(all.entriesOf(2).back().nr, QByteArray::number(kEntries / 2));
    QCOMPARE(all.entriesOf(2).back().user, "u" + QByteArray::number(kEntries - 1));
    // The table is now grouped by category, no longer alternating. Saving it must still give the
    // same bytes, since the order inside a section did not change.
    QVERIFY(h.queue.sQuery_Click());
    QVERIFY(readFile(h.path()) == saved);
    QVERIFY(h.lines.isEmpty());
}

void TstQueue::loadReadsWhatTheFileHolds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");
    // This ends inside the names section, so a case that appends "2=b" adds a second category, and
    // one that appends "[1]" begins the entries.
    const QByteArray names = "[QUERYNAMES]\r\n1=a\r\n";

    // Number 3 is missing, so reading the names ends after "b". Category 4 is then unknown, and
    // its section is not read although it holds a complete entry.
    QTest::newRow("names stop at a gap")
        << QByteArray(
               "[QUERYNAMES]\r\n1=a\r\n2=b\r\n4=d\r\n[1]\r\n[2]\r\n[4]\r\n1=\"x\" 1 s:1 u\r\n")
        << QByteArray("categories=a|b");
    // An empty value counts like a missing number: "c" behind it is lost as well.
    QTest::newRow("an empty name ends the names")
        << QByteArray("[QUERYNAMES]\r\n1=a\r\n2=\r\n3=c\r\n") << QByteArray("categories=a");
    // The length of 30 is given because the literal holds a NUL, where a plain conversion from a C
    // string would stop. The value is cut at the NUL, which leaves it empty and so ends the names.
    QTest::newRow("a name that starts with NUL ends the names")
        << QByteArray("[QUERYNAMES]\r\n1=a\r\n2=\0b\r\n3=c\r\n", 30) << QByteArray("categories=a");
    // The same rule as for names: 2 is missing, so the entry under 3 is not loaded.
    QTest::newRow("entries stop at a gap")
        << names + "[1]\r\n1=\"x\" 1 s:1 u\r\n3=\"y\" 1 s:1 u\r\n"
        << QByteArray("categories=a\n1/1 [x] [u] [s:1] \"x\" 1 s:1");
    // An entry line is not held to the profile reader's 254-character values.
    QTest::newRow("a line beyond 254 characters reads whole")
        << names + "[1]\r\n1=\"" + QByteArray(240, 'p') + "\" 4096 host:8888 nick\r\n"
        << "categories=a\n1/1 [" + QByteArray(240, 'p') + "] [nick] [host:8888] \"" +
               QByteArray(240, 'p') + "\" 4096 host:8888";
    // A repeated key is skipped without ending the section. In category b the first line is a
    // duplicate of one in category a, and "y" behind it still loads. It keeps the number 2 that
    // the file gave it, hence "2/2" for the only entry there.
    QTest::newRow("the same key twice keeps the first")
        << names + "2=b\r\n[1]\r\n1=\"x\" 1 s:1 first\r\n2=\"x\" 1 s:1 again\r\n"
                   "[2]\r\n1=\"x\" 1 s:1 third\r\n2=\"y\" 1 s:1 other\r\n"
        << QByteArray("categories=a|b\n1/1 [x] [first] [s:1] \"x\" 1 s:1\n"
                      "2/2 [y] [other] [s:1] \"y\" 1 s:1");
    // A number given twice, or a section given twice, reads as its first occurrence.
    QTest::newRow("the same number twice keeps the first")
        << QByteArray("[QUERYNAMES]\r\n1=a\r\n1=z\r\n2=b\r\n[1]\r\n1=\"x\" 1 s:1 first\r\n"
                      "1=\"y\" 1 s:1 again\r\n2=\"w\" 1 s:1 u\r\n")
        << QByteArray("categories=a|b\n1/1 [x] [first] [s:1] \"x\" 1 s:1\n"
                      "1/2 [w] [u] [s:1] \"w\" 1 s:1");
    // The second [1] is not merged into the first either: its number 2 would fit behind the first
    // section's 1, and yet "z" does not appear.
    QTest::newRow("the same section twice keeps the first")
        << names + "[1]\r\n1=\"x\" 1 s:1 u\r\n[1]\r\n1=\"y\" 1 s:1 u\r\n2=\"z\" 1 s:1 u\r\n"
        << QByteArray("categories=a\n1/1 [x] [u] [s:1] \"x\" 1 s:1");
    // A missing [1] does not end the reading as a missing number does. Section [2] is still found
    // and its entry loads under category 2.
    QTest::newRow("a missing section is an empty category")
        << QByteArray("[QUERYNAMES]\r\n1=a\r\n2=b\r\n[2]\r\n1=\"C:\\z\" 5 s:1 u\r\n")
        << QByteArray("categories=a|b\n2/1 [z] [u] [s:1] \"C:\\z\" 5 s:1");
    // The sections to read follow from the names, so without names the entry under [1] is out of
    // reach.
    QTest::newRow("entries without names are not read")
        << QByteArray("[1]\r\n1=\"x\" 1 s:1 u\r\n") << QByteArray("categories=");
    // The first character is taken for the opening quote and dropped, whatever it is, so "plain"
    // becomes "lain". Size and server are empty, and the key therefore ends in the two blanks that
    // would have stood before them.
    QTest::newRow("a line without quotes is a path only")
        << names + "[1]\r\n1=plain\r\n"
        << QByteArray("categories=a\n1/1 [lain] [] [] \"lain\"  ");
    // The literal is split behind \xe4 because a hex escape takes in all hex digits that follow,
    // and the "d" would become part of it. NULs end the category name and the user, so "zz" and
    // "x" do not show up, while the byte above ASCII inside the path comes through unchanged.
    static const char binary[] = "\x00\xff\x01\r\n[QUERYNAMES]\r\n1=a\x00zz\r\n\xfe\xfe\r\n[1]\r\n"
                                 "1=\"b\xe4"
                                 "d\" 7 s:1 u\x00x\r\n\x00\x00";
    // One is taken off sizeof for the terminator that the compiler adds. The NULs inside the data
    // count, which strlen would not allow.
    QTest::newRow("binary around the sections") << QByteArray(binary, sizeof binary - 1)
                                                << QByteArray("categories=a\n1/1 [b\xe4"
                                                              "d] [u] [s:1] \"b\xe4"
                                                              "d\" 7 s:1");
    // An empty file is a valid queue without categories: it is not refused and nothing is logged.
    QTest::newRow("empty file") << QByteArray() << QByteArray("categories=");
}

void TstQueue::loadReadsWhatTheFileHolds()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    Home h;
    QVERIFY(writeFile(h.path(), file));
    // A load must replace the table, not add to it. If it kept what was there, "stale" would show
    // up in the summary of each case.
    h.queue.all().addCategory("stale");
    h.queue.lQuery_Click();
    QCOMPARE(summary(h.queue.all()), expected);
    // Gaps, duplicates and stray bytes are passed over in silence; a log line is for a file that
    // is refused as a whole.
    QVERIFY(h.lines.isEmpty());
}

void TstQueue::refusedFilesLoadNothingAndAreReplacedByTheNextSave_data()
{
    // The row carries a word and not a path, because the folder the object is made in exists only
    // once the test function has built its Home.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message");
    // A reader that opened it would wait for a writer forever.
    QTest::newRow("a FIFO") << u"fifo"_s
                            << QByteArray("<ERR>TRW.que was not loaded, it is not a regular "
                                          "file; the next save replaces it.");
    // The save must replace the link, never write through it.
    QTest::newRow("a link to a FIFO")
        << u"link"_s
        << QByteArray("<ERR>TRW.que was not loaded, it is not a regular file; the next save "
                      "replaces it.");
    QTest::newRow("a folder") << u"folder"_s
                              << QByteArray("<ERR>TRW.que was not loaded, it is not a regular "
                                            "file; the next save replaces it.");
}

void TstQueue::refusedFilesLoadNothingAndAreReplacedByTheNextSave()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, message);
    Home h;
    if (kind == u"fifo"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(h.path()).constData(), 0600), 0);
    } else if (kind == u"link"_s) {
        // The pipe lies beside the queue file under another name, so the test can look later
        // whether it outlived the save.
        const QString fifo = h.dir.filePath(u"pipe"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, h.path()));
    } else {
        QVERIFY(QDir().mkdir(h.path()));
    }
    // Nobody writes to the pipe, so a load that opened it in the usual way would hang here and the
    // test would not get to its checks.
    h.queue.lQuery_Click();
    QCOMPARE(h.queue.all().categoryCount(), 0);
    QCOMPARE(h.lines, QByteArrayList{message});
    // The submenu's reading says nothing more and finds no categories.
    QVERIFY(h.queue.loadQuery().isEmpty());
    QCOMPARE(h.lines.size(), 1);

    h.queue.all().addCategory("fresh");
    if (kind == u"folder"_s) {
        // A folder is not replaced; the save says so and the client goes on.
        QVERIFY(!h.queue.sQuery_Click());
        // One line comes from the refused load and one from the failed save. The checks behind
        // this block need a regular file, which a folder at that path does not give.
        QCOMPARE(h.lines.size(), 2);
        return;
    }
    QVERIFY(h.queue.sQuery_Click());
    QVERIFY(QFileInfo(h.path()).isFile());
    // isFile() follows links and would also be true for a link to a regular file, so the link has
    // to be ruled out separately.
    QVERIFY(!QFileInfo(h.path()).isSymLink());
    if (kind == u"link"_s) QVERIFY(QFileInfo(h.dir.filePath(u"pipe"_s)).exists());
    QCOMPARE(readFile(h.path()), QByteArray("[QUERYNAMES]\r\n1=fresh\r\n[1]\r\n"));
}

void TstQueue::failedSaveKeepsTheOldFileAndTheTable()
{
    Home h;
    // Two entries are needed: one is removed while saving fails, and the other shows what the
    // table looks like afterwards.
    const QByteArray old = "[QUERYNAMES]\r\n1=a\r\n[1]\r\n1=\"x\" 1 s:1 u\r\n2=\"y\" 2 s:1 u\r\n";
    QVERIFY(writeFile(h.path(), old));
    h.queue.lQuery_Click();
    h.queue.all().addCategory("added since");
    {
        // The first header and its line end take 14 bytes, so 16 are used up within the first name
        // line and no save can finish. The limit is tied to this block, because the last part of
        // the test needs saving to work again.
        FileSizeLimit limit(16);
        QVERIFY(limit.ok());
        QVERIFY(!h.queue.sQuery_Click());
        // Removing an entry saves and loads; reading the old file back would undo both
        // the removal and the category added since.
        h.queue.removeEntry("\"x\" 1 s:1");
    }
    // The whole old content is still there, including the entry that was removed in the table: a
    // write that breaks off must not touch the file.
    QCOMPARE(readFile(h.path()), old);
    // One line is from the explicit save and one from the save inside removeEntry().
    QCOMPARE(h.lines.size(), 2);
    // The fixed text is 51 bytes long, so a size above 52 means that a reason follows it.
    for (const QByteArray& line : h.lines)
        QVERIFY2(line.startsWith("<ERR>Could not save TRW.que, the old file is kept: ") &&
                     line.size() > 52,
                 line.constData());
    // "y" still has the number 2 from the first load. After a successful save and reload it would
    // be 1, so the number shows that the table was left alone.
    QCOMPARE(summary(h.queue.all()),
             QByteArray("categories=a|added since\n1/2 [y] [u] [s:1] \"y\" 2 s:1"));

    // Once the disk takes it again, the removal saves and reads back.
    h.queue.removeEntry("\"y\" 2 s:1");
    // removeEntry() has saved by the time it returns, so the file can be compared without waiting.
    // It also carries the category that the earlier saves could not write.
    QCOMPARE(readFile(h.path()),
             QByteArray("[QUERYNAMES]\r\n1=a\r\n2=added since\r\n[1]\r\n[2]\r\n"));
    QCOMPARE(summary(h.queue.all()), QByteArray("categories=a|added since"));
}

// A search answer is at most 2,048 bytes, nearly all of it the remote path: its entry
// line is far past the profile reader's 254-character values, and must read back whole.
void TstQueue::theLongestEntryAResultMakesComesBackWhole()
{
    Home h;
    QueueModel& all = h.queue.all();
    all.addCategory("long");
    // The path is 2,012 bytes long: 3 for the drive, 2,000 for the folder and 9 for the file name
    // with its backslash.
    const QByteArray path = "C:\\" + QByteArray(2000, 'p') + "\\song.mp3";
    const QByteArray server = "255.255.255.255:65535";
    // The size is the largest 64-bit number, 20 digits, and the server the longest IPv4 address
    // with a port, 21 characters. With the path, two quotes and two blanks the key comes to 2,057
    // bytes.
    const QByteArray key = "\"" + path + "\" 18446744073709551615 " + server;
    const QByteArray user = QByteArray(40, 'n');
    QCOMPARE(all.addEntry(1, key, "song.mp3", user, server), QueueModel::AddResult::Added);
    // A short entry stands behind the long one, to show that the reader finds the next line again
    // after a line of this length.
    QCOMPARE(all.addEntry(1, "\"C:\\short.mp3\" 1 " + server, "short.mp3", "u", server),
             QueueModel::AddResult::Added);
    QVERIFY(h.queue.sQuery_Click());
    const QByteArray saved = readFile(h.path());
    h.queue.lQuery_Click();
    QCOMPARE(all.rowCount(), 2);
    // entriesOf() gives back a vector, which must be held in a variable because the reference
    // below points into it.
    const std::vector<QueueEntry> entries = all.entriesOf(1);
    const QueueEntry& back = entries.front();
    QVERIFY(back.key == key);
    QCOMPARE(back.user, user);
    QCOMPARE(back.server, server);
    QCOMPARE(back.filename, "song.mp3"_ba);
    QVERIFY(h.queue.sQuery_Click());
    QVERIFY(readFile(h.path()) == saved);
    QVERIFY(h.lines.isEmpty());
}

void TstQueue::aFileThatDidNotLoadIsNeverSavedOver_data()
{
    QTest::addColumn<int>("takenNames");  // "TRW.que.unloaded" and its numbered ones in use
    QTest::addColumn<QString>("movedTo"); // empty: nowhere
    // The names tried are ".unloaded", then ".unloaded.2" up to ".unloaded.100". The three rows
    // take none of them, the first, and all one hundred.
    QTest::newRow("moved aside") << 0 << u".unloaded"_s;
    QTest::newRow("the first name taken") << 1 << u".unloaded.2"_s;
    QTest::newRow("every name taken") << 100 << QString();
}

// A queue over the reader's size limit is the user's whole download manager: the next
// save must not replace it with an empty one.
void TstQueue::aFileThatDidNotLoadIsNeverSavedOver()
{
    QFETCH(int, takenNames);
    QFETCH(QString, movedTo);
    Home h;
    // The three proper lines in front take 24 bytes, so the file is 24 bytes over the limit. They
    // also name a category: if the load used the front part of the file, the count below would be
    // 1 and not 0.
    const QByteArray big =
        "[QUERYNAMES]\r\n1=a\r\n[1]\r\n" + QByteArray(DownloadQueue::kMaxFileBytes, 'x');
    QVERIFY(writeFile(h.path(), big));
    // The first name has no number and the second ends in ".2"; there is no ".unloaded.1".
    for (int n = 1; n <= takenNames; ++n)
        QVERIFY(
            writeFile(h.path() + u".unloaded"_s + (n == 1 ? QString() : u".%1"_s.arg(n)), "taken"));

    h.queue.lQuery_Click();
    QCOMPARE(h.queue.all().categoryCount(), 0);
    QCOMPARE(h.lines.size(), 1);
    const QByteArray why = "<ERR>TRW.que was not loaded, it is larger than 16777216 bytes; ";
    // The table gets content of its own, so a save has something to write over the file with.
    h.queue.all().addCategory("fresh");
    if (movedTo.isEmpty()) {
        QVERIFY2(h.lines.first().startsWith(why + "it could not be moved aside (") &&
                     h.lines.first().endsWith(
                         "), so it is kept and the download manager is not saved over it."),
                 h.lines.first().constData());
        // The file is still in its place, so saving is refused from now on. The refusal is logged
        // as its own line, with a text that differs from that of a failed write.
        QVERIFY(!h.queue.sQuery_Click());
        QCOMPARE(h.lines.last(), "<ERR>TRW.que is not saved: the file there could not be "
                                 "loaded and is kept as it is.");
        QVERIFY(readFile(h.path()) == big);
        return;
    }
    const QString aside = h.path() + movedTo;
    QCOMPARE(h.lines.first(), why + "it was moved to " + QFile::encodeName(aside) +
                                  " and the download manager starts empty.");
    // The moved file must be complete, since it is now the only copy of the user's queue.
    QVERIFY(readFile(aside) == big);
    // With the path free again the save goes through. The moved copy is read once more below, to
    // show that saving did not reach it.
    QVERIFY(h.queue.sQuery_Click());
    QCOMPARE(readFile(h.path()), QByteArray("[QUERYNAMES]\r\n1=fresh\r\n[1]\r\n"));
    QVERIFY(readFile(aside) == big);
}

void TstQueue::whatTheReaderWouldNotTakeBackIsNotWritten_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("pathBytes");
    QTest::addColumn<QByteArray>("problem");
    // Lines of a little over 2,000 bytes, 8,300 times, make about 16.8 million bytes, just above
    // the limit of 16,777,216, while no single line is too long. The expected text stops at the
    // first digit of the size, so the exact total is not pinned.
    QTest::newRow("larger than the reader's limit")
        << 8300 << 2000 << QByteArray("it would take 1");
    // One line of more than 70,000 bytes is over the 65,536 allowed, although the file as a whole
    // stays far below its limit.
    QTest::newRow("a line longer than the reader's")
        << 1 << 70000
        << QByteArray("an entry is longer than the 65536 bytes a line is read back with");
}

void TstQueue::whatTheReaderWouldNotTakeBackIsNotWritten()
{
    QFETCH(int, entries);
    QFETCH(int, pathBytes);
    QFETCH(QByteArray, problem);
    Home h;
    const QByteArray old = "[QUERYNAMES]\r\n1=a\r\n[1]\r\n1=\"x\" 1 s:1 u\r\n";
    QVERIFY(writeFile(h.path(), old));
    h.queue.lQuery_Click();
    QueueModel& all = h.queue.all();
    const QByteArray pad(pathBytes, 'p');
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The number goes into the path because equal keys would be refused as duplicates, and the
        // table would not grow.
        QCOMPARE(all.addEntry(1, "\"C:\\" + pad + n + "\" " + n + " s:1", n, "u", "s:1"),
                 QueueModel::AddResult::Added);
    }
    // The sizes are checked when saving, not when adding: all additions above succeed and the save
    // is what fails.
    QVERIFY(!h.queue.sQuery_Click());
    QVERIFY(readFile(h.path()) == old);
    QCOMPARE(h.lines.size(), 1);
    QVERIFY2(
        h.lines.first().startsWith("<ERR>Could not save TRW.que, the old file is kept: " + problem),
        h.lines.first().constData());
    // The table is as it was edited.
    QCOMPARE(all.rowCount(), entries + 1);
}

// The model is used alone here, without a queue, so there is no file and the entries get no
// numbers.
void TstQueue::removingACategoryRenumbersTheOnesBehind()
{
    QueueModel all;
    for (const char* name : {"one", "two", "three"})
        all.addCategory(name);
    // The entries go in as 3, 2, 1, 3. Taking out category 2 must drop "b", turn both 3s into 2s,
    // leave the 1 as it is and keep the rows in their order.
    all.addEntry(3, "\"c\" 1 s:1", "c", "u", "s:1");
    all.addEntry(2, "\"b\" 1 s:1", "b", "u", "s:1");
    all.addEntry(1, "\"a\" 1 s:1", "a", "u", "s:1");
    all.addEntry(3, "\"d\" 1 s:1", "d", "u", "s:1");
    QVERIFY(all.categoryHasEntries(2));

    // Views see the whole change as one reset, with no moment at which rows still carry numbers of
    // the old list.
    QSignalSpy reset(&all, &QAbstractItemModel::modelReset);
    all.removeCategory(2);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(summary(all), QByteArray("categories=one|three\n"
                                      "2/ [c] [u] [s:1] \"c\" 1 s:1\n"
                                      "1/ [a] [u] [s:1] \"a\" 1 s:1\n"
                                      "2/ [d] [u] [s:1] \"d\" 1 s:1"));
    // After the removal 3 names no category; asking about it is allowed and gives false.
    QVERIFY(!all.categoryHasEntries(3));
    // The removed entry's key is free again.
    QCOMPARE(all.addEntry(1, "\"b\" 1 s:1", "b", "u", "s:1"), QueueModel::AddResult::Added);
    // Numbers that name no category change nothing.
    all.removeCategory(0);
    all.removeCategory(3);
    QCOMPARE(all.categoryCount(), 2);
}

// The key is path, size and server. Neither the category nor the user takes part in the
// comparison.
void TstQueue::keysAreUniqueAcrossCategories()
{
    QueueModel all;
    all.addCategory("one");
    all.addCategory("two");
    const QByteArray result = "\"C:\\a.mp3\" 100";
    using R = QueueModel::AddResult;
    QCOMPARE(all.addEntry(1, result + " s1:8888", "a.mp3", "u", "s1:8888"), R::Added);
    QCOMPARE(all.addEntry(1, result + " s1:8888", "a.mp3", "u", "s1:8888"), R::Duplicate);
    // Another category and another user do not make it a new entry.
    QCOMPARE(all.addEntry(2, result + " s1:8888", "a.mp3", "other", "s1:8888"), R::Duplicate);
    // The same file from another server is another entry.
    QCOMPARE(all.addEntry(2, result + " s2:8888", "a.mp3", "u", "s2:8888"), R::Added);
    // Valid numbers run from 1 to the count of categories, here 2, so 0 and 3 lie just outside on
    // both sides.
    QCOMPARE(all.addEntry(0, "\"z\" 1 s:1", "z", "u", "s:1"), R::NoCategory);
    QCOMPARE(all.addEntry(3, "\"z\" 1 s:1", "z", "u", "s:1"), R::NoCategory);
    // An entry is one line in the file. A line break in the key would make the rest of it read as
    // a section header, and one in the user, as below, as another entry with the number 2.
    QCOMPARE(all.addEntry(1, "\"x\r\n[1]\" 1 s:1", "x", "u", "s:1"), R::Unstorable);
    QCOMPARE(all.addEntry(1, "\"x\" 1 s:1", "x", "u\n2=\"y\" 1 s:1", "s:1"), R::Unstorable);
    // The length is given to keep the NUL in the middle of the key; the reader would end the line
    // there.
    QCOMPARE(all.addEntry(1, QByteArray("\"x\0\" 1 s:1", 10), "x", "u", "s:1"), R::Unstorable);
    QCOMPARE(all.rowCount(), 2);
    // The first removal finds the entry and the second does not, which the return value tells. The
    // key can then be added again, this time to the other category.
    QVERIFY(all.removeEntry(result + " s1:8888"));
    QVERIFY(!all.removeEntry(result + " s1:8888"));
    QCOMPARE(all.addEntry(2, result + " s1:8888", "a.mp3", "u", "s1:8888"), R::Added);
}

void TstQueue::categoryNamesTheFileGivesBack_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("kept");
    QTest::newRow("plain") << QByteArray("New Categorie") << true;
    // Neither character gets in the way, because the name stands behind "1=": the line does not
    // start with a bracket, and the first equals sign is the one that separates.
    QTest::newRow("equals sign and brackets") << QByteArray("[a]=b") << true;
    // Quotes are taken off as a pair, so a single one stays.
    QTest::newRow("one quote") << QByteArray("\"live") << true;
    // This case and the next mark the boundary: the reader gives back at most 254 characters of a
    // name.
    QTest::newRow("254 characters") << QByteArray(254, 'n') << true;
    QTest::newRow("255 characters are cut") << QByteArray(255, 'n') << false;
    QTest::newRow("quoted, loses its quotes") << QByteArray("\"best\"") << false;
    // Read back empty, it would end the names and lose every category behind it.
    QTest::newRow("two quotes") << QByteArray("\"\"") << false;
    QTest::newRow("the reader's end mark") << QByteArray("<>") << false;
    QTest::newRow("blank at the end") << QByteArray("a ") << false;
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << false;
    // Written out, this would read back as two categories, "a" and "b".
    QTest::newRow("line break") << QByteArray("a\r\n2=b") << false;
}

void TstQueue::categoryNamesTheFileGivesBack()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, kept);
    QCOMPARE(DownloadQueue::keepsCategoryName(name), kept);
    // Names that are not kept end here with the answer alone; they are not put through a file.
    if (!kept) return;
    // What it promises, through a real save and load, with a category behind it.
    Home h;
    h.queue.all().addCategory(name);
    h.queue.all().addCategory("after");
    QVERIFY(h.queue.sQuery_Click());
    h.queue.lQuery_Click();
    QCOMPARE(h.queue.all().categories(), (QByteArrayList{name, "after"}));
}

// Each kind of edit reaches the file once control is back in the event loop, with no
// save, menu or close asked for.
void TstQueue::everyEditIsOnDiskWithoutAClose()
{
    Home h;
    QueueModel& all = h.queue.all();
    // The file is read anew at each call. QTRY_COMPARE repeats the call and runs the event loop in
    // between, which is what lets the pending write happen.
    const auto onDisk = [&h] { return readFile(h.path()); };
    all.addCategory("music");
    all.addCategory("video");
    QTRY_COMPARE(onDisk(), QByteArray("[QUERYNAMES]\r\n1=music\r\n2=video\r\n[1]\r\n[2]\r\n"));
    QCOMPARE(all.addEntry(2, "\"C:\\v.avi\" 9 s:1", "v.avi", "vic", "s:1"),
             QueueModel::AddResult::Added);
    QCOMPARE(all.addEntry(1, "\"C:\\a.mp3\" 5 s:1", "a.mp3", "ann", "s:1"),
             QueueModel::AddResult::Added);
    // The entry of category 2 was added first, but the sections are written in the order of the
    // categories.
    QTRY_COMPARE(onDisk(),
                 QByteArray("[QUERYNAMES]\r\n1=music\r\n2=video\r\n[1]\r\n1=\"C:\\a.mp3\" 5 s:1 "
                            "ann\r\n[2]\r\n1=\"C:\\v.avi\" 9 s:1 vic\r\n"));
    // A refused addition is no edit.
    QCOMPARE(all.addEntry(1, "\"C:\\v.avi\" 9 s:1", "v.avi", "x", "s:1"),
             QueueModel::AddResult::Duplicate);
    QVERIFY(all.removeEntry("\"C:\\a.mp3\" 5 s:1"));
    QTRY_COMPARE(onDisk(),
                 QByteArray("[QUERYNAMES]\r\n1=music\r\n2=video\r\n[1]\r\n[2]\r\n1=\"C:\\v.avi\" 9 "
                            "s:1 vic\r\n"));
    // "video" moves up to number 1, and its entry must move to section [1] in the same write.
    all.removeCategory(1);
    QTRY_COMPARE(onDisk(),
                 QByteArray("[QUERYNAMES]\r\n1=video\r\n[1]\r\n1=\"C:\\v.avi\" 9 s:1 vic\r\n"));
    QVERIFY(h.lines.isEmpty());
}

// An edit made just before the client's objects go (a quit from inside a handler) is not
// lost with the pending write.
void TstQueue::anEditNotYetWrittenIsWrittenWhenTheQueueGoes()
{
    // Home does not fit here: the queue has to go before the file is checked, while the folder and
    // the log still exist.
    QTemporaryDir dir;
    MessageLog log;
    const QString path = dir.filePath(u"TRW.que"_s);
    {
        DownloadQueue queue(dir.path(), log);
        // No event loop runs in this block, so the edit is still unwritten when the queue's
        // destructor starts.
        queue.all().addCategory("last");
    }
    QCOMPARE(readFile(path), QByteArray("[QUERYNAMES]\r\n1=last\r\n[1]\r\n"));
}

// A core application without a display is enough: the model and the pending writes need an event
// loop but no window.
QTEST_GUILESS_MAIN(TstQueue)
#include "tst_queue.moc"
