// SPDX-License-Identifier: GPL-3.0-or-later

// What the main window tells the user where it used to stay silent or say the wrong
// thing: an empty server list, a banner link without a browser, Apply, a download folder
// that is gone. Driven offscreen, controls found by name.
#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/messages/messagelog.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverlist.h"
#include "client/ui/banner/bannerview.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/mainwindow.h"
#include "client/ui/search/resultview.h"
#include "client/ui/search/searchpage.h"
#include "client/ui/servers/addserverform.h"
#include "common/datafolder.h"
#include "testfiles.h"
#include "widgetlookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Drives the real main window against a throwaway home folder and compares the exact status, log,
// label and dialog texts with what the user should read. Each test builds a Window, whose open()
// seeds TRW.ini and perhaps servers.ini before the application starts; it then presses controls by
// object name and reads the result from the status panel, the rows in memory or the files on disk.
// Those last two are checked apart, because a row can be in the list without being saved. Tests
// share no Window, but TRW_HOME is process-wide and is set anew by each open().
const QByteArray kAccount = "[CFG]\r\ntname=tester\r\ntpass=secret\r\n";

// The member order matters: members are destroyed in reverse, so the main window goes before the
// application it was built from, and the temporary folder is removed last, when neither can still
// use it.
struct Window
{
    QTemporaryDir home;
    std::unique_ptr<TrawlerApp> app;
    ClientCore* core = nullptr;
    std::unique_ptr<MainWindow> window;

    // Returns false at the first step that fails, so callers wrap it in QVERIFY. With `servers`
    // left empty no servers.ini is written at all, which is the state the test of an empty list
    // starts from.
    bool open(const QByteArray& trwIni, const QByteArray& servers = {})
    {
        if (!home.isValid()) return false;
        if (!writeFile(home.filePath(u"TRW.ini"_s), trwIni)) return false;
        if (!servers.isEmpty() && !writeFile(home.filePath(u"servers.ini"_s), servers))
            return false;
        // Has to come before ResolveAppDir(), and the files above before TrawlerApp, so that the
        // application starts in this folder with its settings already there.
        qputenv("TRW_HOME", QFile::encodeName(home.path()));
        app = std::make_unique<TrawlerApp>(ResolveAppDir());
        core = &app->core();
        window = buildMainWindow(*app);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    template <typename T> T* child(const char* name) const
    {
        // The leading :: picks the lookup from widgetlookup.h; an unqualified name would find this
        // member instead.
        return ::child<T>(window.get(), name);
    }
    QString status() const { return window->statusPanelText(1); }
    // Reads the file afresh on each call, so a test sees what has reached the disk and not the
    // settings held in memory.
    QByteArray ini() const { return readFile(home.filePath(u"TRW.ini"_s)); }
    QList<ServerRow> rows() const { return core->servers().rows(); }
};

// Opens the form as a user does, by way of the Options tab. Gives null if the form was not created
// or did not get onto the screen in time, so callers check it before use.
AddServerForm* openAddServer(const Window& w)
{
    w.window->selectTab(MainWindow::OptionsTab);
    w.child<QPushButton>("cmd_addserver")->click();
    auto* form = w.window->findChild<AddServerForm*>(u"addserverform"_s);
    if (form && !QTest::qWaitForWindowExposed(form)) return nullptr;
    return form;
}

} // namespace

class TstGuiSays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and data row, also when a failed check has
    // returned early, so a box left open does not reach into the next test.
    void cleanup()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(top) || qobject_cast<QFileDialog*>(top)) top->close();
    }

    void searchWithoutServersPointsToTheList();
    void addServerChecksTheRowAsTheFileReaderDoes_data();
    void addServerChecksTheRowAsTheFileReaderDoes();
    void addServerAppendsAndCloses();
    void loadListReplacesTheRowsAndKeepsThemOnFailure();
    void bannerLinkWithoutBrowserSaysSo();
    void applyTakesOnTopBothWaysAndReachesTheEngine();
    void saveAndApplySaysSo();
    void missingFolderIsNamedAndOffered_data();
    void missingFolderIsNamedAndOffered();
};

