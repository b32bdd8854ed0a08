#include "client/search/resultbuffer.h"

#include "common/names.h"

ResultBuffer::ResultBuffer(QObject* parent) : QObject(parent)
{
    // Allocated once: a turn that fills the table must not reallocate under it.
    m_rows.resize(size_t(Capacity));
}

bool ResultBuffer::AddToResultBuffer(const QByteArray& key, const QByteArray& name,
                                     const QByteArray& size, const QByteArray& bitrate,
                                     const QByteArray& frequency, const QByteArray& time,
                                     const QByteArray& nick, const QByteArray& speed,
                                     const QByteArray& server)
{
    if (isFull()) return false;
    ResultEntry& row = m_rows[size_t(m_used++)];
    row.key = key;
    row.displayName = ReplaceBars(RestoreFileName(name));
    row.size = size;
    row.bitrate = bitrate;
    row.frequency = frequency;
    row.time = time;
    row.nick = nick;
    row.speed = speed;
    row.server = server;
    if (row.displayName.isEmpty()) Q_EMIT emptyDisplayName(QByteArrayLiteral("oop"));
    return true;
}
