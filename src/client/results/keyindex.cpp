// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/results/keyindex.h"

#include "client/results/probetable.h"

#include <algorithm>
#include <cstring>

namespace {

// Finds, adds and removes row keys by linear probing: a search starts at the masked hash and steps
// on, wrapping round, until it meets the key or a free slot. It ends only because claim() grows
// the table before it fills up, and it finds every key only because erase() closes the gap it
// makes.
bool sameKey(const char* data, qint32 size, QByteArrayView key)
{
    // Two empty keys are equal without memcmp, which must not be handed a null pointer.
    return size == key.size() && (size == 0 || std::memcmp(data, key.data(), size_t(size)) == 0);
}

} // namespace

void KeyIndex::clear()
{
    m_slots = {};
    m_used = 0;
}

void KeyIndex::reserve(qsizetype keys)
{
    // slotsFor never goes below the present size, so this only grows: 100 keys need 256 slots,
    // since 128 hold at most 96.
    const size_t slots = ProbeTable::slotsFor(keys, m_slots.size());
    if (slots != m_slots.size()) rehash(slots);
}

const KeyIndex::Slot* KeyIndex::find(QByteArrayView key, size_t hash) const
{
    if (m_slots.empty()) return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.size < 0) return nullptr;
        if (slot.hash == hash && sameKey(slot.data, slot.size, key)) return &slot;
    }
}

int& KeyIndex::claim(QByteArrayView key, size_t hash, bool* added)
{
    // A table without slots counts as full and gets 16; the 13th key doubles those to 32.
    // Rehashing moves the slots, so a row reference from an earlier claim() does not outlast this
    // call.
    if (ProbeTable::full(m_used, m_slots.size())) rehash(std::max<size_t>(16, 2 * m_slots.size()));
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.size < 0) {
            slot = {hash, key.data(), qint32(key.size()), 0};
            ++m_used;
            if (added) *added = true;
            return slot.row;
        }
        if (slot.hash == hash && sameKey(slot.data, slot.size, key)) {
            if (added) *added = false;
            return slot.row;
        }
    }
}

bool KeyIndex::remove(QByteArrayView key)
{
    const Slot* slot = find(key, hashOf(key));
    if (!slot) return false;
    erase(size_t(slot - m_slots.data()));
    return true;
}

bool KeyIndex::isFree(const Slot& slot)
{
    return slot.size < 0;
}

size_t KeyIndex::homeOf(const Slot& slot)
{
    return slot.hash;
}

void KeyIndex::erase(size_t at)
{
    ProbeTable::erase(m_slots, at, isFree, homeOf);
    --m_used;
}

void KeyIndex::rehash(size_t slots)
{
    ProbeTable::rehash(m_slots, slots, isFree, homeOf);
}
