// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/results/samefile.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "client/search/resultlistmodel.h"
#include "client/ui/search/resultview.h"
#include "common/formatting.h"
#include "protocol/searchrespond.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// One answer as a server reports it; the remaining fields are fixed.
struct Answer
{
    // The tests fill answers by position, as path, size, nick, bitrate, so the order of the
    // members must stay.
    QByteArray path;
    QByteArray size;
    QByteArray nick = "nick"_ba;
    QByteArray bitrate = "128"_ba;
    QByteArray freq = "44100"_ba;
    // Seconds as text; 245 is shown as 04:05.
    QByteArray length = "245"_ba;
    QByteArray speed = "7"_ba;
};

// The event's fields point into `a`, which must outlive the intake.
SearchRespond fieldsOf(const Answer& a)
{
    // The checksum is left unset; a test that needs one sets it on the returned event.
    SearchRespond f;
    f.filename = a.path;
    f.tsize = a.size;
    f.bitrate = a.bitrate;
    f.freq = a.freq;
    f.tlength = a.length;
    f.nick = a.nick;
    f.TIp = DottedAddress("16777343");
    f.Tspeed = a.speed;
    return f;
}

// One server's turn: its answers into the buffer, then the move into the list.
void serverTurn(ResultBuffer& buffer, ResultListModel& list, const QByteArray& server,
                const QList<Answer>& answers, bool filesizeinbyte = false)
{
    // No ignore words are given, so nothing is filtered out here. What is missing from the list
    // afterwards was a duplicate or went over a limit.
    for (const Answer& a : answers)
        takeSearchRespond(buffer, {}, fieldsOf(a), server);
    // The move empties the buffer, which is why a test can use one buffer for turn after turn.
    list.addrespondtolist(buffer, filesizeinbyte);
}

// Reads the cells as bytes through text(), in the present row order, so a test can compare a whole
// column after a sort or a removal.
QByteArrayList column(const ResultListModel& list, int col)
{
    QByteArrayList out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.text(r, col);
    return out;
}

// The key index must name exactly the rows the list holds, wherever they moved.
bool keyIndexMatchesRows(const ResultListModel& list)
{
    // Goes from row to key and back to the row. A key left behind by a removed row is not noticed
    // here, since only rows present are asked; tests that remove rows look such keys up themselves
    // and expect -1.
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.rowOfKey(list.keyAt(r)) != r) return false;
    return true;
}

} // namespace

class TstResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The separator is state outside the lists and shared by all tests. Each test that changes it
    // sets it back to ".", or later size texts would come out different.
    void initTestCase() { SetDecimalSeparator("."); }

    void ignoreTest_data();
    void ignoreTest();
    void displayName_data();
    void displayName();
    void intakeFillsEveryField();
    void aRowWrittenAgainKeepsNothingOfBefore();
    void aRowsTextsStopAtItsLimit();
    void playingTimesReadAsEverywhere();
    void pathOnHover_data();
    void pathOnHover();
    void emptyDisplayNameIsSignalledAndStored();
    void fullBufferDropsSilently();
    void resultParses_data();
    void resultParses();
    void makecomas_data();
    void makecomas();
    void sizeColumn_data();
    void sizeColumn();
    void eachMoveKeepsItsSizeStyle();
    void oneRowPerKeyAcrossServersAndSearches();
    void keysDifferingInLetterCaseAreDistinctRows();
    void clearedKeysCanComeBack();
    void listCapStopsTakingRows_data();
    void listCapStopsTakingRows();
    void sortDirectionsPerColumn();
    void sortIsTextOrderAndStable();
    void sortWithEmptyCells();
    void sortByValue_data();
    void sortByValue();
    void sortKeepsIndexesAndAppendsLaterRows();
    void modelStaysConsistent();
    void clearSelectedAndCopyFilename_data();
    void clearSelectedAndCopyFilename();
    void tsvRowKeepsItsLineFormat();
};

// Blanks part the words, one hit is enough, and a word may sit anywhere in the path, folders
// included, in either letter case.
void TstResults::ignoreTest_data()
{
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<QByteArray>("filename");
    QTest::addColumn<bool>("ignored");

    QTest::newRow("word in name, other case") << "live demo"_ba
                                              << "C:\\music\\Demo Song.mp3"_ba << true;
    QTest::newRow("word in folder") << "live demo"_ba
                                    << "C:\\Live Sets\\track.mp3"_ba << true;
    // "live" is found in "oliver": the match is on any run of characters, not on whole words.
    QTest::newRow("inside a longer word") << "live demo"_ba
                                          << "C:\\oliver\\a.mp3"_ba << true;
    QTest::newRow("no word") << "live demo"_ba
                             << "C:\\music\\Song.mp3"_ba << false;
    QTest::newRow("empty words") << ""_ba
                                 << "C:\\any thing.mp3"_ba << false;
    // A blank must never become a word of its own: names with blanks would all go.
    QTest::newRow("only a blank") << " "_ba
                                  << "C:\\any thing.mp3"_ba << false;
    QTest::newRow("two blanks only") << "  "_ba
                                     << "C:\\any thing.mp3"_ba << false;
    // The name has a blank in it, so it would be ignored if the blank after "foo" were kept as
    // part of a word or left an empty word behind.
    QTest::newRow("trailing blank, other name") << "foo "_ba
                                                << "C:\\my bar.mp3"_ba << false;
    QTest::newRow("trailing blank, word") << "foo "_ba
                                          << "C:\\FOO.mp3"_ba << true;
    // Between the two blanks lies an empty word. It has to be skipped, as an empty text is found
    // in every name.
    QTest::newRow("double blank, neither") << "foo  bar"_ba
                                           << "C:\\a b.mp3"_ba << false;
    QTest::newRow("double blank, first") << "foo  bar"_ba
                                         << "C:\\foo.mp3"_ba << true;
    QTest::newRow("double blank, second") << "foo  bar"_ba
                                          << "C:\\Bar.mp3"_ba << true;
    QTest::newRow("leading blank") << " bar"_ba
                                   << "C:\\BAR.mp3"_ba << true;
    // C9 and E9 are "É" and "é" in Windows-1252, so letter case is also ignored beyond ASCII.
    QTest::newRow("latin-1 capitals") << "\xc9t\xc9"_ba
                                      << "C:\\\xe9t\xe9.mp3"_ba << true;
    // 0xD7 and 0xF7 are the multiplication and division signs, not a letter pair.
    QTest::newRow("times is not divide") << "\xd7"_ba
                                         << "C:\\a\xf7"
                                            "b.mp3"_ba
                                         << false;
    // A word longer than the name cannot match; the search must not run past the name's end.
    QTest::newRow("word longer than name") << "longword"_ba
                                           << "long"_ba << false;
}

void TstResults::ignoreTest()
{
    QFETCH(QByteArray, words);
    QFETCH(QByteArray, filename);
    QFETCH(bool, ignored);
    QCOMPARE(checkignore(words, filename), ignored);

    // The intake answers the same and stores only what passes.
    ResultBuffer buffer;
    // The return value tells whether the answer was ignored, so true goes with an empty buffer.
    QCOMPARE(takeSearchRespond(buffer, words, fieldsOf({filename, "100"_ba}), "h:1"_ba), ignored);
    QCOMPARE(buffer.count(), ignored ? 0 : 1);
}

