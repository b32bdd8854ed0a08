// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/search/searchpage.h"

#include "client/language/languagemodule.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverlist.h"
#include "client/settings/clientsettings.h"
#include "client/settings/searchencoding.h"
#include "client/settings/searchhistory.h"
#include "client/settings/searchoptions.h"
#include "client/ui/banner/bannerview.h"
#include "client/ui/frame/captiontable.h"
#include "client/ui/frame/pictures.h"
#include "client/ui/frame/twips.h"
#include "client/ui/search/advancepanel.h"
#include "client/ui/search/resultview.h"
#include "client/ui/search/wordlistpanel.h"
#include "common/nametext.h"
#include "theme/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the search page: a bar with the search text, method and walk buttons, above an area where
// the idle view and the result list share one grid cell, with two option panels floating on top.
// User input goes to the SearchDriver, and the widgets are filled from the driver's form and
// controls in mirrorForm() and mirrorControls() when it signals a change. While the page writes to
// its own widgets it sets m_mirroring, so the edit handlers do not send that text back as if the
// user had typed it. Text that the chosen encoding cannot send is cut out before it reaches the
// driver.
QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::kBorder.name()));
    return line;
}

// The panel lies over its siblings, and a child widget paints no background of its own by default,
// so without the automatic fill the list below would show through. The effect belongs to the panel
// and goes with it.
void floatAsCard(QWidget* panel)
{
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 70));
    panel->setGraphicsEffect(shadow);
    panel->setAutoFillBackground(true);
}

} // namespace

