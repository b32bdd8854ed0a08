// SPDX-License-Identifier: GPL-3.0-or-later

// The main window driven offscreen: controls found by name, clicked and typed into,
// against the scriptable Napster server on 127.0.0.1.
#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/messages/messagelog.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/settings/configstore.h"
#include "client/settings/searchencoding.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/twips.h"
#include "client/ui/mainwindow.h"
#include "client/ui/messages/messageview.h"
#include "client/ui/search/resultview.h"
#include "client/ui/search/searchpage.h"
#include "client/ui/users/filebrowserwindow.h"
#include "napserver.h"
#include "testfiles.h"
#include "theme/theme.h"
#include "widgetlookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <memory>

namespace {

// Drives the real main window through Qt Test: a test writes its settings into a temporary folder,
// starts the program core and window over it, acts on widgets found by object name and then
// compares screen, core state, saved file or server traffic. The local Window struct carries that
// setup, so tests share no folder, core or window, though the TRW_HOME variable and the clipboard
// belong to the whole process. Tests of the network start the server first, because its port has
// to go into the server list before the program reads it. Input is handled at once, while sockets,
// child processes and window system changes need the event loop, which is where the QTRY macros
// come in. Restart tests feed the file saved by one Window to a second one.
const QByteArray kAccount = "[CFG]\r\ntname=tester\r\ntpass=secret\r\n";

// Fills a file entry field by field for the server's list. The path is the full Windows path as
// the sharing client would announce it, so its backslashes are doubled in the C++ literals.
NapServer::SharedFile shared(const QByteArray& nick, const QByteArray& path, qint64 size)
{
    NapServer::SharedFile file;
    file.nick = nick;
    file.path = path;
    file.size = size;
    return file;
}

// One window over a fresh data folder; `trwIni` and the server list are written first.
struct Window
{
    // Member order matters: C++ destroys members in reverse, so the window goes first, then the
    // application it was built on, and the temporary folder is removed last, when nothing can
    // write into it any more.
    QTemporaryDir home;
    std::unique_ptr<TrawlerApp> app;
    // Borrowed from app, not owned. It is null until open() has created the application and is
    // valid just as long as app lives.
    ClientCore* core = nullptr;
    std::unique_ptr<MainWindow> window;

    // Order matters here: both files are on disk and TRW_HOME is set before ResolveAppDir() runs
    // and the core is created, so the program starts from them. An empty argument writes no file,
    // which is how a test gets a first start. False means that the folder, a file or the showing
    // of the window failed, so callers wrap the call in QVERIFY.
    bool open(const QByteArray& trwIni, const QByteArray& servers = {})
    {
        if (!home.isValid()) return false;
        if (!trwIni.isEmpty() && !writeFile(home.filePath(QStringLiteral("TRW.ini")), trwIni))
            return false;
        if (!servers.isEmpty() && !writeFile(home.filePath(QStringLiteral("servers.ini")), servers))
            return false;
        // The variable holds for the whole process, so the Window opened last decides its value.
        // Tests that restart the program close the first window before they open the second.
        qputenv("TRW_HOME", QFile::encodeName(home.path()));
        app = std::make_unique<TrawlerApp>(ResolveAppDir());
        core = &app->core();
        window = buildMainWindow(*app);
        window->show();
        // Clicks, focus and item positions need a window that is really on screen. This spins the
        // event loop until it is exposed and returns false on timeout.
        return QTest::qWaitForWindowExposed(window.get());
    }

    template <typename T> T* child(const char* name) const
    {
        // The leading :: picks the free function from the lookup helper. Without it the member
        // template of the same name would hide that function and the two-argument call would not
        // compile.
        return ::child<T>(window.get(), name);
    }
    // The combo box is editable and keeps its text in an inner line edit. lineEdit() would be null
    // for a box that is not editable.
    QLineEdit* searchEdit() const { return child<QComboBox>("txt_searchfield")->lineEdit(); }
    ResultView* list() const { return window->resultList(); }
    QString iniPath() const { return home.filePath(QStringLiteral("TRW.ini")); }