// The search refuses as the windowless form does, names the file and where to fill it;
// no history entry, nothing contacted.
void TstGuiSays::searchWithoutServersPointsToTheList()
{
    Window w;
    QVERIFY(w.open(kAccount));
    w.window->selectTab(MainWindow::SearchTab);
    auto* box = w.child<QComboBox>("txt_searchfield");
    box->setEditText(u"song"_s);
    // The key goes to the line edit inside the combo box, which exists only while the box is
    // editable.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    const QString file = QDir::toNativeSeparators(w.home.filePath(u"servers.ini"_s));
    QCOMPARE(
        w.status(),
        u"No servers in %1: nothing to search. Add some under Options, Serverlist."_s.arg(file));
    QVERIFY(!w.core->driver().searching());
    QVERIFY(w.core->searchHistoryEntries().isEmpty());
}

// Each row gives what is typed into the two fields and the full text of the refusal, which is
// compared word for word.
void TstGuiSays::addServerChecksTheRowAsTheFileReaderDoes_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("problem");
    QTest::newRow("no port") << u"server.example"_s << u"Net"_s
                             << u"\"server.example\" has no \":port\"; a server line reads "
                                "host:port|network"_s;
    QTest::newRow("port out of range")
        << u"1.2.3.4:70000"_s << QString()
        << u"the port \"70000\" of \"1.2.3.4:70000\" is not between 1 and 65535"_s;
    QTest::newRow("no host") << u":8888"_s << QString()
                             << u"\":8888\" has no host before the \":\""_s;
    QTest::newRow("empty") << QString() << u"Net"_s
                           << u"the line is empty; a server line reads host:port|network"_s;
    // Read back, a second "|" would cut the network short.
    QTest::newRow("bar in the network")
        << u"1.2.3.4:8888"_s << u"A|B"_s
        << u"a server line holds one \"|\", between host:port and network"_s;
    // The bar is reported ahead of the port: the part after the colon is "8888|X", yet the
    // expected reason is the second "|", not a bad number.
    QTest::newRow("bar in the address")
        << u"1.2.3.4:8888|X"_s << QString()
        << u"a server line holds one \"|\", between host:port and network"_s;
    // U+2603 lies above U+00FF, the last Latin-1 character, so it has no single byte to be written
    // as.
    QTest::newRow("beyond Latin-1")
        << u"1.2.3.4:8888"_s << u"Netz \u2603"_s
        << u"the servers only take Western European (Latin-1) characters"_s;
}

// A refused row stays out of the list; the form stays open with the reason and what was
// typed, so it can be mended.
void TstGuiSays::addServerChecksTheRowAsTheFileReaderDoes()
{
    QFETCH(QString, address);
    QFETCH(QString, network);
    QFETCH(QString, problem);
    Window w;
    QVERIFY(w.open(kAccount, "10.0.0.1:8888|Old\r\n"));
    AddServerForm* form = openAddServer(w);
    QVERIFY(form);
    form->addressField()->setText(address);
    form->networkField()->setText(network);
    child<QPushButton>(form, "cmd_add")->click();
    QCOMPARE(form->problemText(), problem);
    QVERIFY(form->isVisible());
    QCOMPARE(form->addressField()->text(), address);
    // The reason gets room of its own: the fields keep their height.
    QTRY_VERIFY(form->addressField()->height() >= form->addressField()->sizeHint().height());
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    QCOMPARE(w.rows(), (QList<ServerRow>{{"10.0.0.1:8888", "Old"}}));
    QTest::keyClick(form, Qt::Key_Escape);
    // Polls while events run, since a closed form may be deleted only once control is back in the
    // event loop.
    QTRY_VERIFY(!w.window->findChild<AddServerForm*>(u"addserverform"_s));
    QCOMPARE(w.rows().size(), 1);
}

