// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

// The secondary windows open centred on the window that owns them (on the screen when
// they have no owner), and never past the screen's edges. `owner` defaults to the
// window's parent.
void centreOnOwner(QWidget* window, const QWidget* owner = nullptr);
// Shows a tool window above its owner's window, centred on it the first time (`placed`
// remembers that), raised and active.
void showAboveOwner(QWidget* window, const QWidget* owner, bool& placed);

// Opens a window of which several may be open at once near its owner's top left corner,
// one step down and right for each further `slot`, inside the owner's screen.
void placeNearOwner(QWidget* window, const QWidget* owner, int slot);
inline constexpr int kWindowStep = 28;

// Keeps a shown window above the others, or stops doing so, without hiding it as
// setWindowFlags would.
void keepOnTop(QWidget* window, bool on);

// Fixes a window at its classic size in 1/1440 inch, or larger where this desktop's
// fonts need more room than that.
void fixClassicSize(QWidget* window, int widthTwips, int heightTwips);
