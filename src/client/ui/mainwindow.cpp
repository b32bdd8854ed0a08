// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/mainwindow.h"

#include "client/app/appactions.h"
#include "client/banner/bannerwatch.h"
#include "client/hunts/hunt.h"
#include "client/hunts/huntscheduler.h"
#include "client/language/languagemodule.h"
#include "client/messages/messagelog.h"
#include "client/queue/queuerunner.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/settings/clientsettings.h"
#include "client/settings/configstore.h"
#include "client/settings/searchoptions.h"
#include "client/ui/banner/bannerview.h"
#include "client/ui/frame/messagebox.h"
#include "client/ui/frame/pictures.h"
#include "client/ui/frame/settingbinder.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/twips.h"
#include "client/ui/frame/windowplace.h"
#include "client/ui/frame/windowtray.h"
#include "client/ui/hunts/huntswindow.h"
#include "client/ui/ignore/advancedclearform.h"
#include "client/ui/ignore/globalignoreform.h"
#include "client/ui/messages/messageview.h"
#include "client/ui/options/optionspage.h"
#include "client/ui/queue/downloadqueuewindow.h"
#include "client/ui/queue/runningdownloadsbox.h"
#include "client/ui/resultactions.h"
#include "client/ui/search/advancepanel.h"
#include "client/ui/search/resultview.h"
#include "client/ui/search/searchpage.h"
#include "client/ui/search/wordlistpanel.h"
#include "client/ui/servers/serverdirectoryform.h"
#include "client/ui/windowtranslator.h"
#include "common/nametext.h"
#include "common/outsidetext.h"
#include "theme/theme.h"

#include <algorithm>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

// Window sizes in 1/1440 inch: the first size, and the smallest the layout allows.
constexpr int kStartWidth = 10380;
constexpr int kStartHeight = 9075;
constexpr int kMinWidth = 11130;
constexpr int kMinHeight = 7500;

// Tells the page how wide it may be whenever the visible part changes, also when the
// vertical scroll bar comes or goes.
class FittingScrollArea : public QScrollArea
{
public:
    explicit FittingScrollArea(std::function<void(int)> onWidth) : m_onWidth(std::move(onWidth)) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        m_onWidth(viewport()->width());
    }

private:
    std::function<void(int)> m_onWidth;
};

} // namespace

static_assert(MainWindow::kUserWindowSlots == ResultActions::kUserWindowSlots);
static_assert(MainWindow::kNewCategory == ResultActions::kNewCategory);