    // Rows straight into the result list, as the end of a server's turn puts them.
    void addRows(const QList<QByteArrayList>& rows)
    {
        // Each row is {file name, size, nick} and must hold all three, as they are read by index.
        // {"first.mp3", "100", "ann"} becomes the entry "C:\first.mp3" 100, with the path in
        // quotes, followed by the single fields; bitrate, frequency, length, line and server are
        // the same for all rows.
        ResultBuffer& buffer = core->buffer();
        for (const QByteArrayList& r : rows)
            buffer.AddToResultBuffer("\"C:\\" + r[0] + "\" " + r[1], r[0], r[1], "128", "44100",
                                     "3:00", r[2], "Cable", "127.0.0.1:8888");
        // The rows are collected in the core's buffer first and then handed to the list in one
        // call, so a test sees the whole batch as soon as addRows() returns, without waiting for
        // the event loop.
        core->results().addrespondtolist(buffer, false);
    }
};

QByteArray serverLine(const NapServer& server)
{
    return "127.0.0.1:" + QByteArray::number(server.port()) + "|TestNet\r\n";
}

// Returns the drop-down entries from top to bottom, so a comparison covers order and duplicates as
// well as content.
QStringList comboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Separators are actions too and appear here under their object names, such as "line", so
// comparing the result fixes the order, the grouping and the completeness of a menu.
QStringList actionNames(const QMenu* menu)
{
    QStringList names;
    for (const QAction* a : menu->actions())
        names << a->objectName();
    return names;
}

// visualRect() answers in viewport coordinates, so the point fits events sent to view->viewport()
// and not to the view itself. The list must be shown and laid out before the call.
QPoint rowCentre(const ResultView* view, int row)
{
    return view->visualRect(view->model()->index(row, 0)).center();
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data
// supplies the rows for the test of the same name, which then runs once per row, and init() runs
// before each of these runs. The names must match exactly, or the rows are not found.
class TestGui : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The clipboard outlives a Window. resultMenuEntries() expects it to be empty after a copy
    // without a selection, which text left by an earlier run would spoil.
    void init() { QApplication::clipboard()->clear(); }

    void firstStartShowsMessagesTabBannerAndChrome();
    void everyControlCarriesItsName();
    void searchWalksTheServerAndFillsTheList();
    void missingAccountShowsErrorAndConnectsNothing();
    void storedNickWithBlankIsRefusedBeforeAnyServer();
    void blanksAloneAreNoSearch_data();
    void blanksAloneAreNoSearch();
    void tabVisibility_data();
    void tabVisibility();
    void listSwitchSurvivesTabChanges();
    void resizeAndTabChangeClosePanels();
    void methodSwitchPresets();
    void historyDropDownAndEscape();
    void resultMenuFollowsSelection();
    void resultMenuOpensOnRightOrCtrlLeft_data();
    void resultMenuOpensOnRightOrCtrlLeft();
    void resultMenuEntries();
    void downloadEntryHandsOffTheRow_data();
    void downloadEntryHandsOffTheRow();
    void headerClickSortsOnceEachWay();
    void saveAndApplyKeepsTheColumnWidths();
    void messageLogColours_data();
    void messageLogColours();
    void messageMenuClearsTheView();
    void windowCommands();
    void minimumSizeAndAlwaysOnTop();
    void shutdownSavesEverything();
    void presetMethodIsNotSavedAsTheUsersOptions_data();
    void presetMethodIsNotSavedAsTheUsersOptions();
    void serversAtOnceRoundTripsThroughTrwIni();
};

// Covers a start without any settings file: which tab is in front, the frameless window with its
// own title, the banner in the message view and the default options.
void TestGui::firstStartShowsMessagesTabBannerAndChrome()
{
    Window w;
    // The empty argument keeps TRW.ini from being written, which is what makes this a first start.
    // The other tests pass at least an account or server list.
    QVERIFY(w.open({}));
    MainWindow* mw = w.window.get();
    QCOMPARE(mw->currentTab(), int(MainWindow::MessagesTab));
    QVERIFY(mw->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(mw->titleStrip()->title(), QStringLiteral("Trawler"));
    QCOMPARE(mw->tray()->toolTip(), QStringLiteral("-= Trawler =-"));
    QVERIFY(!mw->windowIcon().isNull());

    // The banner is in the view, framed by two lines of 64 asterisks, the heading bold.
    const QTextDocument* doc = mw->messages()->document();
    QCOMPARE(doc->firstBlock().text(), QString(64, QLatin1Char('*')));
    const QTextBlock heading = doc->firstBlock().next();
    QCOMPARE(heading.text(), QStringLiteral("              TRW - Trawler v0.2"));
    // Bold is a character format, so it has to be read from the first fragment of the block; the
    // block itself carries no font weight.
    QVERIFY(heading.begin().fragment().charFormat().font().bold());
    // The search starts at the heading and leaves the heading out, so the opening line of
    // asterisks cannot pass for the closing one. How many lines lie between the two is left open.
    bool closing = false;
    for (QTextBlock b = heading; b.isValid(); b = b.next())
        closing = closing || (b != heading && b.text() == QString(64, QLatin1Char('*')));
    QVERIFY(closing);

    // First start: the options carry the defaults and the list is off.
    QCOMPARE(w.child<QComboBox>("maxresult")->currentText(), QStringLiteral("100"));
    QVERIFY(w.child<QCheckBox>("sameuser")->isChecked());
    // isHidden() reads the widget's own state. isVisible() would also be false just because a
    // parent is hidden, and would prove nothing about the switch while another tab is in front.
    QVERIFY(w.list()->isHidden());
    QCOMPARE(w.child<QLabel>("downloasstatus")->text(), QStringLiteral("Trawler"));
}

// Object names are the contract between the window and these tests, which find their controls
// through them. The search asks for QObject and not QWidget because the list also holds objects
// that are no widgets, such as the tray icon.
void TestGui::everyControlCarriesItsName()
{
    Window w;
    QVERIFY(w.open(kAccount));
    const char* const names[] = {"form1",
                                 "img_top",
                                 "lbl_top",
                                 "common",
                                 "img_cmd(0)",
                                 "img_cmd(1)",
                                 "img_cmd(2)",
                                 "tab_index",
                                 "options",
                                 "txt_searchfield",
                                 "search_method_switch",
                                 "startsearch",
                                 "stopsearch1",
                                 "nextserver",
                                 "search_pause",
                                 "Command7",
                                 "wordlistcmd",
                                 "showlist(0)",
                                 "showlist(1)",
                                 "statusframe",
                                 "downloasstatus",
                                 "resivebar1",
                                 "list_results",
                                 "advance",
                                 "parallel",
                                 "twl",
                                 "msgs",
                                 "stbar",
                                 "panel1",
                                 "panel2",
                                 "common_menue",
                                 "mnu",
                                 "tray"};
    // Names are gathered and not checked one by one, so a failure prints all the missing ones in a
    // single message.
    QStringList missing;
    for (const char* name : names) {
        // findChild() looks at descendants and not at the object it is called on, so the window's
        // own name needs a comparison of its own.
        if (QLatin1String(name) == QLatin1String("form1")) {
            if (w.window->objectName() != QLatin1String(name)) missing << QLatin1String(name);
        } else if (!w.window->findChild<QObject*>(QLatin1String(name))) {
            missing << QLatin1String(name);
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

// Follows one search from the typed keys to the finished list, then starts a second one during
// which the user hides the list. Checks made straight after an input see what the input handler
// did itself; those that depend on the server wait with QTRY.
void TestGui::searchWalksTheServerAndFillsTheList()
{
    NapServer server;
    QVERIFY(server.listen());
    // Two of the three names contain "Song" and one does not, so a search for "song" must report 2
    // files. That covers the difference in case and the leaving out of the third.
    server.files = {shared("alice", "C:\\mp3\\Harbour Song.mp3", 4000000),
                    shared("bob", "D:\\share\\Other Song.mp3", 3000000),
                    shared("carol", "D:\\share\\Unrelated.mp3", 1000)};
    Window w;
    QVERIFY(w.open(kAccount, serverLine(server)));
    // The address serves as the expected text in three places: the status bar, the log and the
    // server column of the rows.
    const QString row = QStringLiteral("127.0.0.1:%1").arg(server.port());
    w.window->selectTab(MainWindow::SearchTab);

    // Set to Latin-1, a character Windows-1252 cannot hold cannot be searched for.
    w.core->driver().setEncoding(SearchEncoding::Latin1);
    // The encoding is set before any key is typed, as the bytes for the driver are made while
    // typing: "song" is in the form's searchText before a search has been started.
    QLineEdit* edit = w.searchEdit();
    QTest::keyClicks(edit, QStringLiteral("song"));
    // QTest::keyClicks() passes characters on as Latin-1 and would lose this one, so the key event
    // is built by hand with the text in it. sendEvent() delivers it before it returns, which lets
    // the event live on the stack.
    QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u0436"));
    QApplication::sendEvent(edit, &cyrillic);
    QCOMPARE(w.core->driver().form().searchText, QByteArray("song"));
    // A character the servers cannot receive is left out, and the status bar says so.
    QVERIFY(w.window->statusPanelText(1).startsWith(QStringLiteral("Left out \"\u0436\"")));
    // Typed keys reach the combo box that holds the line edit, as a user's keys do.
    QTest::keyClick(w.child<QComboBox>("txt_searchfield"), Qt::Key_Return);
    // Read before the event loop turns again, so the first step of the walk is still displayed.
    // Stop is usable and the method locked from this moment until the walk ends.
    QCOMPARE(w.window->statusPanelText(1), QStringLiteral("Connecting: ") + row);
    QVERIFY(w.child<QToolButton>("stopsearch1")->isEnabled());
    QVERIFY(!w.child<QComboBox>("search_method_switch")->isEnabled());

    // The loop has to run for the sockets to move. The limit of ten seconds replaces Qt's default
    // of five.
    QTRY_COMPARE_WITH_TIMEOUT(w.window->statusPanelText(1), QStringLiteral("Search Complete!"),
                              10000);
    QCOMPARE(w.window->statusPanelText(2), QStringLiteral("2 Files found!"));
    QCOMPARE(w.child<QLabel>("downloasstatus")->text(), QStringLiteral("100 % ( Server 1 of 1 )"));
    const auto* bar = w.child<QProgressBar>("resivebar1");
    // The bar counts servers, not percent: with one server in the list its range ends at 1, and
    // value 1 is the same state that the label shows as 100 %.
    QCOMPARE(bar->maximum(), 1);
    QCOMPARE(bar->value(), 1);
    QVERIFY(!w.child<QToolButton>("stopsearch1")->isEnabled());
    QVERIFY(w.child<QComboBox>("search_method_switch")->isEnabled());

    // The server was asked for the typed words; the walk's end brought the rows to view.
    const QList<NapServer::Received> searches = server.receivedOfType(200);
    // One walk over one server must send one search message. The list of received messages keeps
    // growing, which is why the second walk below is checked against 2.
    QCOMPARE(searches.size(), 1);
    QVERIFY(searches.first().payload.contains("song"));
    ResultView* list = w.list();
    QCOMPARE(list->model()->rowCount(), 2);
    QVERIFY(list->isVisible());
    QVERIFY(w.child<QToolButton>("showlist(0)")->isHidden());
    QVERIFY(!w.child<QToolButton>("showlist(1)")->isHidden());
    QCOMPARE(list->model()->index(0, ResultListModel::FilenameColumn).data().toString(),
             QStringLiteral("Harbour Song.mp3"));
    QCOMPARE(list->model()->index(1, ResultListModel::OnServerColumn).data().toString(), row);

    // The search went into the history drop-down and the log shows the walk.
    QCOMPARE(comboItems(w.child<QComboBox>("txt_searchfield")),
             QStringList{QStringLiteral("song")});
    const QString log = w.window->messages()->toPlainText();
    QVERIFY(log.contains(QStringLiteral("<STAT>Connecting: ") + row));
    QVERIFY(log.contains(QStringLiteral("<STAT>Searching for: song")));

    // The switch says what it does; a user who used it during a walk keeps the choice.
    auto* hide = w.child<QToolButton>("showlist(1)");
    QCOMPARE(hide->text(), QStringLiteral("Hide List"));
    QCOMPARE(hide->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(w.child<QToolButton>("showlist(0)")->text(), QStringLiteral("Show List"));
    // The words are still in the search box, so the button repeats the same search. Its start
    // takes the old "Search Complete!" out of the status bar, and the wait below therefore ends
    // with the second walk and not with the first.
    QTest::mouseClick(w.child<QToolButton>("startsearch"), Qt::LeftButton);
    QVERIFY(w.core->driver().searching());
    QTest::mouseClick(hide, Qt::LeftButton);
    QVERIFY(!list->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(w.window->statusPanelText(1), QStringLiteral("Search Complete!"),
                              10000);
    QCOMPARE(server.receivedOfType(200).size(), 2);
    // The end of the first walk brought the list up by itself. Here the hiding happened during the
    // walk and has to win, so the button on offer afterwards is "Show List".
    QVERIFY(!list->isVisible());
    QVERIFY(!w.child<QToolButton>("showlist(0)")->isHidden());
}

// Without TRW.ini there is neither name nor password, so the search must stop before it begins,
// although a usable server is in the list.
void TestGui::missingAccountShowsErrorAndConnectsNothing()
{
    NapServer server;
    QVERIFY(server.listen());
    Window w;
    QVERIFY(w.open({}, serverLine(server)));
    w.window->selectTab(MainWindow::SearchTab);
    QTest::keyClicks(w.searchEdit(), QStringLiteral("anything"));
    QTest::keyClick(w.searchEdit(), Qt::Key_Return);

    auto* box = w.window->findChild<QMessageBox*>(QStringLiteral("accountMissingBox"));
    // The key click has returned while the box is open, so the box does not run an event loop of
    // its own. With exec() the test would hang in the key click above.
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(box->text(), QStringLiteral("Error no Username or Password Configurated!"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QVERIFY(!w.core->driver().searching());
    // A second try raises the same box again instead of stacking another.
    QTest::keyClick(w.searchEdit(), Qt::Key_Return);
    // The count covers all message boxes below the window, hidden ones included, so a second box
    // under another name would be noticed too.
    QCOMPARE(w.window->findChildren<QMessageBox*>().size(), 1);
    QCOMPARE(w.window->statusPanelText(1), QString());
    box->close();
}

// A stored nick with a blank: the window's search names the rule and contacts no server.
void TestGui::storedNickWithBlankIsRefusedBeforeAnyServer()
{
    // The account is complete here, with name and password, so the refusal comes from the form of
    // the nick alone. The same rule is then tried through the browse window, a second way to a
    // login.
    NapServer server;
    QVERIFY(server.listen());
    Window w;
    QVERIFY(w.open("[CFG]\r\ntname=demo user\r\ntpass=pw\r\n", serverLine(server)));
    w.window->selectTab(MainWindow::SearchTab);
    QTest::keyClicks(w.searchEdit(), QStringLiteral("anything"));
    QTest::keyClick(w.searchEdit(), Qt::Key_Return);

    auto* box = w.window->findChild<QMessageBox*>(QStringLiteral("accountMissingBox"));
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("The search account's Username \"demo user\" holds a "
                                         "blank: a nick is one word, without blanks or control "
                                         "characters."));
    QVERIFY(!w.core->driver().searching());
    box->close();
    // A browse window of a listed user logs in with the same account: refused at once.
    ResultBuffer& buffer = w.core->buffer();
    // The row names the address of the running server. A login that slipped through would
    // therefore show up in connectionCount(), which stays blind to connections made to any other
    // address.
    const QByteArray at = "127.0.0.1:" + QByteArray::number(server.port());
    buffer.AddToResultBuffer("\"C:\\a.mp3\" 5", "a.mp3", "5", "128", "44100", "3:00", "sharer",
                             "Cable", at);
    w.core->results().addrespondtolist(buffer, false);
    FileBrowserWindow* browser = w.window->openHotlist(0);
    QVERIFY(browser);
    // The error must be there as soon as the window has been opened. The zero below covers both
    // attempts, the search and the browse window, since the count is read once at the end.
    QCOMPARE(browser->statusText(), QStringLiteral("Error!"));
    QCOMPARE(server.connectionCount(), 0);
}

// The second column chooses how the search is started, so that both the Enter key and the button
// are held to the rule.
void TestGui::blanksAloneAreNoSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("button");
    QTest::newRow("blanks, Enter") << QStringLiteral("   ") << false;
    QTest::newRow("blank and tab, Start Search") << QStringLiteral(" \t ") << true;
}

// Refused in the status line as the windowless search refuses it: no server is asked and
// the history keeps what it had; a real search afterwards goes out as usual.
void TestGui::blanksAloneAreNoSearch()
{
    // History starts with one entry, "earlier", to make a wrongly recorded blank search visible as
    // a shift in the list.
    QFETCH(QString, text);
    QFETCH(bool, button);
    NapServer server;
    QVERIFY(server.listen());
    Window w;
    QVERIFY(w.open("[CFG]\r\ntname=u\r\ntpass=p\r\n[SearchHistory]\r\n1=earlier\r\n",
                   serverLine(server)));
    w.window->selectTab(MainWindow::SearchTab);
    // Both ways of starting sit behind one call, so the refused search and the real one that
    // follows take the same path within a row.
    const auto start = [&w, button] {
        if (button)
            QTest::mouseClick(w.child<QToolButton>("startsearch"), Qt::LeftButton);
        else
            QTest::keyClick(w.searchEdit(), Qt::Key_Return);
    };
    // setEditText() puts the text in directly. A tab sent as a key press could move the focus to
    // another control and not reach the text.
    w.child<QComboBox>("txt_searchfield")->setEditText(text);
    start();
    QCOMPARE(w.window->statusPanelText(1), QStringLiteral("Nothing to search for."));
    QVERIFY(!w.core->driver().searching());
    QCOMPARE(w.core->searchHistoryEntries(), QByteArrayList{"earlier"});
    // New searches enter at position 1 and push the others down. Had the blanks been stored,
    // "earlier" would stand at 2 in the file, even if the list in memory looked right.
    QVERIFY(!readFile(w.iniPath()).contains("2=earlier"));

    w.child<QComboBox>("txt_searchfield")->setEditText(QStringLiteral("song"));
    start();
    QVERIFY(w.core->driver().searching());
    // searching() is true straight after the start, but the connection is made by the event loop,
    // so the count needs the waiting form of the comparison.
    QTRY_COMPARE(server.connectionCount(), 1);
    QCOMPARE(w.core->searchHistoryEntries(), (QByteArrayList{"song", "earlier"}));
}

// The tab numbers are those of the bar from left to right: 0 Options, 1 Search and 2 Messages. The
// three flags say what may be on screen with that tab in front.
void TestGui::tabVisibility_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("options");
    QTest::addColumn<bool>("msgs");
    QTest::addColumn<bool>("searchControls");
    QTest::newRow("Options") << 0 << true << false << false;
    QTest::newRow("Search") << 1 << false << false << true;
    QTest::newRow("Messages") << 2 << false << true << false;
}

// The starting tab (tab + 1) % 3 is 1, 2 and 0 for the rows 0, 1 and 2, so it differs from the tab
// under test in every row. A click on the tab already in front would change nothing and test
// nothing.
void TestGui::tabVisibility()
{
    QFETCH(int, tab);
    QFETCH(bool, options);
    QFETCH(bool, msgs);
    QFETCH(bool, searchControls);
    Window w;
    QVERIFY(w.open(kAccount));
    // Start from another tab so the switch is a real click on the tab bar.
    w.window->selectTab((tab + 1) % 3);
    QTabBar* bar = w.window->tabs()->tabBar();
    // tabRect() answers in the coordinates of the tab bar, so the click goes to the bar and not to
    // the tab widget around it.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QCOMPARE(w.window->currentTab(), tab);

    QCOMPARE(w.child<QWidget>("options")->isVisible(), options);
    QCOMPARE(w.child<QWidget>("msgs")->isVisible(), msgs);
    for (const char* name : {"txt_searchfield", "search_method_switch", "startsearch"})
        QCOMPARE(w.child<QWidget>(name)->isVisible(), searchControls);
    QVERIFY(!w.list()->isVisible()); // off until "Show List"
    QVERIFY(!w.child<QWidget>("advance")->isVisible());
    QVERIFY(!w.child<QWidget>("twl")->isVisible());
    // The focus may settle after the click has been handled, hence the wait. It lets the user type
    // at once after changing to the Search tab.
    if (tab == MainWindow::SearchTab) QTRY_VERIFY(w.searchEdit()->hasFocus());
}

// The list's switch is a state of its own that a change of tab may hide but not alter. Both
// directions are tried, on and off, by way of different tabs. On the Search tab just one of the
// two buttons is visible, the one that offers the other state.
void TestGui::listSwitchSurvivesTabChanges()
{
    Window w;
    QVERIFY(w.open(kAccount));
    w.window->selectTab(MainWindow::SearchTab);
    auto* show = w.child<QToolButton>("showlist(0)");
    auto* hide = w.child<QToolButton>("showlist(1)");
    QVERIFY(show->isVisible());
    QVERIFY(!hide->isVisible());

    QTest::mouseClick(show, Qt::LeftButton);
    QVERIFY(w.list()->isVisible());
    QVERIFY(hide->isVisible());
    QVERIFY(!show->isVisible());

    w.window->selectTab(MainWindow::MessagesTab);
    QVERIFY(w.list()->isHidden());
    w.window->selectTab(MainWindow::SearchTab);
    QVERIFY(w.list()->isVisible()); // switched on with "Show List": back again

    QTest::mouseClick(hide, Qt::LeftButton);
    QVERIFY(!w.list()->isVisible());
    QVERIFY(show->isVisible());
    w.window->selectTab(MainWindow::OptionsTab);
    w.window->selectTab(MainWindow::SearchTab);
    QVERIFY(!w.list()->isVisible()); // switched off: stays off
}

// The two panels float above the page, so they are closed when the layout under them changes. The
// test goes through resize, the button itself, the other panel and a tab change in turn.
void TestGui::resizeAndTabChangeClosePanels()
{
    Window w;
    QVERIFY(w.open(kAccount));
    w.window->selectTab(MainWindow::SearchTab);
    auto* advance = w.child<QWidget>("advance");
    auto* twl = w.child<QWidget>("twl");
    auto* advanceButton = w.child<QToolButton>("Command7");

    QTest::mouseClick(advanceButton, Qt::LeftButton);
    QVERIFY(advance->isVisible());
    // The panel lies inside the page, over the list area.
    QVERIFY(w.window->searchPage()->rect().contains(advance->geometry()));
    w.window->resize(w.window->size() + QSize(40, 30));
    // The size change may come back from the window system with a delay, so the closing is waited
    // for.
    QTRY_VERIFY(!advance->isVisible());

    QTest::mouseClick(advanceButton, Qt::LeftButton);
    QVERIFY(advance->isVisible());
    QTest::mouseClick(advanceButton, Qt::LeftButton); // the same button hides it
    QVERIFY(!advance->isVisible());

    // The word-list panel replaces the advanced options, and a tab change closes it.
    w.window->searchPage()->toggleAdvance();
    w.window->searchPage()->toggleWordList();
    // The advanced panel was open when the word list was toggled, and nothing else has closed it
    // since. The word list must therefore have put it away itself.
    QVERIFY(twl->isVisible());
    QVERIFY(!advance->isVisible());
    w.window->selectTab(MainWindow::MessagesTab);
    w.window->selectTab(MainWindow::SearchTab);
    QVERIFY(!twl->isVisible());
}

// Walks through the search methods and checks after each step what the text box, the start button
// and the bitrate and frequency options hold. The typed "abc" has to come back after the word list
// notice has taken its place.
void TestGui::methodSwitchPresets()
{
    Window w;
    QVERIFY(w.open(kAccount));
    w.window->selectTab(MainWindow::SearchTab);
    auto* method = w.child<QComboBox>("search_method_switch");
    auto* box = w.child<QComboBox>("txt_searchfield");
    QTest::keyClicks(w.searchEdit(), QStringLiteral("abc"));

    // One step of the walk with the state expected after it. compare applies to both comparison
    // boxes, and boxEnabled also to the start button, since there is nothing to search with until
    // a word list is loaded.
    struct Expect
    {
        int method;
        const char* text;
        bool boxEnabled;
        const char* compare;
        const char* br;
        const char* fre;
        bool optionsEnabled;
        bool wordlistButton;
    };
    // Chosen with the keyboard, as a user steps through the list.
    const Expect steps[] = {
        {1, "Wordlist: < You must load a TWL File first > ", false, "", "", "", true, true},
        {2, "abc", true, "EQUAL TO", "32 KB/s", "32000 Hz", false, false},
        {3, "abc", true, "EQUAL TO", "24 KB/s", "16000 Hz", false, false},
        {2, "abc", true, "EQUAL TO", "32 KB/s", "32000 Hz", false, false},
        {1, "Wordlist: < You must load a TWL File first > ", false, "", "", "", true, true},
        {0, "abc", true, "", "", "", true, false},
    };
    // One key press moves the selection by one entry, so neighbouring steps must differ by exactly
    // 1: from 0 the path is 1, 2, 3, 2, 1, 0. A row added out of sequence would fail at the index
    // check. Going back through 1 also shows that the preset is cleared when it is left.
    for (const Expect& e : steps) {
        const int from = method->currentIndex();
        method->setFocus();
        QTest::keyClick(method, e.method > from ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(method->currentIndex(), e.method);
        // Goes into each failure message, since without it a failing line would not tell which
        // step of the table it belongs to.
        const QByteArray where = "method " + QByteArray::number(e.method);
        QVERIFY2(box->currentText() == QLatin1String(e.text), where.constData());
        QVERIFY2(box->isEnabled() == e.boxEnabled, where.constData());
        QVERIFY2(w.child<QToolButton>("startsearch")->isEnabled() == e.boxEnabled,
                 where.constData());
        QVERIFY2(w.child<QToolButton>("wordlistcmd")->isEnabled() == e.wordlistButton,
                 where.constData());
        for (const char* name : {"compare2", "compare3"}) {
            QVERIFY2(w.child<QComboBox>(name)->currentText() == QLatin1String(e.compare),
                     where.constData());
            QVERIFY2(w.child<QComboBox>(name)->isEnabled() == e.optionsEnabled, where.constData());
        }
        QVERIFY2(w.child<QComboBox>("br")->currentText() == QLatin1String(e.br), where.constData());
        QVERIFY2(w.child<QComboBox>("fre")->currentText() == QLatin1String(e.fre),
                 where.constData());
    }
}

// Covers the order of the history, the handling of repeated searches and the clearing of the box
// with Escape.
void TestGui::historyDropDownAndEscape()
{
    Window w;
    QVERIFY(w.open(kAccount + "\r\n[SearchHistory]\r\n1=older\r\n"));
    auto* box = w.child<QComboBox>("txt_searchfield");
    // At start-up the drop-down holds the history and the box the newest entry.
    QCOMPARE(comboItems(box), QStringList{QStringLiteral("older")});
    QCOMPARE(box->currentText(), QStringLiteral("older"));

    for (const char* text : {"A", "B", "B", "A"})
        w.core->setsearchhistory(text);
    // Newest first, and a search equal to the newest entry is not added again. From "older" the
    // calls give A; B, A; still B, A after the second B; then A, B, A. The last A is entered again
    // because B was on top by then, and older entries are not searched for duplicates.
    QCOMPARE(comboItems(box), (QStringList{QStringLiteral("A"), QStringLiteral("B"),
                                           QStringLiteral("A"), QStringLiteral("older")}));
    QCOMPARE(box->currentText(), QStringLiteral("A"));
    // The whole text is selected, so the next typed key replaces it instead of being added to it.
    QCOMPARE(w.searchEdit()->selectedText(), QStringLiteral("A"));

    w.window->selectTab(MainWindow::SearchTab);
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->currentText(), QString());
    // The driver keeps its own copy of the text in bytes. Had Escape emptied the box alone, the
    // next search could still go out with the old words.
    QCOMPARE(w.core->driver().form().searchText, QByteArray());
}

// prepareMenu() brings the menu up to date without showing it, so it can be checked without a
// popup. It is the same QMenu every time, which is why the pointer taken at the first call stays
// good for the later ones.
void TestGui::resultMenuFollowsSelection()
{
    Window w;
    QVERIFY(w.open(kAccount));
    w.addRows({{"first.mp3", "100", "ann"}, {"second.mp3", "200", "ben"}});
    ResultView* list = w.list();
    // These entries act on a row and depend on a selection. The others, such as mnu_copy_rows, are
    // left out of the check.
    const char* const rowEntries[] = {"mnu_download_filename", "mnu_copy_filename",
                                      "clearsearch",           "brwfiles",
                                      "mnu_addtoquery",        "whoisuser_mnu"};

    QMenu* menu = list->prepareMenu();
    QCOMPARE(menu->defaultAction(), list->menuAction(QStringLiteral("mnu_header")));
    QCOMPARE(menu->defaultAction()->text(), QStringLiteral("-= Nothing selected!! =-"));
    for (const char* name : rowEntries)
        QVERIFY2(!list->menuAction(QLatin1String(name))->isEnabled(), name);

    list->setCurrentIndex(list->model()->index(1, 0));
    list->prepareMenu();
    QCOMPARE(menu->defaultAction()->text(), QStringLiteral("-= second.mp3 =-"));
    for (const char* name : rowEntries)
        QVERIFY2(list->menuAction(QLatin1String(name))->isEnabled(), name);

    // Clearing the selection disables them again on the next showing.
    list->clearSelection();
    // clearSelection() leaves the current index where it was, on row 1. The menu must therefore
    // look at the selection; going by the current index it would still offer second.mp3.
    list->prepareMenu();
    QCOMPARE(menu->defaultAction()->text(), QStringLiteral("-= Nothing selected!! =-"));
    QVERIFY(!list->menuAction(QStringLiteral("mnu_copy_filename"))->isEnabled());
}

// Buttons and modifiers travel as int and are turned back into their Qt types in the test. The
// right button also opens the menu with Shift held, while the left one needs Ctrl and nothing
// else, as the last row shows.
void TestGui::resultMenuOpensOnRightOrCtrlLeft_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right") << int(Qt::RightButton) << int(Qt::NoModifier) << true;
    QTest::newRow("right+shift") << int(Qt::RightButton) << int(Qt::ShiftModifier) << true;
    QTest::newRow("ctrl+left") << int(Qt::LeftButton) << int(Qt::ControlModifier) << true;
    QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::NoModifier) << false;
    QTest::newRow("ctrl+shift+left")
        << int(Qt::LeftButton) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
}

void TestGui::resultMenuOpensOnRightOrCtrlLeft()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    Window w;
    QVERIFY(w.open(kAccount));
    w.addRows({{"first.mp3", "100", "ann"}, {"second.mp3", "200", "ben"}});
    w.window->selectTab(MainWindow::SearchTab);
    // The position of a row can only be clicked when the list is displayed, so the Search tab is
    // chosen and the list switched on first.
    w.window->searchPage()->showlist(0);
    ResultView* list = w.list();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));

    QTest::mousePress(list->viewport(), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers),
                      rowCentre(list, 1));
    // Checked between press and release, so the menu has to open on the press. It also has to open
    // without blocking, or the press would not return.
    QCOMPARE(list->menu()->isVisible(), opens);
    if (opens && button == Qt::RightButton)
        QCOMPARE(list->menu()->defaultAction()->text(), QStringLiteral("-= second.mp3 =-"));
    list->menu()->close();
    // The release completes the click after the menu has closed, so that the view is not left with
    // a button held down.
    QTest::mouseRelease(list->viewport(), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers),
                        rowCentre(list, 1));
}

