// SPDX-License-Identifier: GPL-3.0-or-later

// The main window's frame offscreen: where a stored window comes up, how it looks behind
// its tabs, and how closing it ends the program.
#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/settings/configstore.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/twips.h"
#include "client/ui/mainwindow.h"
#include "testfiles.h"
#include "theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QByteArray kAccount = "[CFG]\r\ntname=tester\r\ntpass=secret\r\n";

// One window over a fresh data folder holding `trwIni`.
struct Window
{
    QTemporaryDir home;
    std::unique_ptr<TrawlerApp> app;
    ClientCore* core = nullptr;
    std::unique_ptr<MainWindow> window;

    bool open(const QByteArray& trwIni)
    {
        if (!home.isValid()) return false;
        if (!trwIni.isEmpty() && !writeFile(iniPath(), trwIni)) return false;
        qputenv("TRW_HOME", QFile::encodeName(home.path()));
        app = std::make_unique<TrawlerApp>(ResolveAppDir());
        core = &app->core();
        window = buildMainWindow(*app);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    QString iniPath() const { return home.filePath(QStringLiteral("TRW.ini")); }
    QAction* menuEntry(const char* name) const
    {
        for (QAction* a : window->commonMenu()->actions())
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    }
};

// Whether the title strip of `w` can be grabbed on some screen.
bool stripOnAScreen(const MainWindow* w)
{
    const QRect strip(w->pos(), QSize(w->width(), w->titleStrip()->height()));
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect on = strip.intersected(s->availableGeometry());
        if (on.width() >= 100 && on.height() >= strip.height() / 2) return true;
    }
    return false;
}

} // namespace

class TestGuiChrome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedWindowGeometry_data();
    void storedWindowGeometry();
    void alwaysOnTopFromTheFileAtStartUp();
    void tabPagesShowThePaneColour_data();
    void tabPagesShowThePaneColour();
    void closingEndsTheProgram_data();
    void closingEndsTheProgram();
    void failedSaveAtCloseKeepsTheWindow_data();
    void failedSaveAtCloseKeepsTheWindow();
};

void TestGuiChrome::storedWindowGeometry_data()
{
    // [Window] lines; then the expected left, top, width and height in 1/1440 inch, where
    // -1 means "as a first start has it". `fitted`: the window was put back on a screen.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("fitted");
    QTest::newRow("all four") << QByteArray(
                                     "left=1500\r\ntop=900\r\nwidth=11520\r\nheight=8640\r\n")
                              << 1500 << 900 << 11520 << 8640 << false;
    QTest::newRow("width alone") << QByteArray("width=11520\r\n") << -1 << -1 << 11520 << -1
                                 << false;
    QTest::newRow("height alone") << QByteArray("height=8640\r\n") << -1 << -1 << -1 << 8640
                                  << false;
    QTest::newRow("left alone") << QByteArray("left=1500\r\n") << 1500 << -1 << -1 << -1 << false;
    QTest::newRow("top alone") << QByteArray("top=900\r\n") << -1 << 900 << -1 << -1 << false;
    // Just above the screen's edge is where the save rule still keeps it.
    QTest::newRow("strip partly above the screen")
        << QByteArray("left=0\r\ntop=-60\r\n") << 0 << -60 << -1 << -1 << false;
    QTest::newRow("larger than the screen")
        << QByteArray("left=0\r\ntop=0\r\nwidth=999999\r\nheight=999999\r\n") << 0 << 0 << -1 << -1
        << true;
    QTest::newRow("far left and below")
        << QByteArray("left=-900000\r\ntop=900000\r\nwidth=11520\r\nheight=8640\r\n") << -1 << -1
        << 11520 << 8640 << true;
    QTest::newRow("far right") << QByteArray("left=500000\r\ntop=300\r\n") << -1 << -1 << -1 << -1
                               << true;
}

void TestGuiChrome::storedWindowGeometry()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, fitted);
    Window first;
    QVERIFY(first.open(kAccount));
    const QRect firstStart = first.window->geometry();
    first.window.reset();

    Window w;
    QVERIFY(w.open(kAccount + "\r\n[Window]\r\n" + lines));
    MainWindow* mw = w.window.get();
    const QRect area = mw->screen()->availableGeometry();
    QVERIFY2(stripOnAScreen(mw), qPrintable(QStringLiteral("at %1,%2 size %3x%4")
                                                .arg(mw->x())
                                                .arg(mw->y())
                                                .arg(mw->width())
                                                .arg(mw->height())));
    QVERIFY(mw->width() <= area.width() && mw->height() <= area.height());
    if (fitted) {
        QVERIFY(area.contains(mw->geometry()));
    } else {
        QCOMPARE(mw->x(), left == -1 ? firstStart.x() : Twips::toPixelsX(left, mw));
        QCOMPARE(mw->y(), top == -1 ? firstStart.y() : Twips::toPixelsY(top, mw));
    }
    if (width > 0)
        QCOMPARE(mw->width(), Twips::toPixelsX(width, mw));
    else if (!fitted)
        QCOMPARE(mw->width(), firstStart.width());
    if (height > 0)
        QCOMPARE(mw->height(), Twips::toPixelsY(height, mw));
    else if (!fitted)
        QCOMPARE(mw->height(), firstStart.height());
    if (fitted && left == 0) QCOMPARE(mw->pos(), area.topLeft());

    // Closed unchanged, a value the window took is written back as it was read, and one it
    // could not take gives way to where and how large the window really was.
    const QRect shown = mw->geometry();
    QVERIFY(mw->close());
    const ConfigValues saved = ConfigStore::load(w.home.path());
    const auto expected = [&](int stored, int twipsNow) {
        return stored != -1 && !fitted ? stored : twipsNow;
    };
    QCOMPARE(saved.left.value_or(-99), expected(left, Twips::fromPixelsX(shown.x(), mw)));
    QCOMPARE(saved.top.value_or(-99), expected(top, Twips::fromPixelsY(shown.y(), mw)));
    QCOMPARE(saved.width.value_or(-99), expected(width, Twips::fromPixelsX(shown.width(), mw)));
    QCOMPARE(saved.height.value_or(-99), expected(height, Twips::fromPixelsY(shown.height(), mw)));
}

