#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Letter case folding for single-byte Latin-1 text: A-Z and the accented capitals
// (0xC0-0xDE except the multiplication sign) map to their small letters.
inline unsigned char latin1Fold(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    return c;
}

inline QByteArray latin1Folded(QByteArrayView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(latin1Fold(static_cast<unsigned char>(text[i])));
    return out;
}