// The widgets are created first, then the signals are connected, and the driver's state is read
// last. The connections made here have the page or the driver as receiver, so the lambdas can use
// the page's members for as long as it lives.
SearchPage::SearchPage(SearchDriver& driver, ResultListModel& results, ClientSettings& settings,
                       const QString& appdir, QWidget* parent)
    : QWidget(parent), m_driver(driver), m_results(results), m_settings(settings), m_appdir(appdir)
{
    setObjectName(QStringLiteral("tab_search"));

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("searchbar"));
    bar->setStyleSheet(QStringLiteral("QFrame#searchbar { background: %1; border: 1px solid %2;"
                                      " border-radius: 8px; }")
                           .arg(Theme::kCard.name(), Theme::kBorder.name()));

    m_searchfield = new QComboBox(bar);
    m_searchfield->setObjectName(QStringLiteral("txt_searchfield"));
    m_searchfield->setEditable(true);
    // Enter in the box must not add an entry of its own: the entries come from the stored history,
    // through refillHistory().
    m_searchfield->setInsertPolicy(QComboBox::NoInsert);
    m_searchfield->setDuplicatesEnabled(true);
    // The box asks for room for 12 characters whatever it holds, so a long history entry cannot
    // widen the page; the expanding policy then gives it the spare width of the row.
    m_searchfield->setMinimumContentsLength(12);
    m_searchfield->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_searchfield->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_searchfield->lineEdit()->setPlaceholderText(QStringLiteral("Search every server for..."));
    m_searchfield->lineEdit()->setClearButtonEnabled(true);
    m_searchfield->installEventFilter(this);
    m_searchfield->lineEdit()->installEventFilter(this);
    m_searchfield->setMinimumHeight(32);

    m_method = new QComboBox(bar);
    m_method->setObjectName(QStringLiteral("search_method_switch"));
    // The position of an entry is the method's number: the index goes to setMethod() as it is, and
    // mirrorForm() selects by it. The order must therefore stay that of SearchOptions::methods().
    for (const QByteArray& entry : SearchOptions::methods())
        m_method->addItem(QString::fromLatin1(entry));
    m_method->setMinimumHeight(30);
    auto* methodLabel = new QLabel(QStringLiteral("SearchMethod:"), bar);
    methodLabel->setObjectName(QStringLiteral("Label6"));
    methodLabel->setBuddy(m_method);

    m_start = makeButton("startsearch", Pictures::startIcon(), "Start Search");
    m_stop = makeButton("stopsearch1", Pictures::stopIcon(), "Stop Search");
    m_next = makeButton("nextserver", Pictures::nextIcon(), "Next Server");
    m_pause = makeButton("search_pause", Pictures::pause1Icon(), "Pause Search/Resume Search");

    m_advanceButton = makeButton("Command7", Pictures::advanceIcon(), "Advance Options");
    m_advanceButton->setText(QStringLiteral("Advance Options"));
    m_advanceButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // makeButton() fixed the size at 32 by 30 pixels, which would cut the caption off. A new
    // minimum and a lifted maximum free the width alone, so the height stays at 30 and a longer
    // translated caption can still widen the button.
    m_advanceButton->setMinimumWidth(m_advanceButton->sizeHint().width());
    m_advanceButton->setMaximumWidth(QWIDGETSIZE_MAX);
    m_wordlistButton = makeButton("wordlistcmd", Pictures::wordListIcon(), "Word list");
    m_wordlistButton->setText(QStringLiteral("..."));
    m_wordlistButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_wordlistButton->setMinimumWidth(m_wordlistButton->sizeHint().width());
    m_wordlistButton->setMaximumWidth(QWIDGETSIZE_MAX);
    m_showlist[0] = makeButton("showlist(0)", Pictures::showListIcon(), "Show List");
    m_showlist[1] = makeButton("showlist(1)", Pictures::hideListIcon(), "Hide List");
    // The list starts hidden, so of the two buttons only "Show List" is offered; showlist() keeps
    // the pair in step from here on.
    m_showlist[1]->hide();
    // Labelled, so a first-time user sees where the results are.
    for (QToolButton* button : m_showlist) {
        button->setText(button->toolTip());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // As wide as the caption needs and no wider: the row must fit the smallest window.
        button->setMinimumWidth(button->sizeHint().width());
        button->setMaximumWidth(QWIDGETSIZE_MAX);
    }

    // First row: what to look for; second row: how, and the walk's controls.
    m_start->setFixedSize(40, 32);
    m_start->setIconSize(QSize(22, 22));
    auto* find = new QHBoxLayout;
    find->setSpacing(8);
    find->addWidget(m_searchfield, 1);
    find->addWidget(m_start);
    m_keepHunting = makeButton("keephunting", Pictures::startIcon(),
                               "Repeat this search by itself and report only new files");
    m_keepHunting->setText(QStringLiteral("Keep Hunting"));
    m_keepHunting->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Only the height is fixed: a translated caption widens the button.
    m_keepHunting->setFixedHeight(32);
    m_keepHunting->setMinimumWidth(m_keepHunting->sizeHint().width() + 12);
    find->addWidget(m_keepHunting);
    connect(m_keepHunting, &QToolButton::clicked, this, &SearchPage::keepHuntingRequested);

    auto* walk = new QHBoxLayout;
    walk->setSpacing(4);
    walk->addWidget(methodLabel);
    walk->addWidget(m_method);
    walk->addWidget(separator(bar));
    walk->addWidget(m_stop);
    walk->addWidget(m_next);
    walk->addWidget(m_pause);
    walk->addStretch(1);
    walk->addWidget(m_advanceButton);
    walk->addWidget(m_wordlistButton);
    walk->addWidget(separator(bar));
    walk->addWidget(m_showlist[0]);
    walk->addWidget(m_showlist[1]);

    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);
    rows->addLayout(find);
    rows->addLayout(walk);

    m_content = new QWidget(this);
    auto* grid = new QGridLayout(m_content);
    grid->setContentsMargins(0, 0, 0, 0);
    // While no list is shown: the banner strip, 7095 by 975 (1/1440 inch), centred under
    // the search bar, and the status card centred in the room below it, so that the two
    // never overlap however small the window is. The result list covers both while shown.
    auto* idle = new QWidget(m_content);
    auto* stack = new QVBoxLayout(idle);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    m_bn = new QFrame(idle);
    m_bn->setObjectName(QStringLiteral("bn"));
    // 1440 units make an inch, so at 96 dots per inch the strip is 473 by 65 pixels.
    m_bn->setFixedSize(Twips::toPixelsX(7095, this), Twips::toPixelsY(975, this));
    m_banner = new BannerView(m_bn);
    auto* strip = new QVBoxLayout(m_bn);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(m_banner);
    m_banner->showOwnPicture();
    stack->addWidget(m_bn, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    stack->addWidget(buildStatusFrame(), 0, Qt::AlignHCenter);
    stack->addStretch(1);
    grid->addWidget(idle, 0, 0);
    m_list = new ResultView(m_results, m_content);
    // The same cell as the idle view, which is never hidden itself: the raised list simply covers
    // it while shown, and hiding the list uncovers it without moving anything.
    grid->addWidget(m_list, 0, 0);
    m_list->raise();
    m_list->hide();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(10, 10, 10, 10);
    page->setSpacing(10);
    page->addWidget(bar);
    page->addWidget(m_content, 1);

    m_advance = new AdvancePanel(m_driver, m_settings, this);
    m_twl = new WordListPanel(m_driver, m_appdir, this);
    // Neither panel is in a layout, so placePanels() has to give them their geometry. They are
    // hidden explicitly, as child widgets would otherwise appear together with the page.
    for (QWidget* panel : {static_cast<QWidget*>(m_advance), static_cast<QWidget*>(m_twl)}) {
        floatAsCard(panel);
        panel->hide();
    }

    // This signal also comes when the code sets the text, hence the m_mirroring test. When
    // refuseUnsendable() returns true it has already handed the shortened text to the driver, and
    // the full text must not follow it.
    connect(m_searchfield, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (m_mirroring || refuseUnsendable(text)) return;
        takeSearchText(text);
    });
    connect(m_method, &QComboBox::activated, this, [this](int index) {
        if (!m_mirroring) m_driver.setMethod(index);
    });
    connect(m_start, &QToolButton::clicked, this, [this] {
        // Emitted before the walk starts, so a directly connected slot has finished its work by
        // the time the driver begins.
        Q_EMIT startRequested();
        m_driver.start();
    });
    // Each walk starts with a clean flag: a switch the user made during the last one does not stop
    // the list from appearing after this one.
    connect(&m_driver, &SearchDriver::walkStarted, this, [this] { m_switchedDuringWalk = false; });
    connect(m_stop, &QToolButton::clicked, this, [this] {
        m_driver.stop();
        walkEnded();
    });
    connect(&m_driver, &SearchDriver::searchComplete, this, &SearchPage::walkEnded);
    connect(&m_driver, &SearchDriver::serverListEmpty, this, [this] {
        Q_EMIT searchTextRefused(QString::fromLocal8Bit(ServerList::emptyListText(m_appdir)) +
                                 QStringLiteral(" Add some under Options, Serverlist."));
    });
    // These two go straight to the driver; the page learns the outcome through controlsChanged.
    connect(m_next, &QToolButton::clicked, &m_driver, &SearchDriver::next);
    connect(m_pause, &QToolButton::clicked, &m_driver, &SearchDriver::pause);
    connect(m_advanceButton, &QToolButton::clicked, this, &SearchPage::toggleAdvance);
    connect(m_wordlistButton, &QToolButton::clicked, this, &SearchPage::toggleWordList);
    connect(m_showlist[0], &QToolButton::clicked, this, [this] {
        // A click on either list button is the user's own choice, and walkEnded() then leaves the
        // view alone for the rest of the walk.
        m_switchedDuringWalk = true;
        showlist(0);
    });
    connect(m_showlist[1], &QToolButton::clicked, this, [this] {
        m_switchedDuringWalk = true;
        showlist(1);
    });

    connect(&m_driver, &SearchDriver::formChanged, this, &SearchPage::mirrorForm);
    connect(&m_driver, &SearchDriver::controlsChanged, this, &SearchPage::mirrorControls);
    connect(&m_driver, &SearchDriver::progressChanged, this,
            [this](const QByteArray& label, int value, int maximum) {
                m_downloasstatus->setText(m_translate(QString::fromLatin1(label)));
                // The range comes first, because QProgressBar ignores a value outside its current
                // range. The value is then held inside it: 120 of 100 shows as 100, and a negative
                // maximum counts as 0, for which the bar shows its busy state.
                m_resivebar1->setRange(0, qMax(0, maximum));
                m_resivebar1->setValue(qBound(0, value, qMax(0, maximum)));
            });
    connect(&m_settings, &ClientSettings::searchHistoryChanged, this, &SearchPage::refillHistory);

    // The signals report only later changes, so the state the driver already has is read once
    // here.
    mirrorForm();
    mirrorControls();
}

