// SPDX-License-Identifier: GPL-3.0-or-later

// The sources of a file in the result list: the same-file rule, the Sources column
// through adds and clears, and the sources a download hands to the engine.
#include "client/queue/downloadhandoff.h"
#include "client/results/samefile.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "client/search/resultlistmodel.h"
#include "common/downloadinfo.h"
#include "protocol/searchrespond.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Answer
{
    QByteArray path;
    QByteArray size;
    QByteArray nick;
    QByteArray checksum = "00000000000000000000000000000000";
    QByteArray speed = "8";
};

// One server's turn: its answers through the intake into the list.
void turn(ResultListModel& list, const QByteArray& server, const QList<Answer>& answers)
{
    ResultBuffer buffer;
    for (const Answer& a : answers) {
        SearchRespond r;
        r.filename = a.path;
        r.checksum = a.checksum;
        r.tsize = a.size;
        r.bitrate = "128";
        r.freq = "44100";
        r.tlength = "200";
        r.nick = a.nick;
        r.Tspeed = a.speed;
        takeSearchRespond(buffer, {}, r, server);
    }
    list.addrespondtolist(buffer, false);
}

QList<int> sourceColumn(const ResultListModel& list)
{
    QList<int> out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.text(r, ResultListModel::SourcesColumn).toInt();
    return out;
}

} // namespace

class tst_Sources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameFileRule_data();
    void sameFileRule();
    void sourcesColumnThroughAddsAndClears();
    void checksumsSplitAFile();
    void aRowKeepsABoundedNumberOfSources();
    void sortAndHover();
    void aDownloadTakesTheOtherSourcesFastestFirst();
    void theHandOffWritesTheSourcesIntoTheFile();
};

void tst_Sources::sameFileRule_data()
{
    QTest::addColumn<QByteArray>("nameA");
    QTest::addColumn<QByteArray>("sizeA");
    QTest::addColumn<QByteArray>("sumA");
    QTest::addColumn<QByteArray>("nameB");
    QTest::addColumn<QByteArray>("sizeB");
    QTest::addColumn<QByteArray>("sumB");
    QTest::addColumn<bool>("same");
    const QByteArray zeros = "00000000000000000000000000000000";
    const QByteArray one = "0123456789abcdef0123456789abcdef";
    const QByteArray two = "fedcba9876543210fedcba9876543210";
    QTest::newRow("equal") << "Song.mp3"_ba
                           << "100"_ba << zeros << "Song.mp3"_ba
                           << "100"_ba << zeros << true;
    QTest::newRow("letter case") << "SONG.mp3"_ba
                                 << "100"_ba << zeros << "song.MP3"_ba
                                 << "100"_ba << zeros << true;
    QTest::newRow("other size") << "Song.mp3"_ba
                                << "100"_ba << zeros << "Song.mp3"_ba
                                << "101"_ba << zeros << false;
    QTest::newRow("other name") << "Song.mp3"_ba
                                << "100"_ba << zeros << "Song2.mp3"_ba
                                << "100"_ba << zeros << false;
    QTest::newRow("one checksum known") << "Song.mp3"_ba
                                        << "100"_ba << one << "Song.mp3"_ba
                                        << "100"_ba << zeros << true;
    QTest::newRow("no checksum at all") << "Song.mp3"_ba
                                        << "100"_ba << QByteArray() << "Song.mp3"_ba
                                        << "100"_ba << one << true;
    QTest::newRow("equal checksums") << "Song.mp3"_ba
                                     << "100"_ba << one << "song.mp3"_ba
                                     << "100"_ba << one << true;
    QTest::newRow("different checksums") << "Song.mp3"_ba
                                         << "100"_ba << one << "Song.mp3"_ba
                                         << "100"_ba << two << false;
    // The names are compared as text: "Björk" in UTF-8 and in Windows-1252, cases apart.
    QTest::newRow("UTF-8 and code page") << "Bj\xc3\xb6rk.mp3"_ba
                                         << "100"_ba << zeros << "BJ\xd6RK.mp3"_ba
                                         << "100"_ba << zeros << true;
    QTest::newRow("accents count") << "Bj\xc3\xb6rk.mp3"_ba
                                   << "100"_ba << zeros << "Bjork.mp3"_ba
                                   << "100"_ba << zeros << false;
}

void tst_Sources::sameFileRule()
{
    QFETCH(QByteArray, nameA);
    QFETCH(QByteArray, sizeA);
    QFETCH(QByteArray, sumA);
    QFETCH(QByteArray, nameB);
    QFETCH(QByteArray, sizeB);
    QFETCH(QByteArray, sumB);
    QFETCH(bool, same);
    const QByteArray a = SameFile::fileOf(nameA, sizeA);
    const QByteArray b = SameFile::fileOf(nameB, sizeB);
    QCOMPARE(SameFile::matches(a, sumA, b, sumB), same);
    QCOMPARE(SameFile::matches(b, sumB, a, sumA), same);
    // The number a list counts by agrees with the text.
    QCOMPARE(SameFile::fileHash(nameA, sizeA) == SameFile::fileHash(nameB, sizeB), a == b);

    // The list agrees: two rows of different paths count each other as sources or not.
    ResultListModel list;
    turn(list, "h:1",
         {{"C:\\a\\" + nameA, sizeA, "ann", sumA}, {"D:\\b\\" + nameB, sizeB, "bob", sumB}});
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(sourceColumn(list), same ? QList<int>({2, 2}) : QList<int>({1, 1}));
}

