// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/language/languagemodule.h"
#include "languagelib/trwlng.h"

#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>

#include "testfiles.h"

using namespace Qt::StringLiterals;

// Tests LanguageModule against small test libraries, the German library and files that are missing
// or no library at all. Each test builds a module with a list of candidate files and calls
// LNG_MOD(), which loads the first usable one, runs the given callback, fetches the texts and lets
// the library go. After that the tests read from the module, by key with caption() and text(), or
// by the English with translated() and translatedWithParts(). The first test also loads the
// library itself, to read the log of calls it keeps.
class TestLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callsRunInTheirOrderAndTheWindowShowsBeforeTheTexts();
    void eachEntryPointFailsOnItsOwn_data();
    void eachEntryPointFailsOnItsOwn();
    void withoutALibraryEveryTextKeepsItsDefault_data();
    void withoutALibraryEveryTextKeepsItsDefault();
    void aFileThatIsNoLibraryIsPassedOver();
    void aHugeTextIsCut();
    void theGermanLibraryTranslatesEveryKeyInLatin1();
    void furtherTextsAreFoundByTheirEnglish_data();
    void furtherTextsAreFoundByTheirEnglish();
    void partsAreTranslatedInTurn_data();
    void partsAreTranslatedInTurn();
};

void TestLanguage::callsRunInTheirOrderAndTheWindowShowsBeforeTheTexts()
{
    // Kept loaded for good, so that the call log survives the module's unload.
    QLibrary spy(QStringLiteral(TESTLNG_FULL));
    spy.setLoadHints(QLibrary::PreventUnloadHint);
    QVERIFY2(spy.load(), qPrintable(spy.errorString()));
    using LogFn = const char* (*)();
    // Both functions are extern "C" in the library, so their plain names resolve. The module loads
    // the same file, so its calls land in the log read here.
    const auto callLog = reinterpret_cast<LogFn>(spy.resolve("TestCallLog"));
    const auto resetLog = reinterpret_cast<void (*)()>(spy.resolve("TestResetLog"));
    QVERIFY(callLog && resetLog);
    resetLog();

    LanguageModule module({QStringLiteral(TESTLNG_FULL)});
    QByteArray atShow;
    // The log is copied inside the callback, since the pointer leads to a buffer that grows with
    // later calls.
    module.LNG_MOD([&] { atShow = callLog(); });

    // E1 is DLLEntryPoint(1), then come version, language and translator. No key stands here,
    // which shows that the window needn't wait for the texts.
    QCOMPARE(atShow, QByteArray("E1 V L T "));
    QByteArray expected = "E1 V L T ";
    // Each key must be asked for once, in the order of the table, with the further texts after
    // them. E0, the closing DLLEntryPoint(0), has to come last, since the texts lie in the
    // library's own buffer and must be fetched while it is loaded.
    for (const char* key : kTrwlngKeys)
        expected += QByteArray(key) + ' ';
    for (const TrwlngText& more : kTrwlngMoreTexts)
        expected += QByteArray(more.key) + ' ';
    expected += "E0 ";
    QCOMPARE(QByteArray(callLog()), expected);
    QCOMPARE(module.loadedFile(), QStringLiteral(TESTLNG_FULL));
}

void TestLanguage::eachEntryPointFailsOnItsOwn_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("translator");
    QTest::addColumn<QByteArray>("loadCaption"); // "t2s10", default "Load"
    QTest::addColumn<bool>("inUse");

    QTest::newRow("full") << QStringLiteral(TESTLNG_FULL) << QByteArray("Testisch")
                          << QByteArray("Tester") << QByteArray("t2s10-x") << true;
    QTest::newRow("no translator entry")
        << QStringLiteral(TESTLNG_NOTRANSLATOR) << QByteArray("Testisch") << QByteArray()
        << QByteArray("t2s10-x") << true;
    // A NULL answer means no text, so the caption falls back to the default given by the caller.
    QTest::newRow("NULL for one key") << QStringLiteral(TESTLNG_NULLKEY) << QByteArray("Testisch")
                                      << QByteArray("Tester") << QByteArray("Load") << true;
    // Without a language name the module doesn't count as in use, yet its texts are still served.
    QTest::newRow("empty language") << QStringLiteral(TESTLNG_NOLANGUAGE) << QByteArray()
                                    << QByteArray("Tester") << QByteArray("t2s10-x") << false;
}