// The name is what follows the last backslash. If its eighth byte from the end is a bar, the bar
// becomes a dot and the last four bytes go. Bars still left then become "_", unless the name
// begins with one.
void TstResults::displayName_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("shown");

    // "movie|avi.mp3" has 13 bytes and its bar at index 5, the eighth from the end: "|avi.mp3"
    // becomes ".avi".
    QTest::newRow("disguised extension") << "C:\\share\\movie|avi.mp3"_ba
                                         << "movie.avi"_ba;
    // Here the bar is the ninth byte from the end, so ".mp3" stays and the bar is merely replaced.
    QTest::newRow("bar not eighth from end") << "C:\\my|song.mp3"_ba
                                             << "my_song.mp3"_ba;
    // Seven bytes have no eighth from the end; the check must allow for that before it looks
    // there.
    QTest::newRow("shorter than eight") << "x|y.mp3"_ba
                                        << "x_y.mp3"_ba;
    QTest::newRow("several bars") << "D:\\ab|cd|ef.mp3"_ba
                                  << "ab_cd_ef.mp3"_ba;
    // The second bar is the eighth from the end and gives "a|b.wav"; the first is then replaced.
    QTest::newRow("restored, bar left over") << "a|b|wav.mp3"_ba
                                             << "a_b.wav"_ba;
    // The bars are tenth and seventh from the end, so no extension is restored, and a name that
    // still begins with a bar keeps all of them.
    QTest::newRow("begins with bar") << "C:\\|ab|cd.mp3"_ba
                                     << "|ab|cd.mp3"_ba;
    // The order of the steps shows here. The first bar is also the eighth from the end and turns
    // into a dot, so the name no longer begins with a bar and the second one is replaced: ".a|b",
    // then ".a_b".
    QTest::newRow("eight, bar first, bar inside") << "|a|b.mp3"_ba
                                                  << ".a_b"_ba;
    QTest::newRow("exactly eight, bar first") << "C:\\|wav.mp3"_ba
                                              << ".wav"_ba;
    // The folders are cut off before bars are looked for.
    QTest::newRow("bar only in folder") << "C:\\odd|dir\\song.mp3"_ba
                                        << "song.mp3"_ba;
    QTest::newRow("no backslash") << "plain name.mp3"_ba
                                  << "plain name.mp3"_ba;
    // A forward slash does not part folders, so it stays in the name.
    QTest::newRow("forward slashes kept") << "music/a.mp3"_ba
                                          << "music/a.mp3"_ba;
}

void TstResults::displayName()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, shown);
    ResultBuffer buffer;
    ResultListModel list;
    serverTurn(buffer, list, "h:1"_ba, {{path, "100"_ba}});
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(list.displayNameAt(0), shown);
    // The key keeps the path exactly as the server sent it.
    QCOMPARE(list.keyAt(0), '"' + path + "\" 100");
}

void TstResults::intakeFillsEveryField()
{
    ResultBuffer buffer;
    SearchRespond f;
    f.filename = "C:\\Music\\Track.mp3";
    f.tsize = "1536";
    f.bitrate = "192";
    f.freq = "48000";
    f.tlength = "3725";
    f.nick = "ann";
    f.Tspeed = "8";
    f.checksum = "0123456789abcdef0123456789abcdef";
    // False means not ignored: "zzz" occurs nowhere in the path.
    QVERIFY(!takeSearchRespond(buffer, "zzz"_ba, f, "server.example:8888"_ba));
    QCOMPARE(buffer.count(), 1);
    // A reference into the buffer, to be read before addrespondtolist() below empties it.
    const ResultRow& e = buffer.at(0);
    // In the order of ResultRow's fields, which the loop walks by number up to Origin. The time is
    // 3725 = 3600 + 2 * 60 + 5 seconds, hence 01:02:05.
    const QByteArrayList staged{"\"C:\\Music\\Track.mp3\" 1536"_ba,
                                "Track.mp3"_ba,
                                "1536"_ba,
                                "192"_ba,
                                "48000"_ba,
                                "01:02:05"_ba,
                                "ann"_ba,
                                "DSL"_ba,
                                "server.example:8888"_ba,
                                "0123456789abcdef0123456789abcdef"_ba};
    for (int field = 0; field < ResultRow::Origin; ++field)
        QCOMPARE(e.text(ResultRow::Field(field)).toByteArray(), staged[field]);
    // Only a list of several searches' rows names where a row came from.
    QVERIFY(e.text(ResultRow::Origin).isEmpty());
    // A field made from the row's own texts, in a block that must grow for it.
    ResultRow copy;
    // The new text starts and ends with the row's own nick, so those bytes must still be readable
    // while the block grows, and the nick itself must come through unchanged.
    copy.setText(ResultRow::Nick, {"ann"});
    copy.setText(ResultRow::Origin,
                 {copy.text(ResultRow::Nick), QByteArray(4096, '-'), copy.text(ResultRow::Nick)});
    QCOMPARE(copy.text(ResultRow::Origin).toByteArray(), "ann" + QByteArray(4096, '-') + "ann");
    QCOMPARE(copy.text(ResultRow::Nick).toByteArray(), "ann"_ba);

    ResultListModel list;
    list.addrespondtolist(buffer, false);
    // In the order of the list's columns. The size is 1536 / 1024 = 1.5 kb; key and checksum have
    // no column.
    const QByteArrayList row{"Track.mp3"_ba, "1.5 kb"_ba, "192"_ba, "48000"_ba,
                             "01:02:05"_ba,  "ann"_ba,    "DSL"_ba, "server.example:8888"_ba,
                             "1"_ba}; // the only source of its file
    for (int c = 0; c < ResultListModel::ColumnCount; ++c) {
        QCOMPARE(list.text(0, c), row[c]);
        QCOMPARE(list.data(list.index(0, c)).toString(), QString::fromLatin1(row[c]));
    }
    // The whole path on hover over the name, nowhere else.
    QCOMPARE(list.data(list.index(0, 0), Qt::ToolTipRole).toString(), u"C:\\Music\\Track.mp3"_s);
    QVERIFY(!list.data(list.index(0, 1), Qt::ToolTipRole).isValid());
}

// The hover text of a name: the path exactly as sent, up to its last quote, with control
// characters escaped like every other outside text.
void TstResults::pathOnHover_data()
{
    // The path is followed in the key by a quote and the size, so a quote inside the path must not
    // end it. Cut at the first one, the second path here would stop after "say ".
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("hover");
    QTest::newRow("folders") << "D:\\a b\\c.mp3"_ba << u"D:\\a b\\c.mp3"_s;
    QTest::newRow("quote and blank inside")
        << "x\\say \" hi\" now.mp3"_ba << u"x\\say \" hi\" now.mp3"_s;
    // The one byte 1B is shown as the four characters \x1b, so the hover text holds no control
    // character.
    QTest::newRow("escape sequence") << "a\x1b[2Jb.mp3"_ba << u"a\\x1b[2Jb.mp3"_s;
}

void TstResults::pathOnHover()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, hover);
    ResultBuffer buffer;
    SearchRespond f;
    f.filename = path;
    f.tsize = "1536";
    QVERIFY(!takeSearchRespond(buffer, "zzz"_ba, f, "server.example:8888"_ba));
    ResultListModel list;
    list.addrespondtolist(buffer, false);
    QCOMPARE(list.rowCount(), 1);
    // pathAt() gives the bytes as they came; the escaping belongs to the hover text alone.
    QCOMPARE(list.pathAt(0), path);
    QCOMPARE(list.data(list.index(0, 0), Qt::ToolTipRole).toString(), hover);
}

