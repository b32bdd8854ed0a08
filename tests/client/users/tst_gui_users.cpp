// SPDX-License-Identifier: GPL-3.0-or-later

// The user file browser and whois windows driven offscreen from the main window's result
// list, against the scriptable Napster server on 127.0.0.1.
#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/settings/configstore.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/mainwindow.h"
#include "client/ui/search/resultview.h"
#include "client/ui/users/filebrowserwindow.h"
#include "client/ui/users/whoiswindow.h"
#include "client/users/browselistmodel.h"
#include "client/users/filebrowser.h"
#include "client/users/whoisquery.h"
#include "closedport.h"
#include "napserver.h"
#include "testfiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Fills just the three fields these tests compare; the others keep the defaults of SharedFile.
NapServer::SharedFile shared(const QByteArray& nick, const QByteArray& path, qint64 size)
{
    NapServer::SharedFile file;
    file.nick = nick;
    file.path = path;
    file.size = size;
    return file;
}

// A main window over a fresh data folder, with result rows found on `server`.
struct Window
{
    // Declared first and so destroyed last: members go in reverse order, which takes the window
    // down before the app behind it, and both before the data folder is deleted.
    QTemporaryDir home;
    std::unique_ptr<TrawlerApp> app;
    // Borrowed from `app` and null until open() has built it, so addRow() needs a successful
    // open() first.
    ClientCore* core = nullptr;
    std::unique_ptr<MainWindow> window;

    // `extraIni` is put straight after the last [CFG] key. Plain "key=value" lines therefore land
    // in [CFG], while a text that begins with a section header starts a section of its own.
    // Returns false when the folder, the ini file or the window cannot be made ready, so callers
    // wrap it in QVERIFY.
    bool open(const QByteArray& extraIni = {}, const QByteArray& searchNick = "searcher")
    {
        // With sameuser=0 and a second name and password for downloads, a login with the wrong
        // account shows up in what the server received.
        if (!home.isValid() ||
            !writeFile(home.filePath(u"TRW.ini"_s), "[CFG]\r\ntname=" + searchNick +
                                                        "\r\ntpass=secret\r\nsameuser=0\r\n"
                                                        "dlname=downloader\r\ndlpass=other\r\n" +
                                                        extraIni))
            return false;
        // Has to be set before ResolveAppDir() runs, so that the app is built over this folder.
        // The variable belongs to the whole process, and each open() overwrites the one before.
        qputenv("TRW_HOME", QFile::encodeName(home.path()));
        app = std::make_unique<TrawlerApp>(ResolveAppDir());
        core = &app->core();
        window = buildMainWindow(*app);
        window->show();
        // Later steps click at pixel positions and read widths, which need a window that is really
        // on screen.
        return QTest::qWaitForWindowExposed(window.get());
    }

    // The first argument is the key of the row, the quoted path followed by the size: "x.mp3"
    // gives "C:\x.mp3" 100 with the quotes around the path. The size is fixed at 100, so rows that
    // should differ need different names.
    void addRow(const QByteArray& name, const QByteArray& user, const QByteArray& server)
    {
        ResultBuffer& buffer = core->buffer();
        buffer.AddToResultBuffer("\"C:\\" + name + "\" 100", name, "100", "128", "44100", "3:00",
                                 user, "Cable", server);
        core->results().addrespondtolist(buffer, false);
    }

    // Selects `row` and picks `entry` from the result list's menu.
    void pick(int row, const char* entry)
    {
        ResultView* list = window->resultList();
        // The current row is what the menu entry acts on, so it is set before the menu is prepared
        // and the action triggered.
        list->setCurrentIndex(list->model()->index(row, 0));
        list->prepareMenu();
        list->menuAction(QLatin1String(entry))->trigger();
    }

    // The user windows are children of the main window, which is how findChildren() reaches them.
    // Hidden ones are left out, so a window that was closed but not yet deleted does not count.
    template <class T> QList<T*> openWindows() const
    {
        QList<T*> out;
        for (T* w : window->findChildren<T*>())
            if (w->isVisible()) out << w;
        return out;
    }
};