void TestLanguage::eachEntryPointFailsOnItsOwn()
{
    QFETCH(QString, library);
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, translator);
    QFETCH(QByteArray, loadCaption);
    QFETCH(bool, inUse);

    LanguageModule module({library});
    bool shown = false;
    module.LNG_MOD([&] { shown = true; });
    QVERIFY(shown);
    QCOMPARE(module.version(), QByteArray("v 7"));
    QCOMPARE(module.language(), language);
    QCOMPARE(module.translator(), translator);
    QCOMPARE(module.inUse(), inUse);
    QCOMPARE(module.caption("t2s10", "Load"), loadCaption);
    // The other texts are translated all the same, the shared ones included.
    QCOMPARE(module.caption("t2s11", "Go"), QByteArray("t2s11-x"));
    // Column captions run on from one another: column 1 is t2s15 in the test of the huge text, so
    // column 7 is t2s21.
    QCOMPARE(module.columnCaption(7), QByteArray("t2s21-x"));
    QCOMPARE(module.shared(LanguageModule::NoSelection), QByteArray("t2s22-x"));
    // An empty text is a translation too: the caption becomes empty.
    QCOMPARE(module.text("t2s12"), std::optional<QByteArray>(QByteArray()));
}

void TestLanguage::withoutALibraryEveryTextKeepsItsDefault_data()
{
    QTest::addColumn<QStringList>("candidates");
    QTest::newRow("missing file") << QStringList{QStringLiteral("/nonexistent/libtrwlng.so")};
    QTest::newRow("nothing on the library search")
        << QStringList{QStringLiteral("trwlng-not-installed-anywhere")};
    QTest::newRow("no candidates") << QStringList{};
}

void TestLanguage::withoutALibraryEveryTextKeepsItsDefault()
{
    QFETCH(QStringList, candidates);
    LanguageModule module(candidates);
    bool shown = false;
    // The callback has to run even when nothing loads, or the window would never show.
    module.LNG_MOD([&] { shown = true; });
    QVERIFY(shown);
    QVERIFY(module.loadedFile().isEmpty());
    QVERIFY(module.version().isEmpty());
    QVERIFY(module.language().isEmpty());
    QVERIFY(module.translator().isEmpty());
    QVERIFY(!module.inUse());
    for (const char* key : kTrwlngKeys)
        QVERIFY2(!module.text(key), key);
    // In the order of SharedText: two texts of the word list, eight column captions, then the one
    // for no selection. A new shared text needs its default at the same place, as at(i) must stay
    // inside the list.
    const QByteArrayList defaults = {"Wordlist:",
                                     "You must load a TWL File first",
                                     "Filename",
                                     "Filesize",
                                     "Bitrate",
                                     "Freq",
                                     "Time",
                                     "User",
                                     "Linespeed",
                                     "On Server",
                                     "Nothing selected!!"};
    for (int i = 0; i < LanguageModule::SharedTextCount; ++i)
        QCOMPARE(module.shared(LanguageModule::SharedText(i)), defaults.at(i));
}