MainWindow::MainWindow(const Parts& parts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_parts(parts)
{
    setObjectName(QStringLiteral("form1"));
    setWindowTitle(QStringLiteral("Trawler"));
    setWindowIcon(Pictures::programIcon());
    Theme::apply(this);
    buildWindow();
    startup();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::shutdown);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildWindow()
{
    m_title = new TitleStrip(this);
    connect(m_title, &TitleStrip::closeRequested, this, &QWidget::close);
    connect(m_title, &TitleStrip::maximizeToggleRequested, this, &MainWindow::toggleMaximized);
    connect(m_title, &TitleStrip::minimizeRequested, this, &MainWindow::minimizeToTray);
    connect(m_title, &TitleStrip::iconMenuRequested, this, &MainWindow::openCommonMenu);

    // The message view exists before anything writes into the log.
    m_msgs = new MessageView(m_parts.log);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tab_index"));
    m_binder = new SettingBinder(m_parts.settings, this);
    m_tabs->setDocumentMode(false);
    m_tabs->addTab(buildOptionsPage(), QStringLiteral("Options"));
    m_search = new SearchPage(m_parts.driver, m_parts.results, m_parts.settings, m_parts.appdir);
    m_tabs->addTab(m_search, QStringLiteral("Search"));
    m_tabs->addTab(buildMessagesPage(), QStringLiteral("Messages"));
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::tabClicked);
    // A click on the tab already selected changes nothing, but still lays out.
    connect(m_tabs, &QTabWidget::tabBarClicked, this, [this](int index) {
        if (index == m_tabs->currentIndex()) tabClicked();
    });

    buildStatusBar();
    m_chrome = new WindowTray(this);
    m_tray = m_chrome->tray();
    m_napigator = new ServerDirectoryForm(m_parts.directory, this);

    m_query = std::make_unique<DownloadQueueWindow>(m_parts.queue, this, &m_parts.runner);
    m_actions = new ResultActions({m_parts.app, m_parts.settings, m_parts.language, m_parts.handoff,
                                   m_parts.queue, *m_options, *m_query},
                                  this);
    m_actions->showOptions = [this] { selectTab(OptionsTab); };
    m_actions->showStatus = [this](const QString& text) { showStatus(m_panel1, text); };
    connectQueueRun();
    connect(m_query.get(), &DownloadQueueWindow::downloadRequested, this,
            [this](const QueueEntry& entry) {
                m_actions->handOff(HandoffCaller::DownloadManager, entry.filename, entry.key,
                                   entry.user, entry.server);
            });
    connect(this, &MainWindow::shuttingDown, this, [this] { m_parts.app.saveQueue(); });
    // Reachable from every tab, beside the tabs themselves.
    auto* corner = new QWidget(m_tabs);
    auto* cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(0, 0, 0, 0);
    cornerRow->setSpacing(4);
    m_huntsButton = new QPushButton(QStringLiteral("Hunts"), corner);
    m_huntsButton->setObjectName(QStringLiteral("huntscmd"));
    m_huntsButton->setFocusPolicy(Qt::TabFocus);
    m_queryButton = new QPushButton(QStringLiteral("Download Manager"), corner);
    m_queryButton->setObjectName(QStringLiteral("querycmd"));
    m_queryButton->setFocusPolicy(Qt::TabFocus);
    cornerRow->addWidget(m_huntsButton);
    cornerRow->addWidget(m_queryButton);
    m_tabs->setCornerWidget(corner, Qt::TopRightCorner);
    connect(m_queryButton, &QPushButton::clicked, m_query.get(), &DownloadQueueWindow::showWindow);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 0);
    body->addWidget(m_tabs, 1);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->setSpacing(0);
    frame->addWidget(m_title);
    frame->addLayout(body, 1);
    frame->addWidget(m_stbar);

    ResultView* list = m_search->resultList();
    connect(list, &ResultView::downloadSelectedFile, this,
            [this](int row) { Q_EMIT downloadSelectedFile(row); });
    m_actions->connectList(list);
    connect(m_search, &SearchPage::searchTextRefused, this,
            [this](const QString& note) { showStatus(m_panel1, note); });
    connect(list, &ResultView::advancedClear, this, &MainWindow::openAdvancedClear);
    buildHunts();

    setMinimumSize(Twips::toPixelsX(kMinWidth, this), Twips::toPixelsY(kMinHeight, this));
    // The classic first-start size, widened when this desktop's fonts would make the
    // options page need a scroll bar; a stored size replaces it at start-up.
    int width = std::max({Twips::toPixelsX(kStartWidth, this), optionsWidth(), resultsWidth()});
    if (const QScreen* display = screen())
        width = qMin(width, display->availableGeometry().width());
    resize(width, Twips::toPixelsY(kStartHeight, this));
}

// The width that shows the options page without a scroll bar.
int MainWindow::optionsWidth() const
{
    return m_options->sizeHint().width() + 2 * 12 + 2 * 8 + 2 + 24;
}

// The width that shows every result column whole at its first-start width.
int MainWindow::resultsWidth() const
{
    return resultList()->defaultColumnsWidth() + 2 * 12 + 2 * 8 + 2 + 24;
}

// A first start in another language: wide enough for its options page and for the
// result list's translated captions.
void MainWindow::widenForTexts()
{
    int wanted = std::max(optionsWidth(), resultsWidth());
    if (const QScreen* display = screen())
        wanted = qMin(wanted, display->availableGeometry().width());
    if (width() < wanted) resize(wanted, height());
}

