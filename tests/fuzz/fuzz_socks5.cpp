// SPDX-License-Identifier: GPL-3.0-or-later

// The reader of a SOCKS5 proxy's replies. The first byte picks the expected reply (bit 7:
// to the CONNECT request, else bit 6: to the username/password login, else to the method
// selection) and, in its low six bits, the size of the pieces the rest arrives in. However the
// bytes are cut, the reply must complete at the same byte with the same outcome as when they arrive
// whole; a reply never reaches beyond its own bytes, and no buffer waits past the longest reply
// there is.
#include "transport/socks5reply.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

bool same(const SocksReply& a, const SocksReply& b)
{
    return a.status == b.status && a.code == b.code && a.consumed == b.consumed;
}

void checkBounds(const SocksReply& reply, qsizetype size)
{
    if (reply.status == SocksReply::Incomplete) {
        if (reply.consumed != 0 || size >= kMaxSocksReply) std::abort();
        return;
    }
    if (reply.consumed < 2 || reply.consumed > size || reply.consumed > kMaxSocksReply)
        std::abort();
    if (reply.status == SocksReply::Accepted && reply.code != 0) std::abort();
    if (reply.status == SocksReply::Refused && reply.code == 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const SocksReplyStep step = data[0] & 0x80   ? SocksReplyStep::Connect
                                : data[0] & 0x40 ? SocksReplyStep::Login
                                                 : SocksReplyStep::Method;
    const qsizetype piece = 1 + (data[0] & 0x3f);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const SocksReply whole = ReadSocksReply(step, bytes);
    checkBounds(whole, bytes.size());

    // The connector's way: append each piece, read again, stop at the first complete reply.
    QByteArray buffer;
    SocksReply incremental;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        buffer += bytes.mid(at, piece);
        incremental = ReadSocksReply(step, buffer);
        checkBounds(incremental, buffer.size());
        if (incremental.status != SocksReply::Incomplete) break;
    }
    if (!same(incremental, whole)) std::abort();
    if (whole.status == SocksReply::Incomplete) return 0;
    // The two short replies are two bytes whatever follows, and never an address type.
    if (step != SocksReplyStep::Connect &&
        (whole.consumed != 2 || whole.status == SocksReply::UnknownAddressType))
        std::abort();

    // Complete at its last byte exactly, and the same with anything behind it.
    const QByteArrayView reply = QByteArrayView(bytes).first(whole.consumed);
    if (!same(ReadSocksReply(step, reply), whole)) std::abort();
    if (ReadSocksReply(step, reply.chopped(1)).status != SocksReply::Incomplete) std::abort();
    if (!same(ReadSocksReply(step, bytes + bytes), whole)) std::abort();
    return 0;
}
