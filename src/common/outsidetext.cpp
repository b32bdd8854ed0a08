// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/outsidetext.h"

namespace {

// Replaces control characters by visible escapes; hasControls and escapeControls share this one
// test, so they cannot disagree on what gets changed.
bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

} // namespace

bool hasControls(QByteArrayView text)
{
    for (const char c : text)
        if (isControl(static_cast<unsigned char>(c))) return true;
    return false;
}

QByteArray escapeControls(QByteArrayView text)
{
    if (!hasControls(text)) return text.toByteArray();
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        // Unsigned, because with a signed char bytes from 0x80 up would be negative and count as
        // controls.
        const auto u = static_cast<unsigned char>(c);
        if (isControl(u)) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}