void TstResults::emptyDisplayNameIsSignalledAndStored()
{
    ResultBuffer buffer;
    QSignalSpy oop(&buffer, &ResultBuffer::emptyDisplayName);
    // The path ends in a backslash, so nothing is left for a name. The answer is still stored, as
    // its key is complete.
    takeSearchRespond(buffer, {}, fieldsOf({"C:\\folder\\"_ba, "10"_ba}), "h:1"_ba);
    QCOMPARE(oop.size(), 1);
    QCOMPARE(oop.first().first().toByteArray(), "oop"_ba);
    QCOMPARE(buffer.count(), 1);

    takeSearchRespond(buffer, {}, fieldsOf({"C:\\folder\\a.mp3"_ba, "10"_ba}), "h:1"_ba);
    // Still one signal: this answer has a name.
    QCOMPARE(oop.size(), 1);

    ResultListModel list;
    list.addrespondtolist(buffer, false);
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.displayNameAt(0), QByteArray());
    QCOMPARE(list.keyAt(0), "\"C:\\folder\\\" 10"_ba);
}

void TstResults::fullBufferDropsSilently()
{
    ResultBuffer buffer;
    ResultListModel list;
    QSignalSpy found(&list, &ResultListModel::filesFound);
    // Distinct paths, so that no answer is lost as a duplicate when the buffer moves into the
    // list. The last is "f9999", which is looked up below to show that the final entry was not
    // overwritten.
    for (int i = 0; i < ResultBuffer::Capacity; ++i)
        QVERIFY(!takeSearchRespond(buffer, {}, fieldsOf({"f" + QByteArray::number(i), "1"_ba}),
                                   "h:1"_ba));
    QVERIFY(buffer.isFull());
    // Dropped, not counted as ignored, and nothing overwritten.
    QVERIFY(!takeSearchRespond(buffer, {}, fieldsOf({"overflow"_ba, "1"_ba}), "h:1"_ba));
    // Adding to the full buffer directly returns false too, but here that means not stored, while
    // from the intake it means not ignored.
    QVERIFY(!buffer.AddToResultBuffer("k"_ba, "n"_ba, {}, {}, {}, {}, {}, {}, {}));
    QCOMPARE(buffer.count(), ResultBuffer::Capacity);
    QCOMPARE(buffer.at(ResultBuffer::Capacity - 1).text(ResultRow::DisplayName), "f9999");

    list.addrespondtolist(buffer, false);
    QCOMPARE(list.rowCount(), ResultBuffer::Capacity);
    QCOMPARE(list.rowOfKey("\"overflow\" 1"_ba), -1);
    // The text is built from the number of rows in the whole list, so after the next turn it says
    // 10001 and not 1.
    QCOMPARE(found.last().first().toByteArray(), "10000 Files found!"_ba);

    // The move frees the buffer: the next turn starts again at the first entry.
    QVERIFY(buffer.isEmpty());
    serverTurn(buffer, list, "h:2"_ba, {{"overflow"_ba, "1"_ba}});
    QCOMPARE(list.rowCount(), ResultBuffer::Capacity + 1);
    QCOMPARE(list.displayNameAt(ResultBuffer::Capacity), "overflow"_ba);
    QCOMPARE(found.last().first().toByteArray(), "10001 Files found!"_ba);
}

// An answer parses with a path, a nick and a size made of digits only. The rows break one
// condition at a time, then all at once.
void TstResults::resultParses_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<bool>("parses");

    QTest::newRow("a result") << "C:\\a.mp3"_ba
                              << "1234"_ba
                              << "nick"_ba << true;
    // Zero is a size like any other; only a missing or malformed one is refused.
    QTest::newRow("size 0") << "x"_ba
                            << "0"_ba
                            << "n"_ba << true;
    QTest::newRow("no path") << ""_ba
                             << "1234"_ba
                             << "nick"_ba << false;
    QTest::newRow("no size") << "C:\\a.mp3"_ba
                             << ""_ba
                             << "nick"_ba << false;
    QTest::newRow("size not digits") << "C:\\a.mp3"_ba
                                     << "12a4"_ba
                                     << "nick"_ba << false;
    // The sign is not a digit, so a negative size fails without its value being looked at.
    QTest::newRow("negative size") << "C:\\a.mp3"_ba
                                   << "-1"_ba
                                   << "nick"_ba << false;
    QTest::newRow("no nick") << "C:\\a.mp3"_ba
                             << "1234"_ba
                             << ""_ba << false;
    QTest::newRow("all empty") << ""_ba
                               << ""_ba
                               << ""_ba << false;
}

void TstResults::resultParses()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, size);
    QFETCH(QByteArray, nick);
    QFETCH(bool, parses);
    Answer a{path, size};
    // Set afterwards, so that an empty nick from the data row takes the place of the default
    // "nick".
    a.nick = nick;
    // The leading :: reaches the free function; inside the class the plain name is this test.
    QCOMPARE(::resultParses(fieldsOf(a)), parses);
}

// A buffer row is written over by the next turn's answers; nothing of the longer answer
// it held before may show through, the checksum it had included.
void TstResults::aRowWrittenAgainKeepsNothingOfBefore()
{
    ResultBuffer buffer;
    // The event outlives the temporary answer it was made from. That works because these texts are
    // _ba literals over static data; a text put together at run time would be gone before the
    // intake reads it.
    SearchRespond longer = fieldsOf(
        {"C:\\A Long Folder Name\\A Much Longer Track Name.mp3"_ba, "123456789"_ba, "somebody"_ba});
    longer.checksum = "0123456789abcdef0123456789abcdef";
    takeSearchRespond(buffer, {}, longer, "long.example:8888"_ba);
    // Empties the buffer without a move into a list, so the next answer lands in the entry that
    // held the long one.
    buffer.ClearResultBuffer();
    takeSearchRespond(buffer, {}, fieldsOf({"C:\\b.mp3"_ba, "7"_ba, "bo"_ba}), "h:1"_ba);
    QCOMPARE(buffer.count(), 1);
    const ResultRow& row = buffer.at(0);
    QCOMPARE(row.text(ResultRow::Key).toByteArray(), "\"C:\\b.mp3\" 7"_ba);
    QCOMPARE(row.text(ResultRow::DisplayName).toByteArray(), "b.mp3"_ba);
    QCOMPARE(row.text(ResultRow::Nick).toByteArray(), "bo"_ba);
    QCOMPARE(row.text(ResultRow::Server).toByteArray(), "h:1"_ba);
    QVERIFY(row.text(ResultRow::Checksum).isEmpty());
    QVERIFY(row.text(ResultRow::Origin).isEmpty());
    // The hash is made from the shown name and the size; folder, nick and server do not count.
    QCOMPARE(row.fileHash(), SameFile::fileHash("b.mp3", "7"));
    // A name set afterwards is the file the row counts as.
    ResultRow renamed;
    renamed.setText(ResultRow::DisplayName, {"a.mp3"});
    renamed.setText(ResultRow::Size, {"7"});
    QCOMPARE(renamed.fileHash(), SameFile::fileHash("a.mp3", "7"));
    // Only the name is set again, after the size, and the hash must follow. "B.MP3" equals "b.mp3"
    // there, as letter case does not count.
    renamed.setText(ResultRow::DisplayName, {"B.MP3"});
    QCOMPARE(renamed.fileHash(), row.fileHash());

    ResultListModel list;
    list.addrespondtolist(buffer, false);
    QCOMPARE(list.text(0, ResultListModel::FilesizeColumn), "7 bytes"_ba);
    QCOMPARE(list.keyAt(0), "\"C:\\b.mp3\" 7"_ba);
}

