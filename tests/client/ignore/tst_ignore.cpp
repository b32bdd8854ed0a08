// SPDX-License-Identifier: GPL-3.0-or-later

// The global ignore window's list and the advanced clear of the result list.
#include "client/ignore/advancedclear.h"
#include "client/ignore/globalignorelist.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"

#include <QSignalSpy>
#include <QTest>

#include <random>

namespace {

// Tests the ignore list's editing and the removal of result rows by one field, both driven from
// data tables without a window. The list tests replay steps such as "+text" and "-0,2" on a
// GlobalIgnoreList and compare its entries and its stored text. The removal tests fill a
// ResultListModel from RowSpec rows by way of a ResultBuffer, call AdvancedClear::removeMatching,
// and check the rows left, the count and the status text. The last test holds the one-pass removal
// against a plain loop over an equal list and then checks the key index, so both lists must be
// filled and sorted alike.
struct RowSpec
{
    QByteArray name;
    QByteArray user;
    QByteArray server;
};

// Rows as the end of a server's turn puts them into the list; the key is made from the
// name and the row's position, so equal names still give distinct rows.
void fill(ResultListModel& list, const QList<RowSpec>& rows)
{
    ResultBuffer buffer;
    // Counting goes on from the rows already there: in an empty list the name f0 gets the key
    // "C:\f0" 1, quotes included. keyOf() in the last test rebuilds these keys, so both must
    // change together.
    int serial = list.rowCount();
    for (const RowSpec& r : rows)
        buffer.AddToResultBuffer("\"C:\\" + r.name + "\" " + QByteArray::number(++serial), r.name,
                                 "1000", "128", "44100", "3:00", r.user, "Cable", r.server);
    list.addrespondtolist(buffer, false);
}

QByteArray column(const ResultListModel& list, int c)
{
    QByteArrayList texts;
    for (int row = 0; row < list.rowCount(); ++row)
        texts << list.text(row, c);
    return texts.join(',');
}

} // namespace

Q_DECLARE_METATYPE(AdvancedClear::Field)

class TstIgnore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ignoreListEdits_data();
    void ignoreListEdits();
    void advancedClearRemovesWholeFieldMatches_data();
    void advancedClearRemovesWholeFieldMatches();
    void advancedClearEqualsTheRescanLoop_data();
    void advancedClearEqualsTheRescanLoop();
};

void TstIgnore::ignoreListEdits_data()
{
    QTest::addColumn<QByteArray>("glignoreword");
    QTest::addColumn<QByteArrayList>("steps"); // "+text" adds, "-0,2" removes those rows
    QTest::addColumn<QByteArray>("entries");   // joined with '|'
    QTest::addColumn<QByteArray>("stored");

    using L = QByteArrayList;
    QTest::newRow("two words, OK without changes")
        << QByteArray("mp3 wav") << L{} << QByteArray("mp3|wav") << QByteArray("mp3 wav");
    QTest::newRow("a listed word in other letters")
        << QByteArray("mp3 wav") << L{"+MP3", "+Wav"} << QByteArray("mp3|wav")
        << QByteArray("mp3 wav");
    // In Latin-1 these bytes are the small and the capital a-umlaut. A comparison that folds only
    // ASCII letters would take them for two words and add a second entry.
    QTest::newRow("accented capitals are the same word")
        << QByteArray("\xe4rger") << L{"+\xc4RGER"} << QByteArray("\xe4rger")
        << QByteArray("\xe4rger");
    QTest::newRow("all removed") << QByteArray("mp3 wav") << L{"-1,0"} << QByteArray()
                                 << QByteArray();
    // Row numbers mean the list as it was before the step: 3, 0 and 1 are d, a and b, which leaves
    // c. Taken one after another on the shrinking list, they would leave b.
    QTest::newRow("several selected, any order")
        << QByteArray("a b c d") << L{"-3,0,1"} << QByteArray("c") << QByteArray("c");
    // An empty text must give no entry at all; one empty entry would put a blank before "live" in
    // the stored text.
    QTest::newRow("empty text gives an empty list")
        << QByteArray() << L{"+live"} << QByteArray("live") << QByteArray("live");
    // Each blank parts two entries, so the empty one between them is kept and joining gives both
    // blanks back.
    QTest::newRow("two blanks give an empty entry")
        << QByteArray("a  b") << L{} << QByteArray("a||b") << QByteArray("a  b");
    QTest::newRow("a trailing blank gives an empty last entry")
        << QByteArray("a ") << L{"-1"} << QByteArray("a") << QByteArray("a");
    QTest::newRow("the placeholder is not a word")
        << QByteArray("x") << L{"+" + GlobalIgnoreList::kPlaceholder} << QByteArray("x")
        << QByteArray("x");
    QTest::newRow("a text with blanks is one entry, stored as words")
        << QByteArray("x") << L{"+live demo"} << QByteArray("x|live demo")
        << QByteArray("x live demo");
    QTest::newRow("typed case is kept")
        << QByteArray() << L{"+Demo", "+DEMO"} << QByteArray("Demo") << QByteArray("Demo");
}