void tst_Sources::sourcesColumnThroughAddsAndClears()
{
    ResultListModel list;
    // The same path and size at two users: one row, two sources; the same user again on
    // the same server is no further source.
    turn(list, "h:1",
         {{"C:\\m\\Tune.mp3", "500", "ann"},
          {"C:\\m\\Tune.mp3", "500", "bob"},
          {"C:\\m\\Tune.mp3", "500", "ann"},
          {"C:\\x\\Other.mp3", "500", "ann"}});
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(sourceColumn(list), (QList<int>{2, 1}));
    // Another server: ann there is a source of her own; a copy in another folder (other
    // key, same name and size) is a row that shares the count.
    turn(list, "h:2", {{"C:\\m\\Tune.mp3", "500", "ann"}, {"E:\\tunes\\TUNE.MP3", "500", "cid"}});
    QCOMPARE(list.rowCount(), 3);
    QCOMPARE(sourceColumn(list), (QList<int>{4, 1, 4}));

    // Advanced clear of cid's rows takes his source along.
    QCOMPARE(list.clearRowsWhere(ResultListModel::UserColumn,
                                 [](QByteArrayView user) { return user == "cid"; }),
             1);
    QCOMPARE(sourceColumn(list), (QList<int>{3, 1}));
    // Clear Selected of the row takes the sources it kept.
    QVERIFY(list.clearRow(0));
    QCOMPARE(sourceColumn(list), (QList<int>{1}));
    // The file comes back: counted from one again.
    turn(list, "h:3", {{"C:\\m\\Tune.mp3", "500", "dan"}});
    QCOMPARE(sourceColumn(list), (QList<int>{1, 1}));
    QCOMPARE(list.text(1, ResultListModel::UserColumn), "dan"_ba);
    list.clearAll();
    turn(list, "h:1", {{"C:\\m\\Tune.mp3", "500", "ann"}});
    QCOMPARE(sourceColumn(list), (QList<int>{1}));
    QCOMPARE(list.tsvRow(0).split('\t').at(ResultListModel::SourcesColumn), "1"_ba);

    // Rows handed over (a hunt's run takes its new rows) leave nothing of theirs counted.
    turn(list, "h:2", {{"C:\\m\\Tune.mp3", "500", "bob"}});
    QCOMPARE(sourceColumn(list), (QList<int>{2}));
    QCOMPARE(list.releaseRows().size(), size_t(1));
    QCOMPARE(list.textBytes(), 0);
    turn(list, "h:1", {{"C:\\x\\Other.mp3", "500", "ann"}, {"C:\\m\\Tune.mp3", "500", "cid"}});
    QCOMPARE(sourceColumn(list), (QList<int>{1, 1}));
    QCOMPARE(list.sourcesOf(1).size(), 1);
}

void tst_Sources::checksumsSplitAFile()
{
    const QByteArray one = "0123456789abcdef0123456789abcdef";
    const QByteArray two = "fedcba9876543210fedcba9876543210";
    ResultListModel list;
    turn(list, "h:1",
         {{"A\\x.mp3", "9", "ann", one}, {"B\\x.mp3", "9", "bob", two}, {"C\\x.mp3", "9", "cid"}});
    // ann and bob announce different bytes; cid's server sends no checksum, so he may be
    // either of them.
    QCOMPARE(sourceColumn(list), (QList<int>{2, 2, 3}));

    // ann's copy goes, and another of bob's kind comes: the two of them count each other,
    // whichever checksum the file was first seen with.
    QVERIFY(list.clearRow(0));
    QVERIFY(list.clearRow(1));
    QCOMPARE(sourceColumn(list), (QList<int>{1}));
    turn(list, "h:2", {{"D\\x.mp3", "9", "dan", two}, {"E\\x.mp3", "9", "eve", one}});
    QCOMPARE(sourceColumn(list), (QList<int>{2, 2, 1}));
}

void tst_Sources::aRowKeepsABoundedNumberOfSources()
{
    ResultListModel list;
    QList<Answer> answers;
    for (int i = 0; i < 200; ++i)
        answers.append({"C:\\m\\Tune.mp3", "500", "user" + QByteArray::number(i)});
    const qsizetype before = list.textBytes();
    turn(list, "h:1", answers);
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(sourceColumn(list), (QList<int>{1 + ResultListModel::kMaxSourcesPerRow}));
    // What the row keeps counts against the list's text cap.
    QVERIFY(list.textBytes() > before + ResultListModel::kMaxSourcesPerRow * 5);
    list.clearAll();
    QCOMPARE(list.textBytes(), 0);
}

