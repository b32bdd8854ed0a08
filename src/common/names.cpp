// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/names.h"

#include <cstring>

// Every search result passes through here, so the pieces are copied with memcpy into room
// made once, rather than appended one by one.
namespace {

// Turns a peer's path into a local display name: the part after the last backslash, with its
// disguised extension restored and bars made underscores. DisplayName goes through
// AppendDisplayName to WriteDisplayName, which does all three steps in the caller's buffer, while
// RestoreFileName and ReplaceBars each do one step through a local helper. The extension must be
// restored before bars are replaced, since its bar is what marks it. That rule stands in both
// appendRestored and WriteDisplayName, so the two must change together.
QByteArrayView fileNamePart(QByteArrayView path)
{
    qsizetype slash = path.size();
    while (slash > 0 && path[slash - 1] != '\\')
        --slash;
    return path.sliced(slash);
}

void appendRestored(QByteArray& out, QByteArrayView name)
{
    // base, '|', the real three-letter extension, then the four-character cover ".mp3".
    constexpr qsizetype kTail = 8;
    const qsizetype at = out.size();
    if (name.size() < kTail || name[name.size() - kTail] != '|') {
        out.resize(at + name.size());
        if (!name.isEmpty()) std::memcpy(out.data() + at, name.data(), size_t(name.size()));
        return;
    }
    // For "base|wav.mp3", 12 bytes, bar is 4 and the result takes 8: "base", the dot and "wav".
    const qsizetype bar = name.size() - kTail;
    out.resize(at + bar + 4);
    char* to = out.data() + at;
    if (bar > 0) std::memcpy(to, name.data(), size_t(bar));
    to[bar] = '.';
    std::memcpy(to + bar + 1, name.data() + bar + 1, 3);
}

void replaceBarsFrom(QByteArray& text, qsizetype from)
{
    if (from >= text.size() || text.at(from) == '|') return;
    char* c = text.data() + from;
    char* const end = text.data() + text.size();
    while ((c = static_cast<char*>(std::memchr(c, '|', size_t(end - c)))) != nullptr)
        *c++ = '_';
}

} // namespace

QByteArray FileNameOfPath(QByteArrayView path, bool keep)
{
    return (keep ? path : fileNamePart(path)).toByteArray();
}

QByteArray RestoreFileName(QByteArrayView name)
{
    QByteArray restored;
    appendRestored(restored, name);
    return restored;
}

QByteArray ReplaceBars(QByteArrayView text)
{
    QByteArray result = text.toByteArray();
    replaceBarsFrom(result, 0);
    return result;
}

void AppendDisplayName(QByteArray& out, QByteArrayView remotePath)
{
    const qsizetype at = out.size();
    // Grown to the longest possible result first, then cut to the length written; the pointer is
    // taken after growing, which may move the data.
    out.resize(at + remotePath.size());
    out.resize(at + WriteDisplayName(out.data() + at, remotePath));
}

qsizetype WriteDisplayName(char* to, QByteArrayView remotePath)
{
    const QByteArrayView name = fileNamePart(remotePath);
    // base, '|', the real three-letter extension, then the four-character cover ".mp3".
    constexpr qsizetype kTail = 8;
    qsizetype size = name.size();
    if (size < kTail || name[size - kTail] != '|') {
        if (size > 0) std::memcpy(to, name.data(), size_t(size));
    } else {
        const qsizetype bar = size - kTail;
        if (bar > 0) std::memcpy(to, name.data(), size_t(bar));
        to[bar] = '.';
        std::memcpy(to + bar + 1, name.data() + bar + 1, 3);
        size = bar + 4;
    }
    // The size test comes first because an empty name wrote no first byte. The bar test sees the
    // restored name, so "|wav.mp3" is already ".wav" here.
    if (size == 0 || to[0] == '|') return size;
    char* const end = to + size;
    for (char* c = to; (c = static_cast<char*>(std::memchr(c, '|', size_t(end - c)))) != nullptr;)
        *c++ = '_';
    return size;
}

QByteArray DisplayName(QByteArrayView remotePath)
{
    QByteArray name;
    AppendDisplayName(name, remotePath);
    return name;
}