void TstIgnore::ignoreListEdits()
{
    QFETCH(QByteArray, glignoreword);
    QFETCH(QByteArrayList, steps);
    QFETCH(QByteArray, entries);
    QFETCH(QByteArray, stored);
    GlobalIgnoreList list(glignoreword);
    for (const QByteArray& step : steps) {
        if (step.startsWith('+')) {
            list.add(step.mid(1));
        } else {
            QList<int> rows;
            for (const QByteArray& r : step.mid(1).split(','))
                rows << r.toInt();
            list.remove(rows);
        }
    }
    // The '|' makes empty entries and blanks inside an entry visible, which joined() alone can't
    // tell from separators.
    QCOMPARE(list.entries().join('|'), entries);
    QCOMPARE(list.joined(), stored);
}

void TstIgnore::advancedClearRemovesWholeFieldMatches_data()
{
    QTest::addColumn<AdvancedClear::Field>("field");
    QTest::addColumn<QByteArray>("contains");
    QTest::addColumn<QByteArray>("namesLeft");
    QTest::addColumn<QByteArray>("status");

    // Rows a, c and d go, whatever the case of their user; "Bobby" only begins with the name and
    // stays. The status repeats the name as it was asked for, not as the rows spell it.
    QTest::newRow("user in any letter case, not a longer name")
        << AdvancedClear::UsernameField << QByteArray("Bob") << QByteArray("b.mp3,e.mp3,Song.MP3")
        << QByteArray("3 Entry(s) have been removed with the Name 'Bob'");
    QTest::newRow("file name, whole field only")
        << AdvancedClear::FilenameField << QByteArray("song.mp3")
        << QByteArray("a.mp3,b.mp3,c.mp3,d.mp3,e.mp3")
        << QByteArray("1 Entry(s) have been removed with the Name 'song.mp3'");
    QTest::newRow("server") << AdvancedClear::ServerField << QByteArray("h2:8888")
                            << QByteArray("a.mp3,b.mp3,c.mp3")
                            << QByteArray("3 Entry(s) have been removed with the Name 'h2:8888'");
    QTest::newRow("no file") << AdvancedClear::FilenameField << QByteArray("song")
                             << QByteArray("a.mp3,b.mp3,c.mp3,d.mp3,e.mp3,Song.MP3")
                             << QByteArray("No File has been found with the Name 'song'");
    QTest::newRow("no user") << AdvancedClear::UsernameField << QByteArray("bo")
                             << QByteArray("a.mp3,b.mp3,c.mp3,d.mp3,e.mp3,Song.MP3")
                             << QByteArray("No User has been found with the Name 'bo'");
    QTest::newRow("no server") << AdvancedClear::ServerField << QByteArray("h3:8888")
                               << QByteArray("a.mp3,b.mp3,c.mp3,d.mp3,e.mp3,Song.MP3")
                               << QByteArray("No Server has been found with the Name 'h3:8888'");
}

void TstIgnore::advancedClearRemovesWholeFieldMatches()
{
    QFETCH(AdvancedClear::Field, field);
    QFETCH(QByteArray, contains);
    QFETCH(QByteArray, namesLeft);
    QFETCH(QByteArray, status);

    ResultListModel list;
    fill(list, {{"a.mp3", "bob", "h1:8888"},
                {"b.mp3", "Bobby", "h1:8888"},
                {"c.mp3", "BOB", "h1:8888"},
                {"d.mp3", "Bob", "h2:8888"},
                {"e.mp3", "alice", "h2:8888"},
                {"Song.MP3", "carl", "h2:8888"}});
    // Attached after the filling, so signals from adding rows don't count.
    QSignalSpy counters(&list, &ResultListModel::filesFound);
    const int count = AdvancedClear::removeMatching(list, field, contains);
    QCOMPARE(column(list, ResultListModel::FilenameColumn), namesLeft);
    QCOMPARE(AdvancedClear::statusText(field, count, contains), status);
    // Names left are the commas plus one: two commas mean three names, so 6 - 2 - 1 = 3 rows went.
    // This holds only while a case leaves at least one row, since an empty text would also count
    // as one name.
    QCOMPARE(count, 6 - int(namesLeft.count(',')) - 1);
    // The status bar's count follows a removal; a clear that found nothing says nothing.
    if (count == 0) {
        QCOMPARE(counters.size(), 0);
    } else {
        // One signal for the whole removal, not one for each row.
        QCOMPARE(counters.size(), 1);
        QCOMPARE(counters.last().first().toByteArray(),
                 QByteArray::number(6 - count) + " Files found!");
    }
}