QWidget* MainWindow::buildOptionsPage()
{
    m_options = new OptionsPage(m_parts.settings, m_parts.servers, m_parts.directory, m_parts.log,
                                m_parts.appdir);
    connect(m_options, &OptionsPage::directoryEdited, this,
            [this] { m_parts.app.applyDirectory(); });
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("tab_options"));
    auto* centre = new QGridLayout(holder);
    centre->setContentsMargins(12, 12, 12, 12);
    centre->addWidget(m_options, 0, 0, Qt::AlignCenter);

    auto* scroll = new FittingScrollArea([this, centre](int width) {
        const QMargins margins = centre->contentsMargins();
        m_options->fitWidth(width - margins.left() - margins.right());
        // Folded, the page uses the whole width and starts at the top.
        centre->setAlignment(m_options, m_options->isCompact() ? Qt::AlignTop : Qt::AlignCenter);
    });
    scroll->setObjectName(QStringLiteral("tab_options_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Taller than the window it may be; wider never, the page folds instead.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(holder);
    // The tab pane draws the page's background and rounded border; an opaque scroll
    // area would paint plain grey over both.
    scroll->viewport()->setAutoFillBackground(false);
    holder->setAutoFillBackground(false);

    connect(m_options, &OptionsPage::saveAndApplyClicked, this, [this] {
        const bool saved = savealltoini();
        applyOptions();
        showStatus(m_panel1, saved ? QStringLiteral("Options saved to TRW.ini and applied.")
                                   : QStringLiteral("Options applied; TRW.ini could not be saved "
                                                    "(see Messages)."));
    });
    // The engine reads its options from TRW.ini only, so they go there at once.
    connect(m_options, &OptionsPage::applyClicked, this, [this] {
        applyOptions();
        showStatus(m_panel1, m_parts.app.saveEngineOptions()
                                 ? QStringLiteral("Options applied.")
                                 : QStringLiteral("Options applied here; the download engine keeps "
                                                  "the old ones (see Messages)."));
    });
    connect(m_options, &OptionsPage::globalIgnoreClicked, this, &MainWindow::openGlobalIgnore);
    return scroll;
}

QWidget* MainWindow::buildMessagesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tab_messages"));
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(10, 10, 10, 10);
    box->addWidget(m_msgs);
    return page;
}

void MainWindow::buildStatusBar()
{
    m_stbar = new QStatusBar(this);
    m_stbar->setObjectName(QStringLiteral("stbar"));
    m_panel1 = new QLabel(m_stbar);
    m_panel1->setObjectName(QStringLiteral("panel1"));
    m_panel2 = new QLabel(m_stbar);
    m_panel2->setObjectName(QStringLiteral("panel2"));
    m_panel2->setMinimumWidth(140);
    m_panel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stbar->addWidget(m_panel1, 1);
    m_stbar->addPermanentWidget(m_panel2);
    m_stbar->setSizeGripEnabled(true);
}

void MainWindow::connectDriver()
{
    SearchDriver& driver = m_parts.driver;
    connect(&driver, &SearchDriver::status1Changed, this,
            [this](const QByteArray& text) { showStatus(m_panel1, decodeName(text)); });
    connect(&driver, &SearchDriver::status2Changed, this,
            [this](const QByteArray& text) { showStatus(m_panel2, decodeName(text)); });
    connect(&m_parts.results, &ResultListModel::filesFound, this,
            [this](const QByteArray& text) { showStatus(m_panel2, decodeName(text)); });
    connect(&driver, &SearchDriver::accountMissing, this, [this](const QByteArray& message) {
        showMessage(m_accountBox, "accountMissingBox", QStringLiteral("Error"), decodeName(message),
                    QMessageBox::Critical);
    });
    connect(&driver, &SearchDriver::emptyDisplayName, this, [this](const QByteArray& message) {
        showMessage(m_oopBox, "emptyNameBox", QStringLiteral("Trawler"),
                    QString::fromLatin1(message), QMessageBox::Information);
    });
}

