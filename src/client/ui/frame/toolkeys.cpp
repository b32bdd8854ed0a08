// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/frame/toolkeys.h"

#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

ToolWindowKeys::ToolWindowKeys(QWidget* window, QWidget* focus, const std::function<void()>& enter,
                               const std::function<void()>& escape)
    : QObject(window), m_window(window), m_focus(focus)
{
    const auto onKey = [window](Qt::Key key, const std::function<void()>& action) {
        auto* shortcut = new QShortcut(QKeySequence(key), window);
        // Not Qt::WindowShortcut: that also counts a tool window's own tool windows (the
        // Hunts window's edit form) as part of it, and two Escapes would cancel out.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, action);
    };
    if (enter) {
        onKey(Qt::Key_Return, enter);
        onKey(Qt::Key_Enter, enter);
    }
    if (escape) onKey(Qt::Key_Escape, escape);
    window->installEventFilter(this);
}

void ToolWindowKeys::takeFocus()
{
    m_window->raise();
    m_window->activateWindow();
    if (m_focus) m_focus->setFocus(Qt::ActiveWindowFocusReason);
}

bool ToolWindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A window opened from a list would otherwise leave the keys with the list behind it,
    // where Enter starts a download.
    if (watched == m_window && event->type() == QEvent::Show) takeFocus();
    return QObject::eventFilter(watched, event);
}
