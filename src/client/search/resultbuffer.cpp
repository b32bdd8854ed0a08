// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/search/resultbuffer.h"

#include "common/names.h"

#include <utility>

void ResultRow::setText(Field field, std::initializer_list<QByteArrayView> pieces)
{
    m_begin[field] = quint32(m_bytes.size());
    for (const QByteArrayView piece : pieces)
        m_bytes.append(piece);
    m_size[field] = quint32(m_bytes.size()) - m_begin[field];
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
    if (isFull()) return false;
    const bool nameless = row.text(ResultRow::DisplayName).isEmpty();
    m_rows[size_t(m_used++)] = std::move(row);
    if (nameless) Q_EMIT emptyDisplayName(QByteArrayLiteral("oop"));
    return true;
}