void TestGui::resultMenuEntries()
{
    // The download entry really hands off: its information file must land in the test's
    // own folder, not in the default one in the user's home, and no engine may start.
    Window w;
    // kAccount ends with a line break inside [CFG], so the appended savepath line is read as one
    // more key of that section.
    const QString folder = w.home.path();
    QVERIFY(w.open(kAccount + "savepath=" + QFile::encodeName(folder) + "\r\n"));
    // Set before any entry is triggered. The path names nothing inside the temporary folder, so
    // there is no program to start.
    w.window->handoff().enginePath = w.home.filePath(QStringLiteral("no-engine"));
    w.addRows(
        {{"first.mp3", "100", "ann"}, {"second.mp3", "200", "ben"}, {"third.mp3", "300", "cy"}});
    ResultView* list = w.list();
    QCOMPARE(actionNames(list->menu()),
             (QStringList{QStringLiteral("mnu_header"), QStringLiteral("mnu_download_filename"),
                          QStringLiteral("mnu_addtoquery"), QStringLiteral("brwfiles"),
                          QStringLiteral("whoisuser_mnu"), QStringLiteral("mnu_copy_filename"),
                          QStringLiteral("mnu_copy_rows"), QStringLiteral("line"),
                          QStringLiteral("clearsearch")}));
    QCOMPARE(actionNames(list->clearMenu()),
             (QStringList{QStringLiteral("clear_all"), QStringLiteral("mnu_clear_Selected"),
                          QStringLiteral("line2"), QStringLiteral("mnu_advanced_clear")}));

    // Without a selection the entries that name a row do nothing.
    list->menuAction(QStringLiteral("mnu_copy_filename"))->trigger();
    list->menuAction(QStringLiteral("mnu_clear_Selected"))->trigger();
    // Still the empty text that init() left, and below still the three rows, so neither entry fell
    // back on some row of its own choice.
    QCOMPARE(QApplication::clipboard()->text(), QString());
    QCOMPARE(list->model()->rowCount(), 3);

    // The download manager fills its categories after item 0 at every showing.
    connect(list, &ResultView::queueMenuRefresh, this,
            [](QMenu* submenu) { submenu->addAction(QStringLiteral("Music"))->setData(1); });
    // Both spies must be in place before the entries are triggered, since a spy records just the
    // signals sent after its creation.
    QSignalSpy queued(list, &ResultView::addToQueue);
    QSignalSpy download(w.window.get(), &MainWindow::downloadSelectedFile);
    list->setCurrentIndex(list->model()->index(1, 0));
    list->prepareMenu();
    list->prepareMenu(); // refilled, not appended twice
    // The title item, the empty manager's "New Category..." and the added one.
    QCOMPARE(list->queueMenu()->actions().size(), 3);
    QCOMPARE(list->queueMenu()->actions().first()->text(), QStringLiteral("-=Downloads=-"));
    QCOMPARE(list->queueMenu()->actions().last()->text(), QStringLiteral("Music"));
    list->queueMenu()->actions().last()->trigger();
    QCOMPARE(queued.size(), 1);
    // One number is the data of the Music entry and the other the selected row. Both are 1 here.
    QCOMPARE(queued.first(), (QVariantList{1, 1}));
    list->menuAction(QStringLiteral("mnu_download_filename"))->trigger();
    QCOMPARE(download.size(), 1);
    QCOMPARE(download.first().first().toInt(), 1);

    list->menuAction(QStringLiteral("mnu_copy_filename"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("second.mp3"));

    // The count in the status bar follows every removal, not only the arrivals.
    QCOMPARE(w.window->statusPanelText(2), QStringLiteral("3 Files found!"));
    list->menuAction(QStringLiteral("mnu_clear_Selected"))->trigger();
    QCOMPARE(list->model()->rowCount(), 2);
    // With second.mp3 removed, the rows behind it move up by one: third.mp3 goes from row 2 to row
    // 1.
    QCOMPARE(w.core->results().displayNameAt(1), QByteArray("third.mp3"));
    QCOMPARE(w.window->statusPanelText(2), QStringLiteral("2 Files found!"));
    list->menuAction(QStringLiteral("clear_all"))->trigger();
    QCOMPARE(list->model()->rowCount(), 0);
    QCOMPARE(w.window->statusPanelText(2), QStringLiteral("0 Files found!"));
}

// The empty title stands for success. In the other two rows it is the expected title of the error
// box, so the column also decides which half of the test runs.
void TestGui::downloadEntryHandsOffTheRow_data()
{
    QTest::addColumn<QString>("engine"); // "fake", "missing"
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("title"); // of the error box, empty: none
    QTest::newRow("engine started") << "fake" << true << QString();
    QTest::newRow("engine missing") << "missing" << true << QStringLiteral("Error");
    // A folder that is gone is asked about instead (tst_gui_says); one that cannot hold
    // files shows the write error.
    QTest::newRow("folder is a file")
        << "fake" << false << QStringLiteral("Error creating Download-Information File");
}

void TestGui::downloadEntryHandsOffTheRow()
{
    QFETCH(QString, engine);
    QFETCH(bool, folderWritable);
    QFETCH(QString, title);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    // In the failing row a plain file stands where the folder should be. Nothing can be created
    // below a file, whoever runs the test, while permission bits would not stop a superuser.
    const QString folder =
        work.filePath(folderWritable ? QStringLiteral("dl") : QStringLiteral("gone"));
    if (folderWritable)
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("dl")));
    else
        QVERIFY(writeFile(folder, "not a folder"));

    Window w;
    QVERIFY(w.open(kAccount + "savepath=" + QFile::encodeName(folder) + "\r\n"));
    // A stand-in engine that records the arguments it was started with.
    const QString argsFile = work.filePath(QStringLiteral("args"));
    const QString fake = work.filePath(QStringLiteral("trwdownload"));
    // The script writes its first two arguments to a file, separated by a blank. The name of that
    // file is put in single quotes for the shell, so the temporary path must not contain one
    // itself.
    QVERIFY(writeFile(fake, "#!/bin/sh\nprintf '%s %s' \"$1\" \"$2\" > '" +
                                QFile::encodeName(argsFile) + "'\n"));
    // A newly written file is not executable, and without the owner's execute bit the script could
    // not be started.
    QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    w.window->handoff().enginePath =
        engine == QLatin1String("fake") ? fake : work.filePath(QStringLiteral("none"));

    w.addRows({{"first.mp3", "100", "alice"}, {"second.mp3", "200", "bob"}});
    ResultView* list = w.list();
    list->setCurrentIndex(list->model()->index(1, 0));
    list->prepareMenu();
    list->menuAction(QStringLiteral("mnu_download_filename"))->trigger();

    // The information file takes the row's display name plus .TRW and goes into the folder given
    // as savepath.
    const QString infoFile = folder + QStringLiteral("/second.mp3.TRW");
    auto* box = w.window->findChild<QMessageBox*>(QStringLiteral("handoff_error"));
    if (title.isEmpty()) {
        QVERIFY(!box);
        QCOMPARE(readFile(infoFile),
                 QByteArray("[TRW Download]\r\nfilename=\"C:\\second.mp3\" 200\r\n"
                            "user=bob\r\nserver=127.0.0.1:8888\r\n"));
        // The engine is a process of its own, and its file may be absent or still empty at first,
        // so the content is read until it fits. The quotes around the path are characters of the
        // argument itself, as the script adds none.
        QTRY_COMPARE(readFile(argsFile), "--save-beside \"" + QFile::encodeName(infoFile) + "\"");
        return;
    }
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), title);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // A missing engine keeps the information file for a later start.
    QCOMPARE(QFile::exists(infoFile), folderWritable);
    if (folderWritable)
        QVERIFY2(box->text().startsWith(QStringLiteral("Could not find 'trwdownload'")),
                 qPrintable(box->text()));
    else
        QVERIFY2(box->text().startsWith(QStringLiteral(
                     "Error while creating the TRW Download info file. 'second.mp3.TRW' \r")),
                 qPrintable(box->text()));
    // The fake engine leaves this file behind when it runs, so its absence shows that nothing was
    // started after an error.
    QVERIFY(!QFile::exists(argsFile));
    box->close();
}