void tst_Sources::sortAndHover()
{
    ResultListModel list;
    turn(list, "h:1",
         {{"A\\one.mp3", "1", "ann"},
          {"A\\three.mp3", "3", "ann"},
          {"A\\three.mp3", "3", "bob"},
          {"A\\two.mp3", "2", "ann"}});
    turn(list, "h:2", {{"A\\three.mp3", "3", "cid"}, {"A\\two.mp3", "2", "cid"}});
    list.sort(ResultListModel::SourcesColumn, Qt::DescendingOrder);
    QCOMPARE(list.displayNameAt(0), "three.mp3"_ba);
    QCOMPARE(list.displayNameAt(1), "two.mp3"_ba);
    QCOMPARE(list.displayNameAt(2), "one.mp3"_ba);
    QCOMPARE(sourceColumn(list), (QList<int>{3, 2, 1}));
    QCOMPARE(list.data(list.index(0, ResultListModel::SourcesColumn), Qt::ToolTipRole).toString(),
             u"ann on h:1\nbob on h:1\ncid on h:2"_s);
    QVERIFY(!list.data(list.index(0, ResultListModel::UserColumn), Qt::ToolTipRole).isValid());
}

void tst_Sources::aDownloadTakesTheOtherSourcesFastestFirst()
{
    ResultListModel list;
    // Link speed codes: 3 is 28.8, 7 is DSL, 10 is T3.
    turn(list, "h:1",
         {{"C:\\m\\Tune.mp3", "500", "ann", {}, "3"},
          {"C:\\m\\Tune.mp3", "500", "bob", {}, "7"},
          {"D:\\Tune.mp3", "500", "cid", {}, "10"},
          {"C:\\m\\Other.mp3", "500", "dan", {}, "10"}});
    const QByteArray key = list.keyAt(0);
    QList<ResultListModel::Source> more = list.otherSourcesFor(key, "ann", "h:1", 15);
    QCOMPARE(more.size(), 2);
    QCOMPARE(more.at(0).nick, "cid"_ba);
    QCOMPARE(more.at(0).key, "\"D:\\Tune.mp3\" 500"_ba); // the key cid shares it under
    QCOMPARE(more.at(1).nick, "bob"_ba);
    QCOMPARE(more.at(1).key, key);
    // The user chose bob: ann is a source then, after the faster cid.
    more = list.otherSourcesFor(key, "bob", "h:1", 15);
    QCOMPARE(more.size(), 2);
    QCOMPARE(more.at(0).nick, "cid"_ba);
    QCOMPARE(more.at(1).nick, "ann"_ba);
    QCOMPARE(list.otherSourcesFor(key, "ann", "h:1", 1).size(), 1);
    // A download manager key (with its server) and a browsed file outside the list find
    // the same sources by name and size.
    QCOMPARE(list.otherSourcesFor(key + " h:1", "ann", "h:1", 15).size(), 2);
    QCOMPARE(list.otherSourcesFor("\"F:\\elsewhere\\tune.mp3\" 500", "eve", "h:9", 15).size(), 3);
    QVERIFY(list.otherSourcesFor("\"F:\\nothing.mp3\" 500", "eve", "h:9", 15).isEmpty());
}

void tst_Sources::theHandOffWritesTheSourcesIntoTheFile()
{
    QTemporaryDir dir;
    DownloadHandoff handoff(dir.path());
    handoff.enginePath = dir.filePath(u"no-engine-here"_s); // the file is written first
    ResultListModel list;
    QList<Answer> answers;
    for (int i = 0; i < 20; ++i)
        answers.append({"C:\\m\\Tune.mp3", "500", "user" + QByteArray::number(i)});
    turn(list, "h:1", answers);
    handoff.moreSources = [&](const QByteArray& key, const QByteArray& user,
                              const QByteArray& server) {
        QList<DownloadSource> more;
        for (const ResultListModel::Source& s : list.otherSourcesFor(key, user, server, 99))
            more.append(DownloadSource::of(s.key, s.nick, s.server));
        return more;
    };
    const HandoffResult result = handoff.startdownload(HandoffCaller::ResultList, "Tune.mp3",
                                                       list.keyAt(0), "user0", "h:1", dir.path());
    QVERIFY(result.infoFileWritten);
    QString refusal;
    const std::optional<DownloadInfo> read = readDownloadInfo(result.infoFilePath, &refusal);
    QVERIFY2(read, qPrintable(refusal));
    const QList<DownloadSource> sources = read->sources();
    QCOMPARE(sources.size(), kMaxDownloadSources); // sixteen of the twenty
    QCOMPARE(sources.at(0).username, "user0"_ba);
    QCOMPARE(sources.at(1).username, "user1"_ba);
    QCOMPARE(sources.at(1).fileKey, list.keyAt(0));
    QCOMPARE(sources.at(15).server, "h:1"_ba);
}

QTEST_MAIN(tst_Sources)
#include "tst_sources.moc"
