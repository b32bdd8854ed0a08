// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/nametext.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks byte-level name handling by table and round trip: raw bytes are read as text, text is
// written as Windows-1252 and read back, and keys go into a percent form and out again. Qt Test
// runs the private slots in declared order and calls a slot once per row of the slot with the same
// name plus _data. The tests share no state, so a row can be added to one table without touching
// the others.
class TstNameText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One table for how a name's bytes read: the same rule decides the text, its UTF-8
    // bytes and its folded form.
    void decodeName_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("utf8");

        QTest::newRow("plain ASCII") << "Song.mp3"_ba << u"Song.mp3"_s << false;
        QTest::newRow("empty") << QByteArray() << QString() << false;
        QTest::newRow("UTF-8 two-byte") << "Bj\xC3\xB6rk.mp3"_ba << u"Björk.mp3"_s << true;
        QTest::newRow("UTF-8 three-byte dash")
            << "Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga.mp3"_ba << u"Björk – Jóga.mp3"_s << true;
        QTest::newRow("UTF-8 four-byte") << "a\xF0\x9F\x8E\xB5.mp3"_ba << u"a🎵.mp3"_s << true;
        QTest::newRow("Windows-1252 letters") << "Bj\xF6rk.mp3"_ba << u"Björk.mp3"_s << false;
        // These bytes are C1 control characters in Latin-1 but printable here: 0x80 is €, 0x93 and
        // 0x94 are the curly quotes. A plain Latin-1 decoder would fail this row.
        QTest::newRow("Windows-1252 0x80-0x9F")
            << "\x80 \x93x\x94 \x85 \x9F"_ba << u"€ “x” … Ÿ"_s << false;
        // Windows-1252 assigns nothing to 0x81 and 0x9D; each maps to the code point of the same
        // number, so no byte is lost.
        QTest::newRow("Windows-1252 unused bytes stay")
            << "a\x81\x9D"_ba << u"a\u0081\u009D"_s << false;
        // One bad byte anywhere makes the whole name Windows-1252, the good pairs too.
        QTest::newRow("broken: cut sequence")
            << "Bj\xC3\xB6rk \xE2\x80"_ba << u"BjÃ¶rk â€"_s << false;
        QTest::newRow("broken: lone continuation") << "\xB6"_ba << u"¶"_s << false;
        // Decoded loosely, C0 AF would give 0x2F, a slash; UTF-8 allows only the shortest form.
        QTest::newRow("broken: overlong slash") << "\xC0\xAF"_ba << u"À¯"_s << false;
        // The bits come to U+D800, a surrogate, which UTF-8 may not encode.
        QTest::newRow("broken: surrogate") << "\xED\xA0\x80"_ba << u"í\u00A0€"_s << false;
        // The bits come to 0x110000, one past the last code point.
        QTest::newRow("broken: past U+10FFFF") << "\xF4\x90\x80\x80"_ba << u"ô\u0090€€"_s << false;
        QTest::newRow("Latin-1 pair that looks like UTF-8")
            << "\xC3\xA9"_ba << u"é"_s << true; // "Ã©" typed in Latin-1 reads as UTF-8
    }
    void decodeName()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, utf8);
        QCOMPARE(isUtf8Name(bytes), utf8);
        // The slot of the same name hides the free function, so the :: is needed.
        QCOMPARE(::decodeName(bytes), text);
        QCOMPARE(decodeNameUtf8(bytes), text.toUtf8());
        QCOMPARE(foldedNameUtf8(bytes), text.toCaseFolded().toUtf8());
    }

    void fold()
    {
        // The two encodings of one name fold to the same text, and so do its cases.
        QCOMPARE(foldedNameUtf8("BJ\xD6RK"_ba), foldedNameUtf8("bj\xC3\xB6rk"_ba));
        // Folding must follow decoding: as Latin-1 these bytes are controls without case and would
        // stay different.
        QCOMPARE(foldedNameUtf8("\x8A"_ba), foldedNameUtf8("\x9A"_ba)); // Š and š
        QCOMPARE(foldName(u"STRASSE"), foldName(u"strasse"));
        // Raw bytes would sort the other way, Z being 0x5A and a 0x61.
        QVERIFY(foldedNameUtf8("Zebra"_ba) > foldedNameUtf8("apple"_ba));
    }

    void encodeWindows1252_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("ASCII") << u"song"_s << "song"_ba << true;
        QTest::newRow("Latin-1 letters") << u"Björk"_s << "Bj\xF6rk"_ba << true;
        QTest::newRow("0x80-0x9F") << u"€–Ÿ"_s << "\x80\x96\x9F"_ba << true;
        QTest::newRow("not in the code page") << u"a\u4E2Db"_s << "a?b"_ba << false;
        // The note is two UTF-16 units in a QString, yet must give one question mark, not two.
        QTest::newRow("outside the BMP is one mark") << u"a🎵b"_s << "a?b"_ba << false;
    }
    void encodeWindows1252()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, lossless);
        // Starts as the opposite of the expected value, so an encoder that never sets the flag
        // fails.
        bool complete = !lossless;
        QCOMPARE(::encodeWindows1252(text, &complete), bytes);
        QCOMPARE(complete, lossless);
        // Holds only while a lossless row's bytes are not valid UTF-8 beyond ASCII: C3 A9 would
        // come back as é, not as the two letters encoded.
        if (lossless) QCOMPARE(::decodeName(bytes), text);
    }

    void percentKeyForm_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("form");
        QTest::newRow("ASCII key") << "\"C:\\mp3\\a b.mp3\" 123"_ba
                                   << "\"C:\\mp3\\a b.mp3\" 123"_ba;
        QTest::newRow("UTF-8 stays") << "\"Bj\xC3\xB6rk\" 1"_ba
                                     << "\"Bj\xC3\xB6rk\" 1"_ba;
        QTest::newRow("Windows-1252 byte") << "\"Bj\xF6rk\" 1"_ba
                                           << "\"Bj%F6rk\" 1"_ba;
        // Unlike decodeName, one bad sequence does not change how the rest is read: C3 B6 stays
        // and only E2 and 80 are escaped.
        QTest::newRow("broken UTF-8 keeps its good pair") << "\xC3\xB6\xE2\x80"_ba
                                                          << "\xC3\xB6%E2%80"_ba;
        // Left bare, the key's own %25 would read back as a lone percent sign.
        QTest::newRow("percent itself") << "100%25.mp3"_ba
                                        << "100%2525.mp3"_ba;
        QTest::newRow("tab and line break") << "a\tb\r\nc"_ba
                                            << "a%09b%0D%0Ac"_ba;
        QTest::newRow("DEL and C1 as UTF-8") << "a\x7F\xC2\x9B"_ba
                                             << "a%7F%C2%9B"_ba;
    }
    void percentKeyForm()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, form);
        const QByteArray written = ::percentKeyForm(key);
        QCOMPARE(written, form);
        // decodeNameUtf8 would re-encode a stray Windows-1252 byte, so equality shows that none is
        // left.
        QCOMPARE(decodeNameUtf8(written), written); // valid UTF-8 (or ASCII) as it is
        QCOMPARE(keyFromPercentForm(written), std::optional<QByteArray>(key));
    }

    void percentFormRoundTripsEveryByte()
    {
        QByteArray all;
        // The counter is an int because an 8-bit one would wrap before reaching 256 and loop
        // forever.
        for (int b = 0; b < 256; ++b)
            all += char(b);
        all += all; // every pair of neighbours too, across the 0xFF/0x00 seam
        const QByteArray written = ::percentKeyForm(all);
        // The round trip alone would also pass with these bytes left raw, so their absence is
        // checked separately.
        QVERIFY(!written.contains('\t') && !written.contains('\n') && !written.contains('\r'));
        QVERIFY(!written.contains('\0'));
        QCOMPARE(keyFromPercentForm(written), std::optional<QByteArray>(all));
    }

    void keyFromPercentFormRefusesCutEscapes()
    {
        // In turn: no digit, one digit, a non-hex digit, and a percent sign where a digit belongs.
        for (const QByteArray& text : {"%"_ba, "a%4"_ba, "%G0"_ba, "%%41"_ba})
            QVERIFY2(!keyFromPercentForm(text).has_value(), text.constData());
        // The reader takes more than the writer produces: an escaped plain letter and lower-case
        // hex digits.
        QCOMPARE(keyFromPercentForm("%41%c3%B6"_ba), std::optional<QByteArray>("A\xC3\xB6"_ba));
    }
};

QTEST_GUILESS_MAIN(TstNameText)
#include "tst_nametext.moc"
