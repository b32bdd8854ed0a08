// SPDX-License-Identifier: GPL-3.0-or-later

// The language module's texts in a real main window, offscreen: the captions without a
// library, with the shipped German library, and with a library that fails one key.
#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/hunts/huntlistmodel.h"
#include "client/language/languagemodule.h"
#include "client/queue/queueentriesmodel.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverlist.h"
#include "client/ui/banner/bannerview.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/hunts/hunteditform.h"
#include "client/ui/hunts/huntswindow.h"
#include "client/ui/ignore/advancedclearform.h"
#include "client/ui/mainwindow.h"
#include "client/ui/options/optionspage.h"
#include "client/ui/queue/downloadqueuewindow.h"
#include "client/ui/search/resultview.h"
#include "client/ui/search/searchpage.h"
#include "client/ui/search/wordlistpanel.h"
#include "client/ui/servers/addserverform.h"
#include "client/ui/servers/serverdirectoryform.h"
#include "client/ui/users/filebrowserwindow.h"
#include "client/ui/users/whoiswindow.h"
#include "client/users/whoisquery.h"
#include "common/datafolder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

#include "closedport.h"
#include "napserver.h"
#include "showntexts.h"
#include "testfiles.h"

using namespace Qt::StringLiterals;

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

const QByteArray kSearchAccount = "[CFG]\r\ntname=tester\r\ntpass=secret\r\n";
// The same, with a download folder that is not there, so that a download asks about it.
const QByteArray kFolderGone = kSearchAccount + "savepath=/nonexistent/trawler-gone\r\n";

// Texts that read the same in German: names, units and words German has taken over.
const QStringList kSameInGerman = {
    QStringLiteral("Trawler"),       QStringLiteral("-= Trawler =-"), QStringLiteral("Bitrate"),
    QStringLiteral("Bitrate:"),      QStringLiteral("Serverport:"),   QStringLiteral("OK"),
    QStringLiteral("Status"),        QStringLiteral("a.mp3"),         QStringLiteral("-= a.mp3 =-"),
    QStringLiteral("Server"),        QStringLiteral("Status:"),       QStringLiteral("Downloads:"),
    QStringLiteral("Uploads:"),      QStringLiteral("-=Downloads=-"), QStringLiteral("Whois"),
    QStringLiteral("Whois - [ann]"), QStringLiteral("Cable"),         QStringLiteral("DSL"),
    QStringLiteral("in Hz"),         QStringLiteral("in KB/s"),       QStringLiteral("N/A"),
    QStringLiteral("Port:"),         QStringLiteral("Latin-1"),       QStringLiteral("UTF-8"),
};
// What the server says of a user (level, status) comes in the server's words.
const QStringList kServerTexts = {QStringLiteral("User"), QStringLiteral("Active")};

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
    std::unique_ptr<TrawlerApp> app;
    ClientCore* core = nullptr;
    std::unique_ptr<MainWindow> window;

    bool open(const QString& library, const QByteArray& trwIni = {})
    {
        if (!home.isValid()) return false;
        if (!trwIni.isEmpty() && !writeFile(home.filePath(QStringLiteral("TRW.ini")), trwIni))
            return false;
        qputenv("TRW_HOME", QFile::encodeName(home.path()));
        app = std::make_unique<TrawlerApp>(ResolveAppDir());
        core = &app->core();
        core->language() = LanguageModule({library});
        window = buildMainWindow(*app);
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
    void theGermanLibraryLeavesNoEnglishText();
    void theGermanLibrarySaysEveryStatusInGerman();
    void theQueueRunStatesReadInGerman();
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
                          QStringLiteral("On Server"), QStringLiteral("Sources")}));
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
    // The fourth method is one of the further texts.
    QCOMPARE(methodEntries(mw).mid(2),
             QStringList({QStringLiteral("Wrapster-Suche"), QStringLiteral("Video-/Bildersuche")}));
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

    // The file choices are titled in German as they open.
    for (const char* button : {"cmd_loadlist", "wordload"})
        mw.findChild<QPushButton*>(QLatin1String(button))->click();
    for (const auto& [name, title] : {std::pair{"serverlistdialog", "Serverliste öffnen"},
                                      std::pair{"twldialog", "TRW-Wortliste öffnen"}}) {
        auto* dialog = mw.findChild<QFileDialog*>(QLatin1String(name));
        QVERIFY2(dialog, name);
        QTRY_COMPARE(dialog->windowTitle(), QString::fromUtf8(title));
        dialog->close();
    }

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

