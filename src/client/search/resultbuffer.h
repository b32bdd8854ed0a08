// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

// One search result from the staging table to the result list: the row key and the texts
// of the eight columns, all in one block of bytes, so that keeping a result costs one
// allocation and moving it into the list moves only the block.
class ResultRow
{
public:
    // The texts in the order of the staging table; a column of the list is Field(column + 1).
    enum Field
    {
        Key,
        DisplayName,
        Size,
        Bitrate,
        Frequency,
        Time,
        Nick,
        Speed,
        Server,
        Checksum, // no column: what the same-file rule compares besides name and size
        // Where a list of several searches' rows says a row came from (a hunt's name);
        // empty in the result list.
        Origin,
        FieldCount
    };

    ResultRow() = default;
    // Move-only: the result list indexes rows by views into their blocks, and a moved
    // block keeps its bytes where they are.
    ResultRow(ResultRow&&) = default;
    ResultRow& operator=(ResultRow&&) = default;
    ResultRow(const ResultRow&) = delete;
    ResultRow& operator=(const ResultRow&) = delete;

    // Room for `bytes` bytes of texts before the block grows.
    void reserve(qsizetype bytes) { m_bytes.reserve(bytes); }
    qsizetype bytesUsed() const { return m_bytes.size(); }

    QByteArrayView text(Field field) const
    {
        return QByteArrayView(m_bytes.constData() + m_begin[field], m_size[field]);
    }
    // The pieces joined become the field's text, written at the end of the block; a text
    // set before stays in the block unused. The block may move, so views taken from the
    // row before are no longer valid.
    void setText(Field field, std::initializer_list<QByteArrayView> pieces);
    // The same for a text that `write` appends to the block it is given.
    template <typename Write> void writeText(Field field, Write write)
    {
        m_begin[field] = quint32(m_bytes.size());
        write(m_bytes);
        m_size[field] = quint32(m_bytes.size()) - m_begin[field];
    }

    // Fills a row anew, field by field, in a block made once for all of them, as the intake
    // does for every result; the room not used is cut off when the writer goes. Fields it
    // is not given are empty.
    class Writer
    {
    public:
        // `bytes`: what the texts will need; more is made if they need more after all.
        Writer(ResultRow& row, qsizetype bytes);
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        // `pieces` must not lie in the row's own block.
        void put(Field field, std::initializer_list<QByteArrayView> pieces);
        // `write(char* to)` writes at most `most` bytes at `to` and returns how many.
        template <typename Write> void putWritten(Field field, qsizetype most, Write write)
        {
            char* to = room(most);
            const qsizetype size = write(to);
            m_row.m_begin[field] = quint32(m_used);
            m_row.m_size[field] = quint32(size);
            m_used += size;
        }

    private:
        char* room(qsizetype bytes);

        ResultRow& m_row;
        qsizetype m_used = 0;
    };

    // The Size text stays the server's digits; the list writes the size as it shows it
    // only when the cell is first read, in the style and with the decimal separator in
    // force when the row moved in, since formatting a size costs more than taking the
    // rest of the result in.
    void setSizeStyle(bool inBytes, const QByteArray& separator)
    {
        m_sizeInBytes = inBytes;
        m_separator = separator;
    }
    template <typename Format> QByteArrayView sizeCell(Format format) const
    {
        if (!m_sizeCell) m_sizeCell = format(text(Size), m_sizeInBytes, m_separator);
        return *m_sizeCell;
    }

private:
    QByteArray m_bytes;
    mutable std::optional<QByteArray> m_sizeCell;
    QByteArray m_separator;
    bool m_sizeInBytes = false;
    std::array<quint32, FieldCount> m_begin{};
    std::array<quint32, FieldCount> m_size{};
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

    // Frees every row.
    void ClearResultBuffer() { m_used = 0; }

    // Stores one result in the lowest free row; `name` is the file name part of the
    // remote path and becomes the display name here. Returns false and stores nothing
    // when every row is in use.
    bool AddToResultBuffer(QByteArrayView key, QByteArrayView name, QByteArrayView size,
                           QByteArrayView bitrate, QByteArrayView frequency, QByteArrayView time,
                           QByteArrayView nick, QByteArrayView speed, QByteArrayView server);
    // Stores a row whose display name is final; false, and nothing stored, when full.
    bool addRow(ResultRow&& row);
    // The same in place, for the intake: the lowest free row, to be filled anew (with a
    // ResultRow::Writer) and then stored by commitNext(); null when every row is in use.
    ResultRow* nextFree() { return isFull() ? nullptr : &m_rows[size_t(m_used)]; }
    void commitNext();

    qsizetype count() const { return m_used; }
    bool isEmpty() const { return m_used == 0; }
    bool isFull() const { return m_used == Capacity; }
    const ResultRow& at(qsizetype row) const { return m_rows[size_t(row)]; }

    // The used rows in table order; the result list moves them out before it clears
    // the buffer.
    std::span<ResultRow> usedRows() { return {m_rows.data(), size_t(m_used)}; }

Q_SIGNALS:
    // A result whose display name came out empty was stored anyway; the window tells
    // the user with `message` ("oop").
    void emptyDisplayName(const QByteArray& message);

private:
    std::vector<ResultRow> m_rows;
    qsizetype m_used = 0;
};