void TstGuiSays::addServerAppendsAndCloses()
{
    Window w;
    QVERIFY(w.open(kAccount, "10.0.0.1:8888|Old\r\n"));
    AddServerForm* form = openAddServer(w);
    QVERIFY(form);
    // A second click brings back the form that is open instead of another one.
    w.child<QPushButton>("cmd_addserver")->click();
    QCOMPARE(w.window->findChildren<AddServerForm*>().size(), 1);
    // Set up after the form is open, so the count of one below covers just what adding the server
    // logs.
    QSignalSpy lines(&w.core->log(), &MessageLog::lineAdded);
    QTest::keyClicks(form->addressField(), u" 127.0.0.1:7777 "_s);
    QTest::keyClicks(form->networkField(), u"Home Net"_s);
    QTest::keyClick(form->networkField(), Qt::Key_Return); // the default button
    QTRY_VERIFY(!w.window->findChild<AddServerForm*>(u"addserverform"_s));
    QCOMPARE(w.rows(),
             (QList<ServerRow>{{"10.0.0.1:8888", "Old"}, {"127.0.0.1:7777", "Home Net"}}));
    QCOMPARE(lines.size(), 1);
    // A spy entry is the argument list of one signal: the first first() takes the emission, the
    // second its only needed argument, the logged line.
    QCOMPARE(lines.first().first().value<MessageLog::Line>().text,
             "<STAT>Added 127.0.0.1:7777 to the Serverlist (\"Save to Disk\" keeps it)."_ba);
    // Kept in memory until "Save to Disk", as a downloaded list is.
    QCOMPARE(readFile(w.home.filePath(u"servers.ini"_s)), "10.0.0.1:8888|Old\r\n"_ba);
    w.child<QPushButton>("Command2")->click();
    QCOMPARE(readFile(w.home.filePath(u"servers.ini"_s)),
             "10.0.0.1:8888|Old\r\n127.0.0.1:7777|Home Net\r\n"_ba);
}

void TstGuiSays::loadListReplacesTheRowsAndKeepsThemOnFailure()
{
    Window w;
    QVERIFY(w.open(kAccount, "10.0.0.1:8888|Old\r\n"));
    w.window->selectTab(MainWindow::OptionsTab);
    QTemporaryDir other;
    const QString list = other.filePath(u"friends.ini"_s);
    // The second line has no port. It is still loaded and counted, giving two rows, and is then
    // reported by its line number in an entry of its own.
    QVERIFY(writeFile(list, "1.2.3.4:8888|NetA\r\nnoport|NetB\r\n"));
    QSignalSpy lines(&w.core->log(), &MessageLog::lineAdded);

    w.child<QPushButton>("cmd_loadlist")->click();
    auto* dialog = w.window->findChild<QFileDialog*>(u"serverlistdialog"_s);
    QVERIFY(dialog && dialog->isVisible());
    // Emitting the signal by hand stands for picking a file. It does not by itself close the
    // dialog, so the same pointer serves again for gone.ini below.
    Q_EMIT dialog->fileSelected(list);
    QCOMPARE(w.rows(), (QList<ServerRow>{{"1.2.3.4:8888", "NetA"}, {"noport", "NetB"}}));
    const QByteArray shown = QFile::encodeName(QDir::toNativeSeparators(list));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).first().value<MessageLog::Line>().text,
             "<STAT>2 Servers loaded from " + shown + " (\"Save to Disk\" keeps them).");
    QVERIFY(lines.at(1).first().value<MessageLog::Line>().text.startsWith(
        "<ERR>" + shown + ", line 2: \"noport\" has no \":port\""));

    // A file that cannot be read leaves the rows and says why, under the list too.
    lines.clear();
    QVERIFY(w.child<QLabel>("serverlistnote")->isHidden());
    Q_EMIT dialog->fileSelected(other.filePath(u"gone.ini"_s));
    QCOMPARE(w.rows().size(), 2);
    QCOMPARE(lines.size(), 1);
    const QByteArray failure = lines.first().first().value<MessageLog::Line>().text;
    QVERIFY2(failure.startsWith(
                 "<ERR>Could not read " +
                 QFile::encodeName(QDir::toNativeSeparators(other.filePath(u"gone.ini"_s))) + ": "),
             failure.constData());
    // mid(5) drops the five characters of "<ERR>"; the label shows the rest of the log line
    // unchanged.
    QCOMPARE(w.child<QLabel>("serverlistnote")->text().toLatin1(), failure.mid(5));
    QVERIFY(!w.child<QLabel>("serverlistnote")->isHidden());
}