// Rows of a random list go in one pass; the list must be what the one-at-a-time rescan
// leaves, and its key index must follow, so removed files can be found again.
void TstIgnore::advancedClearEqualsTheRescanLoop_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::newRow("rows as they came") << false;
    // Sorted, rows no longer stand in the order their keys went into the index.
    QTest::newRow("sorted by file name") << true;
}

void TstIgnore::advancedClearEqualsTheRescanLoop()
{
    QFETCH(bool, sorted);
    std::mt19937 random(7);
    // Three of the six spellings match; "bobby" is there to catch a match on the start of the
    // field.
    const QByteArray users[] = {"bob", "Bob", "ann", "BOB", "bobby", "carl"};
    QList<RowSpec> rows;
    for (int i = 0; i < 3000; ++i)
        rows.append({"f" + QByteArray::number(i), users[random() % 6], "h:1"});
    ResultListModel bulk;
    ResultListModel rescan;
    fill(bulk, rows);
    fill(rescan, rows);
    if (sorted) {
        bulk.sort(ResultListModel::FilenameColumn, Qt::DescendingOrder);
        rescan.sort(ResultListModel::FilenameColumn, Qt::DescendingOrder);
    }

    int expected = 0;
    // Removing a row moves up those below it, so the search starts again at the top after each hit
    // and ends with a pass that finds nothing.
    for (bool found = true; found;) {
        found = false;
        for (int r = 0; r < rescan.rowCount(); ++r) {
            if (rescan.text(r, ResultListModel::UserColumn).toLower() == "bob") {
                rescan.clearRow(r);
                ++expected;
                found = true;
                break;
            }
        }
    }
    QCOMPARE(AdvancedClear::removeMatching(bulk, AdvancedClear::UsernameField, "bOb"), expected);
    QCOMPARE(bulk.rowCount(), rescan.rowCount());
    for (int r = 0; r < bulk.rowCount(); ++r) {
        QCOMPARE(bulk.keyAt(r), rescan.keyAt(r));
        // The index must give each remaining key its new row, not the one it had before the
        // removal.
        QCOMPARE(bulk.rowOfKey(bulk.keyAt(r)), r);
    }

    // Every removed row's key has left the index.
    const auto keyOf = [](int i) {
        // fill() counted from 1 in an empty list, so row i got the number i + 1; the sort doesn't
        // change the keys.
        return "\"C:\\f" + QByteArray::number(i) + "\" " + QByteArray::number(i + 1);
    };
    int left = 0;
    for (int i = 0; i < int(rows.size()); ++i) {
        const bool removed = rows[i].user.toLower() == "bob";
        QCOMPARE(bulk.rowOfKey(keyOf(i)) < 0, removed);
        left += removed ? 0 : 1;
    }
    QCOMPARE(left, bulk.rowCount());

    // A removed result found again is a new row, not a duplicate of a stale key.
    int gone = 0;
    while (rows[gone].user.toLower() != "bob")
        ++gone;
    const QByteArray key = keyOf(gone);
    QCOMPARE(rescan.rowOfKey(key), -1);
    QCOMPARE(bulk.rowOfKey(key), -1);
    const int before = bulk.rowCount();
    ResultBuffer buffer;
    buffer.AddToResultBuffer(key, rows[gone].name, "1000", "128", "44100", "3:00", "bob", "Cable",
                             "h:1");
    bulk.addrespondtolist(buffer, false);
    QCOMPARE(bulk.rowCount(), before + 1);
    // The row goes to the end even in the sorted case, so its index is the old row count.
    QCOMPARE(bulk.rowOfKey(key), before);
}

QTEST_GUILESS_MAIN(TstIgnore)
#include "tst_ignore.moc"
