// The language module's texts in a real main window, offscreen: the captions without a
// library, with the shipped German library, and with a library that fails one key.
#include "client/app/clientcore.h"
#include "client/language/languagemodule.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/ui/mainwindow.h"
#include "client/ui/options/optionspage.h"
#include "client/ui/queue/downloadqueuewindow.h"
#include "client/ui/search/resultview.h"
#include "client/ui/search/searchpage.h"
#include "common/datafolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "testfiles.h"

namespace {

// Every named control of the key table with the caption it has without a library.
const QList<QPair<const char*, const char*>> kDefaultCaptions = {
    {"clearMsgs", "Clear Messages Window"},
    {"Label6", "SearchMethod:"},
    {"Label11", "Current WordList Entry:"},
    {"Label10", "Next WordList Entry:"},
    {"wordload", "Load"},
    {"Command10", "Go"},
    {"Command9", "Close"},
    {"Command7", "Advance Options"},
    {"mnu_download_filename", "Download selected File"},
    {"mnu_copy_filename", "Copy Filename"},
    {"clearsearch", "Clear-Menue"},
    {"clear_all", "Clear All"},
    {"mnu_clear_Selected", "Clear Selected"},
    {"mnu_advanced_clear", "Advanced Clear"},
    {"Label9", "Maxresults:"},
    {"Label14", "LineSpeed:"},
    {"Label13", "Bitrate:"},
    {"Label12", "Freq:"},
    {"Command8", "Close"},
    {"brwfiles", "Browse User Files"},
    {"Frame2", "TRW - User Configuration"},
    {"Label1", "Use this Username:"},
    {"Label2", "Usernames Password:"},
    {"Label3", "Use this as Client Version:"},
    {"Frame3", "Trawler Configuration"},
    {"Label8", "Download Dir:"},
    {"ontop", "Set TRW always on Top."},
    {"ontop2", "Set TRW Download App always on Top."},
    {"mindltotray", "Minimize Download App to Tray"},
    {"queryreconnect", "If QueryLimit reached Autorerequest after 60 Seconds"},
    {"autowrap", "AutoExpand Wrapster Files"},
    {"closedlwind", "Close Download Window when Download complete"},
    {"useproxy", "I'm behind a Firewall"},
    {"socks5proxy", "Enable Socks 5 Support"},
    {"Label4", "Serveradress:"},
    {"Label5", "Serverport:"},
    {"Command1", "Download List"},
    {"Command2", "Save to Disk"},
    {"Command5", "Remove Selected"},
    {"Command3", "Save && Apply"},
    {"Command4", "Apply"},
    {"Frame1", "Serverlist"},
};

// The caption of the one control of that name; a missing or doubled name is an error.
QString captionOf(const QWidget& window, const char* name)
{
    const QList<QObject*> found = window.findChildren<QObject*>(QLatin1String(name));
    if (found.size() != 1) return QStringLiteral("<%1 controls>").arg(found.size());
    QObject* control = found.first();
    if (auto* action = qobject_cast<QAction*>(control)) return action->text();
    if (auto* frame = qobject_cast<QGroupBox*>(control)) return frame->title();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* menu = qobject_cast<QMenu*>(control)) return menu->title();
    return QStringLiteral("<no caption>");
}

QStringList tabCaptions(const MainWindow& window)
{
    QStringList captions;
    for (int i = 0; i < window.tabs()->count(); ++i)
        captions << window.tabs()->tabText(i);
    return captions;
}

QStringList methodEntries(const MainWindow& window)
{
    QStringList entries;
    const QComboBox* box = window.searchPage()->methodSwitch();
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

QStringList columnCaptions(const ResultListModel& model)
{
    QStringList captions;
    for (int i = 0; i < model.columnCount(); ++i)
        captions << model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    return captions;
}

QString logText(const MainWindow& window)
{
    const auto* msgs = window.findChild<QPlainTextEdit*>(QStringLiteral("msgs"));
    return msgs ? msgs->toPlainText() : QString();
}

// A main window over a fresh data folder whose language module tries `library` only.
struct Window
{
    QTemporaryDir home;
    std::unique_ptr<ClientCore> core;
    std::unique_ptr<MainWindow> window;

    bool open(const QString& library, const QByteArray& trwIni = {})
    {
        if (!home.isValid()) return false;
        if (!trwIni.isEmpty() && !writeFile(home.filePath(QStringLiteral("TRW.ini")), trwIni))
            return false;
        qputenv("TRW_HOME", QFile::encodeName(home.path()));
        core = std::make_unique<ClientCore>(ResolveAppDir());
        core->language() = LanguageModule({library});
        window = std::make_unique<MainWindow>(*core);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
};

} // namespace

class TestLanguageCaptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutALibraryEveryCaptionIsTheDefault();
    void theGermanLibraryTranslatesTheWindow();
    void aKeyWithoutTextKeepsItsCaptionAndAnEmptyTextEmptiesIt();
};

