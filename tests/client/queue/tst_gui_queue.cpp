// SPDX-License-Identifier: GPL-3.0-or-later

// The download manager, the global ignore window and advanced clear, driven offscreen
// through the main window: the result list's submenu, the manager's menus, the two small
// windows and what reaches the files.
#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/queue/downloadqueue.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/settings/configstore.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/twips.h"
#include "client/ui/ignore/advancedclearform.h"
#include "client/ui/ignore/globalignoreform.h"
#include "client/ui/mainwindow.h"
#include "client/ui/options/optionspage.h"
#include "client/ui/queue/downloadqueuewindow.h"
#include "client/ui/search/resultview.h"
#include "napserver.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Ends with a line break while still inside [CFG], so a test can append another key such as
// savepath= or globalignore= and have it read as part of the same section.
const QByteArray kAccount = "[CFG]\r\ntname=tester\r\ntpass=secret\r\n";
// Categories are numbered from 1 and each number names a section with that category's entries.
// Category 2 has an empty section on purpose, as several tests need a category with nothing in it.
// The list widget counts rows from 0, so music is category 1 and row 0.
const QByteArray kTwoCategories = "[QUERYNAMES]\r\n1=music\r\n2=video\r\n[1]\r\n"
                                  "1=\"C:\\kept\\old.mp3\" 77 10.0.0.1:8888 carol\r\n[2]\r\n";

// One window over a fresh data folder holding `trwIni` and, when given, `queue`.
struct Window
{
    // Members are destroyed in reverse order: the window goes first, then the app it was built on,
    // and the folder last. Moving this field down would delete the folder while the program still
    // runs over it.
    QTemporaryDir home;
    std::unique_ptr<TrawlerApp> app;
    // Borrowed from `app`, and null until open() has created the app.
    ClientCore* core = nullptr;
    std::unique_ptr<MainWindow> window;

    // Returns false at the first step that fails, so callers wrap it in QVERIFY. An empty `queue`
    // or `servers` leaves that file out altogether instead of writing an empty one;
    // closingTheMainWindowSavesTheQueue relies on this to show that there was no queue file
    // before.
    bool open(const QByteArray& trwIni, const QByteArray& queue = {},
              const QByteArray& servers = {})
    {
        if (!home.isValid()) return false;
        if (!writeFile(home.filePath(u"TRW.ini"_s), trwIni)) return false;
        if (!queue.isEmpty() && !writeFile(quePath(), queue)) return false;
        if (!servers.isEmpty() && !writeFile(home.filePath(u"servers.ini"_s), servers))
            return false;
        // Must come before ResolveAppDir(), which settles the folder for the new app. The variable
        // belongs to the whole process and is not put back, so each Window simply overwrites the
        // value left by the last one.
        qputenv("TRW_HOME", QFile::encodeName(home.path()));
        app = std::make_unique<TrawlerApp>(ResolveAppDir());
        core = &app->core();
        window = buildMainWindow(*app);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    QString quePath() const { return home.filePath(u"TRW.que"_s); }
    DownloadQueueWindow* query() const { return window->queryWindow(); }
    ResultView* list() const { return window->resultList(); }
    // Looked up by object name at each call, so the name is part of what the tests depend on.
    QMenu* submenu() const { return list()->findChild<QMenu*>(u"mnu_towichquery"_s); }

    // Rows straight into the result list, as the end of a server's turn puts them:
    // name, size, user, server.
    void addRows(const QList<QByteArrayList>& rows)
    {
        ResultBuffer& buffer = core->buffer();
        for (const QByteArrayList& r : rows)
            buffer.AddToResultBuffer("\"C:\\" + r[0] + "\" " + r[1], r[0], r[1], "128", "44100",
                                     "3:00", r[2], "Cable", r.value(3, "127.0.0.1:8888"));
        core->results().addrespondtolist(buffer, false);
    }
    // The result list's menu as it pops up with `row` selected.
    void openMenuOn(int row)
    {
        // A row of -1 gives an invalid index, so the menu is prepared with no current row. The
        // preparation also saves the queue, reads it back and rebuilds the submenu, which is why
        // some tests call this only to get the file written.
        list()->setCurrentIndex(list()->model()->index(row, 0));
        list()->prepareMenu();
    }
    QStringList submenuItems() const
    {
        QStringList items;
        for (const QAction* a : submenu()->actions())
            items << a->text();
        return items;
    }
    // In row order, so comparing the result with an expected list checks both which rows are left
    // and that their order is unchanged.
    QByteArrayList users() const
    {
        QByteArrayList out;
        for (int r = 0; r < core->results().rowCount(); ++r)
            out << core->results().text(r, ResultListModel::UserColumn);
        return out;
    }
};

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList shownNames(const DownloadQueueWindow* q)
{
    // Column 1 holds the file name. Only the entries of the chosen category are in this model, so
    // the result is empty while none is chosen, even if the queue holds files.
    QStringList out;
    const QAbstractItemModel* m = q->entryList()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 1).data().toString();
    return out;
}

// A small window's size in 1/1440 inch, grown only where its layout cannot do with less.
QSize classicSize(const QWidget* window, int widthTwips, int heightTwips)
{
    // At 96 dots per inch a pixel is 15 twips, so 8865 by 4665 becomes 591 by 311. expandedTo()
    // then takes the larger value for width and height separately, which lets the tests pass with
    // fonts that need more room.
    return QSize(Twips::toPixelsX(widthTwips, window), Twips::toPixelsY(heightTwips, window))
        .expandedTo(window->minimumSizeHint());
}

