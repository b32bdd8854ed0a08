// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/search/resultbuffer.h"

#include "client/results/keyindex.h"
#include "client/results/samefile.h"
#include "common/names.h"

#include <cstring>
#include <new>
#include <utility>

// Keeps each result's texts back to back in one heap block and stages such rows until they are
// taken together. New text goes to the end of the block: room() makes space, the pieces are copied
// in, and commit() records offset and length. Hashes are computed on first request and kept in the
// block, so a row filled through a Writer should be asked for them only after its last put. In the
// buffer, nextFree() offers a row that counts only once commitNext() runs.
ResultRow::Block* ResultRow::allocate(qsizetype capacity)
{
    capacity = std::max<qsizetype>(capacity, 0);
    void* memory = ::operator new(sizeof(Block) + size_t(capacity));
    Block* block = new (memory) Block;
    block->capacity = quint32(capacity);
    return block;
}

void ResultRow::destroy(Block* block)
{
    if (!block) return;
    // The block was built by placement new, so its destructor is called by hand to free sizeCell
    // before the raw memory goes.
    block->~Block();
    ::operator delete(static_cast<void*>(block));
}

void ResultRow::reserve(qsizetype bytes)
{
    if (m_block && qsizetype(m_block->capacity) >= bytes) return;
    Block* grown = allocate(bytes);
    if (m_block) {
        // Texts keep their offsets in the new block, so begin and size stay correct as copied,
        // including fields that share bytes through putPartOf().
        std::memcpy(grown->texts(), m_block->texts(), m_block->used);
        grown->sizeCell = std::move(m_block->sizeCell);
        grown->used = m_block->used;
        grown->begin = m_block->begin;
        grown->size = m_block->size;
        grown->sizeStyle = m_block->sizeStyle;
        grown->sizeCellMade = m_block->sizeCellMade;
        grown->fileHash = m_block->fileHash;
        grown->fileHashMade = m_block->fileHashMade;
        grown->checksumKey = m_block->checksumKey;
        grown->checksumKeyMade = m_block->checksumKeyMade;
        grown->keyHash = m_block->keyHash;
        grown->keyHashMade = m_block->keyHashMade;
    }
    release();
    m_block = grown;
}

char* ResultRow::room(qsizetype bytes)
{
    const qsizetype need = qsizetype(m_block->used) + bytes;
    // Growth at least doubles: with 90 of 100 bytes used, 20 more need 110, and 200 are reserved.
    if (need > qsizetype(m_block->capacity))
        reserve(std::max(need, 2 * qsizetype(m_block->capacity)));
    return m_block->texts() + m_block->used;
}

void ResultRow::commit(Field field, qsizetype size)
{
    // Since used never passes MaxBytes, offset and length both fit 16 bits: at 65530 used, a text
    // of 10 bytes keeps 5.
    size = std::min(size, MaxBytes - qsizetype(m_block->used));
    m_block->begin[field] = quint16(m_block->used);
    m_block->size[field] = quint16(size);
    m_block->used += quint32(size);
}

void ResultRow::append(Field field, std::initializer_list<QByteArrayView> pieces)
{
    qsizetype total = 0;
    for (const QByteArrayView piece : pieces)
        total += piece.size();
    // Cut before room() is asked, so the copy below cannot overrun the block; the last pieces lose
    // their bytes first.
    total = std::min(total, MaxBytes - qsizetype(m_block->used));
    char* to = room(total);
    qsizetype left = total;
    for (const QByteArrayView piece : pieces) {
        const qsizetype n = std::min(piece.size(), left);
        // Also keeps memcpy from getting the null pointer an empty view may hold.
        if (n <= 0) continue;
        std::memcpy(to, piece.data(), size_t(n));
        to += n;
        left -= n;
    }
    commit(field, total);
}

quint64 ResultRow::fileHash() const
{
    if (!m_block) return SameFile::fileHash({}, {});
    if (!m_block->fileHashMade) {
        m_block->fileHash = SameFile::fileHash(text(DisplayName), text(Size));
        m_block->fileHashMade = true;
    }
    return m_block->fileHash;
}

quint64 ResultRow::checksumKey() const
{
    if (!m_block) return 0;
    if (!m_block->checksumKeyMade) {
        m_block->checksumKey = SameFile::checksumKey(text(Checksum));
        m_block->checksumKeyMade = true;
    }
    return m_block->checksumKey;
}

size_t ResultRow::keyHash() const
{
    if (!m_block) return KeyIndex::hashOf({});
    if (!m_block->keyHashMade) {
        m_block->keyHash = KeyIndex::hashOf(text(Key));
        m_block->keyHashMade = true;
    }
    return m_block->keyHash;
}