void MainWindow::applyTexts(const LanguageModule& language)
{
    const auto tab = [&](const char* key, int number) {
        if (const std::optional<QByteArray> text = language.text(key))
            m_tabs->setTabText(number, QString::fromLatin1(*text));
    };
    tab("t3s1", OptionsTab);
    tab("t2s1", SearchTab);
    tab("t1s1", MessagesTab);
    m_options->applyTexts(language);
    m_napigator->translate = [&language](const QString& text) {
        // Without a directory host the progress window is titled as the frame around the
        // list is, whose key gives its translation.
        if (text == QLatin1String("Serverlist"))
            if (const std::optional<QByteArray> frame = language.text("t3s23"))
                return QString::fromLatin1(*frame);
        return language.translated(text);
    };
    m_search->applyTexts(language);
    m_msgs->applyTexts(language);
    m_query->applyTexts(language);
    m_huntsWindow->applyTexts(language);
}

// The window steps of the start-up, between the application's own.
void MainWindow::startup()
{
    // The window is shown by its owner once the start-up is done, so that it appears
    // with its stored geometry and flags instead of moving after the first paint.
    LanguageModule& language = m_parts.language;
    m_parts.app.loadLanguage();
    applyTexts(language);
    if (!language.loadedFile().isEmpty()) {
        // The further texts: this window now, every other window as it is shown.
        m_translator = new WindowTranslator(language, this);
        m_translator->translateTree(this);
        m_translator->watchApplication();
    }

    rsize();
    m_tray->show();
    connectDriver();
    m_parts.app.loadFiles();
    const ConfigValues& config = m_parts.settings.values();
    ResultView* list = m_search->resultList();
    list->setlistsize(config.columnwidths);

    // The options page shows the loaded values through its bindings; the tab follows
    // LastTAB from here on, both ways.
    m_binder->bind(m_tabs, SettingsKeys::Setting::lasttab);

    applyStoredGeometry();
    // Translated captions are measured right only once the shown window has laid out.
    if (!language.loadedFile().isEmpty() && !config.width)
        QTimer::singleShot(0, this, &MainWindow::widenForTexts);

    m_search->refillHistory();
    applyOptions();
    m_parts.app.announce();
    startBanner();
    m_parts.app.startHunts();
}

// The banner page for the build and the user name, watched for the rest of the run.
void MainWindow::startBanner()
{
    connect(m_search->banner(), &BannerView::linkNotOpened, this,
            [this](const QString& text) { showStatus(m_panel1, text); });
    m_bannerWatch = new BannerWatch(*m_search->banner(), this);
    m_bannerWatch->setHost(m_parts.settings.values().bannerhost);
    m_bannerWatch->setUserNameSource([this] { return m_parts.settings.values().tname; });
    applyBannerProxy();
    m_bannerWatch->start();
}

void MainWindow::applyBannerProxy()
{
    const ConfigValues& values = m_parts.settings.values();
    m_search->banner()->setProxyFrom(values.useproxy, values.socksproxy, values.proxyserver,
                                     values.proxyport.trimmed().toInt(), values.socks5user,
                                     values.socks5passwd);
}

void MainWindow::shutdown()
{
    if (m_shutdownDone) return;
    // Called as the program quits, so nothing can be kept open any more.
    if (!runShutdown()) std::fputs("Could not save TRW.ini, the old file is kept.\n", stderr);
}

// The steps of the shutdown; false when "TRW.ini" could not be written, so that the
// window can stay and keep the values its controls hold.
bool MainWindow::runShutdown()
{
    const QString title = m_title->title();
    m_title->setTitle(m_parts.language.translated(QStringLiteral("Shutting down TRW...")));
    Q_EMIT shuttingDown();
    const bool trayShown = m_tray->isVisible();
    m_tray->hide();
    if (savealltoini() || m_closeWithoutSaving) {
        m_shutdownDone = true;
        return true;
    }
    m_title->setTitle(title);
    if (trayShown) m_tray->show();
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_shutdownDone && !m_downloadsAnswered && m_parts.runner.runningCount() > 0) {
        // Asked without waiting; the answer closes the window again.
        event->ignore();
        askAboutRunningDownloads();
        return;
    }
    if (!m_shutdownDone && !runShutdown()) {
        // Closing now would lose every setting made since the start without a word.
        event->ignore();
        if (isHidden() || isMinimized()) showNormal(); // out of the tray, to be asked
        raise();
        askCloseWithoutSaving();
        return;
    }
    QWidget::closeEvent(event);
    // The last visible window ends the program by itself; one hidden in the tray does not.
    QCoreApplication::quit();
}