void TstGuiSays::bannerLinkWithoutBrowserSaysSo()
{
    Window w;
    QVERIFY(w.open(kAccount));
    BannerView* banner = w.window->findChild<SearchPage*>()->banner();
    // Replaces the hook that hands a link to the system with one that reports failure, so the test
    // starts no browser whatever is installed.
    banner->openExternally = [](const QUrl&) { return false; };
    Q_EMIT banner->anchorClicked(QUrl(u"https://example.org/page"_s));
    QCOMPARE(w.status(), u"No web browser could be started for https://example.org/page"_s);
}

// Apply puts the window on top and takes it off again; the engine's options, which it
// reads from TRW.ini only, go into the file at once, the rest of the file stays.
void TstGuiSays::applyTakesOnTopBothWaysAndReachesTheEngine()
{
    Window w;
    // The extra section is there to show that Apply changes single keys and does not write the
    // file anew from the options alone.
    QVERIFY(w.open(kAccount + "[SearchHistory]\r\n1=kept\r\n"));
    MainWindow* mw = w.window.get();
    mw->selectTab(MainWindow::OptionsTab);
    auto* apply = w.child<QPushButton>("Command4");
    w.child<QCheckBox>("ontop")->click();
    w.child<QCheckBox>("ontop2")->click();
    w.child<QCheckBox>("mindltotray")->click();
    apply->click();
    QVERIFY(mw->windowFlags() & Qt::WindowStaysOnTopHint);
    // The widget's flags alone could be right while the native window kept its old ones, so the
    // QWindow behind it is asked too.
    QVERIFY(mw->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w.status(), u"Options applied."_s);
    const QByteArray ini = w.ini();
    // The line break before "ontop" ties the match to the start of a line, so a longer key that
    // merely ends in the same letters cannot satisfy it.
    QVERIFY2(ini.contains("ontop2=1\r\n") && ini.contains("mindltotray=1\r\n") &&
                 ini.contains("\r\nontop=1\r\n"),
             ini.constData());
    QVERIFY(ini.contains("1=kept\r\n"));

    w.child<QCheckBox>("ontop")->click();
    apply->click();
    QVERIFY(!(mw->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!(mw->windowHandle()->flags() & Qt::WindowStaysOnTopHint));
    // Changing the flags of a shown QWidget hides it, so the window has to be shown again after
    // Apply or it would vanish from the user's screen.
    QVERIFY(mw->isVisible());
    QVERIFY(w.ini().contains("\r\nontop=0\r\n"));
}

void TstGuiSays::saveAndApplySaysSo()
{
    Window w;
    QVERIFY(w.open(kAccount));
    w.window->selectTab(MainWindow::OptionsTab);
    w.child<QCheckBox>("nomotd")->click();
    w.child<QPushButton>("Command3")->click();
    QCOMPARE(w.status(), u"Options saved to TRW.ini and applied."_s);
    QVERIFY(w.ini().contains("nomotd=1\r\n"));

    // TRW.ini replaced by a folder: nothing can be written, and the line says so.
    QVERIFY(QFile::remove(w.home.filePath(u"TRW.ini"_s)));
    // The file has to be removed first, as a folder cannot be made under a name in use. A folder
    // called TRW.ini then makes writing fail without relying on file permissions.
    QVERIFY(QDir(w.home.path()).mkdir(u"TRW.ini"_s));
    w.child<QPushButton>("Command3")->click();
    QCOMPARE(w.status(), u"Options applied; TRW.ini could not be saved (see Messages)."_s);
    w.child<QPushButton>("Command4")->click();
    // Apply alone words the failure differently from Command3: the window has taken the options,
    // but the engine reads them from the file, which could not be written.
    QCOMPARE(w.status(),
             u"Options applied here; the download engine keeps the old ones (see Messages)."_s);
}

void TstGuiSays::missingFolderIsNamedAndOffered_data()
{
    // Holds the object name of the button; the cancel row leaves it empty because that button is
    // found as QMessageBox::Cancel instead.
    QTest::addColumn<QString>("answer"); // the button pressed
    QTest::newRow("create it") << u"cmd_createfolder"_s;
    QTest::newRow("choose another") << u"cmd_choosefolder"_s;
    QTest::newRow("cancel") << QString();
}

// The folder on the Options tab was removed: the Options page marks it, a download names
// it and asks; creating it or choosing another hands the same file off there.
void TstGuiSays::missingFolderIsNamedAndOffered()
{
    QFETCH(QString, answer);
    QTemporaryDir work;
    // Neither "gone" nor "deeper" exists, so creating the folder has to make both levels.
    const QString gone = work.filePath(u"gone/deeper"_s);
    const QString other = work.filePath(u"other"_s);
    QVERIFY(QDir().mkpath(other));
    Window w;
    // Appended straight after the account lines, so the key still belongs to the [CFG] section.
    QVERIFY(w.open(kAccount + "savepath=" + QFile::encodeName(gone) + "\r\n"));
    // Points to a file that does not exist: the hand-off runs up to the engine's start and ends in
    // a known error box, with no process launched.
    w.window->handoff().enginePath = work.filePath(u"no-engine"_s);
    w.window->selectTab(MainWindow::OptionsTab);
    QVERIFY(!w.child<QLabel>("lbl_dldirmissing")->isHidden());
    w.window->selectTab(MainWindow::SearchTab);

    ResultBuffer& buffer = w.core->buffer();
    buffer.AddToResultBuffer("\"C:\\song.mp3\" 5", "song.mp3", "5", "128", "44100", "3:00", "bob",
                             "Cable", "127.0.0.1:8888");
    w.core->results().addrespondtolist(buffer, false);
    w.window->startdownload(0);

    auto* box = w.window->findChild<QMessageBox*>(u"missingFolderBox"_s);
    QVERIFY(box && box->isVisible());
    // startdownload() has returned with the question still open, and the box must not block the
    // whole application.
    QVERIFY(!box->isModal() || box->windowModality() != Qt::ApplicationModal);
    QVERIFY(box->text().contains(QDir::toNativeSeparators(gone)));
    // The folder is asked about before the engine is looked for; otherwise the missing engine
    // would already have been reported here.
    QVERIFY(!w.window->findChild<QMessageBox*>(u"handoff_error"_s));
    // A second try while the question is open asks nothing more.
    w.window->startdownload(0);
    QCOMPARE(w.window->findChildren<QMessageBox*>(u"missingFolderBox"_s).size(), 1);

    QString folder;
    if (answer.isEmpty()) {
        box->button(QMessageBox::Cancel)->click();
        QVERIFY(!QFileInfo::exists(gone));
        return;
    }
    // The temporary byte array lives until the end of the whole statement, so the pointer from
    // constData() is valid during the lookup.
    child<QPushButton>(box, answer.toLatin1().constData())->click();
    if (answer == u"cmd_createfolder"_s) {
        folder = gone;
        QVERIFY(QFileInfo(gone).isDir());
        QVERIFY(w.child<QLabel>("lbl_dldirmissing")->isHidden());
    } else {
        folder = other;
        QCOMPARE(w.window->currentTab(), int(MainWindow::OptionsTab));
        auto* dialog = w.window->findChild<QFileDialog*>(u"dldirdialog"_s);
        QVERIFY(dialog && dialog->isVisible());
        Q_EMIT dialog->fileSelected(other);
        QCOMPARE(w.child<QLineEdit>("dldir")->text(), QDir::toNativeSeparators(other));
        QVERIFY(w.child<QLabel>("lbl_dldirmissing")->isHidden());
        // Choosing another folder must not create the missing one on the way.
        QVERIFY(!QFileInfo::exists(gone));
    }
    // The same download, now where the folder is; only the engine is missing here.
    QVERIFY(QFile::exists(folder + u"/song.mp3.TRW"_s));
    // This box proves that the download went on by itself after the answer, as startdownload() is
    // not called again.
    auto* engineBox = w.window->findChild<QMessageBox*>(u"handoff_error"_s);
    QVERIFY(engineBox);
    QVERIFY(engineBox->text().startsWith(u"Could not find 'trwdownload'"_s));
}

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstGuiSays)
#include "tst_gui_says.moc"
