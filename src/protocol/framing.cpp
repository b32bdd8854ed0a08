// SPDX-License-Identifier: GPL-3.0-or-later

#include "protocol/framing.h"

namespace {
quint16 readLe16(const char* p)
{
    // Each byte passes through quint8 first, since a plain char may be signed and would spread its
    // sign into the high byte: the bytes 90 01 (hex) give 0x0190, or 400.
    return quint16(quint8(p[0]) | (quint16(quint8(p[1])) << 8));
}
} // namespace

std::optional<PacketView> NextPacket(QByteArrayView buffer)
{
    if (buffer.size() < HeaderSize) return std::nullopt;
    const quint16 length = readLe16(buffer.data());
    // Until header and payload have both arrived, the caller keeps every byte.
    if (buffer.size() < HeaderSize + length) return std::nullopt;
    return PacketView{readLe16(buffer.data() + 2), buffer.sliced(HeaderSize, length),
                      HeaderSize + length};
}

QByteArray FramePacket(quint16 type, QByteArrayView payload)
{
    const auto n = quint16(payload.size());
    QByteArray packet;
    packet.reserve(HeaderSize + payload.size());
    packet.append(char(n & 0xff)).append(char(n >> 8));
    packet.append(char(type & 0xff)).append(char(type >> 8));
    packet.append(payload);
    return packet;
}
