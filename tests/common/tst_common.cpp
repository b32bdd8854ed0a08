// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/formatting.h"
#include "common/ini.h"
#include "common/names.h"
#include "common/textfields.h"
#include "common/waitseconds.h"
#include "testfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

// With this one argument the program only probes the decimal separator and prints it.
constexpr char kProbeArgument[] = "--print-decimal-separator";

// Checks the text, number, INI and waiting helpers against tables of inputs and expected results.
// Qt Test calls a slot ending in "_data" first to fill the table, then runs the slot of the same
// base name once per row, where QFETCH reads the columns back by name. INI rows go through
// writeFile into one temporary folder shared by the whole run. The decimal separator is the other
// shared state: it outlives a call, so cleanup puts the point back after each row. The locale test
// starts this same program as a child, which main answers with the bare separator instead of
// running tests.
class TstCommon : public QObject
{
    Q_OBJECT

private:
    // Removed with everything in it when the test object is destroyed at the end of main. Its own
    // path also serves as the "file" that is really a folder in readIniWithoutFile.
    QTemporaryDir m_dir;
    // Counted up before use, so the names run f1.ini, f2.ini and so on; no row can read what an
    // earlier row left behind.
    int m_files = 0;

    // Hands back the result of writeFixture, which the INI tests pass on as the path to read. The
    // content goes in as bytes, so line ends and NULs are under the control of the row.
    QString writeFile(const QByteArray& content)
    {
        return writeFixture(m_dir.filePath(QStringLiteral("f%1.ini").arg(++m_files)), content);
    }

private Q_SLOTS:
    // Qt Test runs this slot before the others and gives up the whole run if it fails, so the
    // tests can use the folder without checking it again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Runs after each row, even a failed one. Without it a row of sizeText that sets a comma would
    // change the result of whatever formats a number next.
    void cleanup() { SetDecimalSeparator("."); }

    // --- field splitting ---------------------------------------------------------------

