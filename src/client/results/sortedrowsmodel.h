// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/results/captionedtablemodel.h"
#include "client/results/keyindex.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

// What the result list and a browser list share: rows in the order they came until a
// header click sorts them once (names by their folded text, the other columns by what
// they are worth), and an index from row key to row that follows every move. A subclass
// keeps its rows and says how a column sorts; this class ranks them, has the subclass move
// its storage, and carries the key index, the view's selection and focus along.
class SortedRowsModel : public CaptionedTableModel
{
public:
    // Sorts once, stably; rows added later are appended unsorted.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // A header click: flips that column's own direction (the first click sorts
    // ascending) and sorts once. Returns the direction used.
    Qt::SortOrder sortColumnClicked(int column);

    // The row holding `key`, or -1 (also for a row that is not shown yet).
    int rowOfKey(QByteArrayView key) const { return m_keyIndex.value(key, -1); }

    // The stable orders the sorts use: the old row numbers in their new order. Texts are
    // compared case-folded as decoded names, in code point order.
    static std::vector<int> rankByFoldedText(const std::vector<QByteArrayView>& texts,
                                             Qt::SortOrder order);
    static std::vector<int> rankByValue(const std::vector<double>& values, Qt::SortOrder order);

protected:
    SortedRowsModel(QByteArrayList captions, QObject* parent);

    // How `column` sorts: by sortText() or by sortValue() of each row.
    virtual bool sortsAsText(int column) const = 0;
    virtual QByteArrayView sortText(int row, int column) const = 0;
    // A cell without a value answers ColumnValue::kNone, which ranks below every value.
    virtual double sortValue(int row, int column) const = 0;
    // Puts the rows into the new order: the row at `ranking[i]` becomes row i.
    virtual void reorderStorage(const std::vector<int>& ranking) = 0;

    // The direction `column` was last clicked to; none before its first click.
    std::optional<Qt::SortOrder> lastClicked(int column) const;

    // Key -> row. The keys are views into the rows' own storage, which must stay in place
    // while rows move; a negative row marks a key that is held but not shown yet.
    KeyIndex& keyIndex() { return m_keyIndex; }
    const KeyIndex& keyIndex() const { return m_keyIndex; }
    // After rows from `from` on were removed or moved: `newRowOf[row - from]` is each such
    // row's new number, or -1 for one that went. Call while the removed rows still hold
    // their keys.
    void renumberKeys(int from, const std::vector<int>& newRowOf);

private:
    KeyIndex m_keyIndex;
    std::vector<std::optional<Qt::SortOrder>> m_lastClicked;
};
