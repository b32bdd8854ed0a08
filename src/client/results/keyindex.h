// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>
#include <QHashFunctions>

#include <vector>

// Row key -> row of a list. The keys are views into the rows' own storage, which must
// stay in place while the key is held. One flat table with linear probing that keeps each
// key's hash beside it: a new key costs one probe into memory that is already there, and
// keys whose hashes differ are never compared, so a lookup reads no other row's key.
class KeyIndex
{
    struct Slot
    {
        size_t hash = 0;
        const char* data = nullptr;
        qint32 size = -1; // -1: a free slot
        int row = 0;
    };

public:
    // What a key hashes to here, the same for every index of the program, so that a row
    // can make it once and hand it to each lookup.
    static size_t hashOf(QByteArrayView key) { return qHash(key, QHashSeed::globalSeed()); }

    // One held key, as the walks and removeIf see it.
    class Entry
    {
    public:
        QByteArrayView key() const { return {m_slot->data, m_slot->size}; }
        int& value() const { return m_slot->row; }

    private:
        friend class KeyIndex;
        explicit Entry(Slot* slot) : m_slot(slot) {}
        Slot* m_slot;
    };
    // Walks the held keys in the table's order.
    class iterator
    {
    public:
        Entry operator*() const { return Entry(m_at); }
        QByteArrayView key() const { return Entry(m_at).key(); }
        int& value() const { return m_at->row; }
        iterator& operator++()
        {
            ++m_at;
            skipFree();
            return *this;
        }
        bool operator==(const iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const iterator& other) const { return m_at != other.m_at; }

    private:
        friend class KeyIndex;
        iterator(Slot* at, Slot* end) : m_at(at), m_end(end) { skipFree(); }
        void skipFree()
        {
            while (m_at != m_end && m_at->size < 0)
                ++m_at;
        }
        Slot* m_at;
        Slot* m_end;
    };

    iterator begin() { return {m_slots.data(), m_slots.data() + m_slots.size()}; }
    iterator end() { return {m_slots.data() + m_slots.size(), m_slots.data() + m_slots.size()}; }

    qsizetype size() const { return m_used; }
    bool isEmpty() const { return m_used == 0; }
    void clear();
    // Room for `keys` keys in all, so that taking in a batch does not grow the table step
    // by step.
    void reserve(qsizetype keys);

    bool contains(QByteArrayView key) const { return find(key, hashOf(key)) != nullptr; }
    int value(QByteArrayView key, int fallback) const
    {
        const Slot* slot = find(key, hashOf(key));
        return slot ? slot->row : fallback;
    }
    void insert(QByteArrayView key, int row) { claim(key, hashOf(key)) = row; }
    // The row of `key`, which is taken with row 0 when it was not held.
    int& operator[](QByteArrayView key) { return claim(key, hashOf(key)); }
    // The same with the key's hashOf made before; `added` tells whether the key is new.
    int& claim(QByteArrayView key, size_t hash, bool* added = nullptr);
    bool remove(QByteArrayView key);
    // Removes every entry `pred(Entry)` holds for; an entry may be offered twice.
    template <typename Pred> qsizetype removeIf(Pred pred)
    {
        qsizetype removed = 0;
        for (size_t i = 0; i < m_slots.size();) {
            if (m_slots[i].size >= 0 && pred(Entry(&m_slots[i]))) {
                erase(i);
                ++removed;
                continue; // an entry moved back into this slot is looked at too
            }
            ++i;
        }
        return removed;
    }

    // Asks the memory for where a key of `hash` goes, ahead of a claim().
    void prefetch(size_t hash) const
    {
#if defined(__GNUC__) || defined(__clang__)
        if (!m_slots.empty()) __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
#endif
    }

private:
    static bool isFree(const Slot& slot);
    static size_t homeOf(const Slot& slot);
    const Slot* find(QByteArrayView key, size_t hash) const;
    void erase(size_t at);
    void rehash(size_t slots);

    std::vector<Slot> m_slots; // empty, or a power of two of slots
    qsizetype m_used = 0;
};
