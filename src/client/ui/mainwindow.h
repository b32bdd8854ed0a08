// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/queue/downloadhandoff.h"
#include "client/settings/configvalues.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class AppActions;
class BannerWatch;
class ClientSettings;
class DownloadQueue;
class DownloadQueueWindow;
class FileBrowserWindow;
class GlobalIgnoreForm;
class HuntScheduler;
class HuntsWindow;
class LanguageModule;
class MessageLog;
class MessageView;
class OptionsPage;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QStatusBar;
class QSystemTrayIcon;
class QTabWidget;
class QueueRunner;
class ResultActions;
class ResultListModel;
class ResultView;
class SearchDriver;
class SearchPage;
class ServerDirectory;
class ServerDirectoryForm;
class ServerList;
class SettingBinder;
class TitleStrip;
class WhoisWindow;
class WindowTranslator;
class WindowTray;

// The search client's main window `form1`: a frameless window with its own title strip,
// the tabs "Options", "Search" and "Messages", the status bar `stbar` and the icon in the
// notification area. It runs the window steps of the start-up between the application's
// own, lays itself out in `rsize`, and saves everything when it closes; all search
// behaviour is in the driver.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    enum Tab
    {
        OptionsTab = 0,
        SearchTab = 1,
        MessagesTab = 2,
    };

    // What the window and its pages work with; every part outlives the window.
    struct Parts
    {
        AppActions& app; // the start-up and shutdown steps, "Apply", the user queries
        ClientSettings& settings;
        LanguageModule& language;
        MessageLog& log;
        SearchDriver& driver;
        ResultListModel& results;
        ServerList& servers;
        ServerDirectory& directory;
        DownloadHandoff& handoff;
        DownloadQueue& queue;
        QueueRunner& runner;
        HuntScheduler& hunts;
        QString appdir;
    };

    explicit MainWindow(const Parts& parts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The layout routine: always-on-top, minimum size, and which controls the selected
    // tab shows. Runs on every resize and every tab click.
    void rsize();
    int currentTab() const;
    void selectTab(int tab);

    // The window commands of the title strip, its menu and the tray icon.
    void toggleMaximized(); // `img_cmd(1)`, double-click on `lbl_top`
    void minimizeToTray();  // `img_cmd(2)`, "Minimize Window"
    void maximizeWindow();  // "Maximize Window"
    void restoreFromTray(); // tray icon, left button
    // `common_menue` as it pops up; the header is its default entry.
    QMenu* commonMenu() const;
    void openCommonMenu(const QPoint& globalPos);
    // Whether "minimize to tray" hides the window; without a tray it only minimizes.
    bool trayUsable() const;

    // The language library's captions: the tabs here, every page and window its own.
    void applyTexts(const LanguageModule& language);

    // `savealltoini`: the window's column widths and geometry into the settings, then the
    // settings into the file; false (and the old file kept) when it failed.
    bool savealltoini();
    // "Apply" from the settings into the protocol client and the directory connector.
    void applyOptions();

    TitleStrip* titleStrip() const { return m_title; }
    QTabWidget* tabs() const { return m_tabs; }
    SearchPage* searchPage() const { return m_search; }
    ResultView* resultList() const;
    MessageView* messages() const { return m_msgs; }
    OptionsPage* options() const { return m_options; }
    QStatusBar* statusBar() const { return m_stbar; }
    QString statusPanelText(int panel) const; // panels 1 and 2
    QSystemTrayIcon* tray() const { return m_tray; }
    // The watch that keeps the banner page on the strip.
    BannerWatch* bannerWatch() const { return m_bannerWatch; }

    // "Download selected File": the hand-off for a result row into the download folder
    // of the options page; a failure shows its error box.
    HandoffResult startdownload(int row);
    DownloadHandoff& handoff() { return m_parts.handoff; }

    // "Browse User Files" and "Whois/Ping User" on a result row: a window in the first
    // free of its 20 slots, connected with the search account; nullptr (and the error
    // box) when all 20 are open.
    FileBrowserWindow* openHotlist(int row);
    WhoisWindow* openWhois(int row);
    static constexpr int kUserWindowSlots = 20;
    // The download manager: its table and file, its window `query` (hidden until the
    // "Download Manager" button shows it) and the submenu of the result list's menu.
    DownloadQueue& downloadQueue() { return m_parts.queue; }
    QueueRunner& queueRunner() { return m_parts.runner; }
    // The program is ending without the user (a signal): the queue's downloads go on
    // without asking.
    void leaveDownloadsRunning();
    DownloadQueueWindow* queryWindow() const { return m_query.get(); }
    // The hunts and their window `hunts`, shown by the "Hunts" button.
    HuntScheduler& hunts() { return m_parts.hunts; }
    HuntsWindow* huntsWindow() const { return m_huntsWindow.get(); }
    // "Keep Hunting": a hunt of the search as it is set on the Search tab now.
    void keepHunting();
    // "Add to Download Manager", item `category` (0 is the title item and adds nothing);
    // kNewCategory asks for a new category first and adds the row there.
    void addToQueue(int row, int category);
    static constexpr int kNewCategory = -1;
    // "Global Ignore": the window `form4`, one at a time; null while none is open.
    void openGlobalIgnore();
    GlobalIgnoreForm* globalIgnoreForm() const;
    // "Advanced Clear" for the selected result row.
    void openAdvancedClear();

Q_SIGNALS:
    // The shutdown has begun: the download manager saves its queue now.
    void shuttingDown();
    // "Download selected File" on a result row; the hand-off is connected here.
    void downloadSelectedFile(int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A status bar text, in the language library's words when it has them.
    void showStatus(QLabel* panel, const QString& text);
    void buildWindow();
    QWidget* buildOptionsPage();
    QWidget* buildMessagesPage();
    void buildStatusBar();
    void connectDriver();
    void startup();
    void shutdown();
    bool runShutdown();
    void askCloseWithoutSaving();
    void askAboutRunningDownloads();
    void connectQueueRun();
    void applyStoredGeometry();
    void storeWindowState();
    void tabClicked();
    void showMessage(QPointer<QMessageBox>& box, const char* objectName, const QString& title,
                     const QString& text, int icon);
    int resultsWidth() const;
    int optionsWidth() const;
    void widenForTexts();
    void startBanner();
    void applyBannerProxy();
    void buildHunts();

    Parts m_parts;
    TitleStrip* m_title = nullptr;
    QTabWidget* m_tabs = nullptr;
    OptionsPage* m_options = nullptr;
    SearchPage* m_search = nullptr;
    MessageView* m_msgs = nullptr;
    QStatusBar* m_stbar = nullptr;
    QLabel* m_panel1 = nullptr;
    QLabel* m_panel2 = nullptr;
    WindowTray* m_chrome = nullptr;
    QSystemTrayIcon* m_tray = nullptr; // the chrome's
    ServerDirectoryForm* m_napigator = nullptr;
    BannerWatch* m_bannerWatch = nullptr;
    QPointer<QMessageBox> m_accountBox;
    QPointer<QMessageBox> m_oopBox;
    QPointer<QMessageBox> m_saveFailedBox;
    QPointer<QMessageBox> m_runningBox;
    ResultActions* m_actions = nullptr;
    // Not a child: see DownloadQueueWindow. Gone before the queue it shows.
    std::unique_ptr<DownloadQueueWindow> m_query;
    QPushButton* m_queryButton = nullptr;
    std::unique_ptr<HuntsWindow> m_huntsWindow;
    QPushButton* m_huntsButton = nullptr;
    QPointer<GlobalIgnoreForm> m_form4;
    // Binds the tabs to LastTAB.
    SettingBinder* m_binder = nullptr;
    bool m_inRsize = false;
    bool m_shutdownDone = false;
    WindowTranslator* m_translator = nullptr;
    bool m_closeWithoutSaving = false; // the user chose to close after a failed save
    bool m_downloadsAnswered = false;  // stop or leave the queue's running downloads
};