void selectEntry(DownloadQueueWindow* q, int row)
{
    q->entryList()->setCurrentIndex(q->entryList()->model()->index(row, 0));
}

} // namespace

// Each test function builds its own Window over its own temporary folder, so none depends on what
// another left behind or on the order they run in. The two functions with a _data partner run once
// for each row of that table.
class TestGuiQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpLoadsTheQueueAndTheSubmenuShowsIt();
    void buttonShowsAndCloseImageHidesTheWindow();
    void addingFromTheResultList();
    void categoryMenuAddsAndRemoves();
    void downloadAndRemoveAKeptFile();
    void closingTheMainWindowSavesTheQueue();
    void anEmptyManagerLeadsToItsFirstCategory();
    void keysAndDoubleClickOnAKeptFile();
    void theWindowGrowsAndShowsItsColumnsWhole();
    void globalIgnoreWindow_data();
    void globalIgnoreWindow();
    void globalIgnoreReachesTheNextSearch();
    void advancedClear_data();
    void advancedClear();
};

void TestGuiQueue::startUpLoadsTheQueueAndTheSubmenuShowsIt()
{
    {
        // The inner block ends this window's life before the second one opens, so two programs
        // never run side by side on different TRW_HOME values.
        Window w;
        QVERIFY(w.open(kAccount));
        w.addRows({{"a.mp3", "1", "ann"}});
        w.openMenuOn(0);
        QCOMPARE(w.submenuItems(), (QStringList{u"-=Downloads=-"_s, u"New Category..."_s}));
    }
    Window w;
    QVERIFY(w.open(kAccount, kTwoCategories));
    // Filled by start-up alone: the manager has not been shown yet, as the next check confirms.
    QCOMPARE(texts(w.query()->categoryList()), (QStringList{u"music"_s, u"video"_s}));
    QVERIFY(!w.query()->isVisible());
    w.addRows({{"a.mp3", "1", "ann"}});
    w.openMenuOn(0);
    QCOMPARE(w.submenuItems(), (QStringList{u"-=Downloads=-"_s, u"music"_s, u"video"_s}));

    // A category added in the manager is saved and read back at the next showing; the
    // items are replaced, not added to.
    w.query()->addCategory(u"films"_s);
    // Preparing the menu again does the saving, so the file may be checked only after this call.
    // The new category gets the next free number, 3 after music and video.
    w.openMenuOn(0);
    QCOMPARE(w.submenuItems(),
             (QStringList{u"-=Downloads=-"_s, u"music"_s, u"video"_s, u"films"_s}));
    QVERIFY(readFile(w.quePath()).contains("3=films\r\n"));
}

void TestGuiQueue::buttonShowsAndCloseImageHidesTheWindow()
{
    Window w;
    QVERIFY(w.open(kAccount, kTwoCategories));
    auto* button = w.window->findChild<QPushButton*>(u"querycmd"_s);
    QVERIFY(button);
    QCOMPARE(button->text(), u"Download Manager"_s);
    DownloadQueueWindow* q = w.query();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(q));
    QVERIFY(q->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(q->titleStrip()->title(), u"TRW Download Manager"_s);
    QCOMPARE(q->size(), classicSize(q, 8865, 4665));
    // Showing the window and giving the list the focus chooses no category.
    q->activateWindow();
    // A widget reports focus only while its window is the active one, so activation has to be
    // complete before the focus checks below.
    QVERIFY(QTest::qWaitForWindowActive(q));
    q->categoryList()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(q->categoryList()->hasFocus());
    // A Qt item view that receives the focus without a current item makes one current without
    // selecting it. This check fails if the manager takes that change of the current item for a
    // choice.
    QCOMPARE(q->chosenCategory(), -1);
    QVERIFY(shownNames(q).isEmpty());
    // A key chooses as a click does.
    QTest::keyClick(q->categoryList(), Qt::Key_End);
    // Two categories, so End lands on row 1 and Home returns to row 0, whose single entry then
    // appears.
    QCOMPARE(q->chosenCategory(), 1);
    QTest::keyClick(q->categoryList(), Qt::Key_Home);
    QCOMPARE(q->chosenCategory(), 0);
    QCOMPARE(shownNames(q), QStringList{u"old.mp3"_s});
    // The captions fit their columns.
    const QHeaderView* head = q->entryList()->header();
    for (int column : {0, 1})
        QVERIFY(head->sectionSize(column) >= head->sectionSizeHint(column));

    QToolButton* close = q->titleStrip()->button(0);
    QVERIFY(close && close->isVisible());
    // The window is hidden and not destroyed; `q` stays valid and is used again below.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!q->isVisible());
    // Hiding keeps everything; showing again finds the same choice.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(q->isVisible());
    QCOMPARE(q->chosenCategory(), 0);
    QCOMPARE(shownNames(q), QStringList{u"old.mp3"_s});
}

