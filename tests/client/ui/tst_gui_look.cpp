// SPDX-License-Identifier: GPL-3.0-or-later

// How the main window looks and how far it can be reached: the contrast of its texts,
// the options page at the smallest and a large window size, and the focus mark of every
// button the keyboard reaches. Offscreen, on a fresh data folder.
#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/language/languagemodule.h"
#include "client/messages/messagelog.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/settings/searchoptions.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/mainwindow.h"
#include "client/ui/options/optionspage.h"
#include "client/ui/search/searchpage.h"
#include "common/datafolder.h"
#include "testfiles.h"
#include "theme/theme.h"
#include "widgetlookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>
#include <utility>

namespace {

const QByteArray kAccount = "[CFG]\r\ntname=tester\r\ntpass=secret\r\n";

// One window over a fresh data folder with `trwIni` written first.
struct Window
{
    QTemporaryDir home;
    std::unique_ptr<TrawlerApp> app;
    ClientCore* core = nullptr;
    std::unique_ptr<MainWindow> window;

    // `library`: the language library to load, none when empty.
    bool open(const QByteArray& trwIni, const QString& library = {})
    {
        if (!home.isValid()) return false;
        if (!writeFile(home.filePath(QStringLiteral("TRW.ini")), trwIni)) return false;
        qputenv("TRW_HOME", QFile::encodeName(home.path()));
        app = std::make_unique<TrawlerApp>(ResolveAppDir());
        core = &app->core();
        core->language() = LanguageModule(
            {library.isEmpty() ? QStringLiteral("/nonexistent/libtrwlng.so") : library});
        window = buildMainWindow(*app);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    template <typename T> T* child(const char* name) const
    {
        return ::child<T>(window.get(), name);
    }

    // Rows straight into the result list, as the end of a server's turn puts them.
    void addRows(const QList<QByteArrayList>& rows)
    {
        ResultBuffer& buffer = core->buffer();
        for (const QByteArrayList& r : rows)
            buffer.AddToResultBuffer("\"C:\\" + r[0] + "\" " + r[1], r[0], r[1], "128", "44100",
                                     "3:00", r[2], "Cable", "127.0.0.1:8888");
        core->results().addrespondtolist(buffer, false);
    }
};

} // namespace

class TestGuiLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contrastFigures();
    void optionsFitTheWindowWithoutSideScrolling_data();
    void optionsFitTheWindowWithoutSideScrolling();
    void searchTabFitsTheSmallestWindow_data() { optionsFitTheWindowWithoutSideScrolling_data(); }
    void searchTabFitsTheSmallestWindow();
    void focusIsVisibleOnEveryButton();
    void scrollBarHandlesStandOutFromTheirTrack();
};

// Known figures of the contrast measure the views are held to.
void TestGuiLook::contrastFigures()
{
    QCOMPARE(qRound(Theme::contrastRatio(Qt::black, Qt::white) * 100), 2100);
    QCOMPARE(qRound(Theme::contrastRatio(Qt::white, Qt::white) * 100), 100);
    // #767676 is the lightest grey that reads on white; the log's grey does not on the
    // dark view.
    QCOMPARE(qRound(Theme::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white) * 100), 454);
    QVERIFY(Theme::contrastRatio(QColor(100, 100, 100), Theme::kLogBackground) < 3.1);
    // Already readable stays as it is; too faint moves just far enough, either way.
    QCOMPARE(Theme::readableOn(QColor(0, 250, 0), Theme::kLogBackground), QColor(0, 250, 0));
    for (const auto& [text, background] :
         {std::pair{QColor(100, 100, 100), Theme::kLogBackground},
          std::pair{Theme::kCoral, Theme::kCard}, std::pair{QColor(200, 200, 200), Theme::kCard}}) {
        const QColor readable = Theme::readableOn(text, background);
        QVERIFY(Theme::contrastRatio(readable, background) >= 4.5);
        QVERIFY(Theme::contrastRatio(readable, background) < 5.5);
    }
    QVERIFY(Theme::contrastRatio(Theme::kErrorText, Theme::kCard) >= 4.5);
    QVERIFY(Theme::contrastRatio(Theme::kErrorText, Theme::kSurface) >= 4.5);
}

void TestGuiLook::optionsFitTheWindowWithoutSideScrolling_data()
{
    QTest::addColumn<QString>("library");
    QTest::newRow("English") << QString();
    QTest::newRow("German") << QStringLiteral(TRWLNG_DE);
}