QToolButton* SearchPage::makeButton(const char* objectName, const QIcon& icon, const char* tip)
{
    // The page is only the first parent; adding the row layouts to the bar's layout moves the
    // buttons into the bar.
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(objectName));
    button->setIcon(icon);
    button->setIconSize(QSize(20, 20));
    button->setToolTip(QLatin1String(tip));
    button->setAutoRaise(true);
    button->setFixedSize(32, 30);
    // Border and padding add up to the same in both states: 1 + 2 and 2 + 1 pixels above and
    // below, 1 + 4 and 2 + 3 at the sides.
    button->setStyleSheet(
        QStringLiteral(
            "QToolButton { border: 1px solid transparent; border-radius: 6px; padding: 2px 4px; }"
            "QToolButton:hover { background: %1; border-color: %2; }"
            "QToolButton:pressed { background: %2; }"
            // Reached with Tab: a ring the keyboard user can follow (the padding keeps the
            // icon in place).
            "QToolButton:focus { border: 2px solid %3; padding: 1px 3px; }")
            .arg(Theme::kTealLight.name(), Theme::kBorder.name(), Theme::kTeal.name()));
    return button;
}

QWidget* SearchPage::buildStatusFrame()
{
    // m_content must exist by now, as it is the first parent. The label and bar made here are the
    // ones the progress handler writes to.
    m_statusframe = new QGroupBox(QStringLiteral("Status"), m_content);
    m_statusframe->setObjectName(QStringLiteral("statusframe"));
    m_statusframe->setMinimumWidth(380);
    m_statusframe->setStyleSheet(
        QStringLiteral(
            "QGroupBox#statusframe { background: %1; border: 1px solid %2; border-radius: 10px;"
            " margin-top: 0px; padding: 34px 22px 18px 22px; font-weight: bold; color: %3; }"
            "QGroupBox#statusframe::title { subcontrol-origin: padding; subcontrol-position: top "
            "left;"
            " left: 14px; top: 10px; color: %4; }")
            .arg(Theme::kCard.name(), Theme::kBorder.name(), Theme::kNavy.name(),
                 Theme::kMuted.name()));
    auto* mark = new QLabel(m_statusframe);
    mark->setPixmap(Pictures::programIcon().pixmap(48, 48));
    mark->setAlignment(Qt::AlignCenter);

    m_downloasstatus = new QLabel(QStringLiteral("Trawler"), m_statusframe);
    m_downloasstatus->setObjectName(QStringLiteral("downloasstatus"));
    m_downloasstatus->setAlignment(Qt::AlignCenter);
    QFont big = m_downloasstatus->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    m_downloasstatus->setFont(big);
    m_downloasstatus->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::kNavy.name()));

    m_resivebar1 = new QProgressBar(m_statusframe);
    m_resivebar1->setObjectName(QStringLiteral("resivebar1"));
    m_resivebar1->setRange(0, 100);
    m_resivebar1->setValue(0);
    m_resivebar1->setTextVisible(false);
    m_resivebar1->setFixedHeight(10);
    m_resivebar1->setStyleSheet(
        QStringLiteral(
            "QProgressBar#resivebar1 { background: %1; border: none; border-radius: 5px; }"
            "QProgressBar#resivebar1::chunk { background: %2; border-radius: 5px; }")
            .arg(Theme::kTealLight.name(), Theme::kTeal.name()));

    auto* column = new QVBoxLayout(m_statusframe);
    column->setSpacing(12);
    column->addWidget(mark);
    column->addWidget(m_downloasstatus);
    column->addWidget(m_resivebar1);
    return m_statusframe;
}