void TestGuiQueue::addingFromTheResultList()
{
    Window w;
    QVERIFY(w.open(kAccount, kTwoCategories));
    w.addRows({{"first.mp3", "100", "alice"}, {"second.mp3", "200", "bob"}});
    DownloadQueueWindow* q = w.query();
    // Row 1 is category 2, video, which is empty. Choosing it before the file is added makes it
    // possible to see below that adding does not refresh the shown list.
    q->chooseCategory(1);
    QVERIFY(shownNames(q).isEmpty());

    w.openMenuOn(1);
    QList<QAction*> items = w.submenu()->actions();
    // The title item and the two categories. With the title at index 0, the index of an action
    // equals its category number, and the rest of this test counts on that.
    QCOMPARE(items.size(), 3);
    items[0]->trigger(); // the title item adds nothing
    items[2]->trigger();
    // Kept as a reference so that the later counts follow the live queue. The first count of 2 is
    // old.mp3 from the file plus the file just added.
    const QueueModel& all = w.window->downloadQueue().all();
    QCOMPARE(all.rowCount(), 2);
    const QueueEntry& added = all.entries().back();
    // The key joins the quoted path, the size and the server; the user is held apart from it. The
    // refusals below repeat this key, while the same path and size from another server make a new
    // one.
    QCOMPARE(added.key, QByteArray("\"C:\\second.mp3\" 200 127.0.0.1:8888"));
    QCOMPARE(added.category, 2);
    QCOMPARE(added.filename, QByteArray("second.mp3"));
    QCOMPARE(added.user, QByteArray("bob"));
    // Not shown until the category is chosen again, not in the file until the next save.
    QVERIFY(shownNames(q).isEmpty());
    QVERIFY(!readFile(w.quePath()).contains("second.mp3"));
    q->chooseCategory(1);
    QCOMPARE(shownNames(q), QStringList{u"second.mp3"_s});

    // Again, into the same or the other category: refused with the box, nothing added.
    for (int category : {2, 1}) {
        // The loop tries category 2, which already holds the file, and then category 1, which does
        // not. Both are refused because a key may occur once in the whole queue, not once per
        // category.
        w.openMenuOn(1);
        w.submenu()->actions()[category]->trigger();
        QPointer<QMessageBox> box = w.window->findChild<QMessageBox*>(u"couldNotAddBox"_s);
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->windowTitle(), u"Could not add!"_s);
        QCOMPARE(box->text(),
                 u"Error the selected File allready exists in this (or another) Categorie."_s);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        box->close();
        // Waits until the box is really deleted. Otherwise findChild() in the second round could
        // return the first round's box and the test would pass without a new one.
        QTRY_VERIFY(!box);
        QCOMPARE(all.rowCount(), 2);
    }
    // The same file from another server (a later search) is another entry; the menu's
    // save writes both.
    w.core->results().clearAll();
    w.addRows({{"second.mp3", "200", "bob", "10.0.0.9:7777"}});
    // The list was cleared, so the newly found file is row 0.
    w.openMenuOn(0);
    w.submenu()->actions()[1]->trigger();
    QCOMPARE(all.rowCount(), 3);
    // Called for its save only; the file read next would otherwise lack the last addition.
    w.openMenuOn(0);
    // Entries are written by category and numbered from 1 in each section, whatever the order they
    // were added in. The last file added therefore comes before the one added to category 2
    // earlier, and the user follows the key.
    QCOMPARE(readFile(w.quePath()),
             QByteArray("[QUERYNAMES]\r\n1=music\r\n2=video\r\n[1]\r\n"
                        "1=\"C:\\kept\\old.mp3\" 77 10.0.0.1:8888 carol\r\n"
                        "2=\"C:\\second.mp3\" 200 10.0.0.9:7777 bob\r\n"
                        "[2]\r\n1=\"C:\\second.mp3\" 200 127.0.0.1:8888 bob\r\n"));
}

void TestGuiQueue::categoryMenuAddsAndRemoves()
{
    Window w;
    // Category 1 is empty while 2 and 3 hold one entry each, so this one queue covers removal with
    // a question, removal without one and the renumbering of what follows.
    QVERIFY(w.open(kAccount, "[QUERYNAMES]\r\n1=one\r\n2=two\r\n3=three\r\n[1]\r\n"
                             "[2]\r\n1=\"b\" 1 s:1 u\r\n[3]\r\n1=\"c\" 1 s:1 u\r\n"));
    DownloadQueueWindow* q = w.query();
    QListWidget* list = q->categoryList();

    // "Add New Categorie": the box does not wait; an empty answer adds nothing.
    QVERIFY(!q->prepareCategoryMenu()->actions()[1]->isEnabled());
    // An empty answer and a pair of quote marks both count as no name, while "  four " is taken as
    // "four" without its outer blanks. So three answers add a single category.
    for (const QString& answer : {QString(), u"\"\""_s, u"  four "_s}) {
        q->menuAction(u"add"_s)->trigger();
        QPointer<QInputDialog> box = q->findChild<QInputDialog*>(u"addCategorieBox"_s);
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->windowTitle(), u"Add new Categorie"_s);
        QCOMPARE(box->labelText(), u"Please insert name of the new Categorie!"_s);
        QCOMPARE(box->textValue(), u"New Categorie"_s);
        // Reached only because trigger() returned with the box still open. With a box that waits
        // for its answer the test would hang in the line that triggers it.
        box->setTextValue(answer);
        box->accept();
        QTRY_VERIFY(!box);
    }
    QCOMPARE(texts(list), (QStringList{u"one"_s, u"two"_s, u"three"_s, u"four"_s}));

    // Category 2 holds an entry: asked first; No keeps it.
    list->setCurrentRow(1);
    QCOMPARE(q->chosenCategory(), 1);
    QVERIFY(q->prepareCategoryMenu()->actions()[1]->isEnabled());
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        // The first round answers No and must leave category 2 in place and still chosen, or the
        // second round would have nothing to ask about.
        q->menuAction(u"rem"_s)->trigger();
        QPointer<QMessageBox> ask = q->findChild<QMessageBox*>(u"removeCategorieBox"_s);
        QVERIFY(ask && ask->isVisible());
        QCOMPARE(ask->windowTitle(), u"Remove Categorie"_s);
        QCOMPARE(ask->text(), u"In this Categorie some Subitems exists. Do you really want "
                              u"delete this Categorie with all Subitems?"_s);
        QTest::mouseClick(ask->button(answer), Qt::LeftButton);
        QTRY_VERIFY(!ask);
    }
    // Three became two, with its entry; no category is chosen.
    QCOMPARE(texts(list), (QStringList{u"one"_s, u"three"_s, u"four"_s}));
    QCOMPARE(q->chosenCategory(), -1);
    QVERIFY(shownNames(q).isEmpty());
    // Row 1 is now "three", moved up from number 3 to 2. Showing "c" proves that its entry was
    // renumbered along with it and did not stay behind under the old number.
    q->chooseCategory(1);
    QCOMPARE(shownNames(q), QStringList{u"c"_s});

    // An empty category goes without a question.
    list->setCurrentRow(0);
    q->menuAction(u"rem"_s)->trigger();
    QVERIFY(!q->findChild<QMessageBox*>(u"removeCategorieBox"_s));
    QCOMPARE(texts(list), (QStringList{u"three"_s, u"four"_s}));
    // No results were ever added, so there is no row to select; the call is here to write the
    // file. After "one" has gone too, "three" is number 1 and "four" number 2 with an empty
    // section.
    w.openMenuOn(-1);
    QCOMPARE(readFile(w.quePath()), QByteArray("[QUERYNAMES]\r\n1=three\r\n2=four\r\n"
                                               "[1]\r\n1=\"c\" 1 s:1 u\r\n[2]\r\n"));
}

