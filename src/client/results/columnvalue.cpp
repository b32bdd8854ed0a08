// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/results/columnvalue.h"

#include "common/formatting.h"

namespace ColumnValue {

// Turns cell texts into numbers to sort by, with nullopt for a text that has no value. seconds()
// passes each field between colons to number(), so a sign, an exponent or an empty field makes the
// whole time invalid.
std::optional<double> number(QByteArrayView text)
{
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    double whole = 0;
    double scale = 0; // 0 before the point, then the weight of the next fraction digit
    bool digits = false;
    for (const char c : text) {
        // A second point finds scale already set, falls through to the digit test and is refused.
        if (c == '.' && scale == 0) {
            scale = 0.1;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digits = true;
        if (scale == 0) {
            whole = whole * 10 + (c - '0');
        } else {
            whole += scale * (c - '0');
            scale /= 10;
        }
    }
    // A lone "." gets this far without a digit and has no value.
    return digits ? std::optional<double>(whole) : std::nullopt;
}

std::optional<double> seconds(QByteArrayView timeText)
{
    // From the right: seconds, minutes, hours, days.
    static constexpr double kUnits[] = {1, 60, 3600, 86400};
    QByteArrayView rest = timeText.trimmed();
    double total = 0;
    for (const double unit : kUnits) {
        const qsizetype colon = rest.lastIndexOf(':');
        // "01:00:05" adds 5 * 1, then 0 * 60, then 1 * 3600, and returns 3605 at the field without
        // a colon.
        const std::optional<double> part = number(colon < 0 ? rest : rest.sliced(colon + 1));
        if (!part) return std::nullopt;
        total += *part * unit;
        if (colon < 0) return total;
        rest = rest.first(colon);
    }
    return std::nullopt; // more fields than days, hours, minutes and seconds
}

std::optional<double> linkSpeed(QByteArrayView name)
{
    for (int code = 0;; ++code) {
        const QByteArray known = LinkSpeedText(code);
        // An empty name ends the search; tested before the comparison, so an empty cell never
        // matches.
        if (known.isEmpty()) return std::nullopt;
        if (known == name) return double(code);
    }
}

} // namespace ColumnValue
