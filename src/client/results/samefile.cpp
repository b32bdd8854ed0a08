// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/results/samefile.h"

#include "client/results/probetable.h"
#include "common/nametext.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

// A hash over eight bytes at a time, for texts of a few dozen bytes that are hashed once.
namespace WordHash {

constexpr quint64 kSeed = 0x243F6A8885A308D3ULL;
constexpr quint64 kHigh = 0x8080808080808080ULL;

quint64 mix(quint64 h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33);
}

// 'A' to 'Z' become 'a' to 'z' in all eight bytes at once; the caller has made sure no
// byte has its top bit set.
quint64 lowerAscii(quint64 word)
{
    const quint64 atLeastA = word + 0x3F3F3F3F3F3F3F3FULL; // top bit set from 'A' (0x41) on
    const quint64 pastZ = word + 0x2525252525252525ULL;    // top bit set from '[' (0x5B) on
    return word | (((atLeastA & ~pastZ) & kHigh) >> 2);
}

// Adds `text` to `h`; with `fold`, folds plain ASCII on the way and answers false, leaving
// `h` of no use, at the first byte that is not plain ASCII.
bool add(quint64& h, QByteArrayView text, bool fold)
{
    const char* p = text.data();
    qsizetype left = text.size();
    while (left > 0) {
        quint64 word = 0;
        const size_t n = size_t(std::min<qsizetype>(left, 8));
        std::memcpy(&word, p, n);
        if (fold) {
            if (word & kHigh) return false;
            word = lowerAscii(word);
        }
        h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
        p += n;
        left -= qsizetype(n);
    }
    return true;
}

} // namespace WordHash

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
    // Eight bytes at a time: every result of a search is hashed once as it moves into the
    // list. Plain ASCII folds on the way; a name that is not is decoded and folded first,
    // so that the hash is always that of the folded name, as fileOf makes it.
    quint64 h = WordHash::kSeed;
    WordHash::add(h, size, false);
    h = WordHash::mix(h ^ quint64(size.size()));
    const quint64 afterSize = h;
    if (WordHash::add(h, displayName, true)) return WordHash::mix(h ^ quint64(displayName.size()));
    const QByteArray folded = foldedNameUtf8(displayName);
    h = afterSize;
    WordHash::add(h, folded, false);
    return WordHash::mix(h ^ quint64(folded.size()));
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

quint64 checksumKey(QByteArrayView checksum)
{
    if (!knownChecksum(checksum)) return 0;
    quint64 h = WordHash::kSeed;
    WordHash::add(h, checksum, false);
    return WordHash::mix(h ^ quint64(checksum.size())) | 1;
}

bool matches(QByteArrayView fileA, QByteArrayView checksumA, QByteArrayView fileB,
             QByteArrayView checksumB)
{
    return fileA == fileB && checksumsAgree(checksumA, checksumB);
}

} // namespace SameFile

SameFileCounts::SameFileCounts() : m_seed(quint64(QHashSeed::globalSeed()) | 1) {}

size_t SameFileCounts::hashOf(quint64 file) const
{
    return size_t(WordHash::mix(file ^ m_seed));
}

size_t SameFileCounts::home(quint64 file) const
{
    return hashOf(file) & (m_slots.size() - 1);
}

bool SameFileCounts::isFree(const Counts& slot)
{
    return slot.all == 0;
}

size_t SameFileCounts::slotOf(quint64 file) const
{
    if (m_slots.empty()) return 0;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = home(file);; i = (i + 1) & mask) {
        const Counts& slot = m_slots[i];
        if (slot.all == 0) return m_slots.size();
        if (slot.file == file) return i;
    }
}

SameFileCounts::Counts& SameFileCounts::findOrAdd(quint64 file)
{
    if (ProbeTable::full(m_used, m_slots.size())) rehash(std::max<size_t>(16, 2 * m_slots.size()));
    const size_t mask = m_slots.size() - 1;
    for (size_t i = home(file);; i = (i + 1) & mask) {
        Counts& slot = m_slots[i];
        if (slot.all == 0) {
            ++m_used;
            slot.file = file;
            return slot;
        }
        if (slot.file == file) return slot;
    }
}

void SameFileCounts::erase(Counts& slot)
{
    ProbeTable::erase(m_slots, size_t(&slot - m_slots.data()), isFree,
                      [this](const Counts& entry) { return hashOf(entry.file); });
    --m_used;
}

void SameFileCounts::rehash(size_t slots)
{
    ProbeTable::rehash(m_slots, slots, isFree,
                       [this](const Counts& entry) { return hashOf(entry.file); });
}

void SameFileCounts::reserve(qsizetype files)
{
    const size_t slots = ProbeTable::slotsFor(files, m_slots.size());
    if (slots != m_slots.size()) rehash(slots);
}

void SameFileCounts::clear()
{
    m_slots = {};
    m_used = 0;
    m_otherChecksums.clear();
}

void SameFileCounts::add(quint64 file, quint64 checksum)
{
    Counts& counts = findOrAdd(file);
    ++counts.all;
    if (checksum == 0) {
        ++counts.unknown;
        return;
    }
    const quint64 number = checksum;
    if (counts.firstCount == 0 || counts.firstChecksum == number) {
        counts.firstChecksum = number;
        ++counts.firstCount;
        return;
    }
    OtherCounts& others = m_otherChecksums[file];
    counts.hasOthers = true;
    for (auto& [known, n] : others)
        if (known == number) {
            ++n;
            return;
        }
    others.emplace_back(number, 1);
}

void SameFileCounts::remove(quint64 file, quint64 checksum)
{
    const size_t slot = slotOf(file);
    if (slot == m_slots.size()) return;
    Counts& counts = m_slots[slot];
    if (checksum != 0) {
        const quint64 number = checksum;
        if (counts.firstCount > 0 && counts.firstChecksum == number) {
            // The first place is empty only while no other checksum is counted: add() fills
            // it with the next checksum it sees, which may be one of the others.
            if (--counts.firstCount == 0 && counts.hasOthers) {
                const auto o = m_otherChecksums.find(file);
                std::tie(counts.firstChecksum, counts.firstCount) = o->back();
                o->pop_back();
                if (o->empty()) {
                    m_otherChecksums.erase(o);
                    counts.hasOthers = false;
                }
            }
        } else {
            if (!counts.hasOthers) return;
            const auto o = m_otherChecksums.find(file);
            OtherCounts& others = o.value();
            const auto c = std::find_if(others.begin(), others.end(), [number](const auto& entry) {
                return entry.first == number;
            });
            if (c == others.end()) return;
            if (--c->second == 0) others.erase(c);
            if (others.empty()) {
                m_otherChecksums.erase(o);
                counts.hasOthers = false;
            }
        }
    } else {
        if (counts.unknown == 0) return;
        --counts.unknown;
    }
    if (--counts.all > 0) return;
    if (counts.hasOthers) m_otherChecksums.remove(file);
    erase(counts);
}

int SameFileCounts::count(quint64 file, quint64 checksum) const
{
    const size_t slot = slotOf(file);
    if (slot == m_slots.size()) return 0;
    const Counts* const found = &m_slots[slot];
    if (checksum == 0) return found->all;
    const quint64 number = checksum;
    if (found->firstCount > 0 && found->firstChecksum == number)
        return found->unknown + found->firstCount;
    if (found->hasOthers)
        for (const auto& [known, n] : *m_otherChecksums.constFind(file))
            if (known == number) return found->unknown + n;
    return found->unknown;
}
