// SPDX-License-Identifier: GPL-3.0-or-later

// The engine's windows with the shipped German library against the same windows without
// one: every caption and status text a user reads changes, the log keeps the engine's
// lines, and without a library nothing changes at all.
#include "download/session/enginesession.h"
#include "download/session/progresstick.h"
#include "download/ui/elidedlabel.h"
#include "download/ui/enginewindow.h"
#include "download/ui/unwrappool.h"
#include "download/ui/unwrapwindow.h"
#include "languagelib/languagelibrary.h"
#include "showntexts.h"
#include "widgetlookup.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Names and words German shares with English.
const QStringList kSameInGerman = {u"Details >>"_s, u"Details <<"_s, u"Download"_s, u"OK"_s,
                                   u"33% Artist - Song.mp3"_s};

// A download under way, as far as the window can see: its source, its line, its progress.
void showRunning(EngineSession& session)
{
    EngineDisplay& display = session.display();
    display.setSource("Source 1 of 2: ann on 127.0.0.1:8888");
    display.addtostat("Requesting File from Client...");
    ProgressTickInput tick;
    tick.ak = 2'000'000;
    tick.kbs = 9'000;
    tick.value = 2'000'000;
    tick.maximum = 6'000'001;
    tick.displayName = "Artist - Song.mp3";
    tick.runBytes = 2'000'000;
    tick.runSeconds = 250.0;
    display.showTick(ProgressTick(tick));
}

// The engine window through a run, its unpacker and its start-up error, with the texts of
// `language`: what each shows, by window and place.
QMap<QString, QString> textsOfTheEngine(const LanguageLibrary& language, const QString& work,
                                        QStringList& missed)
{
    QMap<QString, QString> texts;
    const auto take = [&texts](const QString& state, const QObject* window) {
        const QMap<QString, QString> shown = shownTexts(window);
        for (auto it = shown.begin(); it != shown.end(); ++it)
            texts.insert(state + QLatin1Char('/') + it.key(), it.value());
        // A line too long for its place is shortened on screen; the whole text counts.
        for (const ElidedLabel* label : window->findChildren<ElidedLabel*>())
            if (!label->fullText().isEmpty())
                texts.insert(state + QLatin1Char('/') + placeOf(label, window) + u":text"_s,
                             label->fullText());
    };
    {
        EngineSession session;
        EngineWindow window(session);
        window.applyTexts(language);
        window.show();
        take(u"starting"_s, &window);
        showRunning(session);
        window.toggleDetails();
        take(u"running"_s, &window);
        session.display().addtostat("Download Complete");
        session.display().showTransferEnded();
        take(u"ended"_s, &window);
        if (!window.findChild<QPlainTextEdit*>(u"log"_s)->toPlainText().endsWith(
                u"Requesting File from Client...\nDownload Complete"_s))
            missed << u"the engine's own lines in the log"_s;
    }
    {
        EngineSession session;
        session.setCommandLine(QLatin1Char('"') + QDir(work).filePath(u"gone.TRW"_s) +
                               QLatin1Char('"'));
        EngineWindow window(session);
        window.applyTexts(language);
        window.show();
        session.start();
        auto* box = window.findChild<QMessageBox*>(u"startupErrorBox"_s);
        if (!box) missed << u"the start-up error box"_s;
        take(u"startup"_s, &window);
        if (box) texts.insert(u"startup/box:title"_s, box->windowTitle());
    }
    {
        UnwrapPool pool;
        pool.translate = [&language](const QString& text) { return language.translated(text); };
        const QString archive = QDir(work).filePath(u"holiday.wrp"_s);
        QFile::remove(archive);
        QFile::copy(QStringLiteral(TRW_SAMPLES_DIR "/holiday-pictures.wrp"), archive);
        // Each run unpacks into a folder of its own.
        const QString folder = QDir(work).filePath(
            language.loadedFile().isEmpty() ? u"holiday-en"_s : u"holiday-de"_s);
        UnwrapWindow* window = pool.expand(archive, folder);
        if (!window) {
            missed << u"the unpacker window"_s;
        } else {
            // The first file shows before the window closes; the caption stays.
            const QString before = window->findChild<QLabel*>(u"st"_s)->text();
            if (!QTest::qWaitFor(
                    [window, before] {
                        return window->findChild<QLabel*>(u"st"_s)->text() != before;
                    },
                    10000))
                missed << u"the unpacker's current file"_s;
            take(u"unwrap"_s, window);
        }
    }
    return texts;
}

} // namespace

class TestEngineLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theGermanLibraryLeavesNoEnglishText();
    void withoutALibraryTheTextsStay();
    void theGermanCaptionsReadWhole();
};

void TestEngineLanguage::theGermanLibraryLeavesNoEnglishText()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QStringList missed;
    LanguageLibrary none({u"/nonexistent/libtrwlng.so"_s});
    none.load();
    const QMap<QString, QString> before = textsOfTheEngine(none, work.path(), missed);
    LanguageLibrary german({QStringLiteral(TRWLNG_DE)});
    german.load();
    QCOMPARE(german.language(), QByteArray("Deutsch"));
    const QMap<QString, QString> after = textsOfTheEngine(german, work.path(), missed);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QLatin1Char('\n'))));
    QCOMPARE(after.keys(), before.keys());
    const QStringList left = textsLeftAlike(before, after, kSameInGerman);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));

    // What a text is about stays in it: the source, the figures, the unit words.
    QCOMPARE(after.value(u"running/st2:text"_s),
             u"[Quelle 1 von 2: ann auf 127.0.0.1:8888] Fordere Datei vom Client an..."_s);
    QCOMPARE(after.value(u"running/st1:text"_s), u"33% fertig"_s);
    QCOMPARE(after.value(u"running/ttimeleft:text"_s),
             u"08 Min. 20 Sek. ( 1.95 mb von 5.85 mb )"_s);
    QCOMPARE(after.value(u"ended/Command1:text"_s), u"Schlie\u00dfen"_s);
}

// Without a library the window reads as it always did, the unit words and all.
void TestEngineLanguage::withoutALibraryTheTextsStay()
{
    LanguageLibrary none({u"/nonexistent/libtrwlng.so"_s});
    none.load();
    QVERIFY(none.loadedFile().isEmpty());
    EngineSession session;
    EngineWindow window(session);
    window.applyTexts(none);
    showRunning(session);
    QCOMPARE(child<ElidedLabel>(&window, "st2")->fullText(),
             u"[Source 1 of 2: ann on 127.0.0.1:8888] Requesting File from Client..."_s);
    QCOMPARE(child<ElidedLabel>(&window, "ttimeleft")->fullText(),
             u"08 min. 20 sec. ( 1.95 mb of 5.85 mb )"_s);
    QCOMPARE(child<QLabel>(&window, "Label5")->text(), u"Estimated time left:"_s);
    QCOMPARE(child<QPushButton>(&window, "Command1")->text(), u"Cancel"_s);
}

// The window keeps its designed width: the German captions, longer than the English, still
// read whole, and the values beside them keep room.
void TestEngineLanguage::theGermanCaptionsReadWhole()
{
    LanguageLibrary german({QStringLiteral(TRWLNG_DE)});
    german.load();
    EngineSession session;
    EngineWindow window(session);
    window.applyTexts(german);
    showRunning(session);
    session.display().showTransferEnded();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.width(), EngineWindow::windowWidth);
    for (const char* name : {"Label5", "Label2", "Label4", "check", "show_hide_log", "Command1"}) {
        const auto* control = child<QWidget>(&window, name);
        QVERIFY2(control->width() >= control->sizeHint().width(), name);
        QVERIFY2(window.rect().contains(control->geometry()), name);
    }
    QVERIFY(child<QLabel>(&window, "Label4")->text().startsWith(u"\u00dc"_s));
    for (const char* name : {"ttimeleft", "tdldir", "tkabs"}) {
        const auto* value = child<QWidget>(&window, name);
        QVERIFY2(value->x() >= child<QWidget>(&window, "Label4")->geometry().right(), name);
        QVERIFY2(value->geometry().right() < window.width() && value->width() > 100, name);
    }
}

QTEST_MAIN(TestEngineLanguage)
#include "tst_enginelanguage.moc"
