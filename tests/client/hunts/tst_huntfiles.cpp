// SPDX-License-Identifier: GPL-3.0-or-later

// The hunts file and a hunt's record: what is written reads back, what the bounds leave
// out, and files that cannot be read are refused and left as they are.
#include "client/hunts/huntbook.h"
#include "client/hunts/huntrecord.h"
#include "client/settings/searchoptions.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Fields not set here keep the defaults of Hunt, so a test spells out only what it varies, and the
// same call can build both the input and the expected value.
Hunt hunt(const QByteArray& name, const QByteArray& text)
{
    Hunt h;
    h.name = name;
    h.text = text;
    return h;
}

} // namespace

class TestHuntFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void huntsComeBackAsWritten();
    void unusableEntriesAreLeftOutWithANote();
    void unreadableFileIsRefusedAndKept_data();
    void unreadableFileIsRefusedAndKept();
    void recordComesBackAsWritten();
    void recordRefusesFilesNotItsOwn();
    void recordKeepsTheNewestHundredThousandKeys();
};

void TestHuntFiles::huntsComeBackAsWritten()
{
    QList<Hunt> hunts;
    hunts << hunt("Harbour songs", "harbour song -live");
    // The leading blank and the inner quotes are part of the text. A reader that trims values or
    // strips quotes would change what the hunt searches for.
    Hunt quoted = hunt("Blank", " leading blank and \"quotes\"");
    quoted.every = 10;
    quoted.on = false;
    quoted.category = "Found by hunts";
    quoted.options = {3, 1, 8, 3, 5, 1, 2};
    hunts << quoted;
    // The text may stay empty here because this hunt searches by word list. The next test shows
    // that a word-list hunt without a list is left out.
    Hunt words = hunt("Wörter", {});
    words.method = SearchOptions::WordlistSearch;
    words.wordlist = "/home/u/lists/my list.twl";
    words.every = Hunt::kMaxEvery;
    hunts << words;
    // Here the quotes enclose the whole value, the case in which a reader that unquotes values
    // would drop a pair belonging to the text.
    Hunt wrapped = hunt("W", "\"whole in quotes\"");
    wrapped.method = SearchOptions::WrapsterSearch;
    hunts << wrapped;

    // The round trip is checked in memory first, so a fault in the format shows up apart from one
    // in loading or saving. Lists compare in order, so the order of the hunts has to survive too.
    const HuntBook::Parsed parsed = HuntBook::parse(HuntBook::serialize(hunts));
    QVERIFY2(parsed.notes.isEmpty(), parsed.notes.join('\n').constData());
    QCOMPARE(parsed.hunts, hunts);

    // Through the data folder as well, written atomically in one piece.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    HuntBook book;
    QCOMPARE(book.load(home.path()), QString()); // missing: an empty book that may be saved
    QVERIFY(book.hunts().isEmpty());
    for (const Hunt& h : hunts)
        QCOMPARE(book.put(h, false), QByteArray());
    // put() returns an empty string on success and a message otherwise. The flag decides about a
    // name already in the book: false refuses it, true replaces the hunt.
    QVERIFY(!book.put(hunt("W", "other"), false).isEmpty()); // the name is taken
    QCOMPARE(book.put(hunt("W", "other"), true), QByteArray());
    // The replacement is complete: the new W has the default method again, not the Wrapster search
    // of the old one.
    hunts.last() = hunt("W", "other");
    QCOMPARE(book.save(), QString());
    HuntBook again;
    QCOMPARE(again.load(home.path()), QString());
    QCOMPARE(again.hunts(), hunts);
    QVERIFY(again.remove("Blank"));
    QVERIFY(!again.remove("Blank"));
    QCOMPARE(again.save(), QString());
    // This book still held all four hunts from before. Loading again must replace them rather than
    // add to them, which leaves 4 - 1 = 3.
    QCOMPARE(book.load(home.path()), QString());
    QCOMPARE(book.hunts().size(), 3);
    QVERIFY(!book.find("Blank"));
}

