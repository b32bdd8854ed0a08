#include "client/results/samefile.h"

#include "common/nametext.h"

namespace SameFile {

QByteArray fileOf(QByteArrayView displayName, QByteArrayView size)
{
    QByteArray file;
    file.reserve(size.size() + 1 + displayName.size());
    file += size;
    file += '\0';
    // Plain ASCII, the common case, folds byte by byte; anything else is decoded first.
    bool ascii = true;
    for (const char c : displayName)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) return file + foldedNameUtf8(displayName);
    for (const char c : displayName)
        file += (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    return file;
}

bool knownChecksum(QByteArrayView checksum)
{
    for (const char c : checksum)
        if (c != '0') return true;
    return false;
}

bool matches(QByteArrayView fileA, QByteArrayView checksumA, QByteArrayView fileB,
             QByteArrayView checksumB)
{
    if (fileA != fileB) return false;
    return !knownChecksum(checksumA) || !knownChecksum(checksumB) || checksumA == checksumB;
}

} // namespace SameFile

void SameFileCounts::add(const QByteArray& file, QByteArrayView checksum)
{
    Counts& counts = m_files[file];
    ++counts.all;
    if (SameFile::knownChecksum(checksum))
        ++counts.byChecksum[checksum.toByteArray()];
    else
        ++counts.unknown;
}

void SameFileCounts::remove(const QByteArray& file, QByteArrayView checksum)
{
    const auto it = m_files.find(file);
    if (it == m_files.end()) return;
    Counts& counts = it.value();
    if (SameFile::knownChecksum(checksum)) {
        const auto c = counts.byChecksum.find(checksum.toByteArray());
        if (c == counts.byChecksum.end()) return;
        if (--c.value() == 0) counts.byChecksum.erase(c);
    } else {
        if (counts.unknown == 0) return;
        --counts.unknown;
    }
    if (--counts.all == 0) m_files.erase(it);
}

int SameFileCounts::count(const QByteArray& file, QByteArrayView checksum) const
{
    const auto it = m_files.constFind(file);
    if (it == m_files.constEnd()) return 0;
    if (!SameFile::knownChecksum(checksum)) return it->all;
    return it->unknown + it->byChecksum.value(checksum.toByteArray(), 0);
}
