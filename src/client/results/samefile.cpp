// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/results/samefile.h"

#include "common/nametext.h"

#include <algorithm>
#include <tuple>

namespace {

// FNV-1a over bytes: the file and checksum numbers.
struct Fnv
{
    quint64 h = 14695981039346656037ULL;
    void add(char c)
    {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
};

} // namespace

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

quint64 fileHash(QByteArrayView displayName, QByteArrayView size)
{
    Fnv fnv;
    for (const char c : size)
        fnv.add(c);
    fnv.add('\0');
    for (const char c : displayName) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Not plain ASCII: the decoded, folded text, as fileOf makes it.
            Fnv text;
            for (const char d : fileOf(displayName, size))
                text.add(d);
            return text.h;
        }
        fnv.add((c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c);
    }
    return fnv.h;
}

bool checksumsAgree(QByteArrayView checksumA, QByteArrayView checksumB)
{
    return !knownChecksum(checksumA) || !knownChecksum(checksumB) || checksumA == checksumB;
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
    return fileA == fileB && checksumsAgree(checksumA, checksumB);
}

} // namespace SameFile

namespace {

quint64 checksumNumber(QByteArrayView checksum)
{
    Fnv fnv;
    for (const char c : checksum)
        fnv.add(c);
    return fnv.h;
}

} // namespace

void SameFileCounts::add(quint64 file, QByteArrayView checksum)
{
    Counts& counts = m_files[file];
    ++counts.all;
    if (!SameFile::knownChecksum(checksum)) {
        ++counts.unknown;
        return;
    }
    const quint64 number = checksumNumber(checksum);
    if (counts.firstCount == 0 || counts.firstChecksum == number) {
        counts.firstChecksum = number;
        ++counts.firstCount;
        return;
    }
    for (auto& [known, n] : counts.otherChecksums)
        if (known == number) {
            ++n;
            return;
        }
    counts.otherChecksums.emplace_back(number, 1);
}

void SameFileCounts::remove(quint64 file, QByteArrayView checksum)
{
    const auto it = m_files.find(file);
    if (it == m_files.end()) return;
    Counts& counts = it.value();
    if (SameFile::knownChecksum(checksum)) {
        const quint64 number = checksumNumber(checksum);
        if (counts.firstCount > 0 && counts.firstChecksum == number) {
            // The first place is empty only while no other checksum is counted: add() fills
            // it with the next checksum it sees, which may be one of the others.
            if (--counts.firstCount == 0 && !counts.otherChecksums.empty()) {
                std::tie(counts.firstChecksum, counts.firstCount) = counts.otherChecksums.back();
                counts.otherChecksums.pop_back();
            }
        } else {
            auto& others = counts.otherChecksums;
            const auto c = std::find_if(others.begin(), others.end(), [number](const auto& entry) {
                return entry.first == number;
            });
            if (c == others.end()) return;
            if (--c->second == 0) others.erase(c);
        }
    } else {
        if (counts.unknown == 0) return;
        --counts.unknown;
    }
    if (--counts.all == 0) m_files.erase(it);
}

int SameFileCounts::count(quint64 file, QByteArrayView checksum) const
{
    const auto it = m_files.constFind(file);
    if (it == m_files.constEnd()) return 0;
    if (!SameFile::knownChecksum(checksum)) return it->all;
    const quint64 number = checksumNumber(checksum);
    if (it->firstCount > 0 && it->firstChecksum == number) return it->unknown + it->firstCount;
    for (const auto& [known, n] : it->otherChecksums)
        if (known == number) return it->unknown + n;
    return it->unknown;
}