void TestGuiQueue::downloadAndRemoveAKeptFile()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir(u"dl"_s));
    // A subfolder of its own keeps the info file apart from the script and its record, which lie
    // in the parent folder.
    const QString folder = work.filePath(u"dl"_s);
    Window w;
    QVERIFY(w.open(kAccount + "savepath=" + QFile::encodeName(folder) + "\r\n",
                   "[QUERYNAMES]\r\n1=music\r\n[1]\r\n"
                   "1=\"C:\\kept\\old.mp3\" 77 127.0.0.1:8888 carol\r\n"
                   "2=\"C:\\kept\\new.mp3\" 88 127.0.0.1:8888 dave\r\n"));
    // A stand-in engine that records the arguments it was started with.
    const QString argsFile = work.filePath(u"args"_s);
    const QString fake = work.filePath(u"trwdownload"_s);
    // The script writes its first two arguments with one blank between them and no line break. It
    // adds no quotes itself, so the quotes expected around the path further down are part of the
    // argument the program passes. It needs a system with /bin/sh.
    QVERIFY(writeFile(fake, "#!/bin/sh\nprintf '%s %s' \"$1\" \"$2\" > '" +
                                QFile::encodeName(argsFile) + "'\n"));
    // A newly written file is normally not executable, and the script could not be started without
    // this.
    QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    w.window->handoff().enginePath = fake;

    DownloadQueueWindow* q = w.query();
    q->chooseCategory(0);
    // The same menu object is prepared again for each selection, so `menu` stays valid and its
    // texts change in place. Item 0 is a title: it names the selected file, or says that nothing
    // is selected.
    QMenu* menu = q->prepareEntryMenu();
    QCOMPARE(menu->actions()[0]->text(), u"-= Nothing selected!! =-"_s);
    QCOMPARE(menu->defaultAction(), menu->actions()[0]);
    QVERIFY(!q->menuAction(u"mnu_dl"_s)->isEnabled());
    QVERIFY(!q->menuAction(u"mnu_rmentry"_s)->isEnabled());

    selectEntry(q, 1);
    q->prepareEntryMenu();
    QCOMPARE(menu->actions()[0]->text(), u"-= new.mp3 =-"_s);
    QVERIFY(q->menuAction(u"mnu_dl"_s)->isEnabled());
    q->menuAction(u"mnu_dl"_s)->trigger();
    const QString infoFile = folder + u"/new.mp3.TRW"_s;
    // Compared at once, since the info file is complete when trigger() returns. Its name is the
    // entry's file name with .TRW added, in the folder given as savepath.
    QCOMPARE(readFile(infoFile), QByteArray("[TRW Download]\r\nfilename=\"C:\\kept\\new.mp3\" 88 "
                                            "127.0.0.1:8888\r\n"
                                            "user=dave\r\nserver=127.0.0.1:8888\r\n"));
    QTRY_COMPARE(readFile(argsFile), "--save-beside \"" + QFile::encodeName(infoFile) + "\"");
    // Starting a download leaves the entry in the queue; only removing takes it out.
    QCOMPARE(shownNames(q), (QStringList{u"old.mp3"_s, u"new.mp3"_s}));

    // Removing saves and loads, and the category stays chosen, numbered afresh.
    selectEntry(q, 0);
    q->prepareEntryMenu();
    q->menuAction(u"mnu_rmentry"_s)->trigger();
    QCOMPARE(q->chosenCategory(), 0);
    QCOMPARE(shownNames(q), QStringList{u"new.mp3"_s});
    // The former entry 2 is written as 1, and the number shown in column 0 follows. Numbers are
    // positions, not lasting names for entries.
    QCOMPARE(readFile(w.quePath()),
             QByteArray("[QUERYNAMES]\r\n1=music\r\n[1]\r\n"
                        "1=\"C:\\kept\\new.mp3\" 88 127.0.0.1:8888 dave\r\n"));
    QCOMPARE(q->entryList()->model()->index(0, 0).data().toString(), u"1"_s);
    QCOMPARE(q->entryList()->model()->index(0, 1).data(Qt::ToolTipRole).toString(),
             u"C:\\kept\\new.mp3"_s);
}