void SearchPage::showlist(int index)
{
    // Index 0 shows the list and any other value hides it, and just one of the two buttons is
    // visible afterwards. The user's switch flag is left alone, so the call from walkEnded() does
    // not count as a choice of the user.
    const bool show = index == 0;
    m_list->setVisible(show);
    m_showlist[1]->setVisible(show);
    m_showlist[0]->setVisible(!show);
}

// A first search must not look as if it found nothing while its rows sit behind the
// status panel.
void SearchPage::walkEnded()
{
    // Both the Stop button and searchComplete lead here; a second call only shows the list again.
    // An empty model leaves the status card in view.
    if (!m_switchedDuringWalk && m_results.rowCount() > 0) showlist(0);
}

void SearchPage::toggleAdvance()
{
    // isHidden() asks for the panel's own state, whereas isVisible() would also be false whenever
    // the page itself is not on screen.
    if (!m_advance->isHidden()) {
        m_advance->hide();
        return;
    }
    // Both panels take the same place, so opening one closes the other. The panel is shown before
    // placePanels() runs, because that skips hidden panels.
    m_twl->hide();
    m_advance->show();
    placePanels();
    m_advance->raise();
}

void SearchPage::toggleWordList()
{
    if (!m_twl->isHidden()) {
        m_twl->hide();
        return;
    }
    // The same order as in toggleAdvance(): close the other, show, place, raise.
    m_advance->hide();
    m_twl->show();
    placePanels();
    m_twl->raise();
}

