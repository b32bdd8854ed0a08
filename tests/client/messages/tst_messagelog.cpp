// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/messages/messagelog.h"
#include "client/messages/startupbanner.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Pins the exact text, kind and colour that a message log gives to incoming text, and the exact
// layout of the start-up banner. The log tests feed bytes to a fresh MessageLog and read the
// result from its lineAdded signal through a spy, so they share no state and can run in any order.
// The banner tests call free functions and check lines by position, which means that adding or
// moving a banner line shifts the indexes used here.
class TstMessageLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Control bytes must come out as a visible \x plus two lower-case hex digits, while
    // backslashes and bytes such as 0xe4 pass through unchanged. CR LF thus becomes the eight
    // characters \x0d\x0a, and the text stays on one line behind its <MoTD> prefix.
    void outsideTextCannotForgeLines_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("line break and fake verdict")
            << "Welcome\r\n<STAT>Download Complete"_ba
            << "<MoTD>Welcome\\x0d\\x0a<STAT>Download Complete"_ba;
        QTest::newRow("terminal escape") << "\x1b[2J\x1b[31mhi"_ba
                                         << "<MoTD>\\x1b[2J\\x1b[31mhi"_ba;
        // The explicit length of 6 is needed because construction from a plain C string would stop
        // at the NUL after "a".
        QTest::newRow("NUL, tab and DEL")
            << QByteArray("a\0b\tc\x7f", 6) << "<MoTD>a\\x00b\\x09c\\x7f"_ba;
        QTest::newRow("backslash and Latin-1 stay") << "C:\\mp3\\\xe4.mp3"_ba
                                                    << "<MoTD>C:\\mp3\\\xe4.mp3"_ba;
    }
    void outsideTextCannotForgeLines()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, shown);
        MessageLog log;
        QSignalSpy spy(&log, &MessageLog::lineAdded);
        log.addtomsgs(MessageLog::Motd, data);
        // A failed QCOMPARE returns from the test function, so at(0) below is never reached with
        // an empty spy. The count also proves that the embedded line break did not produce a
        // second line.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<MessageLog::Line>().text, shown);
    }

    // Kinds 0 to 2 add a prefix, while 3 and 4 leave the text as it is and differ from each other
    // only in bold.
    void kinds_data()
    {
        QTest::addColumn<int>("ttype");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("rgb");
        QTest::addColumn<bool>("bold");
        QTest::newRow("0 message of the day")
            << 0 << "<MoTD>Welcome"_ba << QList<int>{255, 0, 0} << false;
        QTest::newRow("1 error") << 1 << "<ERR>Welcome"_ba << QList<int>{100, 100, 100} << false;
        QTest::newRow("2 status") << 2 << "<STAT>Welcome"_ba << QList<int>{0, 250, 0} << false;
        QTest::newRow("3 plain") << 3 << "Welcome"_ba << QList<int>{0, 250, 0} << false;
        QTest::newRow("4 heading") << 4 << "Welcome"_ba << QList<int>{0, 250, 0} << true;
    }
    void kinds()
    {
        QFETCH(int, ttype);
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, rgb);
        QFETCH(bool, bold);
        MessageLog log;
        QSignalSpy spy(&log, &MessageLog::lineAdded);
        log.addtomsgs(ttype, "Welcome"_ba);
        QCOMPARE(spy.size(), 1);
        const auto line = spy.at(0).at(0).value<MessageLog::Line>();
        QCOMPARE(line.kind, ttype);
        QCOMPARE(line.text, text);
        // 0xAARRGGBB, opaque.
        const QList<int> got{int(line.colour >> 16 & 0xff), int(line.colour >> 8 & 0xff),
                             int(line.colour & 0xff)};
        // Compares red, green and blue as a list so that a failure covers all three at once. For
        // kind 1 the colour is 0xff646464, which unpacks to 100, 100, 100.
        QCOMPARE(got, rgb);
        QCOMPARE(line.colour >> 24, 0xffu);
        QCOMPARE(line.bold, bold);
    }

    void unknownKindsInsertNothing()
    {
        MessageLog log;
        QSignalSpy spy(&log, &MessageLog::lineAdded);
        // Covers both edges of the valid range 0 to 4, just below and just above, plus larger
        // values.
        for (int ttype : {-1, 5, 7, 255})
            log.addtomsgs(ttype, "ignored"_ba);
        QCOMPARE(spy.size(), 0);
        MessageLog::Line line;
        line.text = "untouched"_ba;
        // On an unknown kind formatLine returns false and must leave the caller's line as it was,
        // which the preset text makes visible.
        QVERIFY(!MessageLog::formatLine(7, "x"_ba, &line));
        QCOMPARE(line.text, "untouched"_ba);
    }

    // --- start-up banner -----------------------------------------------------------

    void bannerWithoutLanguage()
    {
        const QList<BannerLine> lines = startupBannerLines();
        // Guards the fixed indexes 1 to 5 used below, since indexing a QList past its end is not a
        // recoverable error.
        QVERIFY(lines.size() > 8);
        const QByteArray stars(64, '*');
        QCOMPARE(lines.first().text, stars);
        QCOMPARE(lines.last().text, stars);
        QCOMPARE(lines.first().kind, 3);
        QCOMPARE(lines.last().kind, 3);
        QCOMPARE(lines[1].text, "              TRW - Trawler v0.2"_ba);
        QCOMPARE(lines[1].kind, 4);
        QCOMPARE(lines[2].text, "                   Build: Public 0023"_ba);
        QCOMPARE(lines[2].kind, 4);
        QCOMPARE(lines[3].text, QByteArray());
        QCOMPARE(lines[4].text, "              welcome to the next generation of trw."_ba);
        QCOMPARE(lines[5].text, QByteArray());

        // Every line is plain except the three headings; no language lines.
        for (const BannerLine& line : lines) {
            QVERIFY(line.kind == 3 || line.kind == 4);
            QVERIFY(!line.text.contains("Language DLL"));
        }

        // Credits: heading, eight lines, an empty line; contact: heading, two lines, an
        // empty line and a closing line before the stars.
        const qsizetype greetings =
            indexOf(lines, "                 -= Greetings flys out to =- "_ba);
        // Also catches a missing heading: indexOf would give -1, and the test stops here before
        // using it as an index.
        QCOMPARE(greetings, 6);
        QCOMPARE(lines[greetings].kind, 4);
        for (qsizetype i = greetings + 1; i <= greetings + 8; ++i) {
            QVERIFY2(!lines[i].text.trimmed().isEmpty(), "eight credit lines");
            QCOMPARE(lines[i].kind, 3);
        }
        QCOMPARE(lines[greetings + 9].text, QByteArray());
        const qsizetype contact = greetings + 10;
        QCOMPARE(lines[contact].text, "              -= Contact the Autor of TRW =- "_ba);
        QCOMPARE(lines[contact].kind, 4);
        QVERIFY(!lines[contact + 1].text.trimmed().isEmpty());
        QVERIFY(!lines[contact + 2].text.trimmed().isEmpty());
        QCOMPARE(lines[contact + 3].text, QByteArray());
        QVERIFY(!lines[contact + 4].text.trimmed().isEmpty());
        // Ties the total length to the layout: contact is 16, so the closing stars sit at index 21
        // and the banner has 22 lines.
        QCOMPARE(contact + 5, lines.size() - 1);
    }

    // The language block is three lines inserted at index 4, so the line that was at 4 moves to 7
    // and the total grows from 22 to 25.
    void bannerNamesTheLanguageLibrary()
    {
        const QList<BannerLine> plain = startupBannerLines();
        const QList<BannerLine> lines = startupBannerLines("Deutsch"_ba, "v 3"_ba, "Hans"_ba);
        QCOMPARE(lines.size(), plain.size() + 3);
        QCOMPARE(lines[4].text, "                          Using Language DLL"_ba);
        QCOMPARE(lines[5].text, "                 Deutsch Version v 3 translated by Hans"_ba);
        QCOMPARE(lines[6].text, QByteArray());
        for (int i = 4; i <= 6; ++i)
            QCOMPARE(lines[i].kind, 3);
        QCOMPARE(lines[7].text, plain[4].text);
        QCOMPARE(lines.last().text, plain.last().text);
    }

    void buildTextFile() { QCOMPARE(buildTextFileName(), QStringLiteral("Public0023.txt")); }

private:
    // Returns the first line whose text matches exactly, trailing spaces included, or -1 if there
    // is none. The kind is not compared.
    static qsizetype indexOf(const QList<BannerLine>& lines, const QByteArray& text)
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].text == text) return i;
        }
        return -1;
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstMessageLog)
#include "tst_messagelog.moc"