void TestGuiChrome::alwaysOnTopFromTheFileAtStartUp()
{
    // The Options tab is the first tab, so selecting it changes no tab; the layout that
    // comes with showing the window still puts it on top.
    Window w;
    QVERIFY(w.open(kAccount + "ontop=1\r\nLastTAB=0\r\n"));
    QCOMPARE(w.window->currentTab(), int(MainWindow::OptionsTab));
    QVERIFY(w.window->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(w.window->isVisible());
}

void TestGuiChrome::tabPagesShowThePaneColour_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("Options") << int(MainWindow::OptionsTab);
    QTest::newRow("Search") << int(MainWindow::SearchTab);
    QTest::newRow("Messages") << int(MainWindow::MessagesTab);
}

void TestGuiChrome::tabPagesShowThePaneColour()
{
    QFETCH(int, tab);
    Window w;
    QVERIFY(w.open(kAccount));
    w.window->selectTab(tab);
    QWidget* page = w.window->tabs()->currentWidget();
    // The empty corner just inside the pane, where no control of the page lies.
    const QPoint spot = page->mapTo(w.window.get(), QPoint(page->width() / 2, 3));
    const QImage shot = w.window->grab().toImage();
    QCOMPARE(shot.pixelColor(spot * shot.devicePixelRatio()).name(), Theme::kSurface.name());
}

void TestGuiChrome::closingEndsTheProgram_data()
{
    QTest::addColumn<bool>("inTray");
    QTest::newRow("window shown") << false;
    QTest::newRow("window hidden in the tray") << true;
}

void TestGuiChrome::closingEndsTheProgram()
{
    QFETCH(bool, inTray);
    Window w;
    QVERIFY(w.open(kAccount));
    MainWindow* mw = w.window.get();
    if (inTray) mw->hide(); // where "minimize to tray" leaves it
    QAction* closeTrw = w.menuEntry("common_menue_closetrw");
    QVERIFY(closeTrw);

    // Run the program's own event loop: "Close Trawler" must end it, and nothing else.
    QTimer::singleShot(0, closeTrw, &QAction::trigger);
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!mw->isVisible());
    QVERIFY(!mw->tray()->isVisible());
    QVERIFY(readFile(w.iniPath()).contains("tname=tester\r\n"));
}

void TestGuiChrome::failedSaveAtCloseKeepsTheWindow_data()
{
    QTest::addColumn<bool>("closeAnyway");
    QTest::newRow("keep the window, then save") << false;
    QTest::newRow("close without saving") << true;
}

void TestGuiChrome::failedSaveAtCloseKeepsTheWindow()
{
    QFETCH(bool, closeAnyway);
    Window w;
    QVERIFY(w.open({}));
    MainWindow* mw = w.window.get();
    // "TRW.ini" cannot be replaced while a folder of that name stands in its place.
    QVERIFY(QDir(w.home.path()).mkdir(QStringLiteral("TRW.ini")));
    mw->findChild<QLineEdit*>(QStringLiteral("tname"))->setText(QStringLiteral("unsaved"));

    QVERIFY(!mw->close());
    QVERIFY(mw->isVisible());
    QCOMPARE(mw->titleStrip()->title(), QStringLiteral("Trawler"));
    QVERIFY(mw->tray()->isVisible());
    QPointer<QMessageBox> box = mw->findChild<QMessageBox*>(QStringLiteral("saveFailedBox"));
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QVERIFY2(box->text().startsWith(QStringLiteral("Could not save TRW.ini")),
             qPrintable(box->text()));
    // A second try asks in the same box.
    QVERIFY(!mw->close());
    QCOMPARE(mw->findChildren<QMessageBox*>().size(), 1);

    if (closeAnyway) {
        box->button(QMessageBox::Yes)->click();
        QTRY_VERIFY(!mw->isVisible());
        QVERIFY(QFileInfo(w.iniPath()).isDir());
        return;
    }
    box->button(QMessageBox::No)->click();
    QTRY_VERIFY(!box);
    QVERIFY(mw->isVisible());
    QCOMPARE(mw->findChild<QLineEdit*>(QStringLiteral("tname"))->text(), QStringLiteral("unsaved"));
    // Once the file can be written, closing saves what the controls held.
    QVERIFY(QDir(w.home.path()).rmdir(QStringLiteral("TRW.ini")));
    QVERIFY(mw->close());
    QCOMPARE(ConfigStore::load(w.home.path()).tname, QByteArray("unsaved"));
}

QTEST_MAIN(TestGuiChrome)
#include "tst_gui_chrome.moc"