// Every window opened the way a user opens it, with its menus and boxes: what they show.
// A server where "ann" shares two files and answers a whois.
struct AnnsServer : NapServer
{
    AnnsServer()
    {
        for (const char* path : {"C:\\mp3\\a.mp3", "C:\\mp3\\b.mp3"}) {
            SharedFile file;
            file.nick = "ann";
            file.path = path;
            file.size = 100;
            files.append(file);
        }
        whois.insert("ann", "ann \"User\" 3725 \" #a \" \"Active\" 2 0 0 3 \"cl 1\"");
    }
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(port()); }
};

// The windows found on `server`; what did not come about as planned goes into `missed`.
QMap<QString, QString> textsOfEveryWindow(Window& w, const QByteArray& server, QStringList& missed)
{
    MainWindow& mw = *w.window;
    ResultBuffer& buffer = w.core->buffer();
    buffer.AddToResultBuffer("\"C:\\a.mp3\" 100", "a.mp3", "100", "128", "44100", "3:00", "ann",
                             "Cable", server);
    w.core->results().addrespondtolist(buffer, false);
    mw.searchPage()->showlist(0);
    mw.resultList()->setCurrentIndex(w.core->results().index(0, 0));
    mw.resultList()->prepareMenu();
    mw.queryWindow()->showWindow();
    mw.queryWindow()->prepareCategoryMenu();
    mw.queryWindow()->prepareEntryMenu();
    mw.queryWindow()->askNewCategory();
    // The file browser's list and the whois record arrive.
    const FileBrowserWindow* hotlist = mw.openHotlist(0);
    const WhoisWindow* whois = mw.openWhois(0);
    if (!hotlist || !QTest::qWaitFor([hotlist] { return hotlist->statusText().contains(u'2'); }))
        missed << QStringLiteral("the file browser's list");
    if (!whois || !QTest::qWaitFor([whois] {
            return whois->valueLabel(WhoisQuery::PingField)->text().endsWith(u" ms"_s);
        }))
        missed << QStringLiteral("the whois record");
    mw.openGlobalIgnore();
    mw.openAdvancedClear();
    // A hunt of the search, the form that edits it and what the Hunts window says.
    w.core->driver().setSearchText("a");
    mw.keepHunting();
    HuntsWindow* hunts = mw.huntsWindow();
    hunts->editSelected();
    // The form refuses a hunt with nothing to search for.
    if (QWidget* edit = hunts->editForm()) {
        edit->findChild<QLineEdit*>(QStringLiteral("hunt_text"))->clear();
        edit->findChild<QPushButton*>(QStringLiteral("hunt_ok"))->click();
    }
    // A word list that is none, and two chosen at once: each box says so.
    const QString notAList = w.home.filePath(QStringLiteral("notalist.twl"));
    if (!writeFile(notAList, "hello\r\n")) missed << QStringLiteral("the file that is no list");
    mw.searchPage()->twl()->loadFile(notAList);
    mw.searchPage()->twl()->filesChosen({notAList, notAList});
    if (mw.findChildren<QMessageBox*>(QStringLiteral("twlerror")).size() != 2)
        missed << QStringLiteral("the word list's two boxes");
    // The download folder is gone: the download asks about it.
    mw.startdownload(0);
    // Add Server refuses a line without a port.
    mw.selectTab(MainWindow::OptionsTab);
    mw.findChild<QPushButton*>(QStringLiteral("cmd_addserver"))->click();
    if (auto* add = mw.findChild<AddServerForm*>(QStringLiteral("addserverform"))) {
        add->addressField()->setText(QStringLiteral("nohost"));
        add->findChild<QPushButton*>(QStringLiteral("cmd_add"))->click();
    }
    // "Download List" with no directory, then from one that refuses: its progress window
    // and the note.
    auto* progress = mw.findChild<ServerDirectoryForm*>();
    mw.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    const QString unconfigured = progress ? progress->caption() : QString();
    if (unconfigured.isEmpty()) missed << QStringLiteral("the directory's progress window");
    mw.findChild<QLineEdit*>(QStringLiteral("directoryhost"))->setText(u"127.0.0.1"_s);
    mw.findChild<QLineEdit*>(QStringLiteral("directoryport"))
        ->setText(QString::number(closedPort()));
    mw.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    auto* note = mw.findChild<QLabel*>(QStringLiteral("serverlistnote"));
    if (!QTest::qWaitFor([note] { return note && note->isVisible(); }, 10000))
        missed << QStringLiteral("the directory's note");
    // A search over the server: the walk's progress under the banner.
    w.core->servers().addRow(server, "Net");
    w.core->driver().setSearchText("a");
    w.core->driver().start();
    auto* walked = mw.findChild<QLabel*>(QStringLiteral("downloasstatus"));
    if (!QTest::qWaitFor([walked] { return walked && walked->text().startsWith(u"100 %"_s); }))
        missed << QStringLiteral("the walk's progress");
    // "TRW.ini" cannot be saved while a folder stands in its place: the close asks.
    QFile::remove(w.home.filePath(QStringLiteral("TRW.ini")));
    QDir(w.home.path()).mkdir(QStringLiteral("TRW.ini"));
    mw.close();
    if (!QTest::qWaitFor([&mw] {
            const auto* box = mw.findChild<QMessageBox*>(QStringLiteral("saveFailedBox"));
            return box && box->isVisible();
        }))
        missed << QStringLiteral("the failed save's box");
    for (const char* name : {"missingFolderBox", "hunt_problem", "lbl_serverproblem"})
        if (!mw.findChild<QWidget*>(QLatin1String(name)) &&
            !hunts->findChild<QWidget*>(QLatin1String(name)))
            missed << QLatin1String(name);
    QMap<QString, QString> texts = shownTexts(&mw);
    for (QWidget* window :
         {static_cast<QWidget*>(mw.queryWindow()), static_cast<QWidget*>(hunts)}) {
        const QMap<QString, QString> more = shownTexts(window);
        for (auto it = more.begin(); it != more.end(); ++it)
            texts.insert(window->objectName() + QLatin1Char('/') + it.key(), it.value());
    }
    texts.insert(QStringLiteral("hunts/status"), hunts->status());
    texts.insert(QStringLiteral("banner/slogan"), mw.searchPage()->banner()->slogan());
    if (const auto* ask =
            mw.queryWindow()->findChild<QInputDialog*>(QStringLiteral("addCategorieBox")))
        texts.insert(QStringLiteral("addCategorieBox:value"), ask->textValue());
    texts.insert(QStringLiteral("napigatorfrm/unconfigured:title"), unconfigured);
    for (const int column :
         {HuntListModel::EveryColumn, HuntListModel::StateColumn, HuntListModel::LastRunColumn})
        texts.insert(QStringLiteral("hunts/cell%1").arg(column),
                     hunts->listModel().text(0, column));
    return texts;
}

