#pragma once

#include <QByteArray>
#include <QObject>

#include <span>
#include <vector>

// One search result as it waits for the result list: the row key and the eight texts the
// list shows, already formatted except for the size.
struct ResultEntry
{
    QByteArray key;
    QByteArray displayName;
    QByteArray size;
    QByteArray bitrate;
    QByteArray frequency;
    QByteArray time;
    QByteArray nick;
    QByteArray speed;
    QByteArray server;
};

// The staging table a server's answers collect in during its turn. Rows are filled from
// the lowest free one and freed all together, so a count of used rows is the whole
// free-row bookkeeping and each add is O(1).
class ResultBuffer : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype Capacity = 10000;

    explicit ResultBuffer(QObject* parent = nullptr);

    // Frees every row. The old texts stay allocated and are overwritten on reuse.
    void ClearResultBuffer() { m_used = 0; }

    // Stores one result in the lowest free row; `name` is the file name part of the
    // remote path and becomes the display name here. Returns false and stores nothing
    // when every row is in use.
    bool AddToResultBuffer(const QByteArray& key, const QByteArray& name, const QByteArray& size,
                           const QByteArray& bitrate, const QByteArray& frequency,
                           const QByteArray& time, const QByteArray& nick, const QByteArray& speed,
                           const QByteArray& server);

    qsizetype count() const { return m_used; }
    bool isEmpty() const { return m_used == 0; }
    bool isFull() const { return m_used == Capacity; }
    const ResultEntry& at(qsizetype row) const { return m_rows[size_t(row)]; }

    // The used rows in table order; the result list moves their texts out before it
    // clears the buffer.
    std::span<ResultEntry> usedRows() { return {m_rows.data(), size_t(m_used)}; }

Q_SIGNALS:
    // A result whose display name came out empty was stored anyway; the window tells
    // the user with `message` ("oop").
    void emptyDisplayName(const QByteArray& message);

private:
    std::vector<ResultEntry> m_rows;
    qsizetype m_used = 0;
};
