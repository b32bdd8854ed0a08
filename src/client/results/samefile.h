// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <utility>
#include <vector>

// Two results are the same file when their sizes are equal, their display names are
// equal after decoding and case folding, and, when both answers carry a checksum that is
// not all zeros, their checksums are equal too. It is a guess from the names: the engine
// checks the bytes before it trusts a second source.
namespace SameFile {

// What two results of the same file share: the size, a NUL, the folded display name.
QByteArray fileOf(QByteArrayView displayName, QByteArrayView size);
// The same as a number, made without building the text: what a list keeps per row and
// counts by. Equal files have equal numbers; a rare equal number of two files is told
// apart by fileOf wherever sources are listed.
quint64 fileHash(QByteArrayView displayName, QByteArrayView size);
// Servers without checksums send zeros (or nothing): such a checksum matches any.
bool knownChecksum(QByteArrayView checksum);
bool checksumsAgree(QByteArrayView checksumA, QByteArrayView checksumB);
// What the counts compare checksums by: 0 for one that is not known, else a number that
// equal checksums share.
quint64 checksumKey(QByteArrayView checksum);
bool matches(QByteArrayView fileA, QByteArrayView checksumA, QByteArrayView fileB,
             QByteArrayView checksumB);

} // namespace SameFile

// How many sources each file has among the rows of a list, kept as rows come and go so
// that reading a count costs one probe whatever the list holds.
class SameFileCounts
{
public:
    SameFileCounts();

    // `checksum` is the SameFile::checksumKey of the source's checksum.
    void add(quint64 file, quint64 checksum);
    void remove(quint64 file, quint64 checksum);
    void add(quint64 file, QByteArrayView checksum) { add(file, SameFile::checksumKey(checksum)); }
    void remove(quint64 file, QByteArrayView checksum)
    {
        remove(file, SameFile::checksumKey(checksum));
    }
    void clear();
    // Room for `files` files in all, so that taking in a batch does not grow the table
    // step by step.
    void reserve(qsizetype files);
    qsizetype fileCount() const { return m_used; }
    // Asks the memory for where `file` is counted, ahead of an add().
    void prefetch(quint64 file) const
    {
#if defined(__GNUC__) || defined(__clang__)
        if (!m_slots.empty()) __builtin_prefetch(&m_slots[home(file)]);
#endif
    }
    // The sources of `file` a result with `checksum` counts as the same file: all of them
    // for an unknown checksum, else those without a checksum and those with the same one.
    int count(quint64 file, quint64 checksum) const;
    int count(quint64 file, QByteArrayView checksum) const
    {
        return count(file, SameFile::checksumKey(checksum));
    }

private:
    // Most files have one checksum or none: the first known one is kept in place, the
    // others of the few files that have more in a table of their own, so that the entry
    // every file has stays small.
    struct Counts
    {
        quint64 file = 0;
        quint64 firstChecksum = 0;
        qint32 all = 0; // 0: a free slot
        qint32 unknown = 0;
        qint32 firstCount = 0;
        bool hasOthers = false; // an entry in m_otherChecksums
    };
    using OtherCounts = std::vector<std::pair<quint64, int>>;

    // One flat table with linear probing: a new row costs one probe into memory that is
    // already there, where a node table would find and fill a node of its own.
    size_t hashOf(quint64 file) const;
    size_t home(quint64 file) const; // hashOf masked to the table
    static bool isFree(const Counts& slot);
    // The slot holding `file`, or m_slots.size() when none does.
    size_t slotOf(quint64 file) const;
    Counts& findOrAdd(quint64 file);
    void erase(Counts& slot);
    void rehash(size_t slots);

    std::vector<Counts> m_slots; // empty, or a power of two of slots
    qsizetype m_used = 0;
    quint64 m_seed = 0; // so that names cannot be made to crowd one stretch of the table
    QHash<quint64, OtherCounts> m_otherChecksums;
};
