#include "client/ui/frame/windowplace.h"

#include "client/ui/frame/twips.h"

#include <QScreen>

void centreOnOwner(QWidget* window, const QWidget* owner)
{
    if (!owner) owner = window->parentWidget();
    QRect area;
    if (owner)
        area = owner->window()->frameGeometry();
    else if (const QScreen* where = window->screen())
        area = where->availableGeometry();
    if (area.isValid())
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

void fixClassicSize(QWidget* window, int widthTwips, int heightTwips)
{
    // The least the layout needs, not what it would like: a list's preferred size alone
    // outgrows a small window.
    const QSize least = window->minimumSizeHint();
    window->setFixedSize(qMax(least.width(), Twips::toPixelsX(widthTwips, window)),
                         qMax(least.height(), Twips::toPixelsY(heightTwips, window)));
}
