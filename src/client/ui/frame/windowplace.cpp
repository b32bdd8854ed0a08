// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/frame/windowplace.h"

#include "client/ui/frame/twips.h"

#include <QScreen>
#include <QWindow>

void centreOnOwner(QWidget* window, const QWidget* owner)
{
    if (!owner) owner = window->parentWidget();
    QRect area;
    if (owner)
        area = owner->window()->frameGeometry();
    else if (const QScreen* where = window->screen())
        area = where->availableGeometry();
    if (!area.isValid()) return;
    QPoint at = area.center() - QPoint(window->width() / 2, window->height() / 2);
    // A window wider than its owner stays on the owner's screen all the same.
    const QScreen* where = owner ? owner->window()->screen() : window->screen();
    if (const QRect screen = where ? where->availableGeometry() : QRect(); screen.isValid()) {
        at.setX(qBound(screen.left(), at.x(),
                       qMax(screen.left(), screen.right() + 1 - window->width())));
        at.setY(qBound(screen.top(), at.y(),
                       qMax(screen.top(), screen.bottom() + 1 - window->height())));
    }
    window->move(at);
}

void placeNearOwner(QWidget* window, const QWidget* owner, int slot)
{
    constexpr int kFirstOffset = 48;
    const QWidget* top = owner ? owner->window() : nullptr;
    const QScreen* where = top ? top->screen() : window->screen();
    const QRect area = where ? where->availableGeometry() : QRect();
    const QPoint origin = top ? top->frameGeometry().topLeft() : area.topLeft();
    // Ten steps down the diagonal, then the next ten a little further right.
    QPoint at = origin + QPoint(kFirstOffset, kFirstOffset) +
                QPoint(kWindowStep, kWindowStep) * (slot % 10) +
                QPoint(kWindowStep * 2, 0) * (slot / 10);
    if (area.isValid()) {
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() + 1 - window->width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() + 1 - window->height())));
    }
    window->move(at);
}

void keepOnTop(QWidget* window, bool on)
{
    if (bool(window->windowFlags() & Qt::WindowStaysOnTopHint) == on) return;
    window->overrideWindowFlags(window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, on));
    if (QWindow* handle = window->windowHandle())
        handle->setFlags(handle->flags().setFlag(Qt::WindowStaysOnTopHint, on));
}

void fixClassicSize(QWidget* window, int widthTwips, int heightTwips)
{
    // The least the layout needs, not what it would like: a list's preferred size alone
    // outgrows a small window.
    const QSize least = window->minimumSizeHint();
    window->setFixedSize(qMax(least.width(), Twips::toPixelsX(widthTwips, window)),
                         qMax(least.height(), Twips::toPixelsY(heightTwips, window)));
}

void showAboveOwner(QWidget* window, const QWidget* owner, bool& placed)
{
    if (owner && owner->window()->windowHandle()) {
        window->winId(); // the native window, to be kept above the owner's
        window->windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    if (!placed) centreOnOwner(window, owner);
    placed = true;
    window->show();
    window->raise();
    window->activateWindow();
}
