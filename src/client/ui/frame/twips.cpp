// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/frame/twips.h"

#include <QWidget>

#include <cmath>

namespace {

constexpr double kTwipsPerInch = 1440.0;

// A widget that has no screen yet (or a broken one) reports odd values; fall back to
// the usual desktop resolution so that nothing collapses to zero size.
int dpiOf(int reported)
{
    return reported > 0 ? reported : 96;
}

int scale(int value, double factor)
{
    return int(std::lround(value * factor));
}

} // namespace

namespace Twips {

int toPixelsX(int twips, const QWidget* widget)
{
    return scale(twips, dpiOf(widget->logicalDpiX()) / kTwipsPerInch);
}

int toPixelsY(int twips, const QWidget* widget)
{
    return scale(twips, dpiOf(widget->logicalDpiY()) / kTwipsPerInch);
}

int fromPixelsX(int pixels, const QWidget* widget)
{
    return scale(pixels, kTwipsPerInch / dpiOf(widget->logicalDpiX()));
}

int fromPixelsY(int pixels, const QWidget* widget)
{
    return scale(pixels, kTwipsPerInch / dpiOf(widget->logicalDpiY()));
}

} // namespace Twips