void TestLanguage::aFileThatIsNoLibraryIsPassedOver()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fake = dir.filePath(QStringLiteral("libtrwlng.so"));
    QVERIFY(writeFile(fake, "this is a text file, not a shared library\n"));

    LanguageModule alone({fake});
    alone.LNG_MOD();
    QVERIFY(alone.loadedFile().isEmpty());
    QCOMPARE(alone.caption("t2s1", "Search"), QByteArray("Search"));

    // The next place on the search is still tried.
    LanguageModule next({fake, QStringLiteral(TESTLNG_FULL)});
    next.LNG_MOD();
    QCOMPARE(next.loadedFile(), QStringLiteral(TESTLNG_FULL));
    QCOMPARE(next.caption("t2s1", "Search"), QByteArray("t2s1-x"));
}

void TestLanguage::aHugeTextIsCut()
{
    LanguageModule module({QStringLiteral(TESTLNG_LONG)});
    module.LNG_MOD();
    // The test library answers this column's key with 102400 letters L; the module keeps the first
    // kTrwlngMaxText of them.
    QCOMPARE(module.columnCaption(0), QByteArray(kTrwlngMaxText, 'L'));
    // The texts after it are not disturbed by the cut.
    QCOMPARE(module.columnCaption(1), QByteArray("t2s15-x"));
}

void TestLanguage::theGermanLibraryTranslatesEveryKeyInLatin1()
{
    LanguageModule module({QStringLiteral(TRWLNG_DE)});
    module.LNG_MOD();
    QCOMPARE(module.language(), QByteArray("Deutsch"));
    QVERIFY(!module.translator().isEmpty());
    QCOMPARE(module.version(), QByteArray("v 1"));
    for (const char* key : kTrwlngKeys) {
        const std::optional<QByteArray> text = module.text(key);
        QVERIFY2(text && !text->isEmpty(), key);
    }
    for (const TrwlngText& more : kTrwlngMoreTexts) {
        const std::optional<QByteArray> text = module.text(more.key);
        QVERIFY2(text && !text->isEmpty(), more.key);
        // A text about something keeps a place for each thing it is about, and a text of
        // lines keeps lines.
        for (char n = '1'; n <= '9'; ++n) {
            // Compares only whether %1 to %9 occur, so a translation may put them in another
            // order, but may not drop one or add one the English lacks.
            const QByteArray part = QByteArray("%") + n;
            QVERIFY2(text->contains(part) == QByteArray(more.english).contains(part), more.key);
        }
        QVERIFY2(text->contains('\n') == QByteArray(more.english).contains('\n'), more.key);
        // A backslash and an n left standing would mean that the line break in the text file was
        // not turned into a real one.
        QVERIFY2(!text->contains("\\n"), more.key);
    }
    // Written in UTF-8 in the text file, delivered as one byte per letter.
    QCOMPARE(module.caption("t2s9", {}), QByteArray("N\xE4"
                                                    "chster Wortlisten-Eintrag:"));
    QCOMPARE(module.caption("t3s21", {}), QByteArray("Speichern && Anwenden"));
}

void TestLanguage::furtherTextsAreFoundByTheirEnglish_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << u"Show List"_s << u"Liste zeigen"_s;
    // The words of a time ("02 days 01 h ...") go one at a time.
    QTest::newRow("time word") << u"days"_s << u"Tage"_s;
    QTest::newRow("one part") << u"12 Files found!"_s << u"12 Dateien gefunden!"_s;
    QTest::newRow("empty part") << u" Files found!"_s << u" Dateien gefunden!"_s;
    // The second part holds a %1 of its own. It must come out as it went in, so the parts can't be
    // filled in one after another, where a later step would take it for a place to fill.
    QTest::newRow("two parts")
        << u"'a (1).mp3' added to the Download Manager (Mu %1 sic)."_s
        << u"'a (1).mp3' zum Download-Manager hinzugef\u00fcgt (Mu %1 sic)."_s;
    QTest::newRow("longer of two alike")
        << u"Finished! (3 Files found, list limit reached)"_s
        << u"Fertig! (3 Dateien gefunden, Listengrenze erreicht)"_s;
    // The particular texts of a hunt stand before the general one.
    QTest::newRow("particular before general")
        << u"Hunt Some Band removed."_s << u"Suchauftrag Some Band entfernt."_s;
    QTest::newRow("general after particular") << u"Hunt Some Band"_s << u"Suchauftrag Some Band"_s;
    // The first part ends at the first colon followed by a blank: 12:00:05 has colons but no blank
    // after them, and "Refused: busy" stays one part.
    QTest::newRow("a reason holding a colon")
        << u"Retry at 12:00:05: Refused: busy"_s << u"Neuer Versuch um 12:00:05: Refused: busy"_s;
    // Only whole texts: a known text inside another, or with a blank more, is left alone.
    QTest::newRow("inside") << u"Show List now"_s << u"Show List now"_s;
    QTest::newRow("blank") << u"Show List "_s << u"Show List "_s;
    QTest::newRow("unknown") << u"Something else"_s << u"Something else"_s;
    // This one has a key of its own in the table and is translated through that; the lookup by
    // English covers the further texts alone.
    QTest::newRow("original key") << u"Filename"_s << u"Filename"_s;
}