// A row holds at most MaxBytes of texts: one that would pass it is cut there, and the
// texts before it stay whole.
void TstResults::aRowsTextsStopAtItsLimit()
{
    ResultRow row;
    row.setText(ResultRow::Nick, {"ann"});
    // "ann" has taken 3 bytes, so MaxBytes - 3 of these fit and the last 3 are cut.
    row.setText(ResultRow::Origin, {QByteArray(ResultRow::MaxBytes, 'x')});
    QCOMPARE(row.bytesUsed(), ResultRow::MaxBytes);
    QCOMPARE(row.text(ResultRow::Origin).size(), ResultRow::MaxBytes - 3);
    QCOMPARE(row.text(ResultRow::Nick).toByteArray(), "ann"_ba);
    // No byte is left, so this text comes out empty rather than pushing out an earlier one.
    row.setText(ResultRow::Server, {"h:1"});
    QVERIFY(row.text(ResultRow::Server).isEmpty());
    QCOMPARE(row.text(ResultRow::Nick).toByteArray(), "ann"_ba);
}

// The intake writes the playing time of plain digits itself; it must read exactly as the
// time text everywhere else does, across every unit's turn and for what is not digits.
void TstResults::playingTimesReadAsEverywhere()
{
    // The turns of the units lie at 59/60, 3599/3600 and 86399/86400, and the number of digits
    // grows up to nine. The last ones are not plain digits: blanks, signs, a point, a letter and a
    // byte beyond ASCII.
    QByteArrayList lengths{""_ba,         "0"_ba,         "00"_ba,      "0000007"_ba, "59"_ba,
                           "60"_ba,       "3599"_ba,      "3600"_ba,    "3601"_ba,    "86399"_ba,
                           "86400"_ba,    "90061"_ba,     "8639999"_ba, "8640000"_ba, "9999999"_ba,
                           "10000000"_ba, "123456789"_ba, " 245"_ba,    "245 "_ba,    "12.7"_ba,
                           "-5"_ba,       "+5"_ba,        "4a"_ba,      "\xff"_ba};
    // 37 and 60 have no common factor, so the steps pass through every value of the seconds
    // instead of repeating a few, and they run on beyond one day.
    for (int seconds = 0; seconds < 100000; seconds += 37)
        lengths << QByteArray::number(seconds);
    ResultBuffer buffer;
    for (const QByteArray& length : std::as_const(lengths)) {
        Answer a{"C:\\a.mp3"_ba, "1"_ba};
        a.length = length;
        buffer.ClearResultBuffer();
        takeSearchRespond(buffer, {}, fieldsOf(a), "h:1"_ba);
        // TimeText() is the measure here; no expected text is written out, so the two cannot drift
        // apart unnoticed.
        QCOMPARE(buffer.at(0).text(ResultRow::Time).toByteArray(), TimeText(length, false));
    }
}

// Groups of three are counted from the right, so the first may be shorter: 1234567 is split as 1,
// 234 and 567.
void TstResults::makecomas_data()
{
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<QByteArray>("grouped");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("1") << "1"_ba
                       << "1"_ba;
    QTest::newRow("3") << "999"_ba
                       << "999"_ba;
    QTest::newRow("4") << "1234"_ba
                       << "1,234"_ba;
    QTest::newRow("6") << "123456"_ba
                       << "123,456"_ba;
    QTest::newRow("7") << "1234567"_ba
                       << "1,234,567"_ba;
    QTest::newRow("10") << "1234567890"_ba
                        << "1,234,567,890"_ba;
    // The text is grouped as it stands and is not read as a number, so the zeros count as digits.
    QTest::newRow("leading zeros kept") << "0001"_ba
                                        << "0,001"_ba;
}

void TstResults::makecomas()
{
    QFETCH(QByteArray, digits);
    QFETCH(QByteArray, grouped);
    QCOMPARE(::makecomas(digits), grouped);
    // Whatever the system's separator is, the grouping mark stays ",".
    SetDecimalSeparator(",");
    QCOMPARE(::makecomas(digits), grouped);
    SetDecimalSeparator(".");
}

void TstResults::sizeColumn_data()
{
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<bool>("inBytes");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("bytes option") << "1048576"_ba << true << "."_ba
                                  << "1,048,576 bytes"_ba;
    QTest::newRow("bytes option, short") << "512"_ba << true << "."_ba
                                         << "512 bytes"_ba;
    // Exactly 1024 is still given in bytes; kb begins above it.
    QTest::newRow("1024 is bytes") << "1024"_ba << false << "."_ba
                                   << "1024 bytes"_ba;
    QTest::newRow("kb") << "1536"_ba << false << "."_ba
                        << "1.5 kb"_ba;
    // The figure comes from 1024 for the first step and 1000 for the second: 1048576 / 1024 =
    // 1024, and 1024 / 1000 = 1.024, shown with two decimals.
    QTest::newRow("mb, cut not rounded") << "1048576"_ba << false << "."_ba
                                         << "1.02 mb"_ba;
    // 5000000 / 1024 = 4882.81, and divided by 1000 that gives 4,88 with the comma as separator.
    QTest::newRow("system separator") << "5000000"_ba << false << ","_ba
                                      << "4,88 mb"_ba;
    // A size that is not digits has no size text, but the row is still complete.
    QTest::newRow("not digits") << "12ab"_ba << false << "."_ba << QByteArray();
    QTest::newRow("empty size") << QByteArray() << false << "."_ba << QByteArray();
    // All digits, but far beyond any integer type: the size text stays empty instead of showing a
    // wrapped number.
    QTest::newRow("absurdly long") << QByteArray(400, '9') << false << "."_ba << QByteArray();
}

void TstResults::sizeColumn()
{
    QFETCH(QByteArray, size);
    QFETCH(bool, inBytes);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, shown);
    // In force while the row moves in and set back before the text is read. The comma is expected
    // all the same, so the list has to remember the separator of the move.
    SetDecimalSeparator(separator);
    ResultBuffer buffer;
    ResultListModel list;
    serverTurn(buffer, list, "h:1"_ba, {{"C:\\a.mp3"_ba, size, "ann"_ba}}, inBytes);
    SetDecimalSeparator(".");
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(list.text(0, ResultListModel::FilesizeColumn), shown);
    // The hand-off reads user and server from the row, whatever the size was.
    QCOMPARE(list.text(0, ResultListModel::UserColumn), "ann"_ba);
    QCOMPARE(list.text(0, ResultListModel::OnServerColumn), "h:1"_ba);
    QCOMPARE(list.text(0, ResultListModel::TimeColumn), "04:05"_ba);
}

