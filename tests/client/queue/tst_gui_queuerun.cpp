// SPDX-License-Identifier: GPL-3.0-or-later

// The download manager's queue run driven through the window offscreen: the menus that
// start and stop it, the state column, an entry's log, the setting, the question at the
// close and the files a former run completed.
#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/queue/downloadqueue.h"
#include "client/queue/queuerunner.h"
#include "client/settings/configstore.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/mainwindow.h"
#include "client/ui/queue/downloadqueuewindow.h"
#include "client/ui/queue/queuelogwindow.h"
#include "testfiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kKeyA = "\"C:\\mp3\\a.mp3\" 10 10.0.0.1:8888";
const QByteArray kKeyB = "\"C:\\mp3\\b.mp3\" 10 10.0.0.1:8888";
const QByteArray kQueue =
    "[QUERYNAMES]\r\n1=music\r\n[1]\r\n1=" + kKeyA + " carol\r\n2=" + kKeyB + " dave\r\n";

struct Window
{
    QTemporaryDir home;
    std::unique_ptr<TrawlerApp> app;
    ClientCore* core = nullptr;
    std::unique_ptr<MainWindow> window;

    QString save() const { return home.filePath(u"save"_s); }
    bool open(int downloads = 3)
    {
        if (!home.isValid() || !QDir().mkpath(save())) return false;
        const QByteArray ini =
            "[CFG]\r\ntname=tester\r\ntpass=secret\r\nsavepath=" + save().toLocal8Bit() +
            "\r\n[Options]\r\ndownloads=" + QByteArray::number(downloads) + "\r\n";
        if (!writeFile(home.filePath(u"TRW.ini"_s), ini) ||
            !writeFile(home.filePath(u"TRW.que"_s), kQueue))
            return false;
        qputenv("TRW_HOME", QFile::encodeName(home.path()));
        app = std::make_unique<TrawlerApp>(ResolveAppDir());
        core = &app->core();
        window = buildMainWindow(*app);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    DownloadQueueWindow* query() const { return window->queryWindow(); }
    QueueRunner& runner() const { return window->queueRunner(); }
    QString stateCell(int row) const
    {
        const QueueEntriesModel& shown = query()->shownEntries();
        return shown.data(shown.index(row, QueueEntriesModel::StateColumn)).toString();
    }
    // Engines that say they reached the peer and then wait, so that the entries stay running.
    void useWaitingEngines()
    {
        window->handoff().enginePath = u"/bin/sh"_s;
        runner().engineOptions = {
            u"-c"_s, u"echo '#TRW state ConnectingToPeer'; echo hello; exec sleep 60"_s,
            u"engine"_s};
    }
};

} // namespace

class TestGuiQueueRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menusRunTheCategoryAndTheColumnShowsIt();
    void theShownListFollowsTheQueue();
    void closeAsksAboutRunningDownloads_data();
    void closeAsksAboutRunningDownloads();
    void downloadsAtOnceIsASetting();
    void aWholeLocalFileIsDoneAtTheStart();
};

void TestGuiQueueRun::menusRunTheCategoryAndTheColumnShowsIt()
{
    Window w;
    QVERIFY(w.open(1));
    w.useWaitingEngines();
    DownloadQueueWindow* q = w.query();
    q->showWindow();
    q->chooseCategory(0);
    QCOMPARE(q->shownEntries().headerData(QueueEntriesModel::StateColumn, Qt::Horizontal),
             QVariant(u"State"_s));
    QCOMPARE(w.stateCell(0), QString());
    QAction* start = q->menuAction(u"mnu_startcat"_s);
    QAction* stop = q->menuAction(u"mnu_stopcat"_s);
    QVERIFY(start && stop);
    q->prepareCategoryMenu();
    QVERIFY(start->isEnabled());
    const int nameWidth = q->entryList()->columnWidth(QueueEntriesModel::FilenameColumn);
    start->trigger();
    // One at once: the first runs, the second waits its turn.
    QTRY_VERIFY(w.stateCell(0).startsWith(u"Running 0% "_s));
    QCOMPARE(w.stateCell(1), u"Waiting"_s);
    // The state column came beside the file names: the window grew by it (a fifth of that
    // going to the category list), so the names kept most of their room rather than
    // giving the column theirs.
    QTRY_VERIFY2(
        q->entryList()->columnWidth(QueueEntriesModel::FilenameColumn) >= nameWidth * 4 / 5,
        qPrintable(
            QString::number(q->entryList()->columnWidth(QueueEntriesModel::FilenameColumn))));

    // A double click on the running entry shows what its engine wrote.
    q->showLogOf(0);
    auto* log = q->findChild<QueueLogWindow*>(u"entrylog"_s);
    QVERIFY(log);
    QTRY_VERIFY(log->view()->toPlainText().contains(u"hello"_s));
    QVERIFY(!log->view()->toPlainText().contains(u"#TRW"_s));
    q->showLogOf(1); // a waiting entry has no log to show
    QCOMPARE(q->findChildren<QueueLogWindow*>().size(), 1);

    stop->trigger();
    QCOMPARE(w.stateCell(0), QString());
    QCOMPARE(w.stateCell(1), QString());
    QCOMPARE(w.runner().runningCount(), 0);

    // "Start Selected" starts that entry alone.
    q->entryList()->setCurrentIndex(q->shownEntries().index(1, 0));
    q->prepareEntryMenu();
    QAction* startSelected = q->menuAction(u"mnu_startsel"_s);
    QVERIFY(startSelected && startSelected->isEnabled());
    startSelected->trigger();
    QTRY_VERIFY(w.stateCell(1).startsWith(u"Running"_s));
    QCOMPARE(w.stateCell(0), QString());
    w.runner().stopAll();
}