// The status line after each thing a user does that it reports, and the nick rule of the
// Options tab; every text depends on the window's language alone.
QStringList statusLines(Window& w)
{
    MainWindow& mw = *w.window;
    QStringList lines;
    const auto click = [&](const char* button) {
        QTest::mouseClick(mw.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
        lines << mw.statusPanelText(1);
    };
    click("Command4"); // Apply
    click("Command3"); // Save && Apply
    SearchDriver& driver = w.core->driver();
    driver.setSearchText("   ");
    driver.start();
    lines << mw.statusPanelText(1);
    driver.setSearchText("song"); // no server to ask
    driver.start();
    lines << mw.statusPanelText(1);
    BannerView* banner = mw.searchPage()->banner();
    banner->openExternally = [](const QUrl&) { return false; };
    Q_EMIT banner->anchorClicked(QUrl(QStringLiteral("https://example.org/page")));
    lines << mw.statusPanelText(1);
    ResultBuffer& buffer = w.core->buffer();
    buffer.AddToResultBuffer("\"C:\\a.mp3\" 100", "a.mp3", "100", "128", "44100", "3:00", "ann",
                             "Cable", "127.0.0.1:1");
    w.core->results().addrespondtolist(buffer, false);
    mw.queryWindow()->addCategory(QStringLiteral("music"));
    mw.addToQueue(0, 1);
    lines << mw.statusPanelText(1);
    auto* nick = mw.findChild<QLineEdit*>(QStringLiteral("tname"));
    nick->clear();
    QTest::keyClicks(nick, QStringLiteral("demo user"));
    lines << mw.findChild<QLabel*>(QStringLiteral("lbl_nickrule"))->text();
    // Advanced Clear's box says what it removed.
    mw.resultList()->setCurrentIndex(w.core->results().index(0, 0));
    mw.openAdvancedClear();
    mw.findChild<AdvancedClearForm*>()
        ->findChild<QPushButton*>(QStringLiteral("Command1"))
        ->click();
    auto* box = mw.findChild<QMessageBox*>(QStringLiteral("advancedClearStatus"));
    lines << (box ? box->text() : QString());
    return lines;
}

void TestLanguageCaptions::theGermanLibraryLeavesNoEnglishText()
{
    Window english;
    QVERIFY(english.open(QStringLiteral("/nonexistent/libtrwlng.so"), kFolderGone));
    AnnsServer server;
    QVERIFY(server.listen());
    QStringList missed;
    const QMap<QString, QString> before = textsOfEveryWindow(english, server.address(), missed);
    if (qEnvironmentVariableIsSet("DUMP_TEXTS")) {
        QStringList all = before.values();
        all.removeDuplicates();
        all.sort();
        for (const QString& t : all)
            std::fprintf(stderr, "TEXT|%s\n", qPrintable(t));
    }
    Window german;
    QVERIFY(german.open(QStringLiteral(TRWLNG_DE), kFolderGone));
    const QMap<QString, QString> after = textsOfEveryWindow(german, server.address(), missed);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QLatin1Char('\n'))));
    const QStringList left = textsLeftAlike(before, after, kSameInGerman + kServerTexts);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
    // The manager's translated column captions read whole before any category is chosen.
    const QHeaderView* head = german.window->queryWindow()->entryList()->header();
    for (const int column : {QueueEntriesModel::UsernameColumn, QueueEntriesModel::ServerColumn})
        QVERIFY(head->sectionSize(column) >= head->sectionSizeHint(column));
    QVERIFY(before.size() > 150);
}

