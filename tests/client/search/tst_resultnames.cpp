// SPDX-License-Identifier: GPL-3.0-or-later

// Names in UTF-8, in Windows-1252 and in broken UTF-8 through the result list and the
// browse list: what is shown, what the key keeps, what the TSV says, and how names
// sort, are ignored and are cleared.
#include "client/ignore/advancedclear.h"
#include "client/results/resultkey.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "client/search/resultlistmodel.h"
#include "client/users/browselistmodel.h"
#include "common/nametext.h"
#include "protocol/searchrespond.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Only the path has to be given; `{{path}}` in a call is a list of one answer from "nick".
struct Answer
{
    QByteArray path;
    QByteArray nick = "nick"_ba;
};

// Runs one whole server turn: each answer passes the ignore words into a fresh buffer, which then
// moves into the list. The size is the same for every answer, so two answers with equal path bytes
// would share a key and give one row.
void serverTurn(ResultListModel& list, const QList<Answer>& answers,
                const QByteArray& ignorewords = {})
{
    ResultBuffer buffer;
    for (const Answer& a : answers) {
        SearchRespond f;
        f.filename = a.path;
        // A _ba literal refers to static data, so its bytes outlive the temporary even where the
        // event only points at them.
        f.tsize = "1000"_ba;
        f.bitrate = "128"_ba;
        f.freq = "44100"_ba;
        f.tlength = "245"_ba;
        f.nick = a.nick;
        f.TIp = DottedAddress("16777343");
        f.Tspeed = "7"_ba;
        takeSearchRespond(buffer, ignorewords, f, "h:1"_ba);
    }
    list.addrespondtolist(buffer, false);
}

QStringList shown(const QAbstractItemModel& list, int column)
{
    QStringList names;
    for (int row = 0; row < list.rowCount(); ++row)
        names.append(list.data(list.index(row, column)).toString());
    return names;
}

} // namespace

class TstResultNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("nick");
        QTest::addColumn<QString>("name"); // what the list shows
        QTest::addColumn<QString>("user");
        // Here C3 B6 is "ö" and E2 80 93 is the dash.
        QTest::newRow("UTF-8") << "C:\\mp3\\Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga.mp3"_ba
                               << "J\xC3\xB6rg"_ba << u"Björk – Jóga.mp3"_s << u"Jörg"_s;
        // The same name in single bytes: F6 is "ö" and 96 the dash. Neither fits into valid UTF-8
        // here, so the name is read as Windows-1252 and must show the same text as the row before.
        QTest::newRow("Windows-1252") << "C:\\mp3\\Bj\xF6rk \x96 J\xF3ga.mp3"_ba
                                      << "J\xF6rg"_ba << u"Björk – Jóga.mp3"_s << u"Jörg"_s;
        // E2 80 lacks its third byte, which makes the whole name Windows-1252. The valid pair C3
        // B6 is then no "ö" either but the two characters "Ã¶".
        QTest::newRow("broken UTF-8") << "C:\\mp3\\Bj\xC3\xB6rk \xE2\x80.mp3"_ba
                                      << "x\xC3"_ba << u"BjÃ¶rk â€.mp3"_s << u"xÃ"_s;
        // The bar is the eighth byte from the end, so "|wav.mp3" turns into ".wav"; the two-byte
        // "é" before it does not shift that count.
        QTest::newRow("disguised name, UTF-8") << "C:\\Caf\xC3\xA9|wav.mp3"_ba
                                               << "n"_ba << u"Café.wav"_s << u"n"_s;
    }

    // Shown decoded, kept as the bytes that came: the key, the path, and the TSV row,
    // whose key reads back to those bytes.
    void names()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, nick);
        QFETCH(QString, name);
        QFETCH(QString, user);
        ResultListModel list;
        serverTurn(list, {{path, nick}});
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(shown(list, ResultListModel::FilenameColumn), QStringList{name});
        QCOMPARE(shown(list, ResultListModel::UserColumn), QStringList{user});
        QCOMPARE(list.data(list.index(0, 0), Qt::ToolTipRole).toString(), decodeName(path));
        QCOMPARE(list.keyAt(0), resultKey(path, "1000"));
        QCOMPARE(list.pathAt(0), path);

        const QByteArray line = list.tsvRow(0);
        // Decoding leaves the line unchanged only if it is valid UTF-8 already, so a raw F6 from
        // the path must not have got into it.
        QCOMPARE(decodeNameUtf8(line), line); // valid UTF-8 as it stands
        const QByteArrayList fields = line.split('\t');
        // Nine columns and the key at the end.
        QCOMPARE(fields.size(), 10);
        QCOMPARE(fields.at(0), name.toUtf8());
        QCOMPARE(fields.at(5), user.toUtf8());
        // The percent form carries bytes that the UTF-8 line cannot hold, so the key comes back
        // exactly, not as the decoded name.
        QCOMPARE(keyFromPercentForm(fields.at(9)), std::optional<QByteArray>(list.keyAt(0)));

        // The user's file browser shows and prints the same.
        BrowseListModel browse;
        QCOMPARE(browse.addFile(path, "1000"_ba, "128"_ba, "44100"_ba, "200"_ba),
                 BrowseListModel::AddResult::Added);
        browse.flush();
        QCOMPARE(shown(browse, BrowseListModel::FilenameColumn), QStringList{name});
        const QByteArrayList browseFields = browse.tsvRow(0).split('\t');
        QCOMPARE(browseFields.at(0), name.toUtf8());
        QCOMPARE(keyFromPercentForm(browseFields.last()),
                 std::optional<QByteArray>(browse.keyAt(0)));
    }

    // The two encodings of one name fold to the same text and sort as equal (keeping
    // their order); accented letters come after "z" by code point.
    void sortByNameReadsEitherEncoding()
    {
        // Folded, the names are zebra, äpfel, apfel, äpfel, äpfel, école, école, yet all seven
        // paths differ in their bytes and so get seven rows. The literals are split after A9 and
        // C9 because the "c" that follows is a hex digit and would be taken into the escape.
        const QList<Answer> answers{{"zebra"_ba, "u1"_ba},
                                    {"\xC3\x84pfel"_ba, "u2"_ba},
                                    {"apfel"_ba, "u3"_ba},
                                    {"\xC4pfel"_ba, "u4"_ba},
                                    {"\xC3\xA4pfel"_ba, "u5"_ba},
                                    {"\xC3\xA9"
                                     "cole"_ba,
                                     "u6"_ba},
                                    {"\xC9"
                                     "COLE"_ba,
                                     "u7"_ba}};
        // "z" is U+007A, "ä" U+00E4 and "é" U+00E9, hence apfel, zebra, the three äpfel, the two
        // école.
        const QStringList ascending{u"u3"_s, u"u1"_s, u"u2"_s, u"u4"_s, u"u5"_s, u"u6"_s, u"u7"_s};
        ResultListModel list;
        serverTurn(list, answers);
        list.sortColumnClicked(ResultListModel::FilenameColumn);
        QCOMPARE(shown(list, ResultListModel::UserColumn), ascending);
        list.sortColumnClicked(ResultListModel::FilenameColumn);
        // Not the plain reverse of the ascending list: the groups change places, but u2, u4, u5
        // and u6, u7 keep their order of arrival.
        QCOMPARE(shown(list, ResultListModel::UserColumn),
                 (QStringList{u"u6"_s, u"u7"_s, u"u2"_s, u"u4"_s, u"u5"_s, u"u1"_s, u"u3"_s}));

        BrowseListModel browse;
        // The digit of the nick goes in as the size, "u4" as "4". The key ends in a blank and the
        // size, so its last part tells below which row is which.
        for (const Answer& a : answers)
            browse.addFile(a.path, a.nick.mid(1), "128"_ba, "44100"_ba, "200"_ba);
        browse.flush();
        browse.sortColumnClicked(BrowseListModel::FilenameColumn);
        QStringList order; // the sizes stand for the rows
        for (int row = 0; row < browse.rowCount(); ++row)
            order.append(u"u"_s + QString::fromLatin1(browse.keyAt(row).split(' ').last()));
        QCOMPARE(order, ascending);
    }

    void ignoreWordsMatchEitherEncoding_data()
    {
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<QByteArray>("filename");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("typed UTF-8, Windows-1252 name") << "bj\xC3\xB6rk"_ba
                                                        << "C:\\Bj\xF6rk.mp3"_ba << true;
        QTest::newRow("Windows-1252 capitals, UTF-8 name") << "BJ\xD6RK"_ba
                                                           << "C:\\bj\xC3\xB6rk.mp3"_ba << true;
        QTest::newRow("0x80-0x9F sign") << "\xE2\x80\x93"_ba
                                        << "C:\\a \x96 b.mp3"_ba << true;
        // Broken UTF-8 reads as Windows-1252: its bytes are no "ö".
        QTest::newRow("broken UTF-8 name") << "\xC3\xB6"_ba
                                           << "C:\\\xC3\xB6\xE2.mp3"_ba << false;
        QTest::newRow("other letter") << "bj\xC3\xA4rk"_ba
                                      << "C:\\Bj\xF6rk.mp3"_ba << false;
    }
    void ignoreWordsMatchEitherEncoding()
    {
        QFETCH(QByteArray, words);
        QFETCH(QByteArray, filename);
        QFETCH(bool, ignored);
        // Asked directly first; the same words then go through the intake, where an ignored answer
        // must leave no row.
        QCOMPARE(checkignore(words, filename), ignored);
        ResultListModel list;
        serverTurn(list, {{filename}}, words);
        QCOMPARE(list.rowCount(), ignored ? 0 : 1);
    }

    // An advanced clear of the name as shown removes it in both encodings and any case,
    // and nothing else.
    void advancedClearTakesTheNameInEitherEncoding()
    {
        ResultListModel list;
        // The third name shows that the whole name must match and not just its beginning. The
        // fourth holds a lone E2, so its "ö" reads as "Ã¶" and it is another name.
        serverTurn(list, {{"C:\\a\\Bj\xC3\xB6rk.mp3"_ba},
                          {"C:\\b\\BJ\xD6RK.MP3"_ba},
                          {"C:\\c\\Bj\xC3\xB6rk.mp3.part"_ba},
                          {"C:\\d\\Bj\xC3\xB6rk\xE2.mp3"_ba}});
        QCOMPARE(AdvancedClear::removeMatching(list, AdvancedClear::FilenameField,
                                               u"björk.mp3"_s.toUtf8()),
                 2);
        QCOMPARE(shown(list, ResultListModel::FilenameColumn),
                 (QStringList{u"Björk.mp3.part"_s, u"BjÃ¶rkâ.mp3"_s}));
    }
};

QTEST_GUILESS_MAIN(TstResultNames)
#include "tst_resultnames.moc"