void TestGuiQueue::closingTheMainWindowSavesTheQueue()
{
    Window w;
    QVERIFY(w.open(kAccount));
    QVERIFY(!QFile::exists(w.quePath()));
    w.query()->addCategory(u"later"_s);
    w.addRows({{"x.mp3", "5", "xena"}});
    // The first argument is the result row, counted from 0, and the second the category, counted
    // from 1.
    w.window->addToQueue(0, 1);
    // The queue must be on disk by the time close() returns, as the file is read straight
    // afterwards. No menu is opened here, so closing alone has to do the saving.
    QVERIFY(w.window->close());
    QCOMPARE(readFile(w.quePath()), QByteArray("[QUERYNAMES]\r\n1=later\r\n[1]\r\n"
                                               "1=\"C:\\x.mp3\" 5 127.0.0.1:8888 xena\r\n"));
}

// Without a category the list says how to make one, and the result list's submenu offers
// "New Category...", which asks for the name and adds the row there, saying so.
void TestGuiQueue::anEmptyManagerLeadsToItsFirstCategory()
{
    Window w;
    QVERIFY(w.open(kAccount));
    w.addRows({{"first.mp3", "100", "alice"}});
    DownloadQueueWindow* q = w.query();
    q->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(q));
    // A child of a hidden window is never visible, so the manager has to be shown before the hint
    // can be checked.
    auto* hint = q->findChild<QLabel*>(u"list_hint"_s);
    QVERIFY(hint && hint->isVisible());
    QVERIFY(hint->text().contains(u"Right click"_s));

    w.openMenuOn(0);
    QCOMPARE(w.submenuItems(), (QStringList{u"-=Downloads=-"_s, u"New Category..."_s}));
    // Cancelled: nothing is made and nothing added; a later answer adds no stale row.
    w.submenu()->actions()[1]->trigger();
    QPointer<QInputDialog> box = q->findChild<QInputDialog*>(u"addCategorieBox"_s);
    QVERIFY(box && box->isVisible());
    box->reject();
    QTRY_VERIFY(!box);
    q->addCategory(u"unrelated"_s);
    // If the cancelled request were still pending, making "unrelated" would put first.mp3 into it
    // and this count would be 1.
    QCOMPARE(w.window->downloadQueue().all().rowCount(), 0);
    q->removeSelectedCategory(); // nothing chosen: stays
    // Goes straight to the model, without the manager's menu, to get back to a queue without
    // categories. The hint must return by itself after that.
    w.window->downloadQueue().all().removeCategory(1);
    QTRY_VERIFY(hint->isVisible());

    w.openMenuOn(0);
    w.submenu()->actions()[1]->trigger();
    box = q->findChild<QInputDialog*>(u"addCategorieBox"_s);
    QVERIFY(box);
    box->setTextValue(u"music"_s);
    // One answer does two things: it makes the category and adds the row for which the submenu was
    // opened. The checks below cover both.
    box->accept();
    QTRY_VERIFY(!box);
    QVERIFY(!hint->isVisible());
    QCOMPARE(texts(q->categoryList()), QStringList{u"music"_s});
    const QueueModel& all = w.window->downloadQueue().all();
    QCOMPARE(all.rowCount(), 1);
    QCOMPARE(all.entries().front().category, 1);
    QCOMPARE(all.entries().front().filename, QByteArray("first.mp3"));
    auto* status = w.window->findChild<QLabel*>(u"panel1"_s);
    QCOMPARE(status->text(), u"'first.mp3' added to the Download Manager (music)."_s);
    // With a category the submenu lists it and no longer offers a new one.
    w.openMenuOn(0);
    QCOMPARE(w.submenuItems(), (QStringList{u"-=Downloads=-"_s, u"music"_s}));
}

