// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPoint>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// A frameless window's own window commands: the menu `common_menue` of its title strip
// and of the notification-area icon `tray`, and the moves between normal, maximized,
// minimized and hidden in the tray. The menu and the icon are children of the window.
class WindowTray : public QObject
{
    Q_OBJECT

public:
    explicit WindowTray(QWidget* window);

    QMenu* commonMenu() const { return m_commonMenu; }
    QSystemTrayIcon* tray() const { return m_tray; }

    void toggleMaximized(); // `img_cmd(1)`, double-click on `lbl_top`
    void minimizeToTray();  // `img_cmd(2)`, "Minimize Window"
    void maximizeWindow();  // "Maximize Window"
    void restoreFromTray(); // tray icon, left button
    // `common_menue` as it pops up; the header is its default entry.
    void openCommonMenu(const QPoint& globalPos);
    // Whether "minimize to tray" hides the window; without a tray it only minimizes.
    bool trayUsable() const;

private:
    void buildCommonMenu();
    void buildTray();

    QWidget* m_window;
    QMenu* m_commonMenu = nullptr;
    QAction* m_commonHead = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    // Where the window was when it went into the tray.
    QPoint m_trayPlace;
    bool m_hasTrayPlace = false;
};