void ResultRow::setText(Field field, std::initializer_list<QByteArrayView> pieces)
{
    if (!m_block) reserve(0);
    // A kept hash is dropped when a text it was made from changes; the other fields leave it
    // valid.
    if (field == Key) m_block->keyHashMade = false;
    if (field == DisplayName || field == Size) m_block->fileHashMade = false;
    if (field == Checksum) m_block->checksumKeyMade = false;
    // A piece from this row's own block would move with it when the block grows: joined
    // first.
    const auto block = quintptr(m_block->texts());
    const auto blockEnd = block + quintptr(m_block->capacity);
    for (const QByteArrayView piece : pieces) {
        // Addresses are compared as integers because the piece may belong to another allocation.
        if (!piece.isEmpty() && quintptr(piece.data()) >= block &&
            quintptr(piece.data()) < blockEnd) {
            QByteArray joined;
            for (const QByteArrayView p : pieces)
                joined += p;
            append(field, {joined});
            return;
        }
    }
    append(field, pieces);
}

ResultRow::Writer::Writer(ResultRow& row, qsizetype bytes) : m_row(row)
{
    // A block with room enough is written over; otherwise one is made at the size given.
    if (!m_row.m_block || qsizetype(m_row.m_block->capacity) < bytes) {
        // Nothing of the old row is kept, so it is freed first instead of being copied by
        // reserve().
        m_row.release();
        m_row.m_block = allocate(bytes);
        return;
    }
    Block& block = *m_row.m_block;
    block.sizeCell = QByteArray();
    // Capacity stays, so a row left over from before a clear is refilled without a new allocation.
    block.used = 0;
    block.begin.fill(0);
    block.size.fill(0);
    block.sizeStyle = 0;
    block.sizeCellMade = false;
    block.fileHashMade = false;
    block.checksumKeyMade = false;
    block.keyHashMade = false;
}

void ResultRow::Writer::put(Field field, std::initializer_list<QByteArrayView> pieces)
{
    m_row.append(field, pieces);
}

void ResultRow::Writer::putPartOf(Field field, Field of, qsizetype at, qsizetype size)
{
    Block& block = *m_row.m_block;
    // `of` must have been put already, or the field comes out empty. For the key "a/b.mp3" 123,
    // quotes included, the name is 5 bytes from 3 and the size 3 bytes from 10.
    at = std::clamp<qsizetype>(at, 0, block.size[of]);
    size = std::clamp<qsizetype>(size, 0, block.size[of] - at);
    block.begin[field] = quint16(block.begin[of] + at);
    block.size[field] = quint16(size);
}

ResultBuffer::ResultBuffer(QObject* parent) : QObject(parent)
{
    m_rows.reserve(size_t(Capacity));
}

ResultRow* ResultBuffer::nextFree()
{
    if (isFull()) return nullptr;
    // After ClearResultBuffer() the old rows are still there and are handed out again; a new one
    // is made only past them.
    if (size_t(m_used) == m_rows.size()) m_rows.emplace_back();
    return &m_rows[size_t(m_used)];
}

std::vector<ResultRow> ResultBuffer::takeUsedRows()
{
    std::vector<ResultRow> used = std::exchange(m_rows, {});
    // Drops rows beyond the count: after 500 rows, a clear and 3 more, only 3 are handed over.
    used.resize(size_t(m_used));
    // The exchange gave the storage away, so room is made again to keep nextFree() from moving
    // rows.
    m_rows.reserve(size_t(Capacity));
    m_used = 0;
    return used;
}

bool ResultBuffer::AddToResultBuffer(QByteArrayView key, QByteArrayView name, QByteArrayView size,
                                     QByteArrayView bitrate, QByteArrayView frequency,
                                     QByteArrayView time, QByteArrayView nick, QByteArrayView speed,
                                     QByteArrayView server)
{
    if (isFull()) return false;
    const QByteArray displayName = ReplaceBars(RestoreFileName(name));
    ResultRow row;
    // Reserving the sum up front lets the calls below fill the block without growing it.
    row.reserve(std::min(key.size() + displayName.size() + size.size() + bitrate.size() +
                             frequency.size() + time.size() + nick.size() + speed.size() +
                             server.size(),
                         ResultRow::MaxBytes));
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
    // The caller's row has not been moved from here, so it keeps its texts.
    if (!free) return false;
    *free = std::move(row);
    commitNext();
    return true;
}

void ResultBuffer::commitNext()
{
    if (isFull() || size_t(m_used) == m_rows.size()) return;
    // The row is counted before the signal goes out, so a directly connected slot already finds it
    // in the table.
    const bool nameless = m_rows[size_t(m_used++)].text(ResultRow::DisplayName).isEmpty();
    if (nameless) Q_EMIT emptyDisplayName(QByteArrayLiteral("oop"));
}
