// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

// One search result from the staging table to the result list: the row key and the texts
// of the eight columns, with where each text lies, all in one block of memory that the
// row points to. Keeping a result costs one allocation, and a row in a table is one
// pointer, so moving rows (into the list, by a sort, out of a clear) moves only that.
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
    // The texts of a row together; a text that would reach past this is cut there. An
    // answer is at most MaxResultPayload bytes, far below it.
    static constexpr qsizetype MaxBytes = 0xFFFF;

    ResultRow() = default;
    // Move-only: the result list indexes rows by views into their blocks, and a moved
    // row keeps its block where it is.
    ResultRow(ResultRow&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    ResultRow& operator=(ResultRow&& other) noexcept
    {
        if (this != &other) {
            release();
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }
    ResultRow(const ResultRow&) = delete;
    ResultRow& operator=(const ResultRow&) = delete;
    ~ResultRow() { release(); }

    // Room for `bytes` bytes of texts before the block grows.
    void reserve(qsizetype bytes);
    qsizetype bytesUsed() const { return m_block ? qsizetype(m_block->used) : 0; }

    QByteArrayView text(Field field) const
    {
        if (!m_block) return {};
        return {m_block->texts() + m_block->begin[field], qsizetype(m_block->size[field])};
    }
    // The pieces joined become the field's text, written at the end of the block; a text
    // set before stays in the block unused. The block may move, so views taken from the
    // row before are no longer valid.
    void setText(Field field, std::initializer_list<QByteArrayView> pieces);

    // Fills a row anew, field by field, in a block made once for all of them, as the intake
    // does for every result. Fields it is not given are empty.
    class Writer
    {
    public:
        // `bytes`: what the texts will need; more is made if they need more after all.
        Writer(ResultRow& row, qsizetype bytes);
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
        ~Writer() = default;

        // `pieces` must not lie in the row's own block.
        void put(Field field, std::initializer_list<QByteArrayView> pieces);
        // `field` is the `size` bytes of the text of `of` from its byte `at` on (0-based):
        // a text that repeats part of another is not written twice.
        void putPartOf(Field field, Field of, qsizetype at, qsizetype size);

    private:
        ResultRow& m_row;
    };

    // The same-file number of the row's name and size (SameFile::fileHash), made when
    // first asked and kept; the intake asks while the texts are at hand.
    quint64 fileHash() const;
    // The same for SameFile::checksumKey of the row's checksum, and for KeyIndex::hashOf
    // of its key.
    quint64 checksumKey() const;
    size_t keyHash() const;

    // Asks the memory for the row's first bytes (where the key lies) ahead of their use,
    // for loops over many rows whose blocks are scattered.
    void prefetch() const
    {
#if defined(__GNUC__) || defined(__clang__)
        if (!m_block) return;
        const char* at = reinterpret_cast<const char*>(m_block);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        __builtin_prefetch(at + 128);
#endif
    }

    // The Size text stays the server's digits; the list writes the size as it shows it
    // only when the cell is first read, in the style in force when the row moved in,
    // since formatting a size costs more than taking the rest of the result in. The
    // style is a number the list gives; `format(digits, style)` makes the cell.
    void setSizeStyle(quint8 style)
    {
        if (!m_block) reserve(0);
        m_block->sizeStyle = style;
    }
    template <typename Format> QByteArrayView sizeCell(Format format) const
    {
        if (!m_block) return {};
        if (!m_block->sizeCellMade) {
            m_block->sizeCell = format(text(Size), m_block->sizeStyle);
            m_block->sizeCellMade = true;
        }
        return m_block->sizeCell;
    }

private:
    // What a row holds; its texts follow it in the same allocation.
    struct Block
    {
        QByteArray sizeCell;
        quint64 fileHash = 0;
        quint64 checksumKey = 0;
        size_t keyHash = 0;
        quint32 used = 0;     // bytes of texts written
        quint32 capacity = 0; // bytes of texts the allocation has room for
        std::array<quint16, FieldCount> begin{};
        std::array<quint16, FieldCount> size{};
        quint8 sizeStyle = 0;
        bool sizeCellMade = false;
        bool fileHashMade = false;
        bool checksumKeyMade = false;
        bool keyHashMade = false;

        char* texts() { return reinterpret_cast<char*>(this + 1); }
        const char* texts() const { return reinterpret_cast<const char*>(this + 1); }
    };
    static Block* allocate(qsizetype capacity);
    static void destroy(Block* block);
    void release()
    {
        destroy(m_block);
        m_block = nullptr;
    }
    // Room for `bytes` more bytes at the end of the texts, where the next text goes.
    char* room(qsizetype bytes);
    // The `size` bytes written at the end of the texts become `field`, cut at MaxBytes.
    void commit(Field field, qsizetype size);
    // Copies `pieces` to the end of the texts as `field`, cut at MaxBytes.
    void append(Field field, std::initializer_list<QByteArrayView> pieces);

    Block* m_block = nullptr;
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
    // The used rows in table order, handed over whole with the storage they are in; the
    // buffer is empty afterwards.
    std::vector<ResultRow> takeUsedRows();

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
    ResultRow* nextFree();
    void commitNext();

    qsizetype count() const { return m_used; }
    bool isEmpty() const { return m_used == 0; }
    bool isFull() const { return m_used == Capacity; }
    const ResultRow& at(qsizetype row) const { return m_rows[size_t(row)]; }

Q_SIGNALS:
    // A result whose display name came out empty was stored anyway; the window tells
    // the user with `message` ("oop").
    void emptyDisplayName(const QByteArray& message);

private:
    // Room for Capacity rows is made at once, so a turn that fills the table never moves
    // it; a row is made there only when it is first used.
    std::vector<ResultRow> m_rows;
    qsizetype m_used = 0;
};
