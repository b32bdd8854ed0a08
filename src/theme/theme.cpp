// SPDX-License-Identifier: GPL-3.0-or-later

#include "theme/theme.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Theme {

namespace {

// Weighs the linearised channels into one brightness between 0 for black and 1 for white; alpha
// plays no part. contrastRatio and readableOn both build on this scale.
double luminance(const QColor& colour)
{
    // Undoes the sRGB transfer curve, since the weights below hold only for linear light. A
    // channel of 0.5 becomes about 0.214, not 0.5.
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

} // namespace

// Ordering by max and min makes the result independent of argument order. It runs from 1 for equal
// luminance to 21 for black on white: 1.05 / 0.05. The 0.05 terms also keep the divisor above zero
// for black.
double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Returns the text colour itself if it already reaches kReadableContrast, otherwise the least
// altered blend that does, in steps of 5%. Blends come out opaque, whatever the alpha of the text.
QColor readableOn(const QColor& text, const QColor& background)
{
    if (contrastRatio(text, background) >= kReadableContrast) return text;
    // Towards white on a dark background, towards black on a light one, keeping the hue.
    const QColor target = luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    // Each step blends from the original text, not from the previous mix, so rounding does not
    // build up. With red 0.2 and a white target, step 5 gives 0.2 + 0.8 * 0.25 = 0.4.
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed =
            QColor::fromRgbF(float(text.redF() + (target.redF() - text.redF()) * t),
                             float(text.greenF() + (target.greenF() - text.greenF()) * t),
                             float(text.blueF() + (target.blueF() - text.blueF()) * t));
        if (contrastRatio(mixed, background) >= kReadableContrast) return mixed.toRgb();
    }
    // Step 20 is already the full target, so this is reached only when even that blend misses the
    // threshold.
    return target;
}

// Needs a valid window. Calling it again overwrites the same palette roles and replaces the
// window's whole style sheet, including rules set elsewhere.
void apply(QWidget* window)
{
    // Starting from the window's own palette keeps the roles not set below. setColor without a
    // group covers active, inactive and disabled alike.
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, kSurface);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Base, kCard);
    // The same colour appears as #f2f6f9 in the list_results rule below; change both together.
    palette.setColor(QPalette::AlternateBase, QColor(0xf2, 0xf6, 0xf9));
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::Button, QColor(0xf7, 0xf9, 0xfb));
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::Highlight, kTeal);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, kNavy);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, kMuted);
    window->setPalette(palette);

    // The placeholders follow the argument order of arg(): %1 is kNavy and %10 is kNavyLight, so a
    // new colour belongs at the end. The # selectors match widget object names, and renaming such
    // a widget silently drops its styling.
    const QString sheet = QStringLiteral(R"(
QTabWidget#tab_index::pane { border: 1px solid %2; border-radius: 8px; background: %3; top: -1px; }
QTabWidget#tab_index::tab-bar { left: 12px; }
QTabWidget#tab_index > QTabBar::tab { background: transparent; color: %4; padding: 7px 22px;
  margin-right: 4px; border: 1px solid transparent; border-bottom: none;
  border-top-left-radius: 7px; border-top-right-radius: 7px; font-weight: bold; }
QTabWidget#tab_index > QTabBar::tab:selected { background: %3; color: %1; border-color: %2;
  border-top: 3px solid %5; }
QTabWidget#tab_index > QTabBar::tab:hover:!selected { background: %6; color: %1; }
QStatusBar#stbar { background: %1; color: white; }
QStatusBar#stbar::item { border: none; }
QStatusBar#stbar QLabel { color: white; padding: 3px 10px; }
QTreeView#list_results { background: %7; alternate-background-color: #f2f6f9;
  border: 1px solid %2; border-radius: 6px; selection-background-color: %5;
  selection-color: white; }
QTreeView#list_results::item { padding: 2px 1px; }
QTreeView#list_results QHeaderView::section { background: #e8eef3; color: %1; border: none;
  border-right: 1px solid %2; border-bottom: 1px solid %2; padding: 5px 6px; font-weight: bold; }
QMenu { background: %7; border: 1px solid %2; padding: 4px; }
QMenu::item { padding: 5px 22px 5px 18px; border-radius: 4px; }
QMenu::item:selected { background: %6; color: %1; }
QMenu::item:disabled { color: #9aa7b3; }
QMenu::separator { height: 1px; background: %2; margin: 4px 8px; }
QToolTip { background: %1; color: white; border: 1px solid %5; padding: 4px; }
QScrollBar:vertical { background: %8; width: 12px; margin: 0; border: none; }
QScrollBar:horizontal { background: %8; height: 12px; margin: 0; border: none; }
QScrollBar::handle { background: %9; border-radius: 4px; margin: 2px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %10; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)")
                              .arg(kNavy.name(), kBorder.name(), kSurface.name(), kMuted.name(),
                                   kTeal.name(), kTealLight.name(), kCard.name(),
                                   kScrollTrack.name(), kScrollHandle.name(), kNavyLight.name());
    window->setStyleSheet(sheet);
}

} // namespace Theme