    void fieldEnd_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("delimiter");
        // The rows wrap their numbers in qsizetype because Qt Test compares the type of each value
        // with its column at run time; a plain 4 would be an int and stop the test.
        QTest::addColumn<qsizetype>("end");
        QTest::newRow("field before blank") << "nick 123"_ba
                                            << " "_ba << qsizetype(4);
        QTest::newRow("begins with delimiter") << " nick"_ba
                                               << " "_ba << qsizetype(0);
        // With no delimiter the field runs to the end of the text, which is how the last field of
        // a payload is found.
        QTest::newRow("no delimiter: whole length") << "nick"_ba
                                                    << " "_ba << qsizetype(4);
        QTest::newRow("empty text") << ""_ba
                                    << " "_ba << qsizetype(0);
        QTest::newRow("only the first counts") << "a|b|c"_ba
                                               << "|"_ba << qsizetype(1);
        // Longer delimiters: 1-based start minus the delimiter's length.
        QTest::newRow("two-char delimiter") << "abcd\r\nx"_ba
                                            << "\r\n"_ba << qsizetype(3);
        // The delimiter starts at position 1, and 1 - 2 would be -1; the result is held at 0. In
        // the row before it starts at position 5, which gives 5 - 2 = 3, one less than the four
        // characters in front of it.
        QTest::newRow("two-char at start, not negative") << "\r\nx"_ba
                                                         << "\r\n"_ba << qsizetype(0);
    }
    void fieldEnd()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, delimiter);
        QFETCH(qsizetype, end);
        QCOMPARE(FieldEnd(text, delimiter), end);
    }

    // The way callers walk a payload: take FieldEnd characters, go on two further.
    void fieldEndWalksFields()
    {
        // The steps are: end 3 gives "joe", end 8 gives "16777343", and the last field has no
        // blank behind it, so end is its whole length, 1.
        QByteArray rest = "joe 16777343 7"_ba;
        QList<QByteArray> fields;
        while (!rest.isEmpty()) {
            const qsizetype end = FieldEnd(rest, " ");
            fields << rest.left(end);
            // For the last field end + 1 lies one past the end of the text. QByteArray::mid
            // answers that with an empty array, and this is what ends the loop.
            rest = rest.mid(end + 1); // 0-based form of "position end + 2"
        }
        QCOMPARE(fields, (QList<QByteArray>{"joe"_ba, "16777343"_ba, "7"_ba}));
    }

    // Four fields taken from the front, whatever the text holds: the payload, address
    // and server-list readers all rely on missing fields reading as empty.
    void takeField_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("fields");
        QTest::newRow("three words")
            << "joe 16777343 7"_ba << QByteArrayList{"joe"_ba, "16777343"_ba, "7"_ba, {}};
        // Blanks are not merged: the second one closes a field of no length, so "b" comes third
        // and not second.
        QTest::newRow("two blanks: an empty field")
            << "a  b"_ba << QByteArrayList{"a"_ba, {}, "b"_ba, {}};
        QTest::newRow("leading blank") << " a"_ba << QByteArrayList{{}, "a"_ba, {}, {}};
        QTest::newRow("trailing blank") << "a "_ba << QByteArrayList{"a"_ba, {}, {}, {}};
        QTest::newRow("no blank") << "abc"_ba << QByteArrayList{"abc"_ba, {}, {}, {}};
        QTest::newRow("empty") << QByteArray() << QByteArrayList{{}, {}, {}, {}};
        // Only four fields are taken, so the "5" stays in the rest and must not be joined to the
        // fourth field.
        QTest::newRow("more fields than taken")
            << "1 2 3 4 5"_ba << QByteArrayList{"1"_ba, "2"_ba, "3"_ba, "4"_ba};
    }
    void takeField()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, fields);
        // The view points into text and owns nothing, so text has to live as long as the loop.
        // TakeField shortens the view itself, which is how each call finds the next field.
        QByteArrayView rest = text;
        QByteArrayList taken;
        // Runs four times whatever the text holds, so short rows also call TakeField on a view
        // that is used up and expect an empty field from it.
        for (int i = 0; i < 4; ++i)
            taken << TakeField(rest, ' ').toByteArray();
        QCOMPARE(taken, fields);
    }

    void colonParts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("host:port") << "server.example:8888"_ba
                                   << "server.example"_ba
                                   << "8888"_ba;
        // The two functions do not split at the same colon: one stops at the first, the other
        // starts after the last, so the "b" between them appears in neither result.
        QTest::newRow("two colons") << "a:b:c"_ba
                                    << "a"_ba
                                    << "c"_ba;
        // Without a colon both return the whole text. A caller that must know whether a port was
        // given can't tell from the result and has to look for the colon.
        QTest::newRow("no colon") << "host"_ba
                                  << "host"_ba
                                  << "host"_ba;
        QTest::newRow("empty") << ""_ba
                               << ""_ba
                               << ""_ba;
        QTest::newRow("leading colon") << ":8888"_ba
                                       << ""_ba
                                       << "8888"_ba;
        QTest::newRow("trailing colon") << "host:"_ba
                                        << "host"_ba
                                        << ""_ba;
    }
    void colonParts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QCOMPARE(TextBeforeColon(text), before);
        QCOMPARE(TextAfterColon(text), after);
    }

    void isDottedQuad_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("dotted");
        QTest::newRow("address") << "192.168.0.1"_ba << true;
        // Only the number of dots decides, and it must be exactly three. Digits, ranges and empty
        // parts are not looked at, so a true result does not mean the text is a valid address.
        QTest::newRow("any three dots") << "a.b..c"_ba << true;
        QTest::newRow("two dots") << "host.example.com"_ba << false;
        QTest::newRow("four dots") << "1.2.3.4."_ba << false;
        QTest::newRow("empty") << ""_ba << false;
    }
    void isDottedQuad()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, dotted);
        QCOMPARE(IsDottedQuad(text), dotted);
    }

    // --- names ---------------------------------------------------------------------------

    void fileNameOfPath_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("after last backslash") << "C:\\mp3\\a b.mp3"_ba << false << "a b.mp3"_ba;
        // With keep set the path comes back whole, folder included.
        QTest::newRow("keep") << "C:\\mp3\\a b.mp3"_ba << true << "C:\\mp3\\a b.mp3"_ba;
        QTest::newRow("no backslash") << "a.mp3"_ba << false << "a.mp3"_ba;
        QTest::newRow("ends in backslash") << "C:\\mp3\\"_ba << false << ""_ba;
        // Only the backslash separates folders here, so a path written with slashes counts as one
        // long name.
        QTest::newRow("slash is no separator") << "dir/a.mp3"_ba << false << "dir/a.mp3"_ba;
    }
    void fileNameOfPath()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, keep);
        QFETCH(QByteArray, name);
        QCOMPARE(FileNameOfPath(path, keep), name);
    }

    void restoreFileName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("restored");
        // The last eight characters are "|wav.mp3". Because they begin with a bar, the bar becomes
        // a dot and the final four characters are dropped: "song" + "." + "wav".
        QTest::newRow("disguised") << "song|wav.mp3"_ba
                                   << "song.wav"_ba;
        QTest::newRow("exactly eight") << "|wav.mp3"_ba
                                       << ".wav"_ba;
        // One character short of eight, so there is no eighth character from the end to test and
        // the name stays as it is.
        QTest::newRow("seven characters") << "|av.mp3"_ba
                                          << "|av.mp3"_ba;
        QTest::newRow("plain name") << "a song.mp3"_ba
                                    << "a song.mp3"_ba;
        // The second bar is the eighth character from the end and is turned into the dot; the
        // first is left for ReplaceBars to deal with.
        QTest::newRow("only the eighth from the end") << "a|b|wav.mp3"_ba
                                                      << "a|b.wav"_ba;
        // The eighth character from the end is the "g" of "song", so the bar one place later does
        // not count.
        QTest::newRow("bar elsewhere") << "song|wa.mp3"_ba
                                       << "song|wa.mp3"_ba;
        QTest::newRow("empty") << ""_ba
                               << ""_ba;
    }
    void restoreFileName()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, restored);
        QCOMPARE(RestoreFileName(name), restored);
    }

    void replaceBars_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("replaced");
        QTest::newRow("every bar") << "a|b|c"_ba
                                   << "a_b_c"_ba;
        QTest::newRow("adjacent and trailing") << "a||"_ba
                                               << "a__"_ba;
        // A bar in front protects the whole text, not just itself: the second bar stays too.
        QTest::newRow("leading bar: unchanged") << "|a|b"_ba
                                                << "|a|b"_ba;
        QTest::newRow("none") << "abc"_ba
                              << "abc"_ba;
        QTest::newRow("empty") << ""_ba
                               << ""_ba;
    }
    void replaceBars()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, replaced);
        QCOMPARE(ReplaceBars(text), replaced);
    }

    void displayName_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << "C:\\My Music\\a b.mp3"_ba
                               << "a b.mp3"_ba;
        QTest::newRow("disguised") << "C:\\x\\song|wav.mp3"_ba
                                   << "song.wav"_ba;
        // The restore runs first, then the remaining bars go.
        QTest::newRow("restored, then bars") << "C:\\x\\a|b|wav.mp3"_ba
                                             << "a_b.wav"_ba;
        // The folder is cut off before the bars are handled, so a bar in it has no effect on the
        // name.
        QTest::newRow("bar in folder only") << "C:\\a|b\\song.mp3"_ba
                                            << "song.mp3"_ba;
        // The rule of ReplaceBars for a leading bar applies to the name alone, after the folder is
        // gone, so both bars stay although the full path starts with "C".
        QTest::newRow("name starts with bar") << "C:\\x\\|a|b"_ba
                                              << "|a|b"_ba;
        QTest::newRow("folder only") << "C:\\x\\"_ba
                                     << ""_ba;
    }
    void displayName()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, name);
        QCOMPARE(DisplayName(path), name);
    }

    // --- number texts ----------------------------------------------------------------------

    void sizeText_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("zero") << 0.0 << "."_ba
                              << "0 bytes"_ba;
        // The step to kb needs more than 1024 bytes, not 1024 itself.
        QTest::newRow("1024 stays bytes") << 1024.0 << "."_ba
                                          << "1024 bytes"_ba;
        // Above 1000 but not above 1024 bytes: the mb step only follows the kb step.
        QTest::newRow("1010 bytes") << 1010.0 << "."_ba
                                    << "1010 bytes"_ba;
        // 1025 / 1024 is 1.0009765625, and the digits after the second decimal are cut off,
        // leaving "1.00". Zeros are neither added nor removed: 1536 / 1024 is 1.5 and stays "1.5".
        QTest::newRow("1025: two digits kept") << 1025.0 << "."_ba
                                               << "1.00 kb"_ba;
        QTest::newRow("1536") << 1536.0 << "."_ba
                              << "1.5 kb"_ba;
        QTest::newRow("1536 comma") << 1536.0 << ","_ba
                                    << "1,5 kb"_ba;
        // 10239 / 1024 is 9.999..., which rounding would turn into 10.00.
        QTest::newRow("cut, not rounded") << 10239.0 << "."_ba
                                          << "9.99 kb"_ba;
        // The step to mb needs more than 1000 kb, and this is exactly 1000.
        QTest::newRow("1024000: 1000 kb") << 1024000.0 << "."_ba
                                          << "1000 kb"_ba;
        // One mb here is 1000 kb of 1024 bytes, that is 1,024,000 bytes: 1025000 / 1024000 is
        // 1.0009..., cut to "1.00". Dividing by 1024 twice would give 0.97.
        QTest::newRow("1025000") << 1025000.0 << "."_ba
                                 << "1.00 mb"_ba;
        QTest::newRow("5000000 comma") << 5000000.0 << ","_ba
                                       << "4,88 mb"_ba;
        QTest::newRow("large, cut") << 3000000000.0 << "."_ba
                                    << "2929.68 mb"_ba;
        // 1.5e12 / 1024000 is 1464843.75. The digits are written without grouping, whatever the
        // locale would do.
        QTest::newRow("no group separators") << 1.5e12 << "."_ba
                                             << "1464843.75 mb"_ba;
        QTest::newRow("not probed yet") << 5000000.0 << ""_ba
                                        << "4.88 mb"_ba;
        // A server may send a size of any number of digits; the cut must not eat the
        // exponent of a number too large for plain digits.
        QTest::newRow("exponent kept") << 1.0e24 << "."_ba
                                       << "9.76E+17 mb"_ba;
        QTest::newRow("exponent kept, comma") << 1.536e24 << ","_ba
                                              << "1,5E+18 mb"_ba;
        // The value is exactly 1E+15, so there is no separator to cut after and the text must come
        // through whole.
        QTest::newRow("exponent without point") << 1.024e21 << "."_ba
                                                << "1E+15 mb"_ba;
        // Small values use the exponent form as well, with a sign and at least two digits in the
        // exponent.
        QTest::newRow("tiny rate") << 1.5e-5 << "."_ba
                                   << "1.5E-05 bytes"_ba;
    }
    void sizeText()
    {
        QFETCH(double, bytes);
        QFETCH(QByteArray, separator);
        QFETCH(QByteArray, text);
        // SizeText takes no separator argument; it uses the one stored by this call, so the order
        // of these two lines matters.
        SetDecimalSeparator(separator);
        QCOMPARE(SizeText(bytes), text);
    }

    void probeDecimalSeparator()
    {
        SetDecimalSeparator("");
        ProbeDecimalSeparator();
        const QString point = QLocale::system().decimalPoint();
        QCOMPARE(DecimalSeparator().size(), 1);
        // The stored separator is a single byte. Where the locale uses a longer one or a character
        // outside Latin-1, there is nothing to compare it with, and only the length is checked.
        if (point.size() == 1 && point.at(0).unicode() <= 0xFF)
            QCOMPARE(DecimalSeparator(), point.toLatin1());
    }

    // The probe must read the user's locale, not the C one every test run starts with;
    // a child of this program probes under a locale chosen through the environment.
    void probeFollowsLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("separator");
        QTest::newRow("German") << u"de_DE.UTF-8"_s << ","_ba;
        QTest::newRow("French") << u"fr_FR.UTF-8"_s << ","_ba;
        QTest::newRow("English") << u"en_US.UTF-8"_s << "."_ba;
        QTest::newRow("C") << u"C"_s << "."_ba;
    }
    void probeFollowsLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, separator);
        // Starts from the inherited environment, so the child keeps whatever else this program
        // needs to run; only the locale differs.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL takes precedence over LANG and the single LC_ variables, so a setting of the
        // machine running the test can't win over the row.
        environment.insert(u"LC_ALL"_s, locale);
        QProcess child;
        child.setProcessEnvironment(environment);
        // The path is this very program. With the one argument the child sees an argc of 2, which
        // is what main checks for.
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kProbeArgument)});
        // Also false when the child could not be started, so a failed start ends the test here.
        QVERIFY(child.waitForFinished(20000));
        // Checked before the exit code, because that code means nothing after a crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Compared byte for byte; main writes no line end after the separator.
        QCOMPARE(child.readAllStandardOutput(), separator);
    }

    void timeText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QByteArray>("worded");
        QTest::addColumn<QByteArray>("shortForm");
        QTest::newRow("0") << 0.0 << "00 sec."_ba
                           << "00:00"_ba;
        QTest::newRow("5") << 5.0 << "05 sec."_ba
                           << "00:05"_ba;
        // Fractions are dropped and not rounded: 59.9 rounded would already be a minute.
        QTest::newRow("fraction dropped") << 59.9 << "59 sec."_ba
                                          << "00:59"_ba;
        QTest::newRow("60") << 60.0 << "01 min. 00 sec."_ba
                            << "01:00"_ba;
        QTest::newRow("245") << 245.0 << "04 min. 05 sec."_ba
                             << "04:05"_ba;
        QTest::newRow("3600") << 3600.0 << "01 h 00 sec."_ba
                              << "01:00:00"_ba;
        // 3605 is one hour, no minutes and five seconds. The worded form leaves out the zero
        // minutes, while the short form must keep them, or "01:05" would read as minutes and
        // seconds.
        QTest::newRow("3605: zero minutes") << 3605.0 << "01 h 05 sec."_ba
                                            << "01:00:05"_ba;
        QTest::newRow("3725") << 3725.0 << "01 h 02 min. 05 sec."_ba
                              << "01:02:05"_ba;
        // 86405 is one day and five seconds. Once days appear, the short form carries all four
        // parts, zeros included.
        QTest::newRow("86405: zero hours") << 86405.0 << "01 days 05 sec."_ba
                                           << "01:00:00:05"_ba;
        QTest::newRow("90061") << 90061.0 << "01 days 01 h 01 min. 01 sec."_ba
                               << "01:01:01:01"_ba;
        // Two digits are the least width of a part, not the most, so 123 days are written in full.
        // The seconds are written even when they are zero.
        QTest::newRow("three-digit days")
            << (123 * 86400.0 + 11 * 60) << "123 days 11 min. 00 sec."_ba
            << "123:00:11:00"_ba;
        QTest::newRow("negative") << -5.0 << "00 sec."_ba
                                  << "00:00"_ba;
        // NaN is neither below nor above any number, so a test for negative values alone would let
        // it through.
        QTest::newRow("NaN") << std::nan("") << "00 sec."_ba
                             << "00:00"_ba;
        // Far beyond every integer type. Converting such a double to an integer is undefined in
        // C++, so the range has to be tested before the conversion.
        QTest::newRow("beyond counting") << 1e300 << "00 sec."_ba
                                         << "00:00"_ba;
    }
    void timeText()
    {
        QFETCH(double, seconds);
        QFETCH(QByteArray, worded);
        QFETCH(QByteArray, shortForm);
        QCOMPARE(TimeText(seconds, true), worded);
        QCOMPARE(TimeText(seconds, false), shortForm);
    }

    void timeTextOfText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("worded");
        QTest::addColumn<QByteArray>("shortForm");
        QTest::newRow("digits") << "3725"_ba
                                << "01 h 02 min. 05 sec."_ba
                                << "01:02:05"_ba;
        // Blanks around the number and a plus sign are accepted, and 245 gives 4 * 60 + 5.
        QTest::newRow("blanks and sign") << " +245 "_ba
                                         << "04 min. 05 sec."_ba
                                         << "04:05"_ba;
        QTest::newRow("fraction") << "60.7"_ba
                                  << "01 min. 00 sec."_ba
                                  << "01:00"_ba;
        // A well-formed number that is then treated like any negative time, with the same result
        // as text that is no number.
        QTest::newRow("negative") << "-60"_ba
                                  << "00 sec."_ba
                                  << "00:00"_ba;
        QTest::newRow("word") << "abc"_ba
                              << "00 sec."_ba
                              << "00:00"_ba;
        QTest::newRow("empty") << ""_ba
                               << "00 sec."_ba
                               << "00:00"_ba;
        // The whole text must be a number; the leading 60 is not used on its own.
        QTest::newRow("trailing junk") << "60s"_ba
                                       << "00 sec."_ba
                                       << "00:00"_ba;
        // Narrower than the usual conversion to double, which would read this as 1000. Only digits
        // with an optional sign and point count.
        QTest::newRow("exponent") << "1e3"_ba
                                  << "00 sec."_ba
                                  << "00:00"_ba;
        QTest::newRow("hex") << "0x3c"_ba
                             << "00 sec."_ba
                             << "00:00"_ba;
        QTest::newRow("infinity") << "inf"_ba
                                  << "00 sec."_ba
                                  << "00:00"_ba;
        QTest::newRow("lone point") << "."_ba
                                    << "00 sec."_ba
                                    << "00:00"_ba;
    }
    void timeTextOfText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, worded);
        QFETCH(QByteArray, shortForm);
        // The explicit view picks the overload that parses text, the one tested here, and not the
        // one for a number of seconds.
        QCOMPARE(TimeText(QByteArrayView(text), true), worded);
        QCOMPARE(TimeText(QByteArrayView(text), false), shortForm);
    }

    void linkSpeedText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("text");
        const QList<QByteArray> table = {"??"_ba,   "14.4"_ba, "28.8"_ba, "33.6"_ba,
                                         "56.7"_ba, "64"_ba,   "128"_ba,  "Cable"_ba,
                                         "DSL"_ba,  "T1"_ba,   "T3"_ba};
        for (int code = 0; code < table.size(); ++code)
            QTest::addRow("%d", code) << code << table[code];
        QTest::newRow("-1") << -1 << ""_ba;
        QTest::newRow("11") << 11 << ""_ba;
    }
    void linkSpeedText()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, text);
        QCOMPARE(LinkSpeedText(code), text);
        // Writes the same code as text, so the overload that parses must agree with the one that
        // takes an int, for codes outside the table too.
        QCOMPARE(LinkSpeedText(QByteArray::number(code)), text);
    }

    void linkSpeedTextOfJunk_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("empty") << ""_ba;
        // A name from the table is a result and not a code; it is not looked up backwards.
        QTest::newRow("word") << "DSL"_ba;
        QTest::newRow("trailing junk") << "7x"_ba;
        // Equal to 7 in value, but only whole digits are accepted as a code.
        QTest::newRow("fraction") << "7.0"_ba;
        QTest::newRow("overflow") << "4294967303"_ba; // 2^32 + 7 must not wrap to 7
    }
    void linkSpeedTextOfJunk()
    {
        QFETCH(QByteArray, code);
        QCOMPARE(LinkSpeedText(QByteArrayView(code)), QByteArray());
    }

    // --- INI reading ---------------------------------------------------------------------

    void cutAtNul_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("cut");
        QTest::newRow("none") << "abc"_ba
                              << "abc"_ba;
        // The _ba suffix takes the length from the literal, so the bytes after the first NUL are
        // kept in the input. In new rows a digit from 0 to 7 must not follow "\0" directly, as it
        // would become part of the escape.
        QTest::newRow("middle") << "ab\0c\0d"_ba
                                << "ab"_ba;
        QTest::newRow("first") << "\0abc"_ba
                               << ""_ba;
        QTest::newRow("empty") << ""_ba
                               << ""_ba;
    }
    void cutAtNul()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, cut);
        QCOMPARE(CutAtNul(text), cut);
    }

    void readIni_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value"); // "<def>" is the default

        // The other section comes first and has a nick of its own, so a reader that ignored
        // sections would answer "no" instead of "joe".
        const QByteArray cfg = "[Other]\r\nnick=no\r\n[CFG]\r\nnick=joe\r\nport=6699\r\n"_ba;
        QTest::newRow("CR LF") << cfg << "CFG"_ba
                               << "port"_ba
                               << "6699"_ba;
        QTest::newRow("LF") << "[CFG]\nnick=joe\nport=6699\n"_ba
                            << "CFG"_ba
                            << "port"_ba
                            << "6699"_ba;
        QTest::newRow("CR") << "[CFG]\rnick=joe\rport=6699\r"_ba
                            << "CFG"_ba
                            << "port"_ba
                            << "6699"_ba;
        QTest::newRow("no final line end") << "[CFG]\nport=6699"_ba
                                           << "CFG"_ba
                                           << "port"_ba
                                           << "6699"_ba;
        QTest::newRow("letter case") << cfg << "cfg"_ba
                                     << "NICK"_ba
                                     << "joe"_ba;
        // C4 and E4 are the capital and small form of one Latin-1 letter, as are D6 and F6.
        // Folding only A to Z would miss both the section and the key.
        QTest::newRow("Latin-1 letter case") << "[\xC4rger]\n\xD6l=1\n"_ba
                                             << "\xE4RGER"_ba
                                             << "\xF6L"_ba
                                             << "1"_ba;
        // Blanks and tabs go at both ends of the section, the key and the value; the blank inside
        // "joe smith" belongs to the value.
        QTest::newRow("blanks around everything") << "  [ CFG ]  \n \t nick \t=  joe smith \t\n"_ba
                                                  << "CFG"_ba
                                                  << "nick"_ba
                                                  << "joe smith"_ba;
        QTest::newRow("blanks in the asked names") << cfg << " CFG "_ba
                                                   << " nick "_ba
                                                   << "joe"_ba;
        QTest::newRow("header comment") << "[CFG] ; main\nnick=joe\n"_ba
                                        << "CFG"_ba
                                        << "nick"_ba
                                        << "joe"_ba;
        // The mark sits in front of the bracket. If it were not skipped, the first line would not
        // start with "[" and the section would be lost.
        QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF[CFG]\nnick=joe\n"_ba
                                    << "CFG"_ba
                                    << "nick"_ba
                                    << "joe"_ba;
        // Only the first equals sign separates the key from the value.
        QTest::newRow("equals in value") << "[S]\nurl=a=b\n"_ba
                                         << "S"_ba
                                         << "url"_ba
                                         << "a=b"_ba;

        // The first line with the key settles the answer even when it has no value: the default is
        // returned and "late" is not looked at.
        QTest::newRow("key= empty") << "[S]\nk=\nk=late\n"_ba
                                    << "S"_ba
                                    << "k"_ba
                                    << "<def>"_ba;
        QTest::newRow("missing key") << cfg << "CFG"_ba
                                     << "server"_ba
                                     << "<def>"_ba;
        QTest::newRow("missing section") << cfg << "Window"_ba
                                         << "nick"_ba
                                         << "<def>"_ba;
        QTest::newRow("key of another section") << "[A]\nx=1\n[B]\ny=2\n"_ba
                                                << "A"_ba
                                                << "y"_ba
                                                << "<def>"_ba;
        QTest::newRow("before any header") << "x=1\n[S]\n"_ba
                                           << ""_ba
                                           << "x"_ba
                                           << "<def>"_ba;
        QTest::newRow("key prefix is no match") << "[S]\nnickname=a\n"_ba
                                                << "S"_ba
                                                << "nick"_ba
                                                << "<def>"_ba;
        QTest::newRow("section prefix is no match") << "[CFG2]\nk=a\n"_ba
                                                    << "CFG"_ba
                                                    << "k"_ba
                                                    << "<def>"_ba;
        // Without the closing bracket the line opens no section, so the key below it belongs to
        // none.
        QTest::newRow("header without bracket") << "[S\nk=a\n"_ba
                                                << "S"_ba
                                                << "k"_ba
                                                << "<def>"_ba;

        QTest::newRow("first key wins") << "[S]\nk=1\nK=2\n"_ba
                                        << "S"_ba
                                        << "k"_ba
                                        << "1"_ba;
        QTest::newRow("first section wins") << "[S]\nk=1\n[T]\n[s]\nk=2\nj=3\n"_ba
                                            << "S"_ba
                                            << "k"_ba
                                            << "1"_ba;
        // The search ends with the first section of that name, even if the key is not in it.
        // readIniStopsEarly depends on the same rule.
        QTest::newRow("later section of same name unseen") << "[S]\nk=1\n[T]\n[s]\nj=3\n"_ba
                                                           << "S"_ba
                                                           << "j"_ba
                                                           << "<def>"_ba;
        // A line without an equals sign is passed over and does not count as the first match, so
        // the next line still gives 1.
        QTest::newRow("name without '=' is no key") << "[S]\nk\nk=1\n"_ba
                                                    << "S"_ba
                                                    << "k"_ba
                                                    << "1"_ba;

        // The quotes come off first and blanks at the end are trimmed afterwards, so the leading
        // blank survives and the trailing one does not.
        QTest::newRow("quotes dropped") << "[S]\nk=\" a b \"\n"_ba
                                        << "S"_ba
                                        << "k"_ba
                                        << " a b"_ba;
        QTest::newRow("quoted nothing") << "[S]\nk=\"\"\n"_ba
                                        << "S"_ba
                                        << "k"_ba
                                        << "<def>"_ba;
        // A quoted blank arrives as one character, so no default; the trim empties it.
        QTest::newRow("quoted blank") << "[S]\nk=\" \"\n"_ba
                                      << "S"_ba
                                      << "k"_ba
                                      << ""_ba;
        // One quote can't be both the opening and the closing one, so it is kept as the value.
        QTest::newRow("lone quote") << "[S]\nk=\"\n"_ba
                                    << "S"_ba
                                    << "k"_ba
                                    << "\""_ba;
        QTest::newRow("unbalanced quote") << "[S]\nk=\"abc\n"_ba
                                          << "S"_ba
                                          << "k"_ba
                                          << "\"abc"_ba;
        QTest::newRow("single quotes stay") << "[S]\nk='abc'\n"_ba
                                            << "S"_ba
                                            << "k"_ba
                                            << "'abc'"_ba;

        QTest::newRow("NUL in value") << "[S]\nk=ab\0cd\n"_ba
                                      << "S"_ba
                                      << "k"_ba
                                      << "ab"_ba;
        // The cut at the NUL leaves "ab " and the blank is trimmed after it. Trimming first would
        // miss it, since "cd" is still behind it then.
        QTest::newRow("NUL then blank") << "[S]\nk=ab \0cd\n"_ba
                                        << "S"_ba
                                        << "k"_ba
                                        << "ab"_ba;
        // Something was found behind the equals sign, so the default no longer applies, although
        // the cut leaves nothing.
        QTest::newRow("NUL first") << "[S]\nk=\0cd\n"_ba
                                   << "S"_ba
                                   << "k"_ba
                                   << ""_ba;
        // Names are compared with the NUL in them. If they were cut like values, the first line
        // would match and give 1.
        QTest::newRow("NUL in key name") << "[S]\nk\0x=1\nk=2\n"_ba
                                         << "S"_ba
                                         << "k"_ba
                                         << "2"_ba;
        // While the line is trimmed the NUL still stands behind the tab and shields it. The later
        // trim after the cut removes blanks only, so the tab stays.
        QTest::newRow("tab before NUL stays") << "[S]\nk=ab\t\0\n"_ba
                                              << "S"_ba
                                              << "k"_ba
                                              << "ab\t"_ba;

        const QByteArray a254(254, 'a');
        QTest::newRow("254 characters") << "[S]\nk=" + a254 + "\n"
                                        << "S"_ba
                                        << "k"_ba << a254;
        QTest::newRow("cut at 254") << "[S]\nk=" + a254 + "bcd\n"
                                    << "S"_ba
                                    << "k"_ba << a254;
        // The first 254 characters are 253 letters and a blank. Cutting comes before trimming, so
        // 253 are left.
        QTest::newRow("cut, then trimmed") << "[S]\nk=" + QByteArray(253, 'a') + " bcd\n"
                                           << "S"_ba
                                           << "k"_ba << QByteArray(253, 'a');
        // The quotes are gone before the length is counted; otherwise the opening one would take
        // up one of the 254 places.
        QTest::newRow("quoted, cut inside quotes") << "[S]\nk=\"" + a254 + "bcd\"\n"
                                                   << "S"_ba
                                                   << "k"_ba << a254;
    }
    void readIni()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        // The default is a text that no row has as its value, so an answer that is really empty
        // can be told from a value that was not found.
        QCOMPARE(ReadIni(writeFile(content), section, key, "<def>"_ba), value);
        // The in-memory form answers by the same rules.
        QCOMPARE(IniDocument(content).value(section, key, "<def>"_ba), value);
    }

    // A caller whose values must not be cut passes a larger area; the rest of the rules
    // (NUL, trailing blanks, default for nothing) hold the same.
    void readIniValueArea_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qsizetype>("area");
        QTest::addColumn<QByteArray>("read");
        const QByteArray words = QByteArray(300, 'w');
        QTest::newRow("long value whole") << words << qsizetype(4096) << words;
        // Above the usual 254, which shows that the area replaces that limit and is not capped by
        // it.
        QTest::newRow("cut at the area") << words << qsizetype(260) << QByteArray(260, 'w');
        QTest::newRow("small area") << "abcdef"_ba << qsizetype(3) << "abc"_ba;
        // An area of nothing leaves no characters, and that counts as no value, unlike a value
        // emptied by a NUL.
        QTest::newRow("no area: default") << "abc"_ba << qsizetype(0) << "<def>"_ba;
        QTest::newRow("NUL beyond 254")
            << QByteArray(words + "\0tail"_ba) << qsizetype(4096) << words;
        // The cut at 302 keeps the 300 letters and two of the three blanks, which the trim then
        // removes.
        QTest::newRow("blanks at the cut")
            << QByteArray(words + "   x"_ba) << qsizetype(302) << words;
        // Without its quotes the value is 300 letters and a blank, and the trim takes the blank.
        QTest::newRow("quoted, long")
            << QByteArray("\""_ba + words + " \""_ba) << qsizetype(4096) << words;
    }
    void readIniValueArea()
    {
        QFETCH(QByteArray, value);
        QFETCH(qsizetype, area);
        QFETCH(QByteArray, read);
        const QString path = writeFile("[S]\r\nk=" + value + "\r\n");
        QCOMPARE(ReadIni(path, "S", "k", "<def>"_ba, area), read);
        QCOMPARE(IniDocument("[S]\r\nk=" + value + "\r\n").value("S", "k", "<def>"_ba, area), read);
    }

    void readIniWithoutFile()
    {
        // Each of these calls must come back with the default and without an error: a file that is
        // not there, a folder, a file of no bytes, and a device.
        QCOMPARE(ReadIni(m_dir.filePath(QStringLiteral("absent.ini")), "S", "k", "d"_ba), "d"_ba);
        QCOMPARE(ReadIni(m_dir.path(), "S", "k", "d"_ba), "d"_ba);
        QCOMPARE(ReadIni(writeFile({}), "S", "k", "d"_ba), "d"_ba);
        // This device yields NUL bytes without end and without a line break, so reading to the end
        // of the file or of the first line would not return.
        QCOMPARE(ReadIni(QStringLiteral("/dev/zero"), "S", "k", "d"_ba), "d"_ba);
    }

    // Many lines of varying length and all three line ends mixed in one file.
    void readIniManyLines()
    {
        const QByteArray ends[] = {"\r\n"_ba, "\n"_ba, "\r"_ba};
        QByteArray content = "[Pad]\r\n"_ba;
        // The lengths go from 0 to 300 and start over, while the line end changes with each line,
        // so lengths and line ends meet in changing pairs. A lone CR is followed by a letter here,
        // so it can't be taken for half of a CR LF.
        for (int i = 0; i < 1000; ++i)
            content += "p" + QByteArray::number(i) + "=" + QByteArray(i % 301, 'x') + ends[i % 3];
        content += "[Keys]"_ba + ends[0];
        for (int i = 0; i < 1000; ++i) {
            // The number at the end of the value ties it to its key: key500 holds 500 % 97 = 15
            // dots and then "v500", so a value taken from a neighbouring line would not pass.
            content += "key" + QByteArray::number(i) + " = " + QByteArray(i % 97, '.') + "v" +
                       QByteArray::number(i) + ends[i % 3];
        }
        const QString path = writeFile(content);
        for (int i : {0, 1, 2, 3, 500, 997, 998, 999}) {
            const QByteArray expected = QByteArray(i % 97, '.') + "v" + QByteArray::number(i);
            QCOMPARE(ReadIni(path, "keys", "key" + QByteArray::number(i), "<def>"_ba), expected);
        }
        // 290 % 301 leaves 290 letters, more than the usual limit, so 254 come back.
        QCOMPARE(ReadIni(path, "Pad", "p290", "<def>"_ba), QByteArray(254, 'x'));
        // The last key written is key999. The name asked for begins with key100, which exists and
        // must not match.
        QCOMPARE(ReadIni(path, "Keys", "key1000", "<def>"_ba), "<def>"_ba);
    }

    // The last lines moved byte by byte across every power-of-two offset a reader might
    // read in, so that a CR LF, a key or a value is split at each of its positions.
    void readIniAcrossReadBoundaries()
    {
        const QByteArray head = "[S]\r\npad="_ba;
        const QByteArray tail = "\r\nkey=value\r\nend=1\r\n"_ba;
        for (qsizetype boundary : {1024, 4096, 8192, 16384, 32768, 65536}) {
            // Here "at" is the offset where the tail begins. The tail has 20 bytes, so for 1024 it
            // moves from 1003, where it ends one byte before the boundary, to 1025, where it
            // begins one byte after.
            for (qsizetype at = boundary - tail.size() - 1; at <= boundary + 1; ++at) {
                // The padding is shortened by the 9 bytes of the head, so that the tail begins
                // exactly at "at".
                const QByteArray content = head + QByteArray(at - head.size(), 'x') + tail;
                const QString path = writeFile(content);
                QCOMPARE(ReadIni(path, "S", "key", "<def>"_ba), "value"_ba);
                QCOMPARE(ReadIni(path, "S", "end", "<def>"_ba), "1"_ba);
                // The loops write 6 * 23 = 138 files; removing each one at once keeps them from
                // piling up in the folder.
                QFile::remove(path);
            }
        }
    }

    // Lines far beyond any sane length are cut, and the lines after them still count.
    void readIniOverlongLines()
    {
        // Four cases in one file: a long value, a key name too long to keep, a line of nothing but
        // NULs, and a last line without a line end.
        const QByteArray content = "[S]\nlong=" + QByteArray(300'000, 'x') + "\n" +
                                   QByteArray(200'000, 'y') + "=hidden\nafter=ok\n" +
                                   QByteArray(500'000, '\0') + "\nlast=1";
        const QString path = writeFile(content);
        QCOMPARE(ReadIni(path, "S", "long", "<def>"_ba), QByteArray(254, 'x'));
        QCOMPARE(ReadIni(path, "S", "after", "<def>"_ba), "ok"_ba);
        QCOMPARE(ReadIni(path, "S", "last", "<def>"_ba), "1"_ba);
        // The cut falls before the equals sign of that line, so it holds no key and "hidden" can't
        // be reached even by its full name.
        QCOMPARE(ReadIni(path, "S", QByteArray(200'000, 'y'), "<def>"_ba), "<def>"_ba);
    }

    // A file of a terabyte (a hole after the first lines): the reader must stop at the
    // key, or at the end of its section; reading on would not end within the time limit.
    void readIniStopsEarly()
    {
        const QString path = writeFile("[S]\r\nk=v\r\n[T]\r\n"_ba);
        QFile file(path);
        // 1 << 40 would overflow an int, hence the cast. The added part takes no disk space and
        // reads as NUL bytes with no line end in them.
        if (!file.resize(qint64(1) << 40)) QSKIP("this file system has no sparse files");
        QCOMPARE(ReadIni(path, "S", "k", "<def>"_ba), "v"_ba);
        // The key is absent, so the header of [T] must end the search; the line after that header
        // is the hole.
        QCOMPARE(ReadIni(path, "S", "missing", "<def>"_ba), "<def>"_ba);
        file.remove();
    }

    // --- waiting ---------------------------------------------------------------------------

    void waitSecondsKeepsEventsRunning()
    {
        // The timer and the wait share one event loop. A wait that blocked the thread would keep
        // the ticks from being counted.
        QObject context;
        QTimer ticker;
        QSignalSpy ticks(&ticker, &QTimer::timeout);
        ticker.start(20);
        QElapsedTimer clock;
        clock.start();
        qint64 doneAt = -1;
        WaitSeconds(0.3, &context, [&] { doneAt = clock.elapsed(); });
        QCOMPARE(doneAt, qint64(-1)); // returned at once
        // Runs the event loop until the callback has set the time. The ten seconds are only a
        // limit for slow machines; the check ends as soon as the condition holds.
        QTRY_VERIFY_WITH_TIMEOUT(doneAt >= 0, 10000);
        // The callback may come late but not early. On failure the measured time is printed.
        QVERIFY2(doneAt >= 300, qPrintable(QString::number(doneAt)));
        // About 15 ticks fit into 300 ms at 20 ms each. Asking for three leaves room for a busy
        // machine and still shows that events were handled.
        QVERIFY2(ticks.count() >= 3, qPrintable(QString::number(ticks.count())));
    }

    void waitSecondsNothingToWait_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -2.0;
        // Fails every comparison, so a test such as "seconds <= 0" would not catch it, and it has
        // no meaning as a timer interval.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    }
    void waitSecondsNothingToWait()
    {
        QFETCH(double, seconds);
        QObject context;
        bool done = false;
        WaitSeconds(seconds, &context, [&] { done = true; });
        // Even with nothing to wait for, the callback must not run inside the call. A caller can
        // finish its own work first, just as with a real wait.
        QVERIFY(!done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
    }

    void waitSecondsCancelledWithContext()
    {
        // On the heap so that it can be deleted while its wait is still pending.
        auto* doomed = new QObject;
        QObject survivor;
        bool cancelledRan = false;
        bool laterRan = false;
        WaitSeconds(0.02, doomed, [&] { cancelledRan = true; });
        // Due well after the first wait. Once this one has run, the time of the first has passed
        // too, so its flag being unset means it was cancelled and not merely late.
        WaitSeconds(0.1, &survivor, [&] { laterRan = true; });
        // No events are handled between the first call and this line, so the callback can't have
        // run before its context is gone.
        delete doomed;
        QTRY_VERIFY_WITH_TIMEOUT(laterRan, 10000);
        QVERIFY(!cancelledRan);
    }
};

// Takes the place of the usual Qt Test macro because the program has two roles: the test run, and
// the child that probeFollowsLocale starts.
int main(int argc, char* argv[])
{
    // Must exist before either role begins: the event loop of the waiting tests and
    // applicationFilePath both need it.
    QCoreApplication app(argc, argv);
    // Compared before Qt Test sees the arguments, which would not know this one. With any further
    // argument the normal test run starts.
    if (argc == 2 && qstrcmp(argv[1], kProbeArgument) == 0) {
        ProbeDecimalSeparator();
        const QByteArray separator = DecimalSeparator();
        // Writes the raw bytes with no line end, so the parent can compare them as they are. A
        // short write gives exit code 1, which the parent checks.
        return std::fwrite(separator.constData(), 1, size_t(separator.size()), stdout) ==
                       size_t(separator.size())
                   ? 0
                   : 1;
    }
    TstCommon test;
    // Tells Qt Test where this source file lies, as the usual macro would; it has to come before
    // qExec.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_common.moc"