void MainWindow::askCloseWithoutSaving()
{
    if (m_saveFailedBox) {
        m_saveFailedBox->raise();
        return;
    }
    m_saveFailedBox = new QMessageBox(
        QMessageBox::Critical, QStringLiteral("Trawler"),
        QStringLiteral("Could not save TRW.ini, the old file is kept; the Messages window "
                       "says why.\r\n\r\nClose Trawler anyway? The settings made since the "
                       "start are lost."),
        QMessageBox::Yes | QMessageBox::No, this);
    m_saveFailedBox->setObjectName(QStringLiteral("saveFailedBox"));
    m_saveFailedBox->setDefaultButton(QMessageBox::No);
    m_saveFailedBox->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_saveFailedBox, &QMessageBox::finished, this, [this](int button) {
        if (button != QMessageBox::Yes) return;
        m_closeWithoutSaving = true;
        // Queued: the box finishes closing first.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    m_saveFailedBox->open();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rsize();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_title->setMaximizedLook(windowState() & Qt::WindowMaximized);
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::kSurface);
    p.setPen(Theme::kNavy);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MainWindow::rsize()
{
    // Showing and hiding below may resize; one pass is enough.
    if (m_inRsize) return;
    m_inRsize = true;

    // Ticked, the next layout puts the window on top; Apply takes it off again.
    if (m_parts.settings.values().ontop) keepOnTop(this, true);

    const QSize least = minimumSize();
    if (width() < least.width() || height() < least.height())
        resize(qMax(width(), least.width()), qMax(height(), least.height()));

    if (m_search) {
        const int tab = currentTab();
        m_options->setVisible(tab == OptionsTab);
        m_msgs->setVisible(tab == MessagesTab);
        ResultView* list = m_search->resultList();
        if (tab != SearchTab)
            list->setVisible(false);
        else if (!m_search->showListButton(1)->isHidden())
            list->setVisible(true);
        m_search->bannerStrip()->setVisible(tab == SearchTab);
        m_search->advance()->setVisible(false);
        m_search->twl()->setVisible(false);
        for (QWidget* control : {static_cast<QWidget*>(m_search->searchField()),
                                 static_cast<QWidget*>(m_search->methodSwitch()),
                                 static_cast<QWidget*>(m_search->startButton())})
            control->setVisible(tab == SearchTab);
    }
    m_inRsize = false;
}

int MainWindow::currentTab() const
{
    return m_tabs ? m_tabs->currentIndex() : SearchTab;
}

void MainWindow::selectTab(int tab)
{
    m_tabs->setCurrentIndex(qBound(0, tab, m_tabs->count() - 1));
}

void MainWindow::tabClicked()
{
    rsize();
    if (currentTab() == SearchTab) m_search->searchField()->setFocus();
}

ResultView* MainWindow::resultList() const
{
    return m_search->resultList();
}

QString MainWindow::statusPanelText(int panel) const
{
    return panel == 1 ? m_panel1->text() : panel == 2 ? m_panel2->text() : QString();
}

void MainWindow::toggleMaximized()
{
    m_chrome->toggleMaximized();
}

void MainWindow::minimizeToTray()
{
    m_chrome->minimizeToTray();
}

void MainWindow::maximizeWindow()
{
    m_chrome->maximizeWindow();
}

void MainWindow::restoreFromTray()
{
    m_chrome->restoreFromTray();
}

QMenu* MainWindow::commonMenu() const
{
    return m_chrome->commonMenu();
}

void MainWindow::openCommonMenu(const QPoint& globalPos)
{
    m_chrome->openCommonMenu(globalPos);
}

bool MainWindow::trayUsable() const
{
    return m_chrome->trayUsable();
}

// What only the window knows goes into the settings through the same setter as every
// option: the result columns' widths and the window's place and size.
void MainWindow::storeWindowState()
{
    using SettingsKeys::Setting;
    ClientSettings& settings = m_parts.settings;
    const std::array<int, kResultColumns> widths = m_search->resultList()->columnWidthsTwips();
    static_assert(int(Setting::column8) - int(Setting::column1) + 1 == kResultColumns);
    for (int column = 0; column < kResultColumns; ++column)
        settings.setNumber(Setting(int(Setting::column1) + column), widths[size_t(column)]);

    // A maximized or minimized window is saved with the size it comes back to.
    QRect frame = geometry();
    if ((windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) && normalGeometry().isValid())
        frame = normalGeometry();
    // A stored value that still gives the same pixels is kept as it is, so nothing drifts
    // through rounding; one the window could not take (a size beyond the screen, a
    // position off it) is replaced by what the window has.
    const ConfigValues& stored = m_parts.settings.values();
    const auto store = [&settings](Setting key, const std::optional<int>& was, int now,
                                   int wasPixels, int twips) {
        if (!(was && now == wasPixels)) settings.setNumber(key, twips);
    };
    store(Setting::left, stored.left, frame.x(),
          stored.left ? Twips::toPixelsX(*stored.left, this) : 0,
          Twips::fromPixelsX(frame.x(), this));
    store(Setting::top, stored.top, frame.y(), stored.top ? Twips::toPixelsY(*stored.top, this) : 0,
          Twips::fromPixelsY(frame.y(), this));
    store(Setting::width, stored.width, frame.width(),
          stored.width ? Twips::toPixelsX(*stored.width, this) : 0,
          Twips::fromPixelsX(frame.width(), this));
    store(Setting::height, stored.height, frame.height(),
          stored.height ? Twips::toPixelsY(*stored.height, this) : 0,
          Twips::fromPixelsY(frame.height(), this));
}

bool MainWindow::savealltoini()
{
    storeWindowState();
    const QScreen* where = screen();
    const int screenHeight = where ? Twips::fromPixelsY(where->geometry().height(), this) : 0;
    return m_parts.app.saveAll(m_parts.settings.values(), screenHeight);
}

// Each [Window] value on its own replaces the current one. A frameless window has no
// system title bar to fetch it back with, so one that would come up larger than its
// screen or with its title strip off every screen is fitted onto a screen.
void MainWindow::applyStoredGeometry()
{
    const ConfigValues& config = m_parts.settings.values();
    if (!config.left && !config.top && !config.width && !config.height) return;
    QRect frame = geometry();
    if (config.width) frame.setWidth(Twips::toPixelsX(*config.width, this));
    if (config.height) frame.setHeight(Twips::toPixelsY(*config.height, this));
    if (config.left) frame.moveLeft(Twips::toPixelsX(*config.left, this));
    if (config.top) frame.moveTop(Twips::toPixelsY(*config.top, this));

    const int stripHeight = m_title->sizeHint().height();
    const QScreen* home = nullptr;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect grab = QRect(frame.topLeft(), QSize(frame.width(), stripHeight))
                               .intersected(s->availableGeometry());
        if (grab.width() >= qMin(100, frame.width()) && grab.height() >= stripHeight / 2) {
            home = s;
            break;
        }
    }
    const bool reachable = home != nullptr;
    if (!home) home = QGuiApplication::primaryScreen();
    if (home) {
        const QRect area = home->availableGeometry();
        frame.setWidth(qMax(minimumWidth(), qMin(frame.width(), area.width())));
        frame.setHeight(qMax(minimumHeight(), qMin(frame.height(), area.height())));
        if (!reachable)
            frame.moveTopLeft(
                QPoint(qBound(area.left(), frame.left(), area.right() + 1 - frame.width()),
                       qBound(area.top(), frame.top(), area.bottom() + 1 - frame.height())));
    }
    resize(frame.size());
    if (config.left || config.top || !reachable) move(frame.topLeft());
}