void TestLanguage::furtherTextsAreFoundByTheirEnglish()
{
    QFETCH(QString, english);
    QFETCH(QString, shown);
    LanguageModule module({QStringLiteral(TRWLNG_DE)});
    QCOMPARE(module.translated(english), english); // nothing before the library is asked
    module.LNG_MOD();
    QCOMPARE(module.translated(english), shown);
    LanguageModule none({QStringLiteral("/nonexistent/libtrwlng.so")});
    none.LNG_MOD();
    QCOMPARE(none.translated(english), english);
}

// The flat column is what translated() gives, where the outer text changes and its parts stay;
// withParts is what translatedWithParts() gives, where each part is looked up as well.
void TestLanguage::partsAreTranslatedInTurn_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("flat");
    QTest::addColumn<QString>("withParts");
    QTest::newRow("four parts") << u"Source 2 of 4: ann on 127.0.0.1:8888"_s
                                << u"Quelle 2 von 4: ann auf 127.0.0.1:8888"_s
                                << u"Quelle 2 von 4: ann auf 127.0.0.1:8888"_s;
    // The outer pattern takes "(tried 3 times)" and leaves the reason before it as a part. With
    // parts, that reason is matched again and turns into German, while "gone" inside it matches
    // nothing and stays.
    QTest::newRow("a reason inside a reason")
        << u"User offline or file not shared (whois: gone) (tried 3 times)"_s
        << u"User offline or file not shared (whois: gone) (3 Versuche)"_s
        << u"Benutzer offline oder Datei nicht freigegeben (Whois: gone) (3 Versuche)"_s;
    QTest::newRow("a part that is no text")
        << u"Folder cannot be written: Can not write to \"/x\""_s
        << u"Ordner nicht beschreibbar: Can not write to \"/x\""_s
        << u"Ordner nicht beschreibbar: Can not write to \"/x\""_s;
    // The line break belongs to the pattern, so the whole question is one text and not two lines
    // looked up apart.
    QTest::newRow("lines")
        << u"The download folder \"/x\" does not exist.\nCreate it, or choose another one?"_s
        << u"Der Download-Ordner \"/x\" existiert nicht.\nAnlegen oder einen anderen w\u00e4hlen?"_s
        << u"Der Download-Ordner \"/x\" existiert nicht.\nAnlegen oder einen anderen w\u00e4hlen?"_s;
}

// A text made of texts: each part translated on its own, the rest as it came.
void TestLanguage::partsAreTranslatedInTurn()
{
    QFETCH(QString, english);
    QFETCH(QString, flat);
    QFETCH(QString, withParts);
    LanguageModule module({QStringLiteral(TRWLNG_DE)});
    module.LNG_MOD();
    QCOMPARE(module.translated(english), flat);
    QCOMPARE(module.translatedWithParts(english), withParts);
}

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