void TestLanguageCaptions::theGermanLibrarySaysEveryStatusInGerman()
{
    Window english;
    QVERIFY(english.open(QStringLiteral("/nonexistent/libtrwlng.so"), kSearchAccount));
    const QStringList before = statusLines(english);
    Window german;
    QVERIFY(german.open(QStringLiteral(TRWLNG_DE), kSearchAccount));
    const QStringList after = statusLines(german);
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        QVERIFY2(holdsAWord(before.at(i)), qPrintable(before.at(i)));
        QVERIFY2(after.at(i) != before.at(i), qPrintable(before.at(i)));
    }
    // What the text is about stays in the translation.
    QVERIFY2(after.at(4).contains(QLatin1String("https://example.org/page")),
             qPrintable(after.at(4)));
    QVERIFY2(after.at(5).contains(QLatin1String("'a.mp3'")), qPrintable(after.at(5)));
    QVERIFY2(after.at(6).contains(QLatin1String("\"demo user\"")), qPrintable(after.at(6)));
    QVERIFY2(after.at(7).startsWith(QLatin1String("1 ")) &&
                 after.at(7).contains(QLatin1String("'a.mp3'")),
             qPrintable(after.at(7)));
}

// The State column: the run's words and reasons in German, the engine's own lines and the
// peers' texts inside them as they came.
void TestLanguageCaptions::theQueueRunStatesReadInGerman()
{
    Window german;
    QVERIFY(german.open(QStringLiteral(TRWLNG_DE)));
    const DownloadQueueWindow& query = *german.window->queryWindow();
    const QList<QPair<QString, QString>> cases = {
        {u"Waiting"_s, u"Wartet"_s},
        {u"Running"_s, u"L\u00e4uft"_s},
        {u"Running 42% 12.5 kB/s"_s, u"L\u00e4uft 42% 12.5 kB/s"_s},
        {u"Running 42% 12.5 kB/s (resumed at 100)"_s,
         u"L\u00e4uft 42% 12.5 kB/s (resumed at 100)"_s},
        {u"Running (queued by the peer)"_s, u"L\u00e4uft (queued by the peer)"_s},
        {u"Retry at 12:00:05: Connection refused"_s,
         u"Neuer Versuch um 12:00:05: Connection refused"_s},
        {u"Failed: FILE NOT SHARED"_s, u"Fehlgeschlagen: FILE NOT SHARED"_s},
        {u"Done"_s, u"Fertig"_s},
        {u"Done (already complete)"_s, u"Fertig (already complete)"_s},
        // A form no text covers still starts with the state's word.
        {u"Retry soon"_s, u"Neuer Versuch soon"_s},
        // The run's own reasons read in German too, each on its own: one holding ": "
        // and brackets, one inside another, one holding a name, one of the engine's lines.
        {u"Retry at 12:00:05: User offline (the server says: not currently online)"_s,
         u"Neuer Versuch um 12:00:05: Benutzer offline (laut Server: nicht online)"_s},
        {u"Failed: User offline or file not shared (whois: no such nick) (tried 3 times)"_s,
         u"Fehlgeschlagen: Benutzer offline oder Datei nicht freigegeben (Whois: no such "
         u"nick) (3 Versuche)"_s},
        {u"Running (asking whether ann is online)"_s, u"L\u00e4uft (frage, ob ann online ist)"_s},
        {u"Failed: Folder cannot be written: Can not write to \"/x\": Permission denied"_s,
         u"Fehlgeschlagen: Ordner nicht beschreibbar: Can not write to \"/x\": Permission "
         u"denied"_s},
        {u"Done (the local file is whole)"_s, u"Fertig (die lokale Datei ist vollst\u00e4ndig)"_s},
        {u"Retry at 09:10:11: Peer silent"_s, u"Neuer Versuch um 09:10:11: Gegenseite schweigt"_s},
    };
    for (const auto& [english, shown] : cases)
        QCOMPARE(query.shownState(english), shown);
}

QTEST_MAIN(TestLanguageCaptions)
#include "tst_languagecaptions.moc"
