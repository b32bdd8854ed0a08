#pragma once

#include <QWidget>

// The secondary windows open centred on the window that owns them (on the screen when
// they have no owner). `owner` defaults to the window's parent.
void centreOnOwner(QWidget* window, const QWidget* owner = nullptr);

// Fixes a window at its classic size in 1/1440 inch, or larger where this desktop's
// fonts need more room than that.
void fixClassicSize(QWidget* window, int widthTwips, int heightTwips);