void TestHuntFiles::unusableEntriesAreLeftOutWithANote()
{
    // [Hunts] numbers the names, and each [Hunt n] holds the settings of name n. Number 6 is
    // missing on purpose, so 7 is not reached although its section is complete. The escape \x01
    // ends before the o, which is no hex digit.
    QByteArray bytes = "[Hunts]\r\n1=First\r\n2=First\r\n3=NoText\r\n4=\x01odd\r\n5=Words\r\n"
                       "7=AfterTheGap\r\n"
                       "[Hunt 1]\r\ntext=song\r\nevery=5\r\nmethod=9\r\nmaxresult=99\r\non=x\r\n"
                       "[Hunt 2]\r\ntext=again\r\n"
                       "[Hunt 3]\r\ntext=\r\n"
                       "[Hunt 4]\r\ntext=odd\r\n"
                       "[hunt 5]\r\nmethod=1\r\nevery=99999999\r\n"
                       "[Hunt 7]\r\ntext=never read\r\n"_ba;
    const HuntBook::Parsed parsed = HuntBook::parse(bytes);
    QCOMPARE(parsed.hunts.size(), 1);
    const Hunt& first = parsed.hunts.first();
    QCOMPARE(first.name, "First"_ba);
    QCOMPARE(first.every, Hunt::kMinEvery); // below the least: the least
    QCOMPARE(first.method, 0);              // outside the list: the default
    QCOMPARE(first.options.maxresult, SearchOptionPositions().maxresult);
    QVERIFY(first.on);
    // The second First, the hunt without a text, the name with a control character and the
    // word-list hunt without a list; the list of names ends at the gap.
    QCOMPARE(parsed.notes.size(), 4);
    for (const QByteArray& n : {"2 (First)"_ba, "3 (NoText)"_ba, "5 (Words)"_ba})
        QVERIFY2(parsed.notes.join('\n').contains(n), parsed.notes.join('\n').constData());

    // The number of hunts is bounded.
    QByteArray many = "[Hunts]\r\n";
    // Every one of these hunts has a name and a text, so only the bound can leave out the last
    // five.
    for (int n = 1; n <= HuntBook::kMaxHunts + 5; ++n)
        many += QByteArray::number(n) + "=h" + QByteArray::number(n) + "\r\n";
    for (int n = 1; n <= HuntBook::kMaxHunts + 5; ++n)
        many += "[Hunt " + QByteArray::number(n) + "]\r\ntext=t\r\n";
    QCOMPARE(HuntBook::parse(many).hunts.size(), HuntBook::kMaxHunts);
}

void TestHuntFiles::unreadableFileIsRefusedAndKept_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("too large") << "large"_ba;
    QTest::newRow("a folder") << "folder"_ba;
}

void TestHuntFiles::unreadableFileIsRefusedAndKept()
{
    QFETCH(QByteArray, kind);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString path = HuntBook::filePath(home.path());
    QByteArray content;
    if (kind == "large") {
        // The file begins with a usable hunt, so reading just the part within the limit would
        // wrongly find Kept. The padding alone is kMaxFileBytes long, which puts the whole file
        // over it.
        content = "[Hunts]\r\n1=Kept\r\n[Hunt 1]\r\ntext=keep me\r\n";
        content += QByteArray(HuntBook::kMaxFileBytes, ';');
        QVERIFY(writeFile(path, content));
    } else {
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("hunts.ini")));
    }
    HuntBook book;
    QVERIFY(!book.load(home.path()).isEmpty());
    QVERIFY(!book.loaded());
    QVERIFY(book.hunts().isEmpty());
    // The book still takes hunts in memory after a failed load, but save() has to refuse.
    // Otherwise a book holding only New would replace the file that could not be read.
    QCOMPARE(book.put(hunt("New", "text"), false), QByteArray());
    QVERIFY(!book.save().isEmpty());
    if (kind == "large")
        QCOMPARE(readFile(path), content);
    else
        QVERIFY(QFileInfo(path).isDir());
}