// The style and separator in force when rows moved in stay theirs when later rows come
// in another one, and once the list was emptied the styles start afresh.
void TstResults::eachMoveKeepsItsSizeStyle()
{
    ResultBuffer buffer;
    ResultListModel list;
    SetDecimalSeparator(",");
    serverTurn(buffer, list, "h:1"_ba, {{"C:\\a.mp3"_ba, "5000000"_ba}});
    SetDecimalSeparator(".");
    serverTurn(buffer, list, "h:1"_ba, {{"C:\\b.mp3"_ba, "5000000"_ba}});
    // The byte style is chosen per move; its grouping comma has nothing to do with the separator.
    serverTurn(buffer, list, "h:1"_ba, {{"C:\\c.mp3"_ba, "5000000"_ba}}, true);
    SetDecimalSeparator(",");
    serverTurn(buffer, list, "h:1"_ba, {{"C:\\d.mp3"_ba, "5000000"_ba}});
    SetDecimalSeparator(".");
    // One size, four moves. The fourth goes back to the style of the first, so styles may recur
    // and rows must not simply take the latest.
    QCOMPARE(column(list, ResultListModel::FilesizeColumn),
             QByteArrayList({"4,88 mb"_ba, "4.88 mb"_ba, "5,000,000 bytes"_ba, "4,88 mb"_ba}));

    list.clearAll();
    serverTurn(buffer, list, "h:1"_ba, {{"C:\\e.mp3"_ba, "1536"_ba}});
    QCOMPARE(list.text(0, ResultListModel::FilesizeColumn), "1.5 kb"_ba);
}

void TstResults::oneRowPerKeyAcrossServersAndSearches()
{
    ResultBuffer buffer;
    ResultListModel list;
    QSignalSpy found(&list, &ResultListModel::filesFound);

    // The key is path and size without the nick, so bob's answer repeats ann's first one and is
    // dropped, while the 2000 byte file is a row of its own.
    serverTurn(buffer, list, "alpha:8888"_ba,
               {{"C:\\mp3\\song.mp3"_ba, "1000"_ba, "ann"_ba},
                {"C:\\mp3\\song.mp3"_ba, "2000"_ba, "ann"_ba},
                // Reported twice within one turn.
                {"C:\\mp3\\song.mp3"_ba, "1000"_ba, "bob"_ba}});
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(found.last().first().toByteArray(), "2 Files found!"_ba);

    // The same file from a second server keeps the first server's row; new files append.
    serverTurn(buffer, list, "beta:7777"_ba,
               {{"C:\\mp3\\song.mp3"_ba, "1000"_ba, "cy"_ba},
                {"C:\\mp3\\other.mp3"_ba, "1000"_ba, "cy"_ba}});
    QCOMPARE(list.rowCount(), 3);
    QCOMPARE(column(list, ResultListModel::OnServerColumn),
             (QByteArrayList{"alpha:8888"_ba, "alpha:8888"_ba, "beta:7777"_ba}));
    QCOMPARE(column(list, ResultListModel::UserColumn),
             (QByteArrayList{"ann"_ba, "ann"_ba, "cy"_ba}));
    QCOMPARE(column(list, ResultListModel::FilenameColumn),
             (QByteArrayList{"song.mp3"_ba, "song.mp3"_ba, "other.mp3"_ba}));
    // Same path, other size: the size in the key is what tells rows 0 and 1 apart.
    QCOMPARE(list.rowOfKey("\"C:\\mp3\\song.mp3\" 2000"_ba), 1);

    // A later search does not empty the list, and still knows the old keys.
    serverTurn(buffer, list, "gamma:1"_ba, {{"C:\\mp3\\other.mp3"_ba, "1000"_ba, "dee"_ba}});
    QCOMPARE(list.rowCount(), 3);
    // Three turns, three signals: the count is also announced when a turn added nothing.
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.last().first().toByteArray(), "3 Files found!"_ba);
    QVERIFY(buffer.isEmpty());
    QVERIFY(keyIndexMatchesRows(list));
}

void TstResults::keysDifferingInLetterCaseAreDistinctRows()
{
    // The key goes unchanged into the download-information file, so each spelling is
    // its own row.
    ResultBuffer buffer;
    ResultListModel list;
    // Keys are compared byte by byte, unlike names in a sort or in the ignore words, where letter
    // case is folded.
    serverTurn(buffer, list, "h:1"_ba,
               {{"C:\\Mp3\\Song.mp3"_ba, "10"_ba}, {"c:\\mp3\\song.mp3"_ba, "10"_ba}});
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.keyAt(0), "\"C:\\Mp3\\Song.mp3\" 10"_ba);
    QCOMPARE(list.keyAt(1), "\"c:\\mp3\\song.mp3\" 10"_ba);
}

void TstResults::clearedKeysCanComeBack()
{
    ResultBuffer buffer;
    ResultListModel list;
    serverTurn(buffer, list, "h:1"_ba,
               {{"a"_ba, "1"_ba}, {"b"_ba, "1"_ba}, {"c"_ba, "1"_ba}, {"d"_ba, "1"_ba}});

    // "c" and "d" move up to rows 1 and 2, and the key index has to follow. That leaves three
    // rows, so row 3 in the next check is already out of range.
    QVERIFY(list.clearRow(1));
    QVERIFY(!list.clearRow(3));
    QVERIFY(!list.clearRow(-1));
    QCOMPARE(column(list, 0), (QByteArrayList{"a"_ba, "c"_ba, "d"_ba}));
    QVERIFY(keyIndexMatchesRows(list));
    QCOMPARE(list.rowOfKey("\"b\" 1"_ba), -1);

    // A removed key is found again; a kept one is still a duplicate.
    serverTurn(buffer, list, "h:2"_ba, {{"b"_ba, "1"_ba}, {"c"_ba, "1"_ba}});
    QCOMPARE(column(list, 0), (QByteArrayList{"a"_ba, "c"_ba, "d"_ba, "b"_ba}));
    QCOMPARE(list.text(3, ResultListModel::OnServerColumn), "h:2"_ba);
    QVERIFY(keyIndexMatchesRows(list));

    // Emptying the list has to empty the key index too, or "a" would be refused as a duplicate
    // below.
    list.clearAll();
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(list.rowOfKey("\"a\" 1"_ba), -1);
    serverTurn(buffer, list, "h:3"_ba, {{"a"_ba, "1"_ba}});
    QCOMPARE(list.rowCount(), 1);
    QVERIFY(keyIndexMatchesRows(list));
}

void TstResults::listCapStopsTakingRows_data()
{
    QTest::addColumn<qsizetype>("maxRows");
    QTest::addColumn<int>("byteCapInRows"); // the text cap in rows' worth; 0: the default
    QTest::addColumn<qsizetype>("extraBytes");
    QTest::addColumn<int>("kept");

    // Six answers, the second a duplicate of the first: five distinct rows.
    QTest::newRow("row cap") << qsizetype(3) << 0 << qsizetype(0) << 3;
    QTest::newRow("row cap above what came") << qsizetype(10) << 0 << qsizetype(0) << 5;
    // After two rows the texts have reached the cap, which counts as full, so the third row is
    // refused.
    QTest::newRow("text cap reached exactly") << qsizetype(100) << 2 << qsizetype(0) << 2;
    // After two rows one byte is still free, so the third is taken whole. The cap is tested before
    // a row comes in, and the texts may end up beyond it by less than one row.
    QTest::newRow("text cap passed by one row") << qsizetype(100) << 2 << qsizetype(1) << 3;
    // The text cap leaves room for four, but the first limit reached stops the list.
    QTest::newRow("both caps, rows first") << qsizetype(1) << 4 << qsizetype(0) << 1;
}

