// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/results/resultkey.h"

// Builds the quoted row key and takes the path back out of it, and groups digits with commas.
QByteArray resultKey(QByteArrayView filename, QByteArrayView tsize)
{
    QByteArray key;
    key.reserve(filename.size() + tsize.size() + 3);
    key += '"';
    key += filename;
    key += "\" ";
    key += tsize;
    return key;
}

QByteArrayView pathOfResultKey(QByteArrayView key)
{
    // Searched from the right, so a quote and blank inside the path do not cut it short.
    const qsizetype end = key.lastIndexOf(QByteArrayView("\" "));
    return key.startsWith('"') && end > 0 ? key.sliced(1, end - 1) : QByteArrayView();
}

QByteArray makecomas(QByteArrayView digits)
{
    if (digits.size() <= 3) return digits.toByteArray();
    QByteArray out;
    out.reserve(digits.size() + digits.size() / 3);
    // The head takes the odd digits: "1234567" starts with "1", while "123456" takes a full three
    // and so gets no leading comma.
    const qsizetype head = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out += digits.first(head);
    for (qsizetype i = head; i < digits.size(); i += 3) {
        out += ',';
        out += digits.sliced(i, 3);
    }
    return out;
}
