// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <Qt>

#include <initializer_list>

class QAction;
class QMenu;

// What the client's context menus share: how a press opens one, how entries are named,
// and how an entry is found again by its name.

// Right button, or left button with Ctrl alone: the presses that open a context menu.
bool opensContextMenu(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

// Appends an entry `caption` named `objectName`.
QAction* addNamedEntry(QMenu* menu, const char* objectName, const char* caption);

// The entry named `objectName` in the first of `menus` that holds one, or nullptr.
QAction* findNamedEntry(std::initializer_list<const QMenu*> menus, const QString& objectName);