void TstResults::listCapStopsTakingRows()
{
    QFETCH(qsizetype, maxRows);
    QFETCH(int, byteCapInRows);
    QFETCH(qsizetype, extraBytes);
    QFETCH(int, kept);

    // Every answer's row has the same size, taken from a list of one.
    ResultBuffer buffer;
    // The sums below multiply this by the number of rows. They hold because each answer has a
    // two-byte name, a one-byte size and a three-byte server; a longer text in any of them would
    // upset the test.
    qsizetype rowBytes = 0;
    {
        ResultListModel probe;
        serverTurn(buffer, probe, "h:1"_ba, {{"f0"_ba, "1"_ba}});
        rowBytes = probe.textBytes();
        QVERIFY(rowBytes > 0);
    }

    ResultListModel list;
    // Set before the first row arrives, as the limits are tested while rows come in.
    list.maxRows = maxRows;
    if (byteCapInRows > 0) list.maxTextBytes = byteCapInRows * rowBytes + extraBytes;
    const QList<Answer> answers{{"f1"_ba, "1"_ba}, {"f1"_ba, "1"_ba}, {"f2"_ba, "1"_ba},
                                {"f3"_ba, "1"_ba}, {"f4"_ba, "1"_ba}, {"f5"_ba, "1"_ba}};
    serverTurn(buffer, list, "h:1"_ba, answers);
    QCOMPARE(list.rowCount(), kept);
    // The duplicate "f1" must cost no text bytes, or a list of repeated answers would fill up
    // early.
    QCOMPARE(list.textBytes(), kept * rowBytes);
    QVERIFY(buffer.isEmpty()); // what did not fit went with the buffer
    QCOMPARE(list.isFull(), kept < 5);
    QVERIFY(keyIndexMatchesRows(list));
    // The rows kept are the first distinct ones, in order.
    for (int r = 0; r < kept; ++r)
        QCOMPARE(list.displayNameAt(r), "f" + QByteArray::number(r + 1));
    // Only the row with a cap of 10 ends here. All that follows expects a full list.
    if (kept == 5) return;

    // A full list takes nothing more, also not from the next server.
    serverTurn(buffer, list, "h:2"_ba, {{"g1"_ba, "1"_ba}});
    QCOMPARE(list.rowCount(), kept);
    QCOMPARE(list.rowOfKey("\"g1\" 1"_ba), -1);

    // Clearing a row makes room for one.
    QVERIFY(list.clearRow(0));
    // The bytes of a cleared row must be given back at once. With a cap of two rows and one byte,
    // three rows held become two, which is below the cap again.
    QCOMPARE(list.textBytes(), (kept - 1) * rowBytes);
    // One place is free for two answers, so "g1" gets in and "g2" is dropped.
    serverTurn(buffer, list, "h:2"_ba, {{"g1"_ba, "1"_ba}, {"g2"_ba, "1"_ba}});
    QCOMPARE(list.rowCount(), kept);
    QCOMPARE(list.displayNameAt(kept - 1), "g1"_ba);
    QVERIFY(list.isFull());

    // So does the advanced clear, which takes rows out in one pass.
    QCOMPARE(list.clearRowsWhere(ResultListModel::FilenameColumn,
                                 [](QByteArrayView name) { return name == "g1"; }),
             1);
    // This way of removing rows must keep the byte count right as well, or "g2" would find no room
    // next.
    QCOMPARE(list.textBytes(), (kept - 1) * rowBytes);
    serverTurn(buffer, list, "h:2"_ba, {{"g2"_ba, "1"_ba}});
    QCOMPARE(list.displayNameAt(kept - 1), "g2"_ba);
    QVERIFY(list.isFull());

    list.clearAll();
    QCOMPARE(list.textBytes(), qsizetype(0));
    QVERIFY(!list.isFull());
    serverTurn(buffer, list, "h:3"_ba, {{"g2"_ba, "1"_ba}});
    QCOMPARE(list.rowCount(), 1);
}

void TstResults::sortDirectionsPerColumn()
{
    ResultBuffer buffer;
    ResultListModel list;
    // As text, "10 bytes" and "100 bytes" come before "9 bytes", so the expected order 9, 10, 100
    // can come only from the numbers.
    serverTurn(buffer, list, "h:1"_ba,
               {{"b.mp3"_ba, "9"_ba, "zed"_ba},
                {"a.mp3"_ba, "10"_ba, "amy"_ba},
                {"c.mp3"_ba, "100"_ba, "max"_ba}});
    const auto names = [&] { return column(list, ResultListModel::FilenameColumn); };

    // Sizes by their bytes.
    QCOMPARE(list.sortColumnClicked(ResultListModel::FilesizeColumn), Qt::AscendingOrder);
    QCOMPARE(names(), (QByteArrayList{"b.mp3"_ba, "a.mp3"_ba, "c.mp3"_ba}));
    QCOMPARE(list.sortColumnClicked(ResultListModel::FilesizeColumn), Qt::DescendingOrder);
    QCOMPARE(names(), (QByteArrayList{"c.mp3"_ba, "a.mp3"_ba, "b.mp3"_ba}));

    // Another column starts with its own first click: ascending.
    QCOMPARE(list.sortColumnClicked(ResultListModel::UserColumn), Qt::AscendingOrder);
    QCOMPARE(names(), (QByteArrayList{"a.mp3"_ba, "c.mp3"_ba, "b.mp3"_ba}));
    QCOMPARE(list.sortColumnClicked(ResultListModel::FilenameColumn), Qt::AscendingOrder);
    QCOMPARE(names(), (QByteArrayList{"a.mp3"_ba, "b.mp3"_ba, "c.mp3"_ba}));

    // Each column went on from where it stood.
    QCOMPARE(list.sortColumnClicked(ResultListModel::FilesizeColumn), Qt::AscendingOrder);
    QCOMPARE(names(), (QByteArrayList{"b.mp3"_ba, "a.mp3"_ba, "c.mp3"_ba}));
    QCOMPARE(list.sortColumnClicked(ResultListModel::UserColumn), Qt::DescendingOrder);
    QCOMPARE(names(), (QByteArrayList{"b.mp3"_ba, "c.mp3"_ba, "a.mp3"_ba}));

    // Clearing the list does not reset the directions.
    list.clearAll();
    serverTurn(buffer, list, "h:1"_ba, {{"y"_ba, "1"_ba}, {"x"_ba, "1"_ba}});
    // The second click on the name column; the first was before the list was cleared.
    QCOMPARE(list.sortColumnClicked(ResultListModel::FilenameColumn), Qt::DescendingOrder);
    QCOMPARE(names(), (QByteArrayList{"y"_ba, "x"_ba}));
}