void MainWindow::applyOptions()
{
    m_parts.app.applyConnection();
    applyBannerProxy();
    keepOnTop(this, m_parts.settings.values().ontop);
}

// The hunts run in the background from the start; the button and "Keep Hunting" show them.
void MainWindow::buildHunts()
{
    m_huntsWindow = std::make_unique<HuntsWindow>(m_parts.hunts, this);
    m_actions->connectList(m_huntsWindow->finds());
    connect(m_huntsButton, &QPushButton::clicked, m_huntsWindow.get(), &HuntsWindow::showWindow);
    connect(m_search, &SearchPage::keepHuntingRequested, this, &MainWindow::keepHunting);
    connect(&m_parts.hunts, &HuntScheduler::newFilesFound, this,
            [this](const QByteArray& name, int count) {
                if (m_tray)
                    m_tray->showMessage(
                        QStringLiteral("Trawler"),
                        m_parts.language.translated(QStringLiteral("%1 new files for %2")
                                                        .arg(count)
                                                        .arg(QString::fromUtf8(name))));
            });
}

void MainWindow::keepHunting()
{
    const SearchDriver& driver = m_parts.driver;
    const SearchForm& form = driver.form();
    Hunt search;
    search.method = form.method;
    search.options = driver.ownOptions().positions();
    if (form.method == SearchOptions::WordlistSearch)
        search.wordlist = QFile::encodeName(driver.wordListPath());
    else
        search.text = form.searchText;
    m_huntsWindow->keepHunting(search);
}

