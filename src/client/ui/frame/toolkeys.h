// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// The keys of a frameless tool window, which has no dialog to give it those: it takes
// the focus whenever it is shown (on `focus`), Enter runs `enter` (its default button;
// none when empty, so that a list's own Enter keeps working), Escape runs `escape` (what
// its close button does). Owned by the window.
class ToolWindowKeys : public QObject
{
    Q_OBJECT

public:
    ToolWindowKeys(QWidget* window, QWidget* focus, const std::function<void()>& enter,
                   const std::function<void()>& escape);

    // Raises the window, makes it the active one and puts the focus on `focus`.
    void takeFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QPointer<QWidget> m_focus;
};
