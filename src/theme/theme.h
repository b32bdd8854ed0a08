// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The colours of both programs in one place, so the main window's strip, tabs, lists and
// panels, its other windows and the download engine's window agree.
namespace Theme {

inline const QColor kNavy{0x14, 0x2f, 0x4b};
inline const QColor kNavyLight{0x23, 0x4e, 0x78};
inline const QColor kTeal{0x17, 0x8f, 0xa8};
inline const QColor kTealLight{0xd6, 0xee, 0xf3};
inline const QColor kSurface{0xf3, 0xf6, 0xf9};
inline const QColor kCard{0xff, 0xff, 0xff};
inline const QColor kBorder{0xc9, 0xd4, 0xdf};
inline const QColor kText{0x1d, 0x2a, 0x36};
inline const QColor kMuted{0x5f, 0x70, 0x80};
inline const QColor kLogBackground{0x0c, 0x17, 0x22};
inline const QColor kCoral{0xd6, 0x4f, 0x3f};
inline const QColor kAmber{0xe0, 0x97, 0x26};
inline const QColor kGreen{0x2e, 0x9e, 0x5b};

// The message log's lines on kLogBackground. Errors are the brightest, so that they are
// the first thing the eye finds; the server's notices are a light red.
inline const QColor kLogError{0xff, 0xd8, 0x4a};
inline const QColor kLogNotice{0xff, 0x7a, 0x6b};

// Scroll bars: a light track and a handle that stands out on it.
inline const QColor kScrollTrack{0xe4, 0xea, 0xf0};
inline const QColor kScrollHandle{0x7b, 0x8c, 0x9c};

// Error notes on a light page: dark enough to read on kCard and kSurface.
inline const QColor kErrorText{0xb3, 0x26, 0x1e};

// The smallest contrast text must have against its background to be read (1:1 to 21:1,
// by relative luminance).
inline constexpr double kReadableContrast = 4.5;
double contrastRatio(const QColor& a, const QColor& b);
// `text`, lightened or darkened just enough to reach kReadableContrast on `background`.
QColor readableOn(const QColor& text, const QColor& background);

// Palette and style sheet for a top-level window and everything placed on it.
void apply(QWidget* window);

} // namespace Theme