// In the file list Enter and a double click start the selected file and Delete removes
// it; the category stays chosen afterwards with its remaining files shown.
void TestGuiQueue::keysAndDoubleClickOnAKeptFile()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    Window w;
    QVERIFY(w.open(kAccount + "savepath=" + QFile::encodeName(work.path()) + "\r\n",
                   "[QUERYNAMES]\r\n1=music\r\n2=video\r\n[1]\r\n[2]\r\n"
                   "1=\"C:\\a.mp3\" 1 127.0.0.1:8888 ann\r\n"
                   "2=\"C:\\b.mp3\" 2 127.0.0.1:8888 bob\r\n"
                   "3=\"C:\\c.mp3\" 3 127.0.0.1:8888 cid\r\n"));
    // A stand-in engine that does nothing, so that no box takes the focus.
    const QString fake = work.filePath(u"trwdownload"_s);
    QVERIFY(writeFile(fake, "#!/bin/sh\nexit 0\n"));
    QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    w.window->handoff().enginePath = fake;
    DownloadQueueWindow* q = w.query();
    QByteArrayList started;
    // Records each request in order, whichever way it was made, so one list is enough to check the
    // keys, the double click and that nothing else starts a file.
    connect(q, &DownloadQueueWindow::downloadRequested, q,
            [&started](const QueueEntry& entry) { started << entry.filename; });
    q->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(q));
    q->categoryList()->setCurrentRow(1);
    QCOMPARE(shownNames(q), (QStringList{u"a.mp3"_s, u"b.mp3"_s, u"c.mp3"_s}));
    QTreeView* files = q->entryList();
    q->activateWindow();
    files->setFocus();
    selectEntry(q, 1);
    // Qt has separate key codes for the main Return key and the keypad's Enter, so each is tried
    // on a different row.
    QTest::keyClick(files, Qt::Key_Return);
    selectEntry(q, 0);
    QTest::keyClick(files, Qt::Key_Enter, Qt::KeypadModifier);
    // visualRect() answers in the coordinates of the viewport, so the clicks go to the viewport
    // and not to the tree view around it.
    const QRect third = files->visualRect(files->model()->index(2, 1));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, third.center());
    // Rows 1, 0 and 2 in the order they were used. The single click before the double click must
    // start nothing, or c.mp3 would appear twice.
    QCOMPARE(started.join(' '), QByteArray("b.mp3 a.mp3 c.mp3"));

    selectEntry(q, 0);
    QTest::keyClick(files, Qt::Key_Delete);
    QCOMPARE(q->chosenCategory(), 1);
    QCOMPARE(q->categoryList()->currentRow(), 1);
    QCOMPARE(shownNames(q), (QStringList{u"b.mp3"_s, u"c.mp3"_s}));
    // The menu's removal keeps the choice too.
    selectEntry(q, 1);
    // With a.mp3 gone, row 1 is c.mp3, which leaves b.mp3 as the last file.
    q->prepareEntryMenu();
    q->menuAction(u"mnu_rmentry"_s)->trigger();
    QCOMPARE(q->chosenCategory(), 1);
    QCOMPARE(shownNames(q), QStringList{u"b.mp3"_s});
    QVERIFY(!readFile(w.quePath()).contains("a.mp3"));
    // Still the three starts from above: neither way of removing a file may request a download.
    QCOMPARE(started.size(), 3);
}

// The manager opens at its classic size, can be made larger and no smaller than its
// controls need; every column, the server's too, reads whole at the classic size.
void TestGuiQueue::theWindowGrowsAndShowsItsColumnsWhole()
{
    Window w;
    // The server is as long as an IPv4 address with a port can be, 21 characters, and the file
    // name and user are long too, so the columns compete for the width.
    QVERIFY(w.open(kAccount, "[QUERYNAMES]\r\n1=music\r\n[1]\r\n"
                             "1=\"C:\\kept\\a long file name.mp3\" 1 255.255.255.255:65535 "
                             "somebodywithalongnick\r\n"));
    DownloadQueueWindow* q = w.query();
    q->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(q));
    QCOMPARE(q->size(), classicSize(q, 8865, 4665));
    QVERIFY(q->maximumWidth() > q->width() && q->maximumHeight() > q->height());
    QVERIFY(q->findChild<QSizeGrip*>(u"query_grip"_s)->isVisible());
    q->chooseCategory(0);
    QTreeView* files = q->entryList();
    const QHeaderView* head = files->header();
    // The server text needs 6 pixels to spare in its column, and the column must end inside the
    // viewport, so that no sideways scrolling is needed. Everything is read afresh at each call,
    // so the check can be polled while the layout settles.
    const auto wholeServer = [&] {
        const QString server = files->model()->index(0, 3).data().toString();
        return head->sectionSize(3) >= files->fontMetrics().horizontalAdvance(server) + 6 &&
               head->sectionViewportPosition(3) + head->sectionSize(3) <=
                   files->viewport()->width();
    };
    QTRY_VERIFY(wholeServer());
    for (int column = 0; column < head->count(); ++column)
        QVERIFY(head->sectionSize(column) >= head->sectionSizeHint(column));

    const QSize grown = q->size() + QSize(200, 120);
    q->resize(grown);
    QTRY_COMPARE(q->size(), grown);
    QTRY_VERIFY(files->height() > 100 && wholeServer());
    // Far below what the controls need, so Qt holds the window at its minimum size.
    q->resize(50, 50);
    QTRY_COMPARE(q->size(), q->minimumSize());
}

void TestGuiQueue::globalIgnoreWindow_data()
{
    QTest::addColumn<QByteArray>("glignoreword");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("typed");  // each typed into `addtxt`, then "+"
    QTest::addColumn<QList<int>>("removed"); // selected, then "-"
    QTest::addColumn<bool>("ok");            // "OK", else "Cancel"
    QTest::addColumn<QByteArray>("stored");
    using L = QStringList;
    QTest::newRow("two words, OK unchanged")
        << QByteArray("mp3 wav") << L{u"mp3"_s, u"wav"_s} << L{} << QList<int>{} << true
        << QByteArray("mp3 wav");
    // The comparison with the listed words ignores case, so "MP3" is not added beside "mp3".
    QTest::newRow("a listed word in capitals") << QByteArray("mp3") << L{u"mp3"_s} << L{u"MP3"_s}
                                               << QList<int>{} << true << QByteArray("mp3");
    QTest::newRow("added as typed, with blanks")
        << QByteArray("mp3") << L{u"mp3"_s} << L{u"Live Set"_s} << QList<int>{} << true
        << QByteArray("mp3 Live Set");
    QTest::newRow("all removed") << QByteArray("mp3 wav") << L{u"mp3"_s, u"wav"_s} << L{}
                                 << QList<int>{0, 1} << true << QByteArray();
    // Each single blank separates two entries, so "a  b" gives "a", an empty one and "b". Removing
    // row 1 and joining the rest with a blank gives "a b".
    QTest::newRow("two blanks give an empty entry")
        << QByteArray("a  b") << L{u"a"_s, QString(), u"b"_s} << L{} << QList<int>{1} << true
        << QByteArray("a b");
    // Both an added and a removed word are discarded, in the options as well as in the file.
    QTest::newRow("cancel keeps the words")
        << QByteArray("mp3 wav") << L{u"mp3"_s, u"wav"_s} << L{u"demo"_s} << QList<int>{0} << false
        << QByteArray("mp3 wav");
}