// Gives the host:port text a result row carries. The server must be listening already, or there is
// no port to name.
QByteArray address(const NapServer& server)
{
    return "127.0.0.1:" + QByteArray::number(server.port());
}

// Reads the display text in the model's row order, so a comparison with it checks sorting as well
// as content.
QStringList column(const QTreeView* view, int column)
{
    QStringList out;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        out << view->model()->index(row, column).data().toString();
    return out;
}

} // namespace

// Each test builds its own server and its own Window, so none depends on another or on their
// order. The usual path is a result row from addRow(), a window opened on row 0 through the menu
// or directly through MainWindow, and then a wait. The QTRY_ macros keep the event loop turning
// while they wait, and the answers from the network arrive in that time.
class TestGuiUsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void browseUserFilesOpensAListingWindow();
    void browserSortsByHeaderAndDownloadsOnDoubleClick();
    void browserErrorStaysOpen();
    void whoisUserShowsTheRecordAndPing();
    void whoisErrorShowsTheBox();
    void userWindowsSayWhyTheyFailed_data();
    void userWindowsSayWhyTheyFailed();
    void twentyWindowsOfEachKind();
};

void TestGuiUsers::browseUserFilesOpensAListingWindow()
{
    NapServer server;
    // The names are out of alphabetical order on purpose: the list must show them as they arrived
    // until a header is clicked.
    server.files = {shared("sharer", "C:\\mp3\\b song.mp3", 9),
                    shared("Sharer", "C:\\mp3\\case.mp3", 5),
                    shared("sharer", "C:\\mp3\\a song.mp3", 4000000)};
    QVERIFY(server.listen());
    Window w;
    // The widths are in twips, 1440 to the inch. Key 1 at 1440 gives a name column of four inches,
    // 384 pixels at 96 dpi; key 2 at 720 gives half an inch, 48 pixels.
    QVERIFY(w.open("[ColumnHeaders]\r\n1=1440\r\n2=720\r\n"));
    // Connected before the browse starts, so the disconnect cannot slip by unseen.
    QSignalSpy gone(&server, &NapServer::clientDisconnected);
    w.addRow("found.mp3", "sharer", address(server));
    w.pick(0, "brwfiles");

    // Looked up without waiting: the menu entry must have opened the window by the time trigger()
    // returns, whatever the connection does later.
    const QList<FileBrowserWindow*> open = w.openWindows<FileBrowserWindow>();
    QCOMPARE(open.size(), 1);
    FileBrowserWindow* hotlist = open.first();
    QVERIFY(hotlist->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(hotlist->windowFlags().testFlag(Qt::Tool));
    // Only the close button of the shared title strip.
    QVERIFY(!hotlist->titleStrip()->button(0)->isHidden());
    QVERIFY(hotlist->titleStrip()->button(1)->isHidden());
    QVERIFY(hotlist->titleStrip()->button(2)->isHidden());
    // "Sharer" is "sharer" to the server, and so to the list.
    QTRY_COMPARE(hotlist->statusText(), u"Finished! (3 Files found)"_s);
    QCOMPARE(hotlist->titleStrip()->title(), u"Hotlist - [sharer]"_s);
    auto* list = hotlist->findChild<QTreeView*>(u"list_results"_s);
    QVERIFY(list);
    QCOMPARE(list->toolTip(), u"DoubleClick at Filename to Download"_s);
    QCOMPARE(column(list, 0), (QStringList{u"b song.mp3"_s, u"case.mp3"_s, u"a song.mp3"_s}));
    // 4000000 bytes are 3906.25 kb. Divided by 1000 that is 3.906, and the expected text cuts it
    // after two decimals instead of rounding to 3.91.
    QCOMPARE(column(list, 1), (QStringList{u"9 bytes"_s, u"5 bytes"_s, u"3.90 mb"_s}));
    QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), u"Filesize"_s);
    // Widths from [ColumnHeaders]: the name four times key 1, then key 2, then defaults.
    QCOMPARE(list->header()->sectionSize(0), list->logicalDpiX() * 4);
    QCOMPARE(list->header()->sectionSize(1), list->logicalDpiX() / 2);
    // Logged in with the search account, not the download one.
    const QList<NapServer::Received> logins = server.receivedOfType(2);
    // One login and one browse request (type 211) mean the window used a single session and did
    // not retry.
    QCOMPARE(logins.size(), 1);
    QVERIFY(logins.first().payload.startsWith("searcher secret "));
    QCOMPARE(server.receivedOfType(211).size(), 1);
    // The list is complete, so the connection is gone.
    QTRY_COMPARE(gone.size(), 1);

    // The close button destroys the window.
    QPointer<FileBrowserWindow> guard(hotlist);
    QTest::mouseClick(hotlist->titleStrip()->button(0), Qt::LeftButton);
    // A QPointer turns null when its object is destroyed, so this proves deletion and not just
    // hiding. The wait allows for a deletion that is put off to a later turn of the event loop.
    QTRY_VERIFY(!guard);
}

