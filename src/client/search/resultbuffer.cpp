// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/search/resultbuffer.h"

#include "common/names.h"

#include <cstring>
#include <utility>

void ResultRow::setText(Field field, std::initializer_list<QByteArrayView> pieces)
{
    // Room made once and the pieces copied in: appending each piece on its own costs more
    // than the copy, and every field of every result comes through here.
    qsizetype total = 0;
    const auto block = quintptr(m_bytes.constData());
    const auto blockEnd = block + quintptr(m_bytes.capacity());
    for (const QByteArrayView piece : pieces) {
        // A piece from this row's own block would move with it: joined first.
        if (!piece.isEmpty() && quintptr(piece.data()) >= block &&
            quintptr(piece.data()) < blockEnd) {
            QByteArray joined;
            for (const QByteArrayView p : pieces)
                joined += p;
            setText(field, {joined});
            return;
        }
        total += piece.size();
    }
    const qsizetype at = m_bytes.size();
    m_bytes.resize(at + total);
    char* to = m_bytes.data() + at;
    for (const QByteArrayView piece : pieces) {
        if (piece.isEmpty()) continue;
        std::memcpy(to, piece.data(), size_t(piece.size()));
        to += piece.size();
    }
    m_begin[field] = quint32(at);
    m_size[field] = quint32(total);
}

ResultRow::Writer::Writer(ResultRow& row, qsizetype bytes) : m_row(row)
{
    m_row.m_bytes = QByteArray(bytes, Qt::Uninitialized);
    m_row.m_begin.fill(0);
    m_row.m_size.fill(0);
    m_row.m_sizeCell.reset();
}

ResultRow::Writer::~Writer()
{
    m_row.m_bytes.resize(m_used);
}

char* ResultRow::Writer::room(qsizetype bytes)
{
    if (m_used + bytes > m_row.m_bytes.size()) m_row.m_bytes.resize(m_used + bytes);
    return m_row.m_bytes.data() + m_used;
}

void ResultRow::Writer::put(Field field, std::initializer_list<QByteArrayView> pieces)
{
    qsizetype total = 0;
    for (const QByteArrayView piece : pieces)
        total += piece.size();
    char* to = room(total);
    for (const QByteArrayView piece : pieces) {
        if (piece.isEmpty()) continue;
        std::memcpy(to, piece.data(), size_t(piece.size()));
        to += piece.size();
    }
    m_row.m_begin[field] = quint32(m_used);
    m_row.m_size[field] = quint32(total);
    m_used += total;
}

ResultBuffer::ResultBuffer(QObject* parent) : QObject(parent)
{
    // Allocated once: a turn that fills the table must not reallocate under it.
    m_rows.resize(size_t(Capacity));
}

bool ResultBuffer::AddToResultBuffer(QByteArrayView key, QByteArrayView name, QByteArrayView size,
                                     QByteArrayView bitrate, QByteArrayView frequency,
                                     QByteArrayView time, QByteArrayView nick, QByteArrayView speed,
                                     QByteArrayView server)
{
    if (isFull()) return false;
    const QByteArray displayName = ReplaceBars(RestoreFileName(name));
    ResultRow row;
    row.reserve(key.size() + displayName.size() + size.size() + bitrate.size() + frequency.size() +
                time.size() + nick.size() + speed.size() + server.size());
    row.setText(ResultRow::Key, {key});
    row.setText(ResultRow::DisplayName, {displayName});
    row.setText(ResultRow::Size, {size});
    row.setText(ResultRow::Bitrate, {bitrate});
    row.setText(ResultRow::Frequency, {frequency});
    row.setText(ResultRow::Time, {time});
    row.setText(ResultRow::Nick, {nick});
    row.setText(ResultRow::Speed, {speed});
    row.setText(ResultRow::Server, {server});
    return addRow(std::move(row));
}

bool ResultBuffer::addRow(ResultRow&& row)
{
    ResultRow* free = nextFree();
    if (!free) return false;
    *free = std::move(row);
    commitNext();
    return true;
}

void ResultBuffer::commitNext()
{
    if (isFull()) return;
    const bool nameless = m_rows[size_t(m_used++)].text(ResultRow::DisplayName).isEmpty();
    if (nameless) Q_EMIT emptyDisplayName(QByteArrayLiteral("oop"));
}
