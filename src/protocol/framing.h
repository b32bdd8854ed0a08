// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QByteArray>
#include <QByteArrayView>

// A packet is a 2-byte little-endian payload length, a 2-byte little-endian type and
// the payload. Both header fields are read unsigned: a real server never sets their
// high bit, and reading it as a sign would misframe everything after such a packet.
struct PacketView
{
    quint16 type = 0;
    QByteArrayView payload; // points into the buffer that was parsed
    qsizetype consumed = 0; // header + payload
};

// The packet at the front of `buffer`, or nothing while it is incomplete.
std::optional<PacketView> NextPacket(QByteArrayView buffer);

inline constexpr qsizetype MaxPayload = 32767;
inline constexpr qsizetype HeaderSize = 4;

// Header + payload; the caller checks the payload length against MaxPayload.
QByteArray FramePacket(quint16 type, QByteArrayView payload);