void TestGui::headerClickSortsOnceEachWay()
{
    Window w;
    QVERIFY(w.open(kAccount + "\r\n[ColumnHeaders]\r\n1=2880\r\n2=1440\r\n"));
    // Stored widths in 1/1440 inch become pixels of the screen's resolution.
    ResultView* list = w.list();
    // Keys in the file count from 1 and header sections from 0, so key 1 belongs to section 0. At
    // 96 dots per inch 2880 becomes 192 pixels and 1440 becomes 96. Key 3 is absent, and its
    // column takes the default of 700.
    QCOMPARE(list->header()->sectionSize(0), Twips::toPixelsX(2880, list));
    QCOMPARE(list->header()->sectionSize(1), Twips::toPixelsX(1440, list));
    QCOMPARE(list->header()->sectionSize(2), Twips::toPixelsX(700, list));

    w.addRows({{"b.mp3", "9", "x"}, {"a.mp3", "10", "y"}, {"c.mp3", "100", "z"}});
    w.window->selectTab(MainWindow::SearchTab);
    w.window->searchPage()->showlist(0);
    QHeaderView* header = list->header();
    // Section positions are viewport coordinates, so the clicks go to header->viewport(). The ten
    // pixels keep the point off the section's edge, where a press would start a change of width.
    const QPoint sizeHeader(header->sectionViewportPosition(1) + 10, header->height() / 2);
    // Reads the display names in the order in which the core holds its results, so it shows
    // whether the data itself was sorted and not just the view.
    auto sizes = [&] {
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out << QString::fromLatin1(w.core->results().displayNameAt(r));
        return out;
    };
    // By bytes: 9 < 10 < 100, then reversed.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
    // Compared as text, 10 and 100 would come before 9 and the order would be a, c, b. The order
    // b, a, c shows that the sizes are compared as numbers.
    QCOMPARE(sizes(), (QStringList{QStringLiteral("b.mp3"), QStringLiteral("a.mp3"),
                                   QStringLiteral("c.mp3")}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
    QCOMPARE(sizes(), (QStringList{QStringLiteral("c.mp3"), QStringLiteral("a.mp3"),
                                   QStringLiteral("b.mp3")}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(header->sortIndicatorSection(), 1);

    // The list does not stay sorted: a later row is appended at the end.
    w.addRows({{"0.mp3", "1", "q"}});
    QCOMPARE(sizes().last(), QStringLiteral("0.mp3"));
}

// "Save && Apply" and "Apply" lay nothing out again: after a sort and a trip to the
// Options tab the result columns are as wide as before, "Filename" too, and the defaults
// are saved as they were read.
void TestGui::saveAndApplyKeepsTheColumnWidths()
{
    Window w;
    QVERIFY(w.open(kAccount));
    w.addRows({{"b.mp3", "9", "x"}, {"a.mp3", "10", "y"}});
    w.window->selectTab(MainWindow::SearchTab);
    w.window->searchPage()->showlist(0);
    ResultView* list = w.list();
    QHeaderView* header = list->header();
    QTRY_VERIFY(list->isVisible());
    // Reads all columns, so a width taken from one column and given to another is noticed as well.
    const auto widths = [&] {
        QList<int> shown;
        for (int column = 0; column < header->count(); ++column)
            shown << header->sectionSize(column);
        return shown;
    };
    // Measured after the list has become visible, so that layout work done at the first showing is
    // not mistaken for a change made by the buttons.
    const QList<int> before = widths();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 4, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 2);
    // Both buttons are held to the same widths, taken before the first one was pressed, so small
    // changes cannot add up unnoticed from one to the other.
    for (const char* button : {"Command3", "Command4"}) {
        w.window->selectTab(MainWindow::OptionsTab);
        w.child<QPushButton>(button)->click();
        w.window->selectTab(MainWindow::SearchTab);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(widths(), before);
    }
    // Default widths reach the file without a detour through pixels. At 96 dots per inch one pixel
    // is 15 units, so 1600 would come back as 1590 or 1605.
    QVERIFY(readFile(w.iniPath()).contains("[ColumnHeaders]\r\n1=1600\r\n2=1000\r\n"));
}

// Kinds 0 to 2 put a tag in front of the text, while 3 and 4 leave it as it is and differ from
// each other in weight alone.
void TestGui::messageLogColours_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("bold");
    // On the dark view the notices' red is lightened and errors take the brightest colour.
    QTest::newRow("motd") << 0 << QStringLiteral("<MoTD>hello") << Theme::kLogNotice << false;
    QTest::newRow("error") << 1 << QStringLiteral("<ERR>hello") << Theme::kLogError << false;
    QTest::newRow("status") << 2 << QStringLiteral("<STAT>hello") << QColor(0, 250, 0) << false;
    QTest::newRow("plain") << 3 << QStringLiteral("hello") << QColor(0, 250, 0) << false;
    QTest::newRow("heading") << 4 << QStringLiteral("hello") << QColor(0, 250, 0) << true;
}

void TestGui::messageLogColours()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);
    Window w;
    QVERIFY(w.open(kAccount));
    const QTextDocument* doc = w.window->messages()->document();
    w.core->log().addtomsgs(kind, "hello");
    // Counted after a known kind has been logged, so the unknown kind below must add no block, not
    // even an empty one.
    const int blocks = doc->blockCount();
    w.core->log().addtomsgs(7, "never shown"); // no such kind: nothing at all
    QCOMPARE(doc->blockCount(), blocks);

    const QTextBlock last = doc->lastBlock();
    QCOMPARE(last.text(), text);
    // A copy of the format, taken now because the document's last block changes with the lines
    // logged below. The weight check further down still refers to the line under test.
    const QTextCharFormat format = last.begin().fragment().charFormat();
    const QColor shown = format.foreground().color();
    QCOMPARE(shown, colour);
    // Every kind of line can be read on the view's background, and none stands out
    // more than an error line does.
    const QColor background = Theme::kLogBackground;
    QVERIFY2(Theme::contrastRatio(shown, background) >= 4.5,
             qPrintable(QString::number(Theme::contrastRatio(shown, background))));
    w.core->log().addtomsgs(MessageLog::Error, "an error");
    const QColor error = doc->lastBlock().begin().fragment().charFormat().foreground().color();
    // In the row for errors both colours are the same and the ratios equal, which is why the
    // comparison allows equality.
    QVERIFY2(Theme::contrastRatio(error, background) >= Theme::contrastRatio(shown, background),
             qPrintable(error.name() + QLatin1Char(' ') + shown.name()));
    QCOMPARE(format.font().bold(), bold);
    // A following plain line does not inherit the weight.
    w.core->log().addtomsgs(3, "after");
    QVERIFY(!doc->lastBlock().begin().fragment().charFormat().font().bold());
}