HandoffResult MainWindow::startdownload(int row)
{
    return m_actions->startdownload(m_parts.results, row);
}

FileBrowserWindow* MainWindow::openHotlist(int row)
{
    return m_actions->openHotlist(m_parts.results, row);
}

WhoisWindow* MainWindow::openWhois(int row)
{
    return m_actions->openWhois(m_parts.results, row);
}

void MainWindow::addToQueue(int row, int category)
{
    m_actions->addToQueue(m_parts.results, row, category);
}

void MainWindow::openGlobalIgnore()
{
    if (!m_form4) {
        m_form4 = new GlobalIgnoreForm(m_parts.settings.values().globalignore, this);
        connect(m_form4, &GlobalIgnoreForm::accepted, this, [this](const QByteArray& words) {
            // Into the settings at once: the next search ignores the new words.
            m_parts.settings.set(SettingsKeys::Setting::globalignore, words);
        });
    }
    m_form4->show();
    m_form4->raise();
    m_form4->activateWindow();
}

GlobalIgnoreForm* MainWindow::globalIgnoreForm() const
{
    return m_form4;
}

void MainWindow::openAdvancedClear()
{
    const int row = resultList()->selectedRow();
    const ResultListModel& results = m_parts.results;
    auto* form = new AdvancedClearForm(m_parts.results, results.displayNameAt(row),
                                       results.text(row, ResultListModel::UserColumn),
                                       results.text(row, ResultListModel::OnServerColumn), this);
    form->show();
}

void MainWindow::showStatus(QLabel* panel, const QString& text)
{
    panel->setText(m_parts.language.translated(text));
}

void MainWindow::showMessage(QPointer<QMessageBox>& box, const char* objectName,
                             const QString& title, const QString& text, int icon)
{
    showMessageOnce(box, this, objectName, title, text, icon);
}

// The tray message of a file the queue run finished.
void MainWindow::connectQueueRun()
{
    connect(&m_parts.runner, &QueueRunner::downloadComplete, this, [this](const QByteArray& name) {
        m_tray->showMessage(m_parts.language.translated(QStringLiteral("Download Complete")),
                            QString::fromUtf8(decodeNameUtf8(escapeControls(name))));
    });
}

void MainWindow::leaveDownloadsRunning()
{
    m_downloadsAnswered = true;
    m_parts.runner.leaveRunning();
}

void MainWindow::askAboutRunningDownloads()
{
    if (m_runningBox) {
        m_runningBox->raise();
        return;
    }
    // Either answer closes the window again, once the box has finished closing.
    const auto answer = [this](bool stop) {
        m_downloadsAnswered = true;
        if (stop)
            m_parts.runner.stopAll();
        else
            m_parts.runner.leaveRunning();
        QTimer::singleShot(0, this, &QWidget::close);
    };
    m_runningBox = ::askAboutRunningDownloads(
        this, m_parts.runner.runningCount(), [answer] { answer(true); },
        [answer] { answer(false); });
}