void TestLanguageCaptions::withoutALibraryEveryCaptionIsTheDefault()
{
    Window w;
    QVERIFY(w.open(QStringLiteral("/nonexistent/libtrwlng.so")));
    for (const auto& [name, caption] : kDefaultCaptions)
        QCOMPARE(captionOf(*w.window, name), QLatin1String(caption));
    QCOMPARE(tabCaptions(*w.window),
             QStringList({QStringLiteral("Options"), QStringLiteral("Search"),
                          QStringLiteral("Messages")}));
    QCOMPARE(
        methodEntries(*w.window),
        QStringList({QStringLiteral("Normal Search"), QStringLiteral("Wordlist Search"),
                     QStringLiteral("Wrapster Search"), QStringLiteral("Video/Picture Search")}));
    QCOMPARE(columnCaptions(w.core->results()),
             QStringList({QStringLiteral("Filename"), QStringLiteral("Filesize"),
                          QStringLiteral("Bitrate"), QStringLiteral("Freq"), QStringLiteral("Time"),
                          QStringLiteral("User"), QStringLiteral("Linespeed"),
                          QStringLiteral("On Server")}));
    QVERIFY(!logText(*w.window).contains(QLatin1String("Language DLL")));
}

void TestLanguageCaptions::theGermanLibraryTranslatesTheWindow()
{
    Window w;
    // A configured directory host must not take the translated frame caption away.
    QVERIFY(w.open(QStringLiteral(TRWLNG_DE), "[CFG]\r\ndirectoryhost=dir.example.org\r\n"));
    MainWindow& mw = *w.window;

    QCOMPARE(mw.tabs()->tabText(MainWindow::SearchTab), QStringLiteral("Suche"));
    QCOMPARE(captionOf(mw, "Command3"), QStringLiteral("Speichern && Anwenden"));
    QCOMPARE(captionOf(mw, "Label10"), QString::fromUtf8("Nächster Wortlisten-Eintrag:"));
    QCOMPARE(captionOf(mw, "Frame1"), QStringLiteral("Serverliste"));
    mw.options()->refreshServerFrameCaption();
    QCOMPARE(captionOf(mw, "Frame1"), QStringLiteral("Serverliste"));
    // The fourth method has no key and stays English.
    QCOMPARE(methodEntries(mw).mid(2), QStringList({QStringLiteral("Wrapster-Suche"),
                                                    QStringLiteral("Video/Picture Search")}));
    QCOMPARE(columnCaptions(w.core->results()).mid(0, 2),
             QStringList({QStringLiteral("Dateiname"), QString::fromUtf8("Dateigröße")}));

    // The shared texts reach the word-list method and the menu header.
    w.core->driver().setMethod(1);
    QCOMPARE(mw.searchPage()->searchField()->currentText(),
             QStringLiteral("Wortliste: < Bitte zuerst eine TWL-Datei laden > "));
    mw.resultList()->prepareMenu();
    QCOMPARE(mw.resultList()->menuAction(QStringLiteral("mnu_header"))->text(),
             QString::fromUtf8("-= Nichts ausgewählt!! =-"));
    QCOMPARE(mw.queryWindow()->prepareEntryMenu()->defaultAction()->text(),
             QString::fromUtf8("-= Nichts ausgewählt!! =-"));

    QVERIFY(logText(*w.window).contains(
        QLatin1String("Deutsch Version v 1 translated by Trawler-Team")));
}

void TestLanguageCaptions::aKeyWithoutTextKeepsItsCaptionAndAnEmptyTextEmptiesIt()
{
    // Every text is "<key>-x", "t2s10" has none and "t2s12" is empty.
    Window w;
    QVERIFY(w.open(QStringLiteral(TESTLNG_NULLKEY)));
    QCOMPARE(captionOf(*w.window, "wordload"), QStringLiteral("Load"));
    QCOMPARE(captionOf(*w.window, "Command10"), QStringLiteral("t2s11-x"));
    QCOMPARE(captionOf(*w.window, "Command9"), QString());
    QCOMPARE(tabCaptions(*w.window),
             QStringList(
                 {QStringLiteral("t3s1-x"), QStringLiteral("t2s1-x"), QStringLiteral("t1s1-x")}));
    QCOMPARE(captionOf(*w.window, "clearsearch"), QStringLiteral("t2s25-x"));
}

QTEST_MAIN(TestLanguageCaptions)
#include "tst_languagecaptions.moc"