// Goes from the mouse buttons that may open the menu to the state of the document after clearing,
// where the next lines must start without a gap.
void TestGui::messageMenuClearsTheView()
{
    Window w;
    QVERIFY(w.open(kAccount));
    w.window->selectTab(MainWindow::MessagesTab);
    MessageView* msgs = w.window->messages();
    QVERIFY(!msgs->toPlainText().isEmpty());
    QTest::mousePress(msgs->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!msgs->contextMenu()->isVisible());
    QTest::mouseRelease(msgs->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mousePress(msgs->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    QVERIFY(msgs->contextMenu()->isVisible());
    QCOMPARE(msgs->contextMenu()->actions().size(), 1);
    QCOMPARE(msgs->contextMenu()->defaultAction()->text(), QStringLiteral("Clear Messages Window"));
    // trigger() runs the action but does not close the popup the way a user's click does, so the
    // menu is closed separately.
    msgs->contextMenu()->defaultAction()->trigger();
    msgs->contextMenu()->close();
    QCOMPARE(msgs->toPlainText(), QString());
    // The first line after clearing starts at the top, and an empty line still counts.
    w.core->log().addtomsgs(3, "");
    w.core->log().addtomsgs(3, "two");
    // An emptied document still has one block. The empty line has to use that block and "two" has
    // to add the second. Three blocks would mean a gap at the top, one block that the empty line
    // was dropped.
    QCOMPARE(msgs->document()->blockCount(), 2);
    QCOMPARE(msgs->document()->lastBlock().text(), QStringLiteral("two"));
}

// Goes through the commands of the title strip and its menu in one run, so each step starts from
// the window state that the previous one left behind.
void TestGui::windowCommands()
{
    Window w;
    QVERIFY(w.open(kAccount));
    MainWindow* mw = w.window.get();
    QCOMPARE(
        actionNames(mw->commonMenu()),
        (QStringList{QStringLiteral("common_menue_head"), QStringLiteral("common_menue_showwindow"),
                     QStringLiteral("common_menue_minwindow"), QStringLiteral("common_menue_line1"),
                     QStringLiteral("common_menue_closetrw")}));
    QCOMPARE(mw->commonMenu()->defaultAction()->text(), QStringLiteral("-= Trawler =-"));

    // Right button released over the program icon opens the menu.
    QLabel* icon = mw->titleStrip()->icon();
    // A release without a press is sent, so it is the release that opens the menu.
    QTest::mouseRelease(icon, Qt::RightButton, {}, icon->rect().center());
    QVERIFY(mw->commonMenu()->isVisible());
    mw->commonMenu()->close();

    // img_cmd(1) toggles maximized and normal.
    QTest::mouseClick(mw->titleStrip()->button(1), Qt::LeftButton);
    // State changes pass through the window system and may take effect later, so they are waited
    // for. The double-click on the title then has to undo what the button did.
    QTRY_VERIFY(mw->windowState() & Qt::WindowMaximized);
    QTest::mouseDClick(mw->titleStrip()->label(), Qt::LeftButton);
    QTRY_VERIFY(!(mw->windowState() & Qt::WindowMaximized));

    // Without a tray the window is only minimized, so it can never get lost.
    QTest::mouseClick(mw->titleStrip()->button(2), Qt::LeftButton);
    QTRY_VERIFY(mw->windowState() & Qt::WindowMinimized);
    // Qt counts a minimized window as visible, so isVisible() is false just when the window was
    // hidden as well. That may happen only where a tray icon can bring it back.
    QCOMPARE(mw->isVisible(), !mw->trayUsable());
    // "Maximize Window" on a minimized window brings it back normal, not maximized.
    for (QAction* a : mw->commonMenu()->actions())
        if (a->objectName() == QLatin1String("common_menue_showwindow")) a->trigger();
    QTRY_VERIFY(!(mw->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
    QVERIFY(mw->isVisible());
    mw->maximizeWindow(); // normal becomes maximized
    QTRY_VERIFY(mw->windowState() & Qt::WindowMaximized);
    mw->showNormal();

    // A double-click on the icon closes the window, which is the shutdown.
    QTest::mouseDClick(icon, Qt::LeftButton);
    // Closing is the last step, since the window is shut down afterwards. The title strip can
    // still be read because the Window struct keeps the objects alive.
    QTRY_VERIFY(!mw->isVisible());
    QCOMPARE(mw->titleStrip()->title(), QStringLiteral("Shutting down TRW..."));
    QVERIFY(QFile::exists(w.iniPath()));
}

void TestGui::minimumSizeAndAlwaysOnTop()
{
    Window w;
    QVERIFY(w.open(kAccount));
    MainWindow* mw = w.window.get();
    // At 96 dots per inch this is 742 by 500 pixels. The figure is worked out for the screen in
    // use, so the test holds at other resolutions too.
    const QSize least(Twips::toPixelsX(11130, mw), Twips::toPixelsY(7500, mw));
    QVERIFY(mw->width() >= least.width() && mw->height() >= least.height());
    mw->resize(100, 100);
    QTRY_COMPARE(mw->size(), least);

    QVERIFY(!(mw->windowFlags() & Qt::WindowStaysOnTopHint));
    w.window->selectTab(MainWindow::OptionsTab);
    auto* ontop = w.child<QCheckBox>("ontop");
    ontop->click();
    QVERIFY(!(mw->windowFlags() & Qt::WindowStaysOnTopHint)); // only at the next layout
    w.window->selectTab(MainWindow::SearchTab);
    QVERIFY(mw->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(mw->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    // Changing the flags of a shown window with setWindowFlags() hides it in Qt, so the window has
    // to be shown again after the switch. The native window's flags are checked as well because
    // the widget's flags alone do not prove that the window below followed.
    QVERIFY(mw->isVisible());
    ontop->click(); // unticking keeps it on top while the program runs
    mw->resize(mw->size() + QSize(10, 10));
    QVERIFY(mw->windowFlags() & Qt::WindowStaysOnTopHint);
}

// Changes settings of several kinds, closes the window, reads the file back and starts a second
// program from it. The values differ from the defaults where possible, so a field that was not
// written is noticed.
void TestGui::shutdownSavesEverything()
{
    Window w;
    QVERIFY(w.open(kAccount + "\r\n[ColumnHeaders]\r\n3=1000\r\n"));
    MainWindow* mw = w.window.get();
    w.window->selectTab(MainWindow::SearchTab);
    // Seven list positions in the order maxresult, compare1, speed, compare2, br, compare3, fre.
    // They are indexes and not values: 13 comes back below as the current index of the maxresult
    // box.
    w.core->driver().setOptions({13, 1, 8, 2, 5, 3, 2});
    w.core->setsearchhistory("saved words");
    w.list()->header()->resizeSection(0, Twips::toPixelsX(2160, mw));
    mw->move(30, 40);
    // The move is waited for, as closing before it has taken effect would save the old position.
    QTRY_COMPARE(mw->pos(), QPoint(30, 40));
    const QSize size = mw->size();

    // close() returns true when the window accepted it. The file is read in the next line without
    // waiting, so the saving must be finished when close() returns.
    QVERIFY(mw->close());
    const QByteArray ini = readFile(w.iniPath());
    const ConfigValues saved = ConfigStore::load(w.home.path());
    QCOMPARE(saved.tname, QByteArray("tester"));
    QCOMPARE(saved.tpass, QByteArray("secret"));
    QCOMPARE(saved.lasttab, 1);
    QCOMPARE(saved.searchhistory[0], QByteArray("saved words"));
    QCOMPARE(saved.columnwidths[0], 2160);
    // This column was not touched, so its stored figure must survive as it was. Taken back from
    // pixels at 96 dots per inch it would be 990 or 1005 instead of 1000.
    QCOMPARE(saved.columnwidths[2], 1000);
    QCOMPARE(saved.maxresult, 13);
    QCOMPARE(saved.compare1, 1);
    QCOMPARE(saved.speed, 8);
    QCOMPARE(saved.compare2, 2);
    QCOMPARE(saved.br, 5);
    QCOMPARE(saved.compare3, 3);
    QCOMPARE(saved.fre, 2);
    // Position and size are optional in the settings. With -1 in place of an absent value the
    // comparison fails and does not read an empty optional.
    QCOMPARE(saved.left.value_or(-1), Twips::fromPixelsX(30, mw));
    QCOMPARE(saved.top.value_or(-1), Twips::fromPixelsY(40, mw));
    QCOMPARE(saved.width.value_or(-1), Twips::fromPixelsX(size.width(), mw));
    QCOMPARE(saved.height.value_or(-1), Twips::fromPixelsY(size.height(), mw));
    QVERIFY(ini.startsWith("[CFG]\r\nclosedlwind=0\r\n"));
    // The file holds the account's password, so nobody but the owner may read or write it. Qt
    // reports the rights of the owner and of the current user separately, hence four flags for two
    // rights.
    QVERIFY(QFile::permissions(w.iniPath()) == (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadUser | QFileDevice::WriteUser));
    QVERIFY(!mw->tray()->isVisible());

    // A second start restores what was saved.
    Window again;
    // The saved bytes go into a second folder, so the two programs do not write to the same file.
    QVERIFY(again.open(ini));
    QCOMPARE(again.window->currentTab(), 1);
    QCOMPARE(again.child<QComboBox>("maxresult")->currentIndex(), 13);
    // mw belongs to the first window, which is closed but not destroyed, and serves here to give
    // the screen's resolution.
    QCOMPARE(again.list()->header()->sectionSize(0), Twips::toPixelsX(2160, mw));
    QCOMPARE(again.window->size(), size);
    // Closing it unchanged writes the same file: nothing drifts through pixel rounding.
    QVERIFY(again.window->close());
    QCOMPARE(readFile(again.iniPath()), ini);
}

// A preset method is no choice of the user's: what is saved while it is selected are the
// user's own bitrate and frequency options, so the next start in "Normal Search" sends
// exactly those and no hidden preset.
void TestGui::presetMethodIsNotSavedAsTheUsersOptions_data()
{
    // In the second row the 3 is a list position in both keys: compare2=3 stands for EQUAL TO and
    // br=3 for 192, as the expected clause shows.
    QTest::addColumn<QByteArray>("options"); // [Options] before the first start
    QTest::addColumn<QByteArray>("bitrate"); // the bitrate clause after the restart
    QTest::newRow("no own choice") << QByteArray() << QByteArray();
    QTest::newRow("own 192") << QByteArray("[Options]\r\ncompare2=3\r\nbr=3\r\n")
                             << QByteArray(" BITRATE \"EQUAL TO\" \"192\"");
}

void TestGui::presetMethodIsNotSavedAsTheUsersOptions()
{
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, bitrate);
    Window w;
    QVERIFY(w.open(kAccount + options));
    auto* method = w.child<QComboBox>("search_method_switch");
    w.window->selectTab(MainWindow::SearchTab);
    // Picked straight from the list: stepping through "Wordlist Search" would clear them.
    method->setCurrentIndex(2);
    // setCurrentIndex() does not send activated(), which Qt keeps for choices made by the user, so
    // the signal is sent by hand to stand for the pick.
    Q_EMIT method->activated(2);
    // Confirms that the preset is in force before closing. Without this the test would pass even
    // if the method had not been applied at all.
    QCOMPARE(SearchDriver::buildClauses(w.core->driver().form()).bitrate,
             QByteArray(" BITRATE \"EQUAL TO\" \"32\""));
    QVERIFY(w.window->close());

    Window again;
    QVERIFY(again.open(readFile(w.iniPath())));
    QCOMPARE(again.child<QComboBox>("search_method_switch")->currentText(),
             QStringLiteral("Normal Search"));
    const SearchDriver::Clauses clauses = SearchDriver::buildClauses(again.core->driver().form());
    QCOMPARE(clauses.bitrate, bitrate);
    // Empty in both rows, since neither sets a frequency of its own. The 32000 Hz that method 2
    // presets would appear here if it had been saved.
    QCOMPARE(clauses.frequency, QByteArray());
}

// "Servers at once" shows what [Options] holds, and the user's pick is what the next start
// finds there and searches with.
void TestGui::serversAtOnceRoundTripsThroughTrwIni()
{
    Window w;
    QVERIFY(w.open(kAccount + "[Options]\r\nparallel=5\r\n"));
    // The box has a range of 1 to 32, so at least one server is asked at a time.
    auto* servers = w.child<QSpinBox>("parallel");
    QCOMPARE(servers->value(), 5);
    QCOMPARE(servers->minimum(), 1);
    QCOMPARE(servers->maximum(), 32);
    QCOMPARE(w.core->driver().parallel(), 5);
    w.window->selectTab(MainWindow::SearchTab);
    // The spin box sits in the advanced panel and takes typed keys reliably once that panel is
    // open.
    QTest::mouseClick(w.child<QToolButton>("Command7"), Qt::LeftButton);
    QTRY_VERIFY(servers->isVisible());
    // Selecting the old value lets the typed digits replace it. Otherwise they would be added to
    // the 5, and a number such as 512 lies outside the range.
    servers->selectAll();
    QTest::keyClicks(servers, QStringLiteral("12"));
    // The driver already has the new number, with no Enter and no change of focus in between.
    QCOMPARE(w.core->driver().parallel(), 12);
    QVERIFY(w.window->close());
    QVERIFY(readFile(w.iniPath()).contains("\r\nparallel=12\r\n"));

    Window again;
    QVERIFY(again.open(readFile(w.iniPath())));
    QCOMPARE(again.child<QSpinBox>("parallel")->value(), 12);
    QCOMPARE(again.core->driver().parallel(), 12);
}

// Supplies main(), creates the QApplication that the widgets need and runs the slots of TestGui.
// The moc output is included below because a class with Q_OBJECT defined in a source file needs
// its meta-object code in the same translation unit.
QTEST_MAIN(TestGui)
#include "tst_gui.moc"