void TestGuiQueue::globalIgnoreWindow()
{
    QFETCH(QByteArray, glignoreword);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, typed);
    QFETCH(QList<int>, removed);
    QFETCH(bool, ok);
    QFETCH(QByteArray, stored);
    Window w;
    QVERIFY(w.open(kAccount + "globalignore=" + glignoreword + "\r\n"));
    auto* open = w.window->options()->findChild<QPushButton*>(u"globalignorecmd"_s);
    QVERIFY(open);
    QTest::mouseClick(open, Qt::LeftButton);
    // The form is deleted once it closes. The guarded pointer then turns null, which is how the
    // end of the dialog is detected below.
    QPointer<GlobalIgnoreForm> form = w.window->globalIgnoreForm();
    QVERIFY(form && QTest::qWaitForWindowExposed(form));
    QVERIFY(!form->isModal());
    QCOMPARE(form->size(), classicSize(form, 3435, 3030));
    // A second click finds the same window.
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(w.window->globalIgnoreForm(), form.data());
    QCOMPARE(texts(form->entryList()), shown);

    QLineEdit* addtxt = form->textBox();
    // This is the box's actual text, leading blanks included, and not Qt's own placeholder
    // property. text() therefore returns it, and "+" has to tell it from a word.
    const QString placeholder = u"               Insert String here"_s;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->entryList()->setFocus();
    QTRY_VERIFY(form->entryList()->hasFocus());
    QCOMPARE(addtxt->text(), placeholder);
    // "+" on the placeholder adds nothing.
    QTest::mouseClick(form->button("Command1"), Qt::LeftButton);
    QCOMPARE(texts(form->entryList()), shown);
    for (const QString& text : typed) {
        addtxt->setFocus();
        QTRY_VERIFY(addtxt->hasFocus());
        // Receiving the focus removes the placeholder, so typing starts in an empty box.
        QCOMPARE(addtxt->text(), QString());
        QTest::keyClicks(addtxt, text);
        QTest::mouseClick(form->button("Command1"), Qt::LeftButton);
        form->entryList()->setFocus();
        QTRY_VERIFY(!addtxt->hasFocus());
        // Left with text, the box keeps it; emptied, it shows the placeholder again.
        QCOMPARE(addtxt->text(), text);
        // Emptied while the focus is elsewhere, so the box has to gain and lose the focus once
        // more before the placeholder comes back.
        addtxt->clear();
        addtxt->setFocus();
        QTRY_VERIFY(addtxt->hasFocus());
        form->entryList()->setFocus();
        QTRY_COMPARE(addtxt->text(), placeholder);
    }
    // All rows are selected before the one click on "-", so no removal shifts the index of
    // another. The numbers count from 0 in the list as it stands after the typed words were added.
    // With no rows given, the click must change nothing.
    for (int row : removed)
        form->entryList()->item(row)->setSelected(true);
    QTest::mouseClick(form->button("Command2"), Qt::LeftButton);

    QTest::mouseClick(form->button(ok ? "Command3" : "Command4"), Qt::LeftButton);
    QTRY_VERIFY(!form);
    QCOMPARE(w.window->options()->findChild<QLineEdit*>(u"glignoreword"_s)->text(),
             QString::fromLatin1(stored));
    // The running configuration changes with "OK" itself, before anything is saved.
    QCOMPARE(w.core->config().globalignore, stored);
    // It reaches the file with the next save of the options.
    QVERIFY(w.window->close());
    QCOMPARE(ConfigStore::load(w.home.path()).globalignore, stored);
}

// "OK" takes effect with the next search: the server's answers holding the new word
// never reach the list.
void TestGuiQueue::globalIgnoreReachesTheNextSearch()
{
    NapServer server;
    // Listening comes before the window opens because the port it obtains goes into servers.ini.
    QVERIFY(server.listen());
    NapServer::SharedFile keep;
    keep.nick = "alice";
    keep.path = "C:\\mp3\\Harbour Song.mp3";
    keep.size = 4000;
    NapServer::SharedFile drop = keep;
    drop.nick = "bob";
    // The ignored word is in the folder and not in the file name, and it is entered in capitals
    // below. So the whole path has to be compared, without regard to case. Both paths contain
    // "Song", so the search text alone would let both through.
    drop.path = "C:\\live\\Other Song.mp3";
    server.files = {keep, drop};
    Window w;
    QVERIFY(w.open(kAccount, {}, "127.0.0.1:" + QByteArray::number(server.port()) + "|T\r\n"));
    w.window->openGlobalIgnore();
    GlobalIgnoreForm* form = w.window->globalIgnoreForm();
    form->textBox()->setText(u"LIVE"_s);
    form->addWord();
    form->accept();

    w.window->selectTab(MainWindow::SearchTab);
    SearchDriver& driver = w.core->driver();
    driver.setSearchText("song");
    QVERIFY(driver.start());
    // The new word must be in use by the time start() returns, well before the first answer
    // arrives.
    QCOMPARE(driver.ignorewords(), QByteArray("LIVE"));
    QTRY_COMPARE_WITH_TIMEOUT(w.window->statusPanelText(1), u"Search Complete!"_s, 10000);
    QCOMPARE(w.users(), QByteArrayList{"alice"});
}

