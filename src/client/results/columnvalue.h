// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>

#include <limits>
#include <optional>

// What a list column is worth when sorted by value rather than by its text: sizes,
// bitrates and frequencies as numbers, playing times in seconds, line speeds by their
// speed. A cell that holds no such value (empty, or not a number) has none; it sorts
// before every value, as an empty text sorts before every text.
namespace ColumnValue {

// The sort value of a cell without one: below every value.
inline constexpr double kNone = -std::numeric_limits<double>::infinity();

// Plain decimal digits, with an optional fraction ("128", "44100", "3.5").
std::optional<double> number(QByteArrayView text);
// A time text of the duration routine ("03:25", "01:00:05", "02:01:00:05") in seconds.
std::optional<double> seconds(QByteArrayView timeText);
// A line-speed name ("??", "14.4", ..., "T3") as its link speed code.
std::optional<double> linkSpeed(QByteArrayView name);

} // namespace ColumnValue
