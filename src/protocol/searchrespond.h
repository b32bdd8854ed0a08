// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The dotted text of a protocol address number, held in place so that reporting an
// address costs no allocation: 16777343 -> "127.0.0.1". A text that is not a number
// below 2^32 gives "0.0.0.0".
class DottedAddress
{
public:
    DottedAddress() = default;
    explicit DottedAddress(QByteArrayView number);

    QByteArrayView view() const { return {m_text, m_size}; }
    QByteArray toByteArray() const { return view().toByteArray(); }

private:
    char m_text[15] = {}; // "255.255.255.255"
    qsizetype m_size = 0;
};

// One search answer as NapsterSearchRespond reports it, in the event's order of fields.
// The texts point into the packet being dispatched: they stay valid until the signal
// returns, also when a receiver reconnects inside it, and a receiver that keeps one
// copies it. The address is the dotted form of the number the server sent.
struct SearchRespond
{
    QByteArrayView filename; // full remote path
    QByteArrayView checksum; // the word after the path; all zeros from servers without them
    QByteArrayView tsize;    // bytes, as decimal digits
    QByteArrayView bitrate;
    QByteArrayView freq;
    QByteArrayView tlength; // seconds
    QByteArrayView nick;
    DottedAddress TIp;
    QByteArrayView Tspeed;     // link speed code
    qsizetype payloadSize = 0; // the whole packet's payload, fields and blanks
};