// In English and with the longer German texts alike: at the window's minimum size the
// options page folds its side-by-side groups so every
// control lies inside the visible width, each at least as wide as it needs; at a large
// size the groups stand side by side again.
void TestGuiLook::optionsFitTheWindowWithoutSideScrolling()
{
    QFETCH(QString, library);
    Window w;
    QVERIFY(w.open(kAccount, library));
    MainWindow* mw = w.window.get();
    mw->selectTab(MainWindow::OptionsTab);
    auto* scroll = w.child<QScrollArea>("tab_options_scroll");
    auto* options = w.child<OptionsPage>("options");
    QTabWidget* pages = options->optTab();
    const auto outside = [&] {
        const int visible = scroll->viewport()->width();
        QStringList wrong;
        if (scroll->widget()->width() > visible)
            wrong << QStringLiteral("page %1 > %2 (min %3, options min %4)")
                         .arg(scroll->widget()->width())
                         .arg(visible)
                         .arg(scroll->widget()->minimumSizeHint().width())
                         .arg(options->minimumSizeHint().width());
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QTest::qWait(0); // the page now shown is laid out
            for (QWidget* c : pages->widget(page)->findChildren<QWidget*>()) {
                if (c->objectName().isEmpty() || !c->isVisibleTo(pages->widget(page))) continue;
                const int left = c->mapTo(scroll->viewport(), QPoint(0, 0)).x();
                // Fixed widths are chosen; the others must not be squeezed below their text.
                const bool squeezed = c->minimumWidth() != c->maximumWidth() &&
                                      c->width() < c->minimumSizeHint().width();
                if (left < 0 || left + c->width() > visible || squeezed) wrong << c->objectName();
            }
        }
        for (const char* name : {"Command3", "Command4"}) {
            auto* button = w.child<QWidget>(name);
            const int left = button->mapTo(scroll->viewport(), QPoint(0, 0)).x();
            if (left < 0 || left + button->width() > visible) wrong << QLatin1String(name);
        }
        pages->setCurrentIndex(0);
        return wrong;
    };

    mw->resize(mw->minimumSize());
    QTRY_COMPARE(mw->size(), mw->minimumSize());
    QTRY_VERIFY(options->isCompact());
    // The folded page is laid out again once the event loop turns.
    QTRY_VERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QStringList wrong = outside();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));

    mw->resize(1280, 900);
    QTRY_VERIFY(!options->isCompact());
    QTRY_VERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    wrong = outside();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
}

// At the window's minimum size every control of the Search tab, its panels' too, lies
// inside the window with its caption whole, in English and in German.
void TestGuiLook::searchTabFitsTheSmallestWindow()
{
    QFETCH(QString, library);
    Window w;
    QVERIFY(w.open(kAccount, library));
    MainWindow* mw = w.window.get();
    mw->resize(mw->minimumSize());
    QTRY_COMPARE(mw->size(), mw->minimumSize());
    mw->selectTab(MainWindow::SearchTab);
    mw->searchPage()->showlist(0);
    QStringList wrong;
    const auto check = [&] {
        QTest::qWait(0); // laid out
        for (QWidget* c : w.child<QWidget>("tab_search")->findChildren<QWidget*>()) {
            if (c->objectName().isEmpty() || !c->isVisible()) continue;
            const QRect place(c->mapTo(mw, QPoint(0, 0)), c->size());
            const bool captioned = qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c);
            // Fixed sizes are chosen; a pixel of a button's frame is no cut caption.
            const bool squeezed = captioned && c->minimumWidth() != c->maximumWidth() &&
                                  c->width() + 1 < c->minimumSizeHint().width();
            if (!mw->rect().contains(place) || squeezed)
                wrong << c->objectName() + QStringLiteral("(%1 of %2)")
                                               .arg(c->width())
                                               .arg(c->minimumSizeHint().width());
        }
    };
    check();
    // The controls of the search bar side by side, none drawn over another.
    const QList<QWidget*> bar = w.child<QWidget>("searchbar")->findChildren<QWidget*>();
    for (qsizetype i = 0; i < bar.size(); ++i)
        for (qsizetype j = i + 1; j < bar.size(); ++j) {
            const QWidget* a = bar.at(i);
            const QWidget* b = bar.at(j);
            if (a->objectName().isEmpty() || b->objectName().isEmpty() || !a->isVisible() ||
                !b->isVisible() || a->parentWidget() != b->parentWidget())
                continue;
            if (a->geometry().intersects(b->geometry()))
                wrong << a->objectName() + QStringLiteral(" over ") + b->objectName();
        }
    w.child<QToolButton>("Command7")->click();
    QTRY_VERIFY(w.child<QWidget>("advance")->isVisible());
    check();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
}