void TstResults::sortIsTextOrderAndStable()
{
    ResultBuffer buffer;
    ResultListModel list;
    // Letter case does not order names; digits before letters; accented letters after z.
    serverTurn(buffer, list, "h:1"_ba,
               {{"beta"_ba, "1"_ba, "u1"_ba},
                {"\xc4pfel"_ba, "2"_ba, "u2"_ba},
                {"Alpha"_ba, "3"_ba, "u3"_ba},
                {"zulu"_ba, "4"_ba, "u4"_ba},
                {"alpha"_ba, "5"_ba, "u5"_ba},
                {"10 things"_ba, "6"_ba, "u6"_ba},
                {"ALPHA"_ba, "7"_ba, "u7"_ba},
                {"alph"_ba, "8"_ba, "u8"_ba}});
    list.sortColumnClicked(ResultListModel::FilenameColumn);
    // "10 things", then "alph" before the longer "alpha", then the three spellings of "alpha" as
    // they arrived (u3, u5, u7), then beta, zulu and "Äpfel".
    QCOMPARE(
        column(list, ResultListModel::UserColumn),
        (QByteArrayList{"u6"_ba, "u8"_ba, "u3"_ba, "u5"_ba, "u7"_ba, "u1"_ba, "u4"_ba, "u2"_ba}));
    // Descending reverses the order of different texts; equal texts keep theirs.
    list.sortColumnClicked(ResultListModel::FilenameColumn);
    // A stable sort with the comparison turned round. Reversing the ascending result instead would
    // put u7 before u5 and u3.
    QCOMPARE(
        column(list, ResultListModel::UserColumn),
        (QByteArrayList{"u2"_ba, "u4"_ba, "u1"_ba, "u3"_ba, "u5"_ba, "u7"_ba, "u8"_ba, "u6"_ba}));

    // A column whose texts are all equal leaves the rows where they are, both ways.
    const QByteArrayList before = column(list, ResultListModel::UserColumn);
    // All the rows have the default bitrate 128, so there is nothing to order by.
    list.sortColumnClicked(ResultListModel::BitrateColumn);
    QCOMPARE(column(list, ResultListModel::UserColumn), before);
    list.sortColumnClicked(ResultListModel::BitrateColumn);
    QCOMPARE(column(list, ResultListModel::UserColumn), before);
    QVERIFY(keyIndexMatchesRows(list));
}

// An empty text sorts first; its sort key must not shift a 64-bit prefix by 64 bits.
void TstResults::sortWithEmptyCells()
{
    ResultBuffer buffer;
    ResultListModel list;
    serverTurn(
        buffer, list, "h:1"_ba,
        {{"one"_ba, "1"_ba, "bob"_ba}, {"two"_ba, "2"_ba, ""_ba}, {"three"_ba, "3"_ba, "al"_ba}});
    list.sortColumnClicked(ResultListModel::UserColumn);
    // The users are "", "al" and "bob", which belong to the files two, three and one.
    QCOMPARE(column(list, ResultListModel::FilenameColumn),
             (QByteArrayList{"two"_ba, "three"_ba, "one"_ba}));
    QVERIFY(keyIndexMatchesRows(list));
}

void TstResults::sortByValue_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<bool>("inBytes");
    // Rows named "1".."4" in arrival order; the expected names ascending.
    QTest::addColumn<QByteArrayList>("ascending");
    // 19.57 kb, 5.12 mb, 3.54 kb, and no size at all (sorts first in text too).
    QTest::newRow("size text") << int(ResultListModel::FilesizeColumn) << false
                               << QByteArrayList{"4"_ba, "3"_ba, "1"_ba, "2"_ba};
    QTest::newRow("size in bytes") << int(ResultListModel::FilesizeColumn) << true
                                   << QByteArrayList{"4"_ba, "3"_ba, "1"_ba, "2"_ba};
    // No bitrate, 96, 128, 320: an empty cell sorts before every number.
    QTest::newRow("bitrate") << int(ResultListModel::BitrateColumn) << false
                             << QByteArrayList{"4"_ba, "2"_ba, "1"_ba, "3"_ba};
    QTest::newRow("frequency") << int(ResultListModel::FreqColumn) << false
                               << QByteArrayList{"3"_ba, "1"_ba, "4"_ba, "2"_ba};
    // 59, 125, 3600 and 3605 seconds. The last two differ only in their seconds, so whole minutes
    // or hours would not do as a sort value.
    QTest::newRow("time") << int(ResultListModel::TimeColumn) << false
                          << QByteArrayList{"2"_ba, "4"_ba, "1"_ba, "3"_ba};
    QTest::newRow("line speed") << int(ResultListModel::LinespeedColumn) << false
                                << QByteArrayList{"1"_ba, "3"_ba, "2"_ba, "4"_ba};
}

void TstResults::sortByValue()
{
    QFETCH(int, col);
    QFETCH(bool, inBytes);
    QFETCH(QByteArrayList, ascending);
    ResultBuffer buffer;
    ResultListModel list;
    // Text order would differ in every column: "19.57 kb" < "3.54 kb" < "5.12 mb",
    // "128" < "64" < "96", "22050" < "44100" < "8000", "00:59" < "01:00:00" < "02:05",
    // "128" < "56.7" < "Cable" < "T1".
    Answer a1{"1"_ba, "20040"_ba, "n"_ba, "128"_ba};
    a1.freq = "22050";
    a1.length = "3600"; // 01:00:00
    a1.speed = "0";     // ??
    Answer a2{"2"_ba, "5368709"_ba, "n"_ba, "96"_ba};
    a2.freq = "48000";
    a2.length = "59";
    a2.speed = "7"; // Cable
    Answer a3{"3"_ba, "3625"_ba, "n"_ba, "320"_ba};
    a3.freq = "8000";
    a3.length = "3605"; // 01:00:05
    a3.speed = "4";     // 56.7
    // Size and bitrate are empty. The answer is taken nevertheless, so both columns have one cell
    // without a value to sort.
    Answer a4{"4"_ba, ""_ba, "n"_ba, ""_ba};
    a4.freq = "44100";
    a4.length = "125"; // 02:05
    a4.speed = "9";    // T1
    serverTurn(buffer, list, "h:1"_ba, {a1, a2, a3, a4}, inBytes);

    QCOMPARE(list.sortColumnClicked(col), Qt::AscendingOrder);
    QCOMPARE(column(list, ResultListModel::FilenameColumn), ascending);
    QCOMPARE(list.sortColumnClicked(col), Qt::DescendingOrder);
    QByteArrayList descending = ascending;
    // The exact reverse is right only because no two rows share a value; equal values would keep
    // their order of arrival.
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(column(list, ResultListModel::FilenameColumn), descending);
    QVERIFY(keyIndexMatchesRows(list));
}

void TstResults::sortKeepsIndexesAndAppendsLaterRows()
{
    ResultBuffer buffer;
    ResultListModel list;
    serverTurn(buffer, list, "h:1"_ba, {{"c"_ba, "1"_ba}, {"a"_ba, "1"_ba}, {"b"_ba, "1"_ba}});
    // A view's focus sits on "c"; it must follow the row, not stay on the position.
    const QPersistentModelIndex focus = list.index(0, ResultListModel::UserColumn);

    list.sortColumnClicked(ResultListModel::FilenameColumn);
    QCOMPARE(column(list, 0), (QByteArrayList{"a"_ba, "b"_ba, "c"_ba}));
    // "c" went from row 0 to row 2. The sort must update persistent indexes, or a view would have
    // its focus on "a" now.
    QCOMPARE(focus.row(), 2);
    QCOMPARE(focus.column(), int(ResultListModel::UserColumn));
    QVERIFY(keyIndexMatchesRows(list));

    // The list does not stay sorted.
    serverTurn(buffer, list, "h:1"_ba, {{"0"_ba, "1"_ba}, {"aa"_ba, "1"_ba}});
    // "0" would sort first, yet it stays behind "c": rows that arrive later are appended and not
    // sorted in.
    QCOMPARE(column(list, 0), (QByteArrayList{"a"_ba, "b"_ba, "c"_ba, "0"_ba, "aa"_ba}));
    QVERIFY(keyIndexMatchesRows(list));
    // And a removal after the sort still removes the row the key names.
    QVERIFY(list.clearRow(list.rowOfKey("\"b\" 1"_ba)));
    QCOMPARE(column(list, 0), (QByteArrayList{"a"_ba, "c"_ba, "0"_ba, "aa"_ba}));
    QVERIFY(keyIndexMatchesRows(list));
}

