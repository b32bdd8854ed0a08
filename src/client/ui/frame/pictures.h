// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QIcon>

// The client's own pictures, painted in code so they stay crisp at every size and need no
// image files: the program icon, the title strip buttons and the Search tab's buttons.
namespace Pictures {

QIcon programIcon();

// Title strip buttons, drawn light on the dark strip.
QIcon closeIcon();
QIcon maximizeIcon();
QIcon restoreIcon();
QIcon minimizeIcon();

// Search tab buttons. `pause1` is the picture of a running search, `pause2` of a paused one.
QIcon startIcon();
QIcon stopIcon();
QIcon nextIcon();
QIcon pause1Icon();
QIcon pause2Icon();
QIcon showListIcon();
QIcon hideListIcon();
QIcon advanceIcon();
QIcon wordListIcon();

// The strip behind the title, as wide and high as asked.
QPixmap titleBackground(int width, int height);

} // namespace Pictures