void TestGuiUsers::browserSortsByHeaderAndDownloadsOnDoubleClick()
{
    NapServer server;
    server.files = {shared("sharer", "C:\\mp3\\b.mp3", 9), shared("sharer", "C:\\mp3\\a.mp3", 10),
                    shared("sharer", "C:\\mp3\\c.mp3", 100)};
    QVERIFY(server.listen());
    // Declared before the Window and so removed after it: the download folder and the engine stay
    // in place while the window lives.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    // The download folder is kept apart from the engine script and its output, so that an empty
    // folder below means no info file was written.
    QVERIFY(QDir(work.path()).mkdir(u"dl"_s));
    const QString folder = work.filePath(u"dl"_s);
    Window w;
    // This line falls into [CFG], where the download folder is read from.
    QVERIFY(w.open("savepath=" + QFile::encodeName(folder) + "\r\n"));
    // A stand-in engine that records the arguments it was started with.
    const QString argsFile = work.filePath(u"args"_s);
    const QString fake = work.filePath(u"trwdownload"_s);
    // The script writes its first two arguments with one blank between them and no line end, so
    // the file can be compared as a whole. The single quotes keep the output path one word for the
    // shell.
    QVERIFY(writeFile(fake, "#!/bin/sh\nprintf '%s %s' \"$1\" \"$2\" > '" +
                                QFile::encodeName(argsFile) + "'\n"));
    // A freshly written file is not executable, and the engine could not be started without the
    // owner's execute bit.
    QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    w.window->handoff().enginePath = fake;
    w.addRow("x.mp3", "sharer", address(server));
    FileBrowserWindow* hotlist = w.window->openHotlist(0);
    QVERIFY(hotlist);
    // The clicks below go to pixel positions, which are settled once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(hotlist));
    QTRY_COMPARE(hotlist->statusText(), u"Finished! (3 Files found)"_s);
    QTreeView* list = hotlist->list();
    // The default widths show every caption whole.
    for (int c = 1; c < BrowseListModel::ColumnCount; ++c)
        QVERIFY(list->header()->sectionSize(c) >= list->header()->sectionSizeHint(c));

    // "Filesize" sorts by bytes: 9 < 10 < 100, not "10 bytes" < "100 bytes" < "9 bytes".
    QHeaderView* header = list->header();
    // Five pixels inside the left edge of the size column and halfway down the header, in viewport
    // coordinates as mouseClick() expects them.
    const QPoint sizeHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
    QCOMPARE(column(list, 0), (QStringList{u"b.mp3"_s, u"a.mp3"_s, u"c.mp3"_s}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
    // The second click on the same header turns the order round. a.mp3 with its 10 bytes is in the
    // middle both ways, so row 1 below is a.mp3.
    QCOMPARE(column(list, 0), (QStringList{u"c.mp3"_s, u"a.mp3"_s, u"b.mp3"_s}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Without a selected row a double-click starts nothing.
    const QPoint secondRow = list->visualRect(list->model()->index(1, 0)).center();
    list->clearSelection();
    // Clearing the selection leaves the current index in place, so both are reset to get a state
    // with no row at all.
    list->setCurrentIndex(QModelIndex());
    QCOMPARE(hotlist->selectedRow(), -1);
    // With no row, downloadSelected() must return without writing an info file, and the empty
    // folder confirms it.
    QCOMPARE(hotlist->downloadSelected().infoFileWritten, false);
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());

    // The plain click selects the row again after the reset above; the double-click then starts
    // the download for it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, secondRow);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, secondRow);
    const QString infoFile = folder + u"/a.mp3.TRW"_s;
    // The script prints its arguments as it got them, so the double quotes around the path belong
    // to the second argument itself. The engine runs as a process of its own, hence the wait for
    // its output.
    QTRY_COMPARE(readFile(argsFile), "--save-beside \"" + QFile::encodeName(infoFile) + "\"");
    QCOMPARE(readFile(infoFile), QByteArray("[TRW Download]\r\nfilename=\"C:\\mp3\\a.mp3\" 10\r\n"
                                            "user=sharer\r\nserver=" +
                                            address(server) + "\r\n"));
    QVERIFY(!hotlist->findChild<QMessageBox*>(u"hotlist_error"_s));

    // An engine that cannot start shows the "Error" box.
    w.window->handoff().enginePath = work.filePath(u"none"_s);
    // The box is looked up directly after the double-click. It must exist when the handler returns
    // and must not block, as a box run with exec() would hold the test here.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, secondRow);
    auto* box = hotlist->findChild<QMessageBox*>(u"hotlist_error"_s);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), u"Error"_s);
    box->close();
}

void TestGuiUsers::browserErrorStaysOpen()
{
    const quint16 port = closedPort();
    // Zero would mean there is no port to use, and the rest would test nothing.
    QVERIFY(port);
    Window w;
    QVERIFY(w.open());
    w.addRow("x.mp3", "sharer", "127.0.0.1:" + QByteArray::number(port));
    FileBrowserWindow* hotlist = w.window->openHotlist(0);
    QVERIFY(hotlist);
    QTRY_COMPARE(hotlist->statusText(), u"Error!"_s);
    // A failure must not close the window, since the status and the reason are read from it.
    QVERIFY(hotlist->isVisible());
    QCOMPARE(hotlist->list()->model()->rowCount(), 0);
    QVERIFY(!hotlist->reasonText().isEmpty()); // what the connection said
}

void TestGuiUsers::whoisUserShowsTheRecordAndPing()
{
    NapServer server;
    // 90061 seconds are 86400 + 3600 + 60 + 1, one of each unit, so a mix-up between days, hours,
    // minutes and seconds would show.
    server.whois.insert("sharer", "sharer \"Elite\" 90061 \" #a \" \"Active\" 42 1 2 10 \"cl 1\"");
    // Gives the measured ping a known lower bound.
    server.pingDelayMs = 60;
    QVERIFY(server.listen());
    Window w;
    QVERIFY(w.open());
    w.addRow("x.mp3", "sharer", address(server));
    w.pick(0, "whoisuser_mnu");
    const QList<WhoisWindow*> open = w.openWindows<WhoisWindow>();
    QCOMPARE(open.size(), 1);
    WhoisWindow* whois = open.first();
    QVERIFY(whois->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Unlike the file browser, this window hides the close button of the strip too; it is closed
    // with Command1, as the end of the test does.
    QVERIFY(whois->titleStrip()->button(0)->isHidden());
    QCOMPARE(whois->titleStrip()->title(), u"Whois - [sharer]"_s);

    // The ping is the last value to arrive, so once field 9 ends in " ms" the nine fields of the
    // record are filled and can be read without another wait.
    QTRY_VERIFY(whois->valueLabel(9)->text().endsWith(u" ms"_s));
    // The order is that of the window, not of the record: the client name moves up to third place,
    // and the record's "1 2" after the 42 comes out as 2, then 1. The blanks around #a are kept.
    const QStringList expected = {u"Elite"_s, u"01 days 01 h 01 min. 01 sec."_s,
                                  u"cl 1"_s,  u" #a "_s,
                                  u"T3"_s,    u"Active"_s,
                                  u"42"_s,    u"2"_s,
                                  u"1"_s};
    QStringList shown;
    for (int field = 0; field < 9; ++field)
        shown << whois->findChild<QLabel*>(u"resp(%1)"_s.arg(field))->text();
    QCOMPARE(shown, expected);
    // Cuts the three characters of " ms", so "63 ms" becomes 63.
    const int ms = whois->valueLabel(9)->text().chopped(3).toInt();
    // At least the server's delay; the upper bound leaves room for a slow machine but still
    // catches a wrong unit.
    QVERIFY2(ms >= 60 && ms < 1000, qPrintable(whois->valueLabel(9)->text()));
    QCOMPARE(whois->frame()->title(), QString());
    // The theme's fonts are in place by now: no caption and no short value is cut.
    for (int field = 0; field < 10; ++field) {
        // Captions and values are found by object name, with the field number in brackets, so
        // these names must stay as they are.
        for (const QString& name : {u"caption(%1)"_s.arg(field), u"resp(%1)"_s.arg(field)}) {
            const auto* label = whois->findChild<QLabel*>(name);
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }
    }

    QPointer<WhoisWindow> guard(whois);
    QTest::mouseClick(whois->findChild<QPushButton*>(u"Command1"_s), Qt::LeftButton);
    QTRY_VERIFY(!guard);
}

void TestGuiUsers::whoisErrorShowsTheBox()
{
    NapServer server;
    // The server turns the login down with this text, which has to reach the box word for word.
    server.loginRefusal = "Invalid Password";
    QVERIFY(server.listen());
    Window w;
    QVERIFY(w.open());
    w.addRow("x.mp3", "sharer", address(server));
    WhoisWindow* whois = w.window->openWhois(0);
    QVERIFY(whois);
    QTRY_VERIFY(whois->errorBox());
    QCOMPARE(whois->errorBox()->windowTitle(), u"Whois error!"_s);
    QCOMPARE(whois->errorBox()->icon(), QMessageBox::Critical);
    QCOMPARE(whois->errorBox()->text(), u"Invalid Password"_s);
    // No record arrived, so all ten fields, the ping included, must still hold their starting
    // text.
    for (int field = 0; field < 10; ++field)
        QCOMPARE(whois->valueLabel(field)->text(), u"N/A"_s);
    whois->errorBox()->close();
}

void TestGuiUsers::userWindowsSayWhyTheyFailed_data()
{
    // The rows cover two sources of failure: a nick rejected locally, with an empty refusal, and a
    // login the server refuses, whose text is passed on as it is.
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<QByteArray>("refusal"); // the server's answer to the login
    QTest::addColumn<QString>("reason");
    QTest::newRow("a stored nick with a blank")
        << "demo user"_ba << QByteArray()
        << u"The Username \"demo user\" holds a blank: a nick is one word, without blanks or "
           "control characters."_s;
    // The tab is shown in the message as the four characters \x09, so the reader can see which
    // byte is meant.
    QTest::newRow("a nick with a control byte")
        << "demo\tuser"_ba << QByteArray()
        << u"The Username \"demo\\x09user\" holds a control character: a nick is one word, "
           "without blanks or control characters."_s;
    QTest::newRow("the server refuses the login") << "searcher"_ba
                                                  << "Invalid Password"_ba << u"Invalid Password"_s;
}

// "Error!" alone says nothing: both windows say what the logic knows.
void TestGuiUsers::userWindowsSayWhyTheyFailed()
{
    QFETCH(QByteArray, nick);
    QFETCH(QByteArray, refusal);
    QFETCH(QString, reason);
    NapServer server;
    server.loginRefusal = refusal;
    QVERIFY(server.listen());
    Window w;
    // The nick goes through the ini file like a stored one, so the whole way from the settings to
    // the message is covered.
    QVERIFY(w.open({}, nick));
    w.addRow("x.mp3", "sharer", address(server));

    FileBrowserWindow* hotlist = w.window->openHotlist(0);
    QVERIFY(hotlist);
    QTRY_COMPARE(hotlist->statusText(), u"Error!"_s);
    QCOMPARE(hotlist->reasonText(), reason);
    QVERIFY(hotlist->findChild<QLabel*>(u"stat_reason"_s)->isVisible());

    WhoisWindow* whois = w.window->openWhois(0);
    QVERIFY(whois);
    // The pointer is tested first because errorBox() is null until the failure arrives.
    QTRY_VERIFY(whois->errorBox() && whois->errorBox()->isVisible());
    QCOMPARE(whois->errorBox()->text(), reason);
    // The nick rule is kept before any server is contacted.
    if (refusal.isEmpty()) QCOMPARE(server.connectionCount(), 0);
    whois->errorBox()->close();
}

// Twenty of each kind at most; a closed one frees its slot for the next opening.
void TestGuiUsers::twentyWindowsOfEachKind()
{
    // No server is needed here: a failed window stays open, and an open window is what takes up a
    // slot.
    const quint16 port = closedPort();
    QVERIFY(port);
    Window w;
    QVERIFY(w.open());
    w.addRow("x.mp3", "sharer", "127.0.0.1:" + QByteArray::number(port));

    // Lets both kinds of window run through the same steps. The casts to QWidget* give the two
    // lambdas one return type.
    struct Kind
    {
        // Returns null when no slot is free.
        std::function<QWidget*()> open;
        const char* box;
        QString text;
    };
    const QList<Kind> kinds = {
        {[&] { return static_cast<QWidget*>(w.window->openHotlist(0)); }, "tooManyHotlistsBox",
         u"To many HotlistWindows Opened!"_s},
        {[&] { return static_cast<QWidget*>(w.window->openWhois(0)); }, "tooManyWhoisBox",
         u"To many WhoisWindows Opened!"_s},
    };
    for (const Kind& kind : kinds) {
        // QPointers, because the test closes windows and must see which ones are really gone.
        QList<QPointer<QWidget>> windows;
        for (int i = 0; i < MainWindow::kUserWindowSlots; ++i) {
            QWidget* opened = kind.open();
            QVERIFY(opened);
            windows << opened;
        }
        // Filling the last slot is still allowed, so no box may have appeared yet.
        QVERIFY(!w.window->findChild<QMessageBox*>(QLatin1String(kind.box)));
        // Each opens near the main window, one step down and right of the one before,
        // with the title window lists show; the browser shows every column whole.
        const QPoint corner = w.window->frameGeometry().topLeft();
        // The third window lies 56 pixels right of and 56 below the first, a manhattan distance of
        // 112, so the first one has to open close to the corner to keep all three under 300.
        for (int i = 0; i < 3; ++i) {
            QWidget* one = windows.at(i);
            QVERIFY(!one->windowTitle().isEmpty());
            QCOMPARE(one->windowTitle(), one->findChild<TitleStrip*>()->title());
            QVERIFY((one->pos() - corner).manhattanLength() < 300);
            if (i > 0) QCOMPARE(one->pos() - windows.at(i - 1)->pos(), QPoint(28, 28));
        }
        // The cast gives null for whois windows, which have no column list to check.
        if (auto* browser = qobject_cast<FileBrowserWindow*>(windows.first().data())) {
            QVERIFY(QTest::qWaitForWindowExposed(browser));
            const QHeaderView* head = browser->list()->header();
            const int last = head->count() - 1;
            // The right edge of the last column is its position plus its width; within the
            // viewport it needs no horizontal scrolling.
            QVERIFY(head->sectionViewportPosition(last) + head->sectionSize(last) <=
                    browser->list()->viewport()->width());
        }
        // One more than the slots allow: null comes back and the box is already there.
        QVERIFY(!kind.open());
        auto* box = w.window->findChild<QMessageBox*>(QLatin1String(kind.box));
        QVERIFY(box);
        QCOMPARE(box->text(), kind.text);
        QCOMPARE(box->windowTitle(), u"Error"_s);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        box->close();

        // A slot from the middle, so the next opening has to find a free one anywhere and not just
        // at the end.
        windows.at(7)->close();
        // The window must be destroyed, not just hidden, before the next opening is tried.
        QTRY_VERIFY(!windows.at(7));
        QWidget* reopened = kind.open();
        QVERIFY(reopened);
        // Closing one window frees exactly one slot, and the reopened window has taken it.
        QVERIFY(!kind.open());
        for (const QPointer<QWidget>& window : std::as_const(windows))
            if (window) window->close();
        // This window was never added to `windows`, so the loop above does not close it.
        reopened->close();
    }
}

// Widgets need the QApplication this macro creates. The moc include below it is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestGuiUsers)
#include "tst_gui_users.moc"
