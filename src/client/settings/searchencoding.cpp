// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/settings/searchencoding.h"

#include "common/nametext.h"

#include <QString>

namespace SearchEncoding {

// Turns a search text into the byte strings sent to servers: the text is decoded to Unicode first
// and encoded again for the chosen list position, and canSend() applies the same Windows-1252 test
// to one character.
const QByteArrayList& entries()
{
    static const QByteArrayList list{"Automatic", "Latin-1", "UTF-8"};
    return list;
}

QByteArrayList wordForms(QByteArrayView text, int encoding)
{
    const QString decoded = decodeName(text);
    switch (encoding) {
    case Latin1:
        return {encodeWindows1252(decoded)};
    case Utf8:
        return {decoded.toUtf8()};
    default:
        break;
    }
    bool ascii = true;
    for (const char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return {text.toByteArray()};
    bool lossless = false;
    const QByteArray codePage = encodeWindows1252(decoded, &lossless);
    // Under Automatic, "café" goes out twice, ending in E9 and then in C3 A9.
    if (!lossless) return {decoded.toUtf8()};
    return {codePage, decoded.toUtf8()};
}

bool canSend(char32_t c, int encoding)
{
    if (encoding != Latin1) return true;
    // Such a character needs two UTF-16 units; the cast below would cut U+10041 to "A" and wrongly
    // accept it.
    if (c > 0xFFFF) return false;
    bool lossless = false;
    const char16_t unit = char16_t(c);
    encodeWindows1252(QStringView(&unit, 1), &lossless);
    return lossless;
}

} // namespace SearchEncoding