void SearchPage::applyTexts(const LanguageModule& language)
{
    static constexpr KeyedCaption kCaptions[] = {{"t2s2", "Label6"}, {"t2s13", "Command7"}};
    applyKeyedCaptions(*this, kCaptions, language);
    const QByteArrayList& methods = SearchOptions::methods();
    // Each caption is looked up by the untranslated entry, not by the text now in the box, so a
    // further language change starts from the same source. Only the texts change; the indexes, and
    // with them the method numbers, stay.
    for (int i = 0; i < m_method->count() && i < methods.size(); ++i)
        m_method->setItemText(i, language.methodCaption(i, methods.at(i)));
    m_driver.wordlistLabel = language.shared(LanguageModule::WordlistLabel);
    m_driver.noWordlistText = language.shared(LanguageModule::WordlistHint);
    m_twl->applyTexts(language);
    m_advance->applyTexts(language);
    m_list->applyTexts(language);
    m_banner->setSlogan(language.translated(m_banner->slogan()));
    // The language module is captured by reference and used at each later progress report, so it
    // must outlive this page or be replaced by another call first.
    m_translate = [&language](const QString& text) { return language.translated(text); };
}

void SearchPage::refillHistory()
{
    const QByteArrayList entries = searchHistoryEntries(m_settings.values().searchhistory);
    const QString first = entries.isEmpty() ? QString() : decodeName(entries.first());
    // Clearing and refilling an editable combo box changes its edit text several times. Unguarded,
    // the first change would empty the driver's search text.
    m_mirroring = true;
    m_searchfield->clear();
    for (const QByteArray& entry : entries)
        m_searchfield->addItem(decodeName(entry));
    m_searchfield->setEditText(first);
    // With the whole text selected, the next key typed replaces the old search.
    m_searchfield->lineEdit()->selectAll();
    m_mirroring = false;
    // The box now shows the newest search; the driver's copy follows unless the word
    // list owns the box.
    if (m_driver.form().searchBoxEnabled && m_driver.form().searchText != first.toUtf8())
        m_driver.setSearchText(first.toUtf8());
}

