// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/frame/windowtray.h"

#include "client/ui/frame/pictures.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include <utility>

namespace {

// Gives a frameless window its command menu and tray icon, and moves it between normal, maximized,
// minimized and hidden. Menu entries and clicks on the icon lead to the same few methods, which
// act on the window directly. minimizeToTray() saves the window's position and restoreFromTray()
// uses it up, so these two work as a pair through m_trayPlace and m_hasTrayPlace.
const char kTrayTip[] = "-= Trawler =-";

} // namespace

WindowTray::WindowTray(QWidget* window) : QObject(window), m_window(window)
{
    buildCommonMenu();
    buildTray();
}

void WindowTray::buildCommonMenu()
{
    m_commonMenu = new QMenu(m_window);
    m_commonMenu->setObjectName(QStringLiteral("common_menue"));
    m_commonHead = m_commonMenu->addAction(QStringLiteral("-= Trawler =-"));
    m_commonHead->setObjectName(QStringLiteral("common_menue_head"));
    QFont bold = m_commonHead->font();
    bold.setBold(true);
    m_commonHead->setFont(bold);
    m_commonMenu->setDefaultAction(m_commonHead);
    QAction* show = m_commonMenu->addAction(QStringLiteral("Maximize Window"));
    show->setObjectName(QStringLiteral("common_menue_showwindow"));
    QAction* minimize = m_commonMenu->addAction(QStringLiteral("Minimize Window"));
    minimize->setObjectName(QStringLiteral("common_menue_minwindow"));
    m_commonMenu->addSeparator()->setObjectName(QStringLiteral("common_menue_line1"));
    QAction* closeTrw = m_commonMenu->addAction(QStringLiteral("Close Trawler"));
    closeTrw->setObjectName(QStringLiteral("common_menue_closetrw"));
    connect(show, &QAction::triggered, this, &WindowTray::maximizeWindow);
    connect(minimize, &QAction::triggered, this, &WindowTray::minimizeToTray);
    // Queued: the menu finishes closing before the window goes away.
    connect(closeTrw, &QAction::triggered, m_window, &QWidget::close, Qt::QueuedConnection);
}

void WindowTray::buildTray()
{
    // The icon is created but not shown here; until it is made visible through tray(),
    // trayUsable() is false.
    m_tray = new QSystemTrayIcon(Pictures::programIcon(), m_window);
    m_tray->setObjectName(QStringLiteral("tray"));
    m_tray->setToolTip(QLatin1String(kTrayTip));
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is a plain click and Context a request for the menu; other reasons are
                // ignored.
                if (reason == QSystemTrayIcon::Trigger)
                    restoreFromTray();
                else if (reason == QSystemTrayIcon::Context)
                    openCommonMenu(QCursor::pos());
            });
}

void WindowTray::toggleMaximized()
{
    if (m_window->windowState() & Qt::WindowMaximized)
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void WindowTray::minimizeToTray()
{
    if (trayUsable()) {
        const Qt::WindowStates state = m_window->windowState();
        // A hidden window may come back wherever the window manager likes.
        m_trayPlace = (state & Qt::WindowMaximized) ? QPoint() : m_window->pos();
        // A maximized window has no position of its own worth keeping, so the flag stays off and
        // restoring does not move it.
        m_hasTrayPlace = !(state & Qt::WindowMaximized);
        // The other state bits stay set. The minimized bit makes maximizeWindow() bring a hidden
        // window back to normal size.
        m_window->setWindowState(state | Qt::WindowMinimized);
        m_window->hide();
    } else {
        m_window->showMinimized();
    }
}

// Maximizes only from the normal state; a minimized, maximized or full-screen window goes back to
// normal.
void WindowTray::maximizeWindow()
{
    const Qt::WindowStates state = m_window->windowState();
    if (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void WindowTray::restoreFromTray()
{
    m_window->showNormal();
    // The move follows showNormal(), which may have placed the window elsewhere. Clearing the flag
    // uses the position once, so a later click on the icon does not pull back a window the user
    // has since moved.
    if (std::exchange(m_hasTrayPlace, false)) m_window->move(m_trayPlace);
    m_window->raise();
    m_window->activateWindow();
}

void WindowTray::openCommonMenu(const QPoint& globalPos)
{
    // Opens the menu with its header entry at the given position.
    m_commonMenu->popup(globalPos, m_commonHead);
}

bool WindowTray::trayUsable() const
{
    // Both are needed: hiding the window without a visible icon would leave the user nothing to
    // click to get it back.
    return QSystemTrayIcon::isSystemTrayAvailable() && m_tray && m_tray->isVisible();
}
