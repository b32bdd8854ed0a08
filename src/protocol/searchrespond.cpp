// SPDX-License-Identifier: GPL-3.0-or-later

#include "protocol/searchrespond.h"

DottedAddress::DottedAddress(QByteArrayView number)
{
    // Plain decimal digits only (leading zeros are still the same number); anything
    // else, or a value past 32 bits, is no address.
    quint64 n = 0;
    bool ok = !number.isEmpty();
    for (char c : number) {
        if (c < '0' || c > '9' || n > 0xffffffffULL) {
            ok = false;
            break;
        }
        n = n * 10 + quint64(c - '0');
    }
    if (!ok || n > 0xffffffffULL) n = 0;
    // The first byte on the wire is the lowest of the number.
    char* p = m_text;
    for (int part = 0; part < 4; ++part) {
        const unsigned v = unsigned(n >> (8 * part)) & 0xffu;
        if (v >= 100) *p++ = char('0' + v / 100);
        if (v >= 10) *p++ = char('0' + v / 10 % 10);
        *p++ = char('0' + v % 10);
        if (part < 3) *p++ = '.';
    }
    m_size = p - m_text;
}