// Every button the keyboard can reach looks different while it has the focus, on every
// page where it is shown.
void TestGuiLook::focusIsVisibleOnEveryButton()
{
    Window w;
    QVERIFY(w.open(kAccount));
    MainWindow* mw = w.window.get();
    mw->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mw));
    w.addRows({{"first.mp3", "100", "ann"}});
    // As after the user pressed Tab: styles draw focus marks only then.
    mw->setAttribute(Qt::WA_KeyboardFocusChange);
    QStringList unseen;
    QStringList checked;
    const auto checkShownButtons = [&] {
        for (QAbstractButton* button : mw->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || !button->isEnabled() ||
                !(button->focusPolicy() & Qt::TabFocus) || checked.contains(button->objectName()))
                continue;
            checked << button->objectName();
            button->clearFocus();
            mw->setFocus();
            const QImage plain = button->grab().toImage();
            button->setFocus(Qt::TabFocusReason);
            if (!button->hasFocus())
                unseen << button->objectName() + QStringLiteral("(no focus)");
            else if (button->grab().toImage() == plain)
                unseen << button->objectName();
        }
    };
    mw->selectTab(MainWindow::SearchTab);
    w.window->searchPage()->showlist(0);
    checkShownButtons();
    // The two panels of the Search tab, opened by their buttons.
    w.child<QToolButton>("Command7")->click();
    QTRY_VERIFY(w.child<QWidget>("advance")->isVisible());
    checkShownButtons();
    w.core->driver().setMethod(SearchOptions::WordlistSearch);
    w.child<QToolButton>("wordlistcmd")->click();
    QTRY_VERIFY(w.child<QWidget>("twl")->isVisible());
    checkShownButtons();
    QVERIFY(checked.contains(QStringLiteral("Command10"))); // "Go"
    mw->selectTab(MainWindow::OptionsTab);
    QTabWidget* pages = w.child<OptionsPage>("options")->optTab();
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        checkShownButtons();
    }
    QVERIFY(checked.size() > 10);
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QLatin1Char(' '))));
}

// The handle of a scroll bar is darker than the track it runs in, in the message log and
// in the result list, as drawn.
void TestGuiLook::scrollBarHandlesStandOutFromTheirTrack()
{
    Window w;
    QVERIFY(w.open(kAccount));
    MainWindow* mw = w.window.get();
    for (int i = 0; i < 300; ++i)
        w.core->log().addtomsgs(3, "line " + QByteArray::number(i));
    QList<QByteArrayList> rows;
    for (int i = 0; i < 200; ++i)
        rows << QByteArrayList{"file" + QByteArray::number(i) + ".mp3", "100", "ann"};
    w.addRows(rows);
    const auto luminanceAt = [](const QImage& image, QPoint at) {
        const QColor c = image.pixelColor(at);
        return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    };
    const auto check = [&](QScrollBar* bar) {
        QTRY_VERIFY(bar->isVisible());
        bar->setValue(0);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                          QStyle::SC_ScrollBarSlider, bar);
        const QImage shot = bar->grab().toImage();
        const QPoint track(bar->width() / 2,
                           handle.bottom() + (bar->height() - handle.bottom()) / 2);
        QVERIFY2(luminanceAt(shot, handle.center()) + 0.15 < luminanceAt(shot, track),
                 qPrintable(shot.pixelColor(handle.center()).name() + QLatin1Char(' ') +
                            shot.pixelColor(track).name()));
    };
    mw->selectTab(MainWindow::MessagesTab);
    check(mw->findChild<QPlainTextEdit*>(QStringLiteral("msgs"))->verticalScrollBar());
    mw->selectTab(MainWindow::SearchTab);
    w.window->searchPage()->showlist(0);
    QTreeView* list = w.child<QTreeView>("list_results");
    check(list->verticalScrollBar());
    // Where the columns fit, no sideways scroll bar beside the vertical one. The test
    // screen (800 pixels) is narrower than the first-start width the nine columns ask
    // for, so the window is given that width first.
    int columns = 0;
    for (int c = 0; c < list->header()->count(); ++c)
        columns += list->header()->sectionSize(c);
    mw->resize(mw->width() + qMax(0, columns - list->viewport()->width()), mw->height());
    QTRY_VERIFY(!list->horizontalScrollBar()->isVisible());
}

QTEST_MAIN(TestGuiLook)
#include "tst_gui_look.moc"
