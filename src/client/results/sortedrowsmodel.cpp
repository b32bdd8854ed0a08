// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/results/sortedrowsmodel.h"

#include "common/nametext.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

// Plain ASCII folds by a table; anything else is decoded and folded as a name.
struct FoldTable
{
    std::array<unsigned char, 128> lower;
    FoldTable()
    {
        for (int c = 0; c < 128; ++c)
            lower[size_t(c)] = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    }
};

// One row's folded text, as a slice of the block all folded texts of a sort share:
// folding once up front and keeping the texts side by side makes each comparison a
// memcmp over memory that is already close by.
// The first eight folded bytes ride along as one big-endian number (zero-padded, which
// orders a shorter text first, as memcmp does), so most comparisons never leave the item
// array; only texts that share those bytes are compared in the block.
struct SortItem
{
    quint64 prefix;
    qsizetype offset;
    qsizetype size;
    int row;
};

struct FoldedLess
{
    const char* block;
    bool operator()(const SortItem& a, const SortItem& b) const
    {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int c =
            std::memcmp(block + a.offset, block + b.offset, size_t(std::min(a.size, b.size)));
        return c != 0 ? c < 0 : a.size < b.size;
    }
};

template <typename Item, typename Less>
void stableSort(std::vector<Item>& items, Less less, Qt::SortOrder order)
{
    if (order == Qt::AscendingOrder)
        std::stable_sort(items.begin(), items.end(), less);
    else
        std::stable_sort(items.begin(), items.end(),
                         [&less](const Item& a, const Item& b) { return less(b, a); });
}

} // namespace

SortedRowsModel::SortedRowsModel(QByteArrayList captions, QObject* parent)
    : CaptionedTableModel(std::move(captions), parent)
{
}

std::vector<int> SortedRowsModel::rankByFoldedText(const std::vector<QByteArrayView>& texts,
                                                   Qt::SortOrder order)
{
    static const FoldTable table;
    qsizetype total = 0;
    for (const QByteArrayView text : texts)
        total += text.size();
    QByteArray block;
    block.reserve(total);
    std::vector<SortItem> items;
    items.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const QByteArrayView text = texts[i];
        const qsizetype start = block.size();
        bool ascii = true;
        for (const char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
            block += char(table.lower[static_cast<unsigned char>(c)]);
        }
        if (!ascii) {
            block.truncate(start);
            block += foldedNameUtf8(text);
        }
        const qsizetype size = block.size() - start;
        quint64 prefix = 0;
        for (qsizetype n = 0; n < 8; ++n)
            prefix = (prefix << 8) | (n < size ? static_cast<unsigned char>(block[start + n]) : 0);
        items.push_back({prefix, start, size, int(i)});
    }
    stableSort(items, FoldedLess{block.constData()}, order);
    std::vector<int> ranking;
    ranking.reserve(items.size());
    for (const SortItem& item : items)
        ranking.push_back(item.row);
    return ranking;
}

std::vector<int> SortedRowsModel::rankByValue(const std::vector<double>& values,
                                              Qt::SortOrder order)
{
    std::vector<std::pair<double, int>> items;
    items.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        items.emplace_back(values[i], int(i));
    stableSort(
        items, [](const auto& a, const auto& b) { return a.first < b.first; }, order);
    std::vector<int> ranking;
    ranking.reserve(items.size());
    for (const auto& item : items)
        ranking.push_back(item.second);
    return ranking;
}

void SortedRowsModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount()) return;
    const int rows = rowCount();
    if (rows < 2) return;

    std::vector<int> ranking;
    if (sortsAsText(column)) {
        std::vector<QByteArrayView> texts;
        texts.reserve(size_t(rows));
        for (int row = 0; row < rows; ++row)
            texts.push_back(sortText(row, column));
        ranking = rankByFoldedText(texts, order);
    } else {
        std::vector<double> values;
        values.reserve(size_t(rows));
        for (int row = 0; row < rows; ++row)
            values.push_back(sortValue(row, column));
        ranking = rankByValue(values, order);
    }

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(ranking.size());
    for (size_t i = 0; i < ranking.size(); ++i)
        newRowOf[size_t(ranking[i])] = int(i);
    reorderStorage(ranking);
    // Every row moved, so every index entry changes; walking the table avoids hashing
    // each key again.
    for (auto it = m_keyIndex.begin(); it != m_keyIndex.end(); ++it)
        if (it.value() >= 0) it.value() = newRowOf[size_t(it.value())];

    // Selection and focus in a view follow their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(index.isValid() && index.row() < rows
                         ? createIndex(newRowOf[size_t(index.row())], index.column())
                         : QModelIndex());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

Qt::SortOrder SortedRowsModel::sortColumnClicked(int column)
{
    if (column < 0 || column >= columnCount()) return Qt::AscendingOrder;
    if (m_lastClicked.size() < size_t(columnCount())) m_lastClicked.resize(size_t(columnCount()));
    std::optional<Qt::SortOrder>& last = m_lastClicked[size_t(column)];
    const Qt::SortOrder order =
        last == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    last = order;
    sort(column, order);
    return order;
}

std::optional<Qt::SortOrder> SortedRowsModel::lastClicked(int column) const
{
    if (column < 0 || size_t(column) >= m_lastClicked.size()) return std::nullopt;
    return m_lastClicked[size_t(column)];
}

void SortedRowsModel::renumberKeys(int from, const std::vector<int>& newRowOf)
{
    // Walking the index in its own order instead of one lookup per row: a lookup hashes
    // the key and lands anywhere in a large table. The entries go while every row still
    // holds its key, since the keys are views into the rows; erasing may bring an entry
    // round to the walk again, so the removal tests only the mark.
    constexpr int kGone = std::numeric_limits<int>::min();
    const size_t first = size_t(from);
    for (auto it = m_keyIndex.begin(); it != m_keyIndex.end(); ++it)
        if (it.value() >= from && size_t(it.value()) - first < newRowOf.size()) {
            const int to = newRowOf[size_t(it.value()) - first];
            it.value() = to < 0 ? kGone : to;
        }
    m_keyIndex.removeIf([](const auto& entry) { return entry.value() == kGone; });
}
