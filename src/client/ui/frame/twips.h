// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWidget;

// Sizes and positions in the layout files and in the layout rules are counted in
// 1/1440 inch; widgets are placed in pixels of the screen's logical resolution.
namespace Twips {

int toPixelsX(int twips, const QWidget* widget);
int toPixelsY(int twips, const QWidget* widget);
int fromPixelsX(int pixels, const QWidget* widget);
int fromPixelsY(int pixels, const QWidget* widget);

} // namespace Twips
