#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

// Two results are the same file when their sizes are equal, their display names are
// equal after decoding and case folding, and, when both answers carry a checksum that is
// not all zeros, their checksums are equal too. It is a guess from the names: the engine
// checks the bytes before it trusts a second source.
namespace SameFile {

// What two results of the same file share: the size, a NUL, the folded display name.
QByteArray fileOf(QByteArrayView displayName, QByteArrayView size);
// Servers without checksums send zeros (or nothing): such a checksum matches any.
bool knownChecksum(QByteArrayView checksum);
bool matches(QByteArrayView fileA, QByteArrayView checksumA, QByteArrayView fileB,
             QByteArrayView checksumB);

} // namespace SameFile

// How many sources each file has among the rows of a list, kept as rows come and go so
// that reading a count costs two lookups whatever the list holds.
class SameFileCounts
{
public:
    void add(const QByteArray& file, QByteArrayView checksum);
    void remove(const QByteArray& file, QByteArrayView checksum);
    void clear() { m_files.clear(); }
    // The sources of `file` a result with `checksum` counts as the same file: all of them
    // for an unknown checksum, else those without a checksum and those with the same one.
    int count(const QByteArray& file, QByteArrayView checksum) const;

private:
    struct Counts
    {
        int all = 0;
        int unknown = 0;
        QHash<QByteArray, int> byChecksum;
    };
    QHash<QByteArray, Counts> m_files;
};
