// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

// What the lists' flat tables share: open addressing with linear probing in a power of two
// of slots, at most three quarters full, and removal by moving back the entries after the
// gap, so that no slot is left marked as deleted. `isFree(slot)` tells an empty slot,
// `home(slot)` the index (before masking) its probe starts at.
namespace ProbeTable {

// Whether one more entry would fill `slots` past three quarters.
inline bool full(qsizetype used, size_t slots)
{
    return 4 * (size_t(used) + 1) > 3 * slots;
}

// How many slots hold `entries` at most three quarters full, never fewer than `slots`.
inline size_t slotsFor(qsizetype entries, size_t slots)
{
    slots = std::max<size_t>(16, slots);
    while (4 * size_t(entries) > 3 * slots)
        slots *= 2;
    return slots;
}

// Puts every entry of `table` into a table of `size` slots.
template <typename Slot, typename IsFree, typename Home>
void rehash(std::vector<Slot>& table, size_t size, IsFree isFree, Home home)
{
    std::vector<Slot> old = std::exchange(table, std::vector<Slot>(size));
    const size_t mask = size - 1;
    for (const Slot& entry : old) {
        if (isFree(entry)) continue;
        size_t i = home(entry) & mask;
        while (!isFree(table[i]))
            i = (i + 1) & mask;
        table[i] = entry;
    }
}

// Empties slot `at`, moving back the entries after it that would no longer be found
// across the gap.
template <typename Slot, typename IsFree, typename Home>
void erase(std::vector<Slot>& table, size_t at, IsFree isFree, Home home)
{
    const size_t mask = table.size() - 1;
    size_t gap = at;
    for (size_t i = (gap + 1) & mask; !isFree(table[i]); i = (i + 1) & mask) {
        const size_t want = home(table[i]) & mask;
        const bool reachable = gap <= i ? (gap < want && want <= i) : (gap < want || want <= i);
        if (reachable) continue;
        table[gap] = table[i];
        gap = i;
    }
    table[gap] = Slot{};
}

} // namespace ProbeTable
