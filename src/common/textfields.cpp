// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/textfields.h"

// Cuts delimited texts and checks their characters with stateless functions; TakeField alone
// changes its argument, moving the caller's view past the field it returns.
qsizetype FieldEnd(QByteArrayView text, QByteArrayView delimiter)
{
    const qsizetype at = text.indexOf(delimiter); // 0-based, -1 when absent
    if (text.isEmpty() || at < 0) return text.size();
    // 1-based position of the delimiter minus its length.
    const qsizetype end = (at + 1) - delimiter.size();
    // A longer delimiter makes the result fall short of the field: "abc::" with "::" gives 4 - 2 =
    // 2, and a leading "::" gives 1 - 2, raised to 0.
    return end < 0 ? 0 : end;
}

QByteArrayView TakeField(QByteArrayView& rest, char delimiter)
{
    const qsizetype at = rest.indexOf(delimiter);
    const QByteArrayView field = at < 0 ? rest : rest.first(at);
    rest = at < 0 ? QByteArrayView() : rest.sliced(at + 1);
    return field;
}

QByteArray TextBeforeColon(QByteArrayView text)
{
    const qsizetype at = text.indexOf(':');
    return (at < 0 ? text : text.first(at)).toByteArray();
}

QByteArray TextAfterColon(QByteArrayView text)
{
    const qsizetype at = text.lastIndexOf(':');
    return (at < 0 ? text : text.sliced(at + 1)).toByteArray();
}

bool IsDottedQuad(QByteArrayView text)
{
    return text.count('.') == 3;
}

bool IsDecimalDigits(QByteArrayView text)
{
    // The loop alone would accept an empty text.
    if (text.isEmpty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}
