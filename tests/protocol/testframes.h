// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

// The tests' own packet writer, independent of the client's framing code.
inline QByteArray pkt(int type, const QByteArray& payload = {})
{
    QByteArray out;
    const int n = int(payload.size());
    out.append(char(n & 0xff)).append(char((n >> 8) & 0xff));
    out.append(char(type & 0xff)).append(char((type >> 8) & 0xff));
    return out + payload;
}

// Cuts `stream` into arrivals of random sizes (1..maxPiece bytes).
inline QList<QByteArray> randomCuts(const QByteArray& stream, QRandomGenerator& rng, int maxPiece)
{
    QList<QByteArray> pieces;
    qsizetype at = 0;
    while (at < stream.size()) {
        const qsizetype n = qMin<qsizetype>(stream.size() - at, 1 + rng.bounded(maxPiece));
        pieces.append(stream.mid(at, n));
        at += n;
    }
    return pieces;
}