// An entry removed from the queue while its category is shown (a run removing what it
// completed) leaves the shown list at once; the selection stays on its entry.
void TestGuiQueueRun::theShownListFollowsTheQueue()
{
    Window w;
    QVERIFY(w.open());
    DownloadQueueWindow* q = w.query();
    q->showWindow();
    q->chooseCategory(0);
    QCOMPARE(q->shownEntries().rowCount(), 2);
    q->entryList()->setCurrentIndex(q->shownEntries().index(1, 0));
    QVERIFY(w.window->downloadQueue().all().removeEntry(kKeyA));
    QCOMPARE(q->shownEntries().rowCount(), 1);
    const QueueEntry* selected = q->shownEntries().entryAt(q->entryList()->currentIndex().row());
    QVERIFY(selected);
    QCOMPARE(selected->key, kKeyB);
}

void TestGuiQueueRun::closeAsksAboutRunningDownloads_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closes");
    QTest::newRow("stop") << u"stopDownloads"_s << true;
    QTest::newRow("leave") << u"leaveDownloads"_s << true;
    QTest::newRow("cancel") << QString() << false;
}

void TestGuiQueueRun::closeAsksAboutRunningDownloads()
{
    QFETCH(QString, button);
    QFETCH(bool, closes);
    Window w;
    QVERIFY(w.open(2));
    w.useWaitingEngines();
    w.runner().startCategory(1);
    QTRY_COMPARE(w.runner().runningCount(), 2);
    w.window->close();
    // Asked without blocking: the window is still there and the engines still run.
    auto* box = w.window->findChild<QMessageBox*>(u"runningDownloadsBox"_s);
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QVERIFY(w.window->isVisible());
    QCOMPARE(w.runner().runningCount(), 2);
    if (button.isEmpty()) {
        box->button(QMessageBox::Cancel)->click();
    } else {
        auto* choice = box->findChild<QPushButton*>(button);
        QVERIFY(choice);
        choice->click();
    }
    if (closes) {
        QTRY_VERIFY(!w.window->isVisible());
        // Either way no engine is followed any more, and every entry is still kept.
        QCOMPARE(w.runner().runningCount(), button == u"stopDownloads"_s ? 0 : 2);
    } else {
        QTest::qWait(50); // a close would come from a zero timer
        QVERIFY(w.window->isVisible());
        w.runner().stopAll();
    }
    QFile que(w.home.filePath(u"TRW.que"_s));
    QVERIFY(que.open(QIODevice::ReadOnly));
    QCOMPARE(que.readAll(), kQueue);
}

void TestGuiQueueRun::downloadsAtOnceIsASetting()
{
    Window w;
    QVERIFY(w.open(4));
    auto* spin = w.window->findChild<QSpinBox*>(u"downloads"_s);
    QVERIFY(spin);
    QCOMPARE(spin->value(), 4);
    QCOMPARE(w.runner().downloadsAtOnce(), 4);
    QCOMPARE(spin->maximum(), 20);
    spin->setValue(7);
    QCOMPARE(w.core->config().downloads, 7);
    QCOMPARE(w.runner().downloadsAtOnce(), 7);
}

void TestGuiQueueRun::aWholeLocalFileIsDoneAtTheStart()
{
    Window w;
    QVERIFY(w.home.isValid() && QDir().mkpath(w.save()));
    QVERIFY(writeFile(QDir(w.save()).filePath(u"a.mp3"_s), "0123456789"));
    QVERIFY(writeFile(QDir(w.save()).filePath(u"b.mp3"_s), "01234"));
    QVERIFY(w.open());
    w.query()->chooseCategory(0);
    QCOMPARE(w.stateCell(0), u"Done (the local file is whole)"_s);
    QCOMPARE(w.stateCell(1), QString());
}

QTEST_MAIN(TestGuiQueueRun)
#include "tst_gui_queuerun.moc"