void TestGuiQueue::advancedClear_data()
{
    QTest::addColumn<int>("selected"); // the row selected when the dialog opens
    QTest::addColumn<int>("field");    // the option button given the focus, -1: none
    QTest::addColumn<QString>("contains");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArrayList>("left");
    // The users in the order advancedClear() adds its rows; rows that remove nothing expect this
    // list unchanged.
    const QByteArrayList all{"Bob", "bob", "Bobby", "ann", "BOB"};
    // The whole name has to match and case does not count: "Bob", "bob" and "BOB" go, while
    // "Bobby" stays although it begins the same way.
    QTest::newRow("user Bob, any case, not Bobby")
        << 0 << 1 << u"Bob"_s << u"3 Entry(s) have been removed with the Name 'Bob'"_s
        << QByteArrayList{"Bobby", "ann"};
    QTest::newRow("file name as it opened")
        << 2 << -1 << u"c.mp3"_s << u"1 Entry(s) have been removed with the Name 'c.mp3'"_s
        << QByteArrayList{"Bob", "bob", "ann", "BOB"};
    QTest::newRow("no user") << 0 << 1 << u"nobody"_s
                             << u"No User has been found with the Name 'nobody'"_s << all;
    QTest::newRow("no file") << 0 << 0 << u"song"_s
                             << u"No File has been found with the Name 'song'"_s << all;
    QTest::newRow("no server") << 0 << 2 << u"h9:1"_s
                               << u"No Server has been found with the Name 'h9:1'"_s << all;
    // Servers are compared without regard to case as well, so "H2:8888" goes together with
    // "h2:8888".
    QTest::newRow("server") << 3 << 2 << u"h2:8888"_s
                            << u"2 Entry(s) have been removed with the Name 'h2:8888'"_s
                            << QByteArrayList{"Bob", "bob", "Bobby"};
    // No status: "Cancel" instead of "Remove".
    QTest::newRow("cancel") << 0 << 1 << u"Bob"_s << QString() << all;
}

void TestGuiQueue::advancedClear()
{
    QFETCH(int, selected);
    QFETCH(int, field);
    QFETCH(QString, contains);
    QFETCH(QString, status);
    QFETCH(QByteArrayList, left);
    Window w;
    QVERIFY(w.open(kAccount));
    w.addRows({{"a.mp3", "1", "Bob", "h1:8888"},
               {"b.mp3", "2", "bob", "h1:8888"},
               {"c.mp3", "3", "Bobby", "h1:8888"},
               {"d.mp3", "4", "ann", "h2:8888"},
               {"e.mp3", "5", "BOB", "H2:8888"}});
    // Taken before the dialog so that a run that removes nothing can be checked against the very
    // same text.
    const QString counter = w.window->statusPanelText(2);

    // The row is selected first because the dialog opens with that row's name already filled in.
    w.openMenuOn(selected);
    w.list()->menuAction(u"mnu_advanced_clear"_s)->trigger();
    auto* form = w.window->findChild<AdvancedClearForm*>(u"Form2"_s);
    QVERIFY(form && QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->windowModality(), Qt::WindowModal);
    QCOMPARE(form->size(), classicSize(form, 3975, 2760));
    QCOMPARE(form->containsBox()->text(),
             QString::fromLatin1(w.core->results().displayNameAt(selected)));
    QVERIFY(form->option(0)->isChecked());
    if (field >= 0) {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // The focus alone fills `contains` with the kept text of that field.
        form->option(field)->setFocus();
        QTRY_VERIFY(form->option(field)->hasFocus());
        const int row = selected;
        // The option buttons 0, 1 and 2 stand for file name, user and server, the same numbers as
        // in the table's `field` column.
        const int column = field == 0   ? ResultListModel::FilenameColumn
                           : field == 1 ? ResultListModel::UserColumn
                                        : ResultListModel::OnServerColumn;
        QCOMPARE(form->containsBox()->text(),
                 QString::fromLatin1(w.core->results().text(row, column)));
        // On the indicator: the button's middle may lie beyond its text.
        QTest::mouseClick(form->option(field), Qt::LeftButton, {},
                          QPoint(4, form->option(field)->height() / 2));
        QVERIFY(form->option(field)->isChecked());
    }
    // Set only after the option has been chosen, since giving an option the focus overwrites this
    // text.
    form->containsBox()->setText(contains);
    QPointer<AdvancedClearForm> guard(form);
    const bool cancel = status.isEmpty();
    QTest::mouseClick(form->findChild<QPushButton*>(cancel ? u"Command2"_s : u"Command1"_s),
                      Qt::LeftButton);
    QTRY_VERIFY(!guard);
    if (cancel) {
        // Cancelling must not bring up even an empty status box, and the remaining checks do not
        // apply, so the run ends here.
        QVERIFY(!w.window->findChild<QMessageBox*>(u"advancedClearStatus"_s));
        QCOMPARE(w.users(), left);
        return;
    }

    auto* box = w.window->findChild<QMessageBox*>(u"advancedClearStatus"_s);
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->windowTitle(), u"Status"_s);
    QCOMPARE(box->icon(), QMessageBox::Information);
    QCOMPARE(box->text(), status);
    QCOMPARE(w.users(), left);
    // The status bar counts the rows that are left.
    QCOMPARE(w.window->statusPanelText(2),
             left.size() == 5 ? counter : u"%1 Files found!"_s.arg(left.size()));
    box->close();
}

// Supplies main() with a QApplication, which widgets need. The include that follows brings in the
// generated meta-object code, necessary because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestGuiQueue)
#include "tst_gui_queue.moc"
