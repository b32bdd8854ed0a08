// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The proxy's two replies of a SOCKS5 negotiation, read from the front of the bytes
// received so far. A pure function, so that a reply cut into any pieces reads the same
// as one that arrived whole; the connector owns the buffer and the steps.

// Which reply is expected: to the method selection, to the username/password login
// (RFC 1929) or to the CONNECT request.
enum class SocksReplyStep
{
    Method,
    Login,
    Connect,
};

struct SocksReply
{
    enum Status
    {
        Incomplete, // more bytes are needed; nothing is consumed
        Accepted,   // method 0 chosen, the login granted, or CONNECT granted
        Refused,    // another method, a failed login or a CONNECT failure code: `code` says which
        // A granted CONNECT whose bound address has a type nobody defined: its length,
        // and so where the remote host's data starts, cannot be known.
        UnknownAddressType,
    };
    Status status = Incomplete;
    quint8 code = 0;        // the second byte: the method, the login status or the reply code
    qsizetype consumed = 0; // the reply's bytes; what follows is not part of it
};

// The longest reply there is: a CONNECT reply with a 255-byte domain name. A buffer this
// long always holds a complete reply.
inline constexpr qsizetype kMaxSocksReply = 4 + 1 + 255 + 2;

// The version byte is not examined; a refusal needs only the first two bytes.
SocksReply ReadSocksReply(SocksReplyStep step, QByteArrayView bytes);
