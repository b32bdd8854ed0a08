// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary bytes to the INI reader as a file and checks what it promises: the
// default, or a value of at most 254 characters without NUL and without trailing blanks,
// and the same value's beginning when a caller passes a larger value area; the profile
// read once into memory answers every lookup as the file reader does.
#include "common/ini.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kDefault = QByteArrayLiteral("\x01<def>");

void check(const QString& path, const IniDocument& document, QByteArrayView section,
           QByteArrayView key)
{
    const QByteArray value = ReadIni(path, section, key, kDefault);
    if (document.value(section, key, kDefault) != value) std::abort();
    if (value == kDefault) return;
    if (value.size() > 254 || value.contains('\0') || value.endsWith(' ')) std::abort();
    // A larger area only lets more of the same value arrive: what the classic area gives
    // must be where the longer value begins.
    constexpr qsizetype kLargeArea = 4096;
    const QByteArray longer = ReadIni(path, section, key, kDefault, kLargeArea);
    if (longer.size() > kLargeArea || !longer.startsWith(value)) std::abort();
}

// The first header and the first key after it, so that lookups also hit.
void derivedNames(QByteArrayView data, QByteArrayView* section, QByteArrayView* key)
{
    const qsizetype open = data.indexOf('[');
    if (open < 0) return;
    const qsizetype close = data.indexOf(']', open);
    if (close < 0) return;
    *section = data.sliced(open + 1, close - open - 1);
    QByteArrayView rest = data.sliced(close + 1);
    while (!rest.isEmpty() && (rest.front() == '\r' || rest.front() == '\n'))
        rest = rest.sliced(1);
    const qsizetype equals = rest.indexOf('=');
    if (equals >= 0) *key = rest.first(equals);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QTemporaryFile* file = [] {
        auto* created = new QTemporaryFile;
        if (!created->open()) std::abort();
        return created;
    }();
    const QByteArrayView data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    if (!file->resize(0) || !file->seek(0) ||
        file->write(data.data(), data.size()) != data.size() || !file->flush())
        std::abort();
    const QString path = file->fileName();
    const IniDocument document(data);

    check(path, document, "CFG", "nick");
    check(path, document, "", "");
    check(path, document, "a", "a");

    QByteArrayView section;
    QByteArrayView key;
    derivedNames(data, &section, &key);
    check(path, document, section, key);

    // Names cut straight from the input, bytes of any value included.
    if (size >= 2) {
        const qsizetype sectionLength = std::min<qsizetype>(bytes[0] % 16, data.size() - 2);
        const qsizetype keyLength =
            std::min<qsizetype>(bytes[1] % 16, data.size() - 2 - sectionLength);
        check(path, document, data.sliced(2, sectionLength),
              data.sliced(2 + sectionLength, keyLength));
    }
    return 0;
}
