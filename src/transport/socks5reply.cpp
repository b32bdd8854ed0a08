// SPDX-License-Identifier: GPL-3.0-or-later

#include "transport/socks5reply.h"

namespace {

SocksReply complete(SocksReply::Status status, quint8 code, qsizetype consumed)
{
    SocksReply reply;
    reply.status = status;
    reply.code = code;
    reply.consumed = consumed;
    return reply;
}

} // namespace

SocksReply ReadSocksReply(SocksReplyStep step, QByteArrayView bytes)
{
    if (bytes.size() < 2) return {};
    const quint8 code = quint8(bytes[1]);
    // The method reply and the login reply are two bytes each; 0 is yes.
    if (step == SocksReplyStep::Method || step == SocksReplyStep::Login)
        return complete(code == 0 ? SocksReply::Accepted : SocksReply::Refused, code, 2);
    if (code != 0) return complete(SocksReply::Refused, code, 2);

    // Version, code, reserved, address type, the bound address, two port bytes.
    if (bytes.size() < 4) return {};
    qsizetype length = 0;
    switch (quint8(bytes[3])) {
    case 1:
        length = 4 + 4 + 2;
        break;
    case 4:
        length = 4 + 16 + 2;
        break;
    case 3:
        if (bytes.size() < 5) return {};
        length = 4 + 1 + quint8(bytes[4]) + 2;
        break;
    default:
        return complete(SocksReply::UnknownAddressType, code, 4);
    }
    if (bytes.size() < length) return {};
    return complete(SocksReply::Accepted, code, length);
}
