// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/messages/messagelog.h"
#include "client/search/wordlist.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks the reading of TWL wordlists on two levels: parseTwl on bytes in memory, which gives a
// status and the entries, and loadTwl on files, which also fills the caller's list, a box text and
// the message log. The loading tests put their files into one temporary folder and read the log
// back through a spy on MessageLog::lineAdded. initTestCase has to pass first, since it checks
// that folder and registers the line type the spy records. The status enum is declared a metatype
// so that it can be a column of the parse table.
Q_DECLARE_METATYPE(TwlReadResult::Status)

namespace {

const QByteArray kHeader = "TRW wordlist v1"_ba;

// Returns the texts in the order they were emitted, so comparing the whole list also catches an
// extra, missing or swapped line.
QByteArrayList logged(const QSignalSpy& spy)
{
    QByteArrayList lines;
    for (const QList<QVariant>& call : spy)
        lines.append(call.at(0).value<MessageLog::Line>().text);
    return lines;
}

} // namespace

// The tests share no state but the folder and the file counter; each loading test makes its own
// log, spy and list.
class TstWordlist : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    // The counter goes up before it is used, so the names run list1.twl, list2.twl and so on, and
    // no test or data row overwrites the file of another.
    QString writeFile(const QByteArray& content)
    {
        return writeFixture(m_dir.filePath(QStringLiteral("list%1.twl").arg(++m_files)), content);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The spy keeps signal arguments as QVariants, and logged() takes the line out of them
        // again by its type.
        qRegisterMetaType<MessageLog::Line>();
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TwlReadResult::Status>("status");
        QTest::addColumn<QByteArrayList>("entries");
        const auto ok = TwlReadResult::Ok;
        const auto notTwl = TwlReadResult::NotTwl;
        const auto unreadable = TwlReadResult::Unreadable;

        // A line end closes an entry and does not open a new one: the last one here adds no empty
        // third entry.
        QTest::newRow("one entry per line") << kHeader + "\r\nalpha\r\nbeta\r\n"
                                            << ok << QByteArrayList{"alpha", "beta"};
        QTest::newRow("quoted entry holds a comma")
            << kHeader + "\r\nalpha\r\n\"beta,gamma\"\r\ndelta\r\n"
            << ok << QByteArrayList{"alpha", "beta,gamma", "delta"};
        QTest::newRow("last separator missing")
            << kHeader + "\r\nalpha\r\nbeta" << ok << QByteArrayList{"alpha", "beta"};
        // A comma separates as a line end does, even directly after the header.
        QTest::newRow("commas on one line")
            << kHeader + ",a,b\r\nc" << ok << QByteArrayList{"a", "b", "c"};
        QTest::newRow("LF only") << kHeader + "\nalpha\nbeta\n"
                                 << ok << QByteArrayList{"alpha", "beta"};
        QTest::newRow("CR only") << kHeader + "\ralpha\rbeta\r" << ok
                                 << QByteArrayList{"alpha", "beta"};
        QTest::newRow("empty line is an empty entry") << kHeader + "\r\nalpha\r\n\r\nbeta\r\n"
                                                      << ok << QByteArrayList{"alpha", "", "beta"};
        QTest::newRow("nothing between commas")
            << kHeader + "\r\na,,b" << ok << QByteArrayList{"a", "", "b"};
        // The first line end closes alpha, the second closes an empty entry, and nothing follows
        // it: two entries, not three.
        QTest::newRow("trailing empty line") << kHeader + "\r\nalpha\r\n\r\n"
                                             << ok << QByteArrayList{"alpha", ""};
        QTest::newRow("header only") << kHeader + "\r\n" << ok << QByteArrayList{};
        QTest::newRow("header without line end") << kHeader << ok << QByteArrayList{};
        QTest::newRow("quoted header")
            << "\"TRW wordlist v1\"\r\nx"_ba << ok << QByteArrayList{"x"};
        QTest::newRow("UTF-8 mark in front")
            << "\xEF\xBB\xBF"_ba + kHeader + "\r\nx" << ok << QByteArrayList{"x"};
        QTest::newRow("blanks, ignore words and leading zeros kept")
            << kHeader + "\r\n  two words \r\nbeatles -live\r\n007\r\n"
            << ok << QByteArrayList{"  two words ", "beatles -live", "007"};
        // Blanks in front of an opening quote are dropped, while those around an unquoted entry,
        // as in the row above, belong to it.
        QTest::newRow("blanks before a quote")
            << kHeader + "\r\n  \"x, y\"\r\nz" << ok << QByteArrayList{"x, y", "z"};
        // After the closing quote everything up to the next separator is skipped, so cd is lost
        // but the comma still counts and e is an entry of its own.
        QTest::newRow("text after the closing quote dropped") << kHeader + "\r\n\"ab\"cd,e\r\n"
                                                              << ok << QByteArrayList{"ab", "e"};
        // The open quote still shields the comma, but not the line end, so a forgotten quote
        // spoils one line and ghi is read as usual.
        QTest::newRow("unclosed quote ends at the line end")
            << kHeader + "\r\n\"abc,def\r\nghi\r\n"
            << ok << QByteArrayList{"abc,def", "ghi"};
        QTest::newRow("empty quoted entry")
            << kHeader + "\r\n\"\"\r\nx" << ok << QByteArrayList{"", "x"};

        // The header has to match byte for byte: letter case, a trailing blank and the version
        // number each make it a different file.
        QTest::newRow("header in other letter case")
            << "trw wordlist v1\r\nalpha\r\n"_ba << notTwl << QByteArrayList{};
        QTest::newRow("header with a trailing blank")
            << "TRW wordlist v1 \r\nalpha\r\n"_ba << notTwl << QByteArrayList{};
        QTest::newRow("header of another version")
            << "TRW wordlist v2\r\nalpha\r\n"_ba << notTwl << QByteArrayList{};
        // The _ba literal carries its length, so the zero bytes inside it are part of the input.
        QTest::newRow("binary bytes") << "\x00\xff\"\r\n\x01,\x00"_ba << notTwl << QByteArrayList{};
        QTest::newRow("empty") << QByteArray() << unreadable << QByteArrayList{};
        // Once the mark is taken off nothing is left, which counts as an empty input and not as a
        // wrong header.
        QTest::newRow("only a UTF-8 mark") << "\xEF\xBB\xBF"_ba << unreadable << QByteArrayList{};
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TwlReadResult::Status, status);
        QFETCH(QByteArrayList, entries);
        const TwlReadResult result = parseTwl(bytes);
        QCOMPARE(result.status, status);
        QCOMPARE(result.entries, entries);
    }

    void entryBound()
    {
        // The first line feed ends the header and each further one ends the w before it, so every
        // appended pair adds exactly one entry.
        QByteArray bytes = kHeader;
        for (qsizetype i = 0; i < kTwlMaxEntries; ++i)
            bytes += "\nw";
        const TwlReadResult full = parseTwl(bytes);
        QCOMPARE(full.status, TwlReadResult::Ok);
        QCOMPARE(full.entries.size(), kTwlMaxEntries);

        // One entry past the bound refuses the whole list; the entries come back empty, not cut
        // off at the bound.
        bytes += "\nw";
        const TwlReadResult over = parseTwl(bytes);
        QCOMPARE(over.status, TwlReadResult::TooLarge);
        QVERIFY(over.entries.isEmpty());
    }

    void loadValidFile()
    {
        const QString path = writeFile(kHeader + "\r\nalpha\r\n\"beta,gamma\"\r\ndelta\r\n");
        MessageLog log;
        QSignalSpy spy(&log, &MessageLog::lineAdded);
        // The old entry and the stale box text show that a successful load replaces the list
        // instead of appending to it, and empties the box.
        QByteArrayList wl{"old"};
        QByteArray box = "stale"_ba;
        QVERIFY(loadTwl(path, log, wl, &box));
        QCOMPARE(wl, (QByteArrayList{"alpha", "beta,gamma", "delta"}));
        QVERIFY(box.isEmpty());
        const QByteArray shown = QDir::toNativeSeparators(path).toLatin1();
        QCOMPARE(logged(spy), (QByteArrayList{"<STAT>Reading TWL File (" + shown + ")",
                                              "<STAT>TWL File: 3 Entrys found!"}));
    }

    // An entry that could never go out in a search packet is left out with a line naming
    // where it stands; its neighbours, and an entry of exactly the bound, are kept.
    void loadLeavesOutUnsendableEntries()
    {
        // Together with the entry one byte longer this pins the bound exactly: kTwlMaxWordBytes is
        // kept, one more is left out.
        const QByteArray atBound(kTwlMaxWordBytes, 'a');
        const QByteArray quotedOver = '"' + QByteArray(kTwlMaxWordBytes + 1, 'b') + '"';
        const QByteArray over(40000, 'c');
        // Line 3 and line 5 (after a CR-only line end) are too long; line 4 holds two
        // entries, so lines are counted by line ends, not by entries.
        const QString path = writeFile(kHeader + "\r\nfirst\r\n" + quotedOver + "\r\n" + atBound +
                                       ",x\r" + over + "\nlast\r\n");
        MessageLog log;
        QSignalSpy spy(&log, &MessageLog::lineAdded);
        QByteArrayList wl;
        // The box is optional: a null pointer is accepted.
        QVERIFY(loadTwl(path, log, wl, nullptr));
        QCOMPARE(wl, (QByteArrayList{"first", atBound, "x", "last"}));
        const QByteArray shown = QDir::toNativeSeparators(path).toLatin1();
        const QByteArray tail =
            " is longer than 32000 bytes and cannot be searched; it is left out.";
        QCOMPARE(logged(spy), (QByteArrayList{"<STAT>Reading TWL File (" + shown + ")",
                                              "<ERR>" + shown + ": the entry in line 3" + tail,
                                              "<ERR>" + shown + ": the entry in line 5" + tail,
                                              "<STAT>TWL File: 4 Entrys found!"}));
    }

    // Every refusal keeps the list that was loaded before.
    void loadRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QByteArray>("errorLine"); // after the path; empty: nothing logged
        QTest::addColumn<QByteArray>("box");
        QTest::newRow("no header")
            << QStringLiteral("noheader") << " is no TWL File!"_ba
            << "Thats no TWL FILE!\nA TWL File begins with the line \"TRW wordlist v1\""_ba;
        // An empty, missing or unopenable file is refused silently: loadTwl returns false, with
        // neither a log line nor a box text.
        QTest::newRow("empty file") << QStringLiteral("empty") << QByteArray() << QByteArray();
        QTest::newRow("missing file") << QStringLiteral("missing") << QByteArray() << QByteArray();
        QTest::newRow("a folder") << QStringLiteral("folder") << QByteArray() << QByteArray();
        QTest::newRow("beyond the size bound")
            << QStringLiteral("huge") << " is too large for a TWL File!"_ba << QByteArray();
    }
    void loadRefused()
    {
        QFETCH(QString, what);
        QFETCH(QByteArray, errorLine);
        QFETCH(QByteArray, box);
        QString path;
        if (what == "noheader"_L1) {
            path = writeFile("alpha\r\nbeta\r\n"_ba);
        } else if (what == "empty"_L1) {
            path = writeFile(QByteArray());
        } else if (what == "missing"_L1) {
            path = m_dir.filePath(QStringLiteral("nothere.twl"));
        } else if (what == "folder"_L1) {
            path = m_dir.filePath(QStringLiteral("folder.twl"));
            QVERIFY(QDir().mkpath(path));
        } else {
            // Sparse, so the bound is tested without writing megabytes.
            path = writeFile(kHeader + "\r\nalpha\r\n");
            // The file starts with a valid header and entry, so only its size, one byte past the
            // bound, can be the reason for the refusal.
            QFile file(path);
            QVERIFY(file.resize(kTwlMaxFileBytes + 1));
        }
        MessageLog log;
        QSignalSpy spy(&log, &MessageLog::lineAdded);
        QByteArrayList wl{"kept"};
        QByteArray shownBox = "stale"_ba;
        QVERIFY(!loadTwl(path, log, wl, &shownBox));
        QCOMPARE(wl, QByteArrayList{"kept"});
        // A refusal without a box text still has to clear the stale one.
        QCOMPARE(shownBox, box);
        const QByteArrayList expectedLog =
            errorLine.isEmpty()
                ? QByteArrayList{}
                : QByteArrayList{"<ERR>" + QDir::toNativeSeparators(path).toLatin1() + errorLine};
        QCOMPARE(logged(spy), expectedLog);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TstWordlist)
#include "tst_wordlist.moc"
