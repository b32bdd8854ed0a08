// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/nametext.h"

#include <array>

namespace {

// Windows-1252 0x80 to 0x9F; the five bytes it leaves unused keep their Latin-1 code point.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of the valid UTF-8 sequence starting at `i` (1 for ASCII), or 0 when the
// bytes there are no valid sequence: overlong forms, surrogates and code points past
// U+10FFFF are invalid.
int utf8SequenceAt(QByteArrayView bytes, qsizetype i)
{
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0x80 to 0xBF only continue a sequence and 0xC0 and 0xC1 could only start overlong ones, so
    // they all end in the last branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        // Only the second byte has narrowed limits: after 0xE0 a lower one would be overlong,
        // after 0xED a higher one would be a surrogate.
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Checked before any further byte is read, so a sequence cut off by the end of the text is
    // invalid.
    if (i + length > bytes.size()) return 0;
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    if (b1 < low || b1 > high) return 0;
    for (int k = 2; k < length; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return length;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

QString decodeWindows1252(QByteArrayView bytes)
{
    // Each byte gives exactly one UTF-16 unit, so the length is known beforehand; 0x80 becomes
    // U+20AC, 0xE9 stays U+00E9.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        *to++ = (u >= 0x80 && u < 0xA0) ? QChar(kHigh[u - 0x80]) : QChar(char16_t(u));
    }
    return out;
}

bool isPercentControl(char32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void appendPercent(QByteArray& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

void appendEscape(QByteArray& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

} // namespace

bool isUtf8Name(QByteArrayView bytes)
{
    bool multiByte = false;
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8SequenceAt(bytes, i);
        // One bad byte decides for the whole name, so a name is never decoded partly as UTF-8 and
        // partly as Windows-1252.
        if (length == 0) return false;
        multiByte = multiByte || length > 1;
        i += length;
    }
    return multiByte;
}

QString decodeName(QByteArrayView bytes)
{
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    if (isUtf8Name(bytes)) return QString::fromUtf8(bytes);
    return decodeWindows1252(bytes);
}

QByteArray decodeNameUtf8(QByteArrayView bytes)
{
    if (isAscii(bytes) || isUtf8Name(bytes)) return bytes.toByteArray();
    return decodeWindows1252(bytes).toUtf8();
}

QByteArray nameForTerminal(QByteArrayView bytes)
{
    const QByteArray text = decodeNameUtf8(bytes);
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        // The text is valid UTF-8 by now, so 0xC2 is always a lead byte: C2 85 is the control
        // U+0085, while C2 A0 is a no-break space and stays.
        const bool c1 =
            u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (u < 0x20 || u == 0x7F) {
            appendEscape(out, u);
        } else if (c1) {
            appendEscape(out, u);
            // Steps over the second byte too, which would otherwise be copied raw in the next
            // round.
            appendEscape(out, static_cast<unsigned char>(text[++i]));
        } else {
            out += char(u);
        }
    }
    return out;
}

QString foldName(QStringView text)
{
    return text.toString().toCaseFolded();
}

QByteArray foldedNameUtf8(QByteArrayView bytes)
{
    // For ASCII the case fold is just A to Z made small, so the detour through UTF-16 is spared.
    if (isAscii(bytes)) {
        QByteArray out(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            out[i] = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
        }
        return out;
    }
    return foldName(decodeName(bytes)).toUtf8();
}

bool sameFoldedName(QByteArrayView bytes, QByteArrayView folded)
{
    // Sizes may be compared only for ASCII, where folding keeps the length: the three-byte Kelvin
    // sign U+212A folds to the single byte "k".
    if (!isAscii(bytes)) return foldedNameUtf8(bytes) == folded;
    if (bytes.size() != folded.size()) return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (((c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c) != folded[i]) return false;
    }
    return true;
}

QByteArray encodeWindows1252(QStringView text, bool* lossless)
{
    if (lossless) *lossless = true;
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // These code points equal their Windows-1252 byte. U+0081 and the other unused ones are
        // found in the table below, but U+0080 is not and becomes '?'.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += char(c);
            continue;
        }
        qsizetype found = -1;
        for (size_t k = 0; k < kHigh.size() && found < 0; ++k)
            if (kHigh[k] == c) found = qsizetype(k);
        if (found >= 0) {
            out += char(0x80 + found);
            continue;
        }
        out += '?';
        // A real '?' in the text gives the same byte, so only this flag tells that a character was
        // lost.
        if (lossless) *lossless = false;
        // A character outside the BMP is one '?', not two.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    return out;
}

QByteArray percentKeyForm(QByteArrayView key)
{
    QByteArray out;
    out.reserve(key.size() + 8);
    for (qsizetype i = 0; i < key.size();) {
        const int length = utf8SequenceAt(key, i);
        const auto b0 = static_cast<unsigned char>(key[i]);
        // Just the one byte is escaped and the scan resumes at the next, so a cut-off E2 82
        // becomes "%E2%82".
        if (length == 0) {
            appendPercent(out, b0);
            ++i;
            continue;
        }
        char32_t codePoint = b0;
        // C2 85 gives (2 << 6) | 5 = 0x85, a control. Longer sequences start at U+0800, beyond all
        // controls, so their code point is not worked out.
        if (length == 2) codePoint = char32_t(((b0 & 0x1F) << 6) | (uchar(key[i + 1]) & 0x3F));
        // The percent sign is escaped as well, or the key "%41" would read back as "A"; it is
        // written "%2541".
        if (b0 == '%' || (length <= 2 && isPercentControl(codePoint))) {
            for (int k = 0; k < length; ++k)
                appendPercent(out, static_cast<unsigned char>(key[i + k]));
        } else {
            out += key.sliced(i, length);
        }
        i += length;
    }
    return out;
}

std::optional<QByteArray> keyFromPercentForm(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%4" the sign is at 1 and 1 + 2 reaches the
        // size 3, so the form is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += char((high << 4) | low);
        // Skips both digits, so a decoded '%' is not read as a new escape: "%2541" gives "%41".
        i += 2;
    }
    return out;
}