void TstResults::modelStaysConsistent()
{
    ResultBuffer buffer;
    ResultListModel list;
    // It listens to the model's signals from here on and fails the test when they do not fit the
    // rows, so it must be attached while the list is still empty.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);

    QList<Answer> answers;
    // 37 and 50 have no common factor, so i * 37 % 50 takes each value from 0 to 49 once: 50
    // distinct paths that arrive out of order.
    for (int i = 0; i < 50; ++i)
        answers.append({"C:\\dir\\file" + QByteArray::number((i * 37) % 50) + ".mp3",
                        QByteArray::number(100 + i % 7), "user" + QByteArray::number(i % 5)});
    serverTurn(buffer, list, "h:1"_ba, answers);
    QCOMPARE(list.rowCount(), 50);
    // One insertion per move, not one per row.
    QCOMPARE(inserted.size(), 1);
    // A move with nothing new inserts nothing.
    serverTurn(buffer, list, "h:2"_ba, answers.mid(0, 10));
    QCOMPARE(inserted.size(), 1);

    const QPersistentModelIndex held = list.index(10, 3);
    // Two clicks per column, so each is sorted in both directions while the held index has to stay
    // valid.
    for (int c = 0; c < ResultListModel::ColumnCount; ++c) {
        list.sortColumnClicked(c);
        list.sortColumnClicked(c);
    }
    QVERIFY(held.isValid());
    serverTurn(buffer, list, "h:3"_ba, {{"new"_ba, "1"_ba}});
    QVERIFY(list.clearRow(0));
    QVERIFY(list.clearRow(list.rowCount() - 1));
    list.sort(ResultListModel::TimeColumn, Qt::DescendingOrder);
    // Columns outside the range must leave rows and key index as they were.
    list.sort(-1);
    list.sort(ResultListModel::ColumnCount);
    // 50 rows, one added and two cleared.
    QCOMPARE(list.rowCount(), 49);
    QVERIFY(keyIndexMatchesRows(list));
    list.clearAll();
    QVERIFY(!held.isValid());
    QCOMPARE(list.rowCount(), 0);
    // Sorting an empty list must work as well.
    list.sortColumnClicked(ResultListModel::FilenameColumn);

    // Out-of-range requests are answered with nothing rather than touching memory.
    QCOMPARE(list.text(0, 0), QByteArray());
    QCOMPARE(list.text(-1, 0), QByteArray());
    QCOMPARE(list.keyAt(5), QByteArray());
    QCOMPARE(list.headerData(ResultListModel::OnServerColumn, Qt::Horizontal).toString(),
             u"On Server"_s);
    QVERIFY(!list.headerData(ResultListModel::ColumnCount, Qt::Horizontal).isValid());
}

void TstResults::clearSelectedAndCopyFilename_data()
{
    QTest::addColumn<QByteArray>("selected"); // empty: no row selected
    QTest::addColumn<QByteArrayList>("left");
    QTest::addColumn<QString>("clipboard");
    // The rows left are in descending order of name, since the test sorts twice before it selects.
    QTest::newRow("no selection") << QByteArray() << QByteArrayList{"two"_ba, "three"_ba, "one"_ba}
                                  << u"untouched"_s;
    QTest::newRow("first row") << "two"_ba << QByteArrayList{"three"_ba, "one"_ba} << u"two"_s;
    QTest::newRow("moved row") << "one"_ba << QByteArrayList{"two"_ba, "three"_ba} << u"one"_s;
}

void TstResults::clearSelectedAndCopyFilename()
{
    QFETCH(QByteArray, selected);
    QFETCH(QByteArrayList, left);
    QFETCH(QString, clipboard);
    ResultBuffer buffer;
    ResultListModel list;
    serverTurn(buffer, list, "h:1"_ba,
               {{"C:\\one"_ba, "1"_ba}, {"C:\\two"_ba, "1"_ba}, {"C:\\three"_ba, "1"_ba}});
    // Declared after the list it shows, so it is destroyed first.
    ResultView view(list);
    // Sorted first, so that a selection made afterwards names rows that have moved.
    list.sortColumnClicked(ResultListModel::FilenameColumn);
    list.sortColumnClicked(ResultListModel::FilenameColumn);
    QCOMPARE(column(list, 0), (QByteArrayList{"two"_ba, "three"_ba, "one"_ba}));
    // The row is looked up by key after the sort, and the index is in column 2: any cell selects
    // its row.
    if (!selected.isEmpty())
        view.setCurrentIndex(list.index(list.rowOfKey("\"C:\\" + selected + "\" 1"), 2));
    QCOMPARE(view.selectedRow() >= 0, !selected.isEmpty());

    // A mark of its own, so that with no row selected it can be seen that copying left the
    // clipboard alone.
    QApplication::clipboard()->setText(u"untouched"_s);
    // Copying comes first; clearing takes the selected row out of the list.
    view.copyFilename();
    QCOMPARE(QApplication::clipboard()->text(), clipboard);

    // With no selection this must remove nothing, not fall back on the first row.
    view.clearSelected();
    QCOMPARE(column(list, 0), left);
    QVERIFY(keyIndexMatchesRows(list));
}

void TstResults::tsvRowKeepsItsLineFormat()
{
    ResultBuffer buffer;
    ResultListModel list;
    // A tab, an escape byte and a line break in names from outside; left raw, they would split the
    // row into more columns or lines.
    serverTurn(buffer, list, "h:1"_ba, {{"C:\\a\tb\x1b[2K.mp3"_ba, "2048"_ba, "n\r\nk"_ba}});
    QCOMPARE(
        list.tsvHeader(),
        "Filename\tFilesize\tBitrate\tFreq\tTime\tUser\tLinespeed\tOn Server\tSources\tKey"_ba);
    // The texts get \x09 and the like, which is for reading. The key gets %09 and %1B, which can
    // be turned back into the bytes. 2048 / 1024 is a whole number, so it is shown without
    // decimals.
    QCOMPARE(list.tsvRow(0),
             "a\\x09b\\x1b[2K.mp3\t2 kb\t128\t44100\t04:05\tn\\x0d\\x0ak\tCable\th:1\t1\t"
             "\"C:\\a%09b%1B[2K.mp3\" 2048"_ba);
    // There is no row 1, and the answer is empty rather than a line of empty fields.
    QCOMPARE(list.tsvRow(1), QByteArray());
}

// The view and the clipboard need a QApplication, so the variant without a user interface would
// not do here.
QTEST_MAIN(TstResults)
#include "tst_results.moc"