bool SearchPage::eventFilter(QObject* watched, QEvent* event)
{
    // Keys typed by the user reach the combo box, which hands them to its line edit
    // without the line edit's filters; events sent straight to the line edit skip the box.
    if ((watched == m_searchfield || watched == m_searchfield->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The driver starts from its own copy of the text, so what the box shows is handed
            // over first.
            takeSearchText(m_searchfield->currentText());
            Q_EMIT startRequested();
            m_driver.start();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // m_mirroring is not set here on purpose of effect: the change passes through the edit
            // handler, which empties the driver's text as well.
            m_searchfield->setEditText(QString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout moves the floating panels, so they are placed again for each new size of the page.
    placePanels();
}

void SearchPage::mirrorForm()
{
    const SearchForm& form = m_driver.form();
    m_mirroring = true;
    const QString text = decodeName(form.searchText);
    // Setting the text moves the cursor to the end. While the user types in the middle of a word,
    // the driver's echo matches the box and is skipped, so the cursor stays.
    if (m_searchfield->currentText() != text) m_searchfield->setEditText(text);
    m_searchfield->setEnabled(form.searchBoxEnabled);
    if (m_method->currentIndex() != form.method) m_method->setCurrentIndex(form.method);
    // The flag is a plain bool, not a counter: a nested call would clear it for its caller. That
    // is why refillHistory() and refuseUnsendable() finish their guarded part before they call the
    // driver.
    m_mirroring = false;
}

void SearchPage::mirrorControls()
{
    const SearchControls c = m_driver.controls();
    m_wordlistButton->setEnabled(c.wordlistButton);
    m_start->setEnabled(c.startSearch);
    m_stop->setEnabled(c.stopSearch);
    m_next->setEnabled(c.nextServer);
    m_pause->setEnabled(c.pauseButton);
    m_method->setEnabled(c.methodSwitch);
    // The icon is replaced only when the paused state differs from the one last shown; the
    // constructor gave the button the picture for "not paused".
    if (c.pausedPicture != m_pausedPicture) {
        m_pausedPicture = c.pausedPicture;
        m_pause->setIcon(m_pausedPicture ? Pictures::pause2Icon() : Pictures::pause1Icon());
    }
}

// The panels float over the top right of the list, below the search bar.
void SearchPage::placePanels()
{
    // m_content is a direct child of the page, so its geometry is already in the page's
    // coordinates, as the panels' is.
    const int top = m_content->geometry().top() + 4;
    for (QWidget* panel : {static_cast<QWidget*>(m_advance), static_cast<QWidget*>(m_twl)}) {
        if (panel->isHidden()) continue;
        // Back to the natural size first, so a panel squeezed by a small window grows again with a
        // larger one.
        panel->adjustSize();
        // Example: on a page 800 wide a panel of 300 starts at 484, 16 from the right edge. On a
        // page 300 wide a panel of 400 is cut to 276 and starts at 12, as 300 - 276 - 16 gives
        // only 8. Below, 12 pixels stay free.
        const QSize size = panel->size().boundedTo(QSize(width() - 24, height() - top - 12));
        panel->setGeometry(qMax(12, width() - size.width() - 16), top, size.width(), size.height());
    }
}

// Set to Latin-1, the search goes out in Windows-1252 alone, and a character it cannot
// hold would reach the servers as "?". It is taken out of the box again, with the cursor
// kept where it was, and named.
bool SearchPage::refuseUnsendable(const QString& text)
{
    QString kept;
    QString refused;
    kept.reserve(text.size());
    QLineEdit* edit = m_searchfield->lineEdit();
    int cursor = edit ? edit->cursorPosition() : int(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character beyond U+FFFF takes two units in a QString. Both are judged as one code
        // point and kept or dropped together, so no half is left in the box.
        const bool pair =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
        const qsizetype units = pair ? 2 : 1;
        if (SearchEncoding::canSend(code, m_driver.form().encoding)) {
            kept += text.sliced(i, units);
        } else {
            refused += text.sliced(i, units);
            // Only what is taken out before the cursor moves it. In "aЖb" with the cursor behind
            // the Cyrillic letter, at 2, the loss of that letter gives "ab" with the cursor at 1,
            // still between the same neighbours.
            if (i < cursor) cursor -= int(units);
        }
        // Steps over the second half of a pair; the loop adds the other 1.
        i += units - 1;
    }
    // Nothing was touched, and the caller passes the text on itself.
    if (refused.isEmpty()) return false;

    // Without the guard, setting the shortened text would run the edit handler again from inside
    // itself. As the handler is silenced, the driver gets the text from the takeSearchText() call
    // below. The cursor is set after the text, which moves it to the end.
    m_mirroring = true;
    m_searchfield->setEditText(kept);
    if (edit) edit->setCursorPosition(qBound(0, cursor, int(kept.size())));
    m_mirroring = false;
    takeSearchText(kept);
    // One line, whatever was pasted.
    constexpr int kShown = 12;
    if (refused.size() > kShown) {
        // Twelve units are shown at most. If the twelfth is the first half of a pair, the cut
        // falls after eleven, so the message never ends in half a character.
        const int cut = refused.at(kShown - 1).isHighSurrogate() ? kShown - 1 : kShown;
        refused = refused.first(cut) + QStringLiteral("...");
    }
    Q_EMIT searchTextRefused(
        QStringLiteral("Left out \"%1\": the servers only take Western European (Latin-1) "
                       "characters.")
            .arg(refused));
    return true;
}

void SearchPage::takeSearchText(const QString& text)
{
    // Typed text is kept as UTF-8; the search sends it in the encodings it is set to.
    const QByteArray bytes = text.toUtf8();
    // An unchanged text is not set again, so repeated calls, such as Enter after typing, do not
    // reach the driver's setter.
    if (m_driver.form().searchText != bytes) m_driver.setSearchText(bytes);
}
