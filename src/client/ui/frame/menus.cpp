// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/frame/menus.h"

#include <QAction>
#include <QMenu>

// Recognises the presses that open a context menu, and gives menu entries object names by which a
// lookup finds them whatever their captions.
bool opensContextMenu(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // The equality test makes Ctrl+Shift with the left button fail; the right button ignores
    // modifiers.
    return button == Qt::RightButton ||
           (button == Qt::LeftButton && modifiers == Qt::ControlModifier);
}

QAction* addNamedEntry(QMenu* menu, const char* objectName, const char* caption)
{
    QAction* action = menu->addAction(QLatin1String(caption));
    action->setObjectName(QLatin1String(objectName));
    return action;
}

QAction* findNamedEntry(std::initializer_list<const QMenu*> menus, const QString& objectName)
{
    for (const QMenu* menu : menus)
        for (QAction* action : menu->actions())
            if (action->objectName() == objectName) return action;
    return nullptr;
}
