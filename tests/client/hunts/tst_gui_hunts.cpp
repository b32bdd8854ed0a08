// SPDX-License-Identifier: GPL-3.0-or-later

// The Hunts window driven offscreen through the main window: "Keep Hunting" makes a hunt of
// the search as set, "Run Now" lists the new files with the hunt's name, their menu files
// them into the download manager, and the hunt is edited, switched off and removed.
#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/hunts/huntbook.h"
#include "client/hunts/huntscheduler.h"
#include "client/queue/downloadqueue.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/hunts/hunteditform.h"
#include "client/ui/hunts/huntswindow.h"
#include "client/ui/mainwindow.h"
#include "client/ui/search/resultview.h"
#include "client/ui/search/searchpage.h"
#include "napserver.h"
#include "testfiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

class TestGuiHunts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepHuntingRunsAndListsNewFiles();
};

void TestGuiHunts::keepHuntingRunsAndListsNewFiles()
{
    NapServer server;
    QVERIFY(server.listen());
    NapServer::SharedFile a;
    a.nick = "alice";
    a.path = "C:\\mp3\\harbour song.mp3";
    a.size = 4000;
    NapServer::SharedFile b = a;
    b.path = "C:\\mp3\\other song.mp3";
    server.files = {a, b};

    QTemporaryDir home;
    QVERIFY(home.isValid());
    writeFixture(home.filePath(u"TRW.ini"_s), "[CFG]\r\ntname=tester\r\ntpass=secret\r\n");
    writeFixture(home.filePath(u"servers.ini"_s),
                 "127.0.0.1:" + QByteArray::number(server.port()) + "|Net\r\n");
    writeFixture(home.filePath(u"TRW.que"_s), "[QUERYNAMES]\r\n1=music\r\n[1]\r\n");
    qputenv("TRW_HOME", QFile::encodeName(home.path()));
    TrawlerApp app(home.path());
    ClientCore& core = app.core();
    const std::unique_ptr<MainWindow> built = buildMainWindow(app);
    MainWindow& window = *built;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // With no hunt yet, the empty list says where hunts come from.
    QVERIFY(window.huntsWindow());
    const QLabel* hint = window.huntsWindow()->findChild<QLabel*>(u"hunt_hint"_s);
    QVERIFY(hint && !hint->isHidden());
    QVERIFY(hint->text().contains(u"Keep Hunting"_s));

    core.driver().setSearchText("song");
    QToolButton* keep = window.searchPage()->keepHuntingButton();
    QCOMPARE(keep->objectName(), u"keephunting"_s);
    QTest::mouseClick(keep, Qt::LeftButton);
    HuntsWindow* hunts = window.huntsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(hunts));
    const Hunt* made = window.hunts().book().find("song");
    QVERIFY(made);
    QCOMPARE(made->text, "song"_ba);
    QCOMPARE(made->every, Hunt::kDefaultEvery);
    QCOMPARE(hunts->selectedName(), "song"_ba);
    QVERIFY(hint->isHidden());
    QVERIFY(readFile(HuntBook::filePath(home.path())).contains("text=song\r\n"));
    // The same search again gets a name of its own.
    QTest::mouseClick(keep, Qt::LeftButton);
    QVERIFY(window.hunts().book().find("song (2)"));
    QCOMPARE(hunts->listModel().rowCount(), 2);
    hunts->select("song (2)");
    QTest::mouseClick(hunts->findChild<QPushButton*>(u"hunt_remove"_s), Qt::LeftButton);
    QCOMPARE(hunts->listModel().rowCount(), 1);

    QSignalSpy found(&window.hunts(), &HuntScheduler::newFilesFound);
    hunts->select("song");
    QTest::mouseClick(hunts->findChild<QPushButton*>(u"hunt_runnow"_s), Qt::LeftButton);
    QVERIFY(found.wait(15000));
    QCOMPARE(found.first().at(1).toInt(), 2);
    ResultView* finds = hunts->finds();
    QCOMPARE(finds->objectName(), u"hunt_finds"_s);
    QCOMPARE(finds->model()->rowCount(), 2);
    // The hunt's name first, then the result list's columns.
    QCOMPARE(finds->header()->visualIndex(ResultListModel::OriginColumn), 0);
    QCOMPARE(finds->results().text(0, ResultListModel::OriginColumn), "song"_ba);
    QCOMPARE(core.results().rowCount(), 0); // the user's own list is not touched
    QCOMPARE(hunts->listModel().text(0, HuntListModel::NewFilesColumn), u"2"_s);
    QVERIFY(hunts->listModel().text(0, HuntListModel::LastRunColumn) != u"never"_s);

    // "Add to Download Manager" on a new file, as in the result list.
    finds->setCurrentIndex(finds->model()->index(0, 0));
    finds->prepareMenu();
    QAction* music = finds->menuAction(u"mnu_towichquery_1"_s);
    QVERIFY(music);
    music->trigger();
    QCOMPARE(window.downloadQueue().all().entriesOf(1).size(), size_t(1));
    QVERIFY(window.downloadQueue().all().entriesOf(1).front().key.startsWith(
        "\"C:\\mp3\\harbour song.mp3\" 4000"));

    // A copy of the new files as `trw --hunts` prints them: the hunt's name first. The
    // keyboard selects them all; the menu opened on one of them keeps the selection.
    finds->setFocus();
    QTest::keyClick(finds, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(finds->selectionModel()->selectedRows().size(), 2);
    const QPoint onFirst = finds->visualRect(finds->model()->index(0, 0)).center();
    QTest::mousePress(finds->viewport(), Qt::RightButton, {}, onFirst);
    QVERIFY(finds->menu()->isVisible());
    finds->menu()->close();
    QTest::mouseRelease(finds->viewport(), Qt::RightButton, {}, onFirst);
    finds->menuAction(u"mnu_copy_rows"_s)->trigger();
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    QCOMPARE(lines.size(), 4); // the header, two rows, nothing after the last line break
    QCOMPARE(lines.at(0), u"Hunt\tFilename\tFilesize\tBitrate\tFreq\tTime\tUser\tLinespeed\t"
                          u"On Server\tSources\tKey"_s);
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(lines.at(row + 1), u"song\t"_s + QString::fromUtf8(finds->results().tsvRow(row)));
    }
    QCOMPARE(lines.at(3), QString());

    // Edited, switched off.
    hunts->editSelected();
    HuntEditForm* form = hunts->editForm();
    QVERIFY(form);
    form->everyField()->setValue(30);
    QTest::mouseClick(form->findChild<QPushButton*>(u"hunt_ok"_s), Qt::LeftButton);
    QCOMPARE(window.hunts().book().find("song")->every, 30);
    QTest::mouseClick(hunts->findChild<QPushButton*>(u"hunt_onoff"_s), Qt::LeftButton);
    QVERIFY(!window.hunts().book().find("song")->on);
    QCOMPARE(window.hunts().state("song"), HuntState::Off);
    QVERIFY(readFile(HuntBook::filePath(home.path())).contains("every=30\r\non=0\r\n"));
}

QTEST_MAIN(TestGuiHunts)
#include "tst_gui_hunts.moc"