void TestHuntFiles::recordComesBackAsWritten()
{
    HuntRecord record;
    // This differs from the server's search time below, so the check of lastSearched() can tell
    // which of the two it returns.
    record.lastRun = 1798750000123;
    record.newFiles = 7;
    record.servers.insert("127.0.0.1:8888", {1798750000500, 0});
    record.servers.insert("host with blank:7777", {0, 1798753600000});
    // markReported() returns true for a key not seen before and false for a repeated one.
    QVERIFY(record.markReported("\"C:\\mp3\\a.mp3\" 1000"));
    QVERIFY(record.markReported("\"C:\\mp3\\b\r\nc.mp3\" 2000")); // line breaks in a key
    QVERIFY(!record.markReported("\"C:\\mp3\\a.mp3\" 1000"));
    QVERIFY(!record.reported("\"C:\\mp3\\A.mp3\" 1000")); // keys are compared exactly

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // A hunt's name is free text. Its separators and dots must not lead out of the data folder, so
    // the file has to lie directly in it.
    const QString path = HuntRecord::filePath(home.path(), "../../Not a path/");
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(home.path()).absolutePath());
    QCOMPARE(record.save(path), QString());
    HuntRecord again;
    const HuntRecord::Load read = again.load(path);
    QVERIFY(read.usable);
    QVERIFY(again == record);
    QVERIFY(again.reported("\"C:\\mp3\\b\r\nc.mp3\" 2000"));
    // The result is the first server's search time, not lastRun and not the later time stored for
    // the second server. A hunt is due one interval after it: 1798750000500 + 60000 =
    // 1798750060500.
    QCOMPARE(again.lastSearched(), 1798750000500);
    QCOMPARE(again.dueAt(60000), 1798750000500 + 60000);

    // Servers that left the list are forgotten.
    again.keepServers({"127.0.0.1:8888"});
    QCOMPARE(again.servers.keys(), QList<QByteArray>{"127.0.0.1:8888"});
}

void TestHuntFiles::recordRefusesFilesNotItsOwn()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString path = home.filePath(QStringLiteral("r.rec"));
    HuntRecord record;
    HuntRecord::Load read = record.load(path);
    QVERIFY(read.usable); // missing: nothing reported yet
    QCOMPARE(record.keyCount(), 0);

    // One file has a key line but no header, the other is empty. An empty file is refused although
    // a missing one is usable.
    for (const QByteArray& bytes : {"key 00112233445566778899aabbccddeeff\r\n"_ba, QByteArray()}) {
        QVERIFY(writeFile(path, bytes));
        read = record.load(path);
        QVERIFY(!read.usable);
        QVERIFY(!read.reason.isEmpty());
    }
    // The header line is present this time, and its 19 bytes put the file over the limit.
    QVERIFY(writeFile(path, "TRW hunt record v1\n" + QByteArray(HuntRecord::kMaxFileBytes, '\n')));
    QVERIFY(!record.load(path).usable);
}

void TestHuntFiles::recordKeepsTheNewestHundredThousandKeys()
{
    const auto key = [](int n) { return "\"C:\\share\\file " + QByteArray::number(n) + "\" 1"; };
    HuntRecord record;
    // Five keys too many: numbers 0 to 4 must go, and 5 becomes the oldest one kept.
    const int total = int(HuntRecord::kMaxKeys) + 5;
    for (int n = 0; n < total; ++n)
        QVERIFY(record.markReported(key(n)));
    QCOMPARE(record.keyCount(), HuntRecord::kMaxKeys);
    for (int n = 0; n < 5; ++n)
        QVERIFY(!record.reported(key(n))); // the oldest went first
    QVERIFY(record.reported(key(5)));
    QVERIFY(record.reported(key(total - 1)));

    // Read back, the order is kept: the next new key drops the oldest left.
    bool ok = false;
    HuntRecord again = HuntRecord::parse(record.serialize(), &ok);
    QVERIFY(ok);
    QCOMPARE(again.keyCount(), HuntRecord::kMaxKeys);
    // The record read back is full, so this key pushes out number 5 and leaves 6 as the oldest.
    QVERIFY(again.markReported(key(total)));
    QVERIFY(!again.reported(key(5)));
    QVERIFY(again.reported(key(6)));
    // A key dropped is new again.
    QVERIFY(again.markReported(key(0)));
}

QTEST_GUILESS_MAIN(TestHuntFiles)
#include "tst_huntfiles.moc"
