// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/names.h"

namespace {

QByteArrayView fileNamePart(QByteArrayView path)
{
    const qsizetype slash = path.lastIndexOf('\\');
    return slash < 0 ? path : path.sliced(slash + 1);
}

void appendRestored(QByteArray& out, QByteArrayView name)
{
    // base, '|', the real three-letter extension, then the four-character cover ".mp3".
    constexpr qsizetype kTail = 8;
    if (name.size() < kTail || name[name.size() - kTail] != '|') {
        out += name;
        return;
    }
    const qsizetype bar = name.size() - kTail;
    out += name.first(bar);
    out += '.';
    out += name.sliced(bar + 1, 3);
}

void replaceBarsFrom(QByteArray& text, qsizetype from)
{
    if (from >= text.size() || text[from] == '|') return;
    for (char* c = text.data() + from; c != text.data() + text.size(); ++c)
        if (*c == '|') *c = '_';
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
    const qsizetype from = out.size();
    appendRestored(out, fileNamePart(remotePath));
    replaceBarsFrom(out, from);
}

QByteArray DisplayName(QByteArrayView remotePath)
{
    QByteArray name;
    AppendDisplayName(name, remotePath);
    return name;
}
