// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/results/keyindex.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool sameKey(const char* data, qint32 size, QByteArrayView key)
{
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
    size_t slots = std::max<size_t>(16, m_slots.size());
    // At most three quarters full, so that a probe ends soon.
    while (4 * size_t(keys) > 3 * slots)
        slots *= 2;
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
    if (4 * (size_t(m_used) + 1) > 3 * m_slots.size())
        rehash(std::max<size_t>(16, 2 * m_slots.size()));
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

void KeyIndex::erase(size_t at)
{
    // Moves back the entries after it that would no longer be found across the gap.
    const size_t mask = m_slots.size() - 1;
    size_t gap = at;
    for (size_t i = (gap + 1) & mask; m_slots[i].size >= 0; i = (i + 1) & mask) {
        const size_t want = m_slots[i].hash & mask;
        const bool reachable = gap <= i ? (gap < want && want <= i) : (gap < want || want <= i);
        if (reachable) continue;
        m_slots[gap] = m_slots[i];
        gap = i;
    }
    m_slots[gap] = Slot{};
    --m_used;
}

void KeyIndex::rehash(size_t slots)
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slots));
    const size_t mask = slots - 1;
    for (const Slot& entry : old) {
        if (entry.size < 0) continue;
        size_t i = entry.hash & mask;
        while (m_slots[i].size >= 0)
            i = (i + 1) & mask;
        m_slots[i] = entry;
    }
}
