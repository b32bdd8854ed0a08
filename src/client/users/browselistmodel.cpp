// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/users/browselistmodel.h"

#include "client/results/columnvalue.h"
#include "client/results/resultkey.h"
#include "common/formatting.h"
#include "common/names.h"
#include "common/nametext.h"
#include "common/outsidetext.h"
#include "common/textfields.h"

#include <QTimer>

#include <algorithm>

namespace {

// The protocol sends sizes as decimal digits; anything else leaves the cell empty.
QByteArray sizeCell(const QByteArray& tsize)
{
    if (!IsDecimalDigits(tsize)) return {};
    bool ok = false;
    const double bytes = tsize.toDouble(&ok);
    return ok ? SizeText(bytes) : QByteArray();
}

} // namespace

BrowseListModel::BrowseListModel(QObject* parent)
    : CaptionedTableModel({"Filename", "Filesize", "Bitrate", "Freq", "Time"}, parent)
{
}

int BrowseListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BrowseListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !isRow(index.row())) return {};
    // The whole path on hover over the name, as in the result list.
    if (role == Qt::ToolTipRole && index.column() == FilenameColumn)
        return decodeName(escapeControls(pathOfResultKey(m_rows[size_t(index.row())].key)));
    if (role != Qt::DisplayRole) return {};
    return decodeName(text(index.row(), index.column()));
}

BrowseListModel::AddResult BrowseListModel::addFile(const QByteArray& filename,
                                                    const QByteArray& tsize,
                                                    const QByteArray& bitrate,
                                                    const QByteArray& freq, const QByteArray& ttime)
{
    if (filename.isEmpty()) return AddResult::NoName;
    QByteArray key = resultKey(filename, tsize);
    if (m_keyIndex.contains(key)) return AddResult::Duplicate;
    if (isFull()) return AddResult::Full;
    m_keyIndex.insert(key, -1);

    Row& row = m_pending.emplace_back();
    row.key = std::move(key);
    row.columns[FilenameColumn] = DisplayName(filename);
    row.columns[FilesizeColumn] = sizeCell(tsize);
    row.columns[BitrateColumn] = bitrate;
    row.columns[FreqColumn] = freq;
    row.columns[TimeColumn] = TimeText(ttime, false);
    row.values[FilesizeColumn] = ColumnValue::number(tsize).value_or(ColumnValue::kNone);
    row.values[BitrateColumn] = ColumnValue::number(bitrate).value_or(ColumnValue::kNone);
    row.values[FreqColumn] = ColumnValue::number(freq).value_or(ColumnValue::kNone);
    row.values[TimeColumn] =
        ColumnValue::seconds(row.columns[TimeColumn]).value_or(ColumnValue::kNone);
    m_textBytes += row.key.size();
    for (const QByteArray& text : row.columns)
        m_textBytes += text.size();

    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_flushScheduled = false;
            flush();
        });
    }
    return AddResult::Added;
}

void BrowseListModel::flush()
{
    if (m_pending.empty()) return;
    const int first = int(m_rows.size());
    const int last = first + int(m_pending.size()) - 1;
    beginInsertRows({}, first, last);
    for (size_t i = 0; i < m_pending.size(); ++i) {
        m_keyIndex[m_pending[i].key] = first + int(i);
        m_rows.push_back(std::move(m_pending[i]));
    }
    m_pending.clear();
    endInsertRows();
    Q_EMIT rowsFlushed();
}

void BrowseListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount) return;
    flush();
    if (m_rows.size() < 2) return;

    std::vector<int> ranking(m_rows.size());
    for (size_t i = 0; i < ranking.size(); ++i)
        ranking[i] = int(i);
    const auto rank = [&ranking, order](auto less) {
        if (order == Qt::AscendingOrder)
            std::stable_sort(ranking.begin(), ranking.end(), less);
        else
            std::stable_sort(ranking.begin(), ranking.end(),
                             [&less](int a, int b) { return less(b, a); });
    };
    if (column == FilenameColumn) {
        // Decode and fold once up front; the comparison is then a plain byte compare of
        // UTF-8 (code point order), equal texts keep their order.
        std::vector<QByteArray> folded;
        folded.reserve(m_rows.size());
        for (const Row& row : m_rows)
            folded.push_back(foldedNameUtf8(row.columns[size_t(column)]));
        rank([&folded](int a, int b) { return folded[size_t(a)] < folded[size_t(b)]; });
    } else {
        const size_t c = size_t(column);
        rank([this, c](int a, int b) {
            return m_rows[size_t(a)].values[c] < m_rows[size_t(b)].values[c];
        });
    }

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(m_rows.size());
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const int old : ranking) {
        newRowOf[size_t(old)] = int(sorted.size());
        sorted.push_back(std::move(m_rows[size_t(old)]));
    }
    m_rows = std::move(sorted);
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_keyIndex[m_rows[i].key] = int(i);

    // Selection and focus in a view follow their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(index.isValid() && isRow(index.row())
                         ? createIndex(newRowOf[size_t(index.row())], index.column())
                         : QModelIndex());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QByteArray BrowseListModel::sortKey(int column) const
{
    return column >= 0 && column < ColumnCount ? m_sortKeys[size_t(column)] : QByteArray();
}

Qt::SortOrder BrowseListModel::sortColumnClicked(int column)
{
    if (column < 0 || column >= ColumnCount) return Qt::AscendingOrder;
    const QByteArray n = QByteArray::number(column + 1);
    QByteArray& key = m_sortKeys[size_t(column)];
    key = key == "T0&" + n ? "T1&" + n : "T0&" + n;
    const Qt::SortOrder order = key.at(1) == '0' ? Qt::AscendingOrder : Qt::DescendingOrder;
    sort(column, order);
    return order;
}

QByteArray BrowseListModel::text(int row, int column) const
{
    if (!isRow(row) || column < 0 || column >= ColumnCount) return {};
    return m_rows[size_t(row)].columns[size_t(column)];
}

QByteArray BrowseListModel::keyAt(int row) const
{
    return isRow(row) ? m_rows[size_t(row)].key : QByteArray();
}

int BrowseListModel::rowOfKey(const QByteArray& key) const
{
    return m_keyIndex.value(key, -1);
}

QByteArray BrowseListModel::tsvRow(int row) const
{
    if (!isRow(row)) return {};
    const Row& r = m_rows[size_t(row)];
    // As the search rows: the columns as text with controls escaped ("\x09"), the key in
    // its percent form, which reads back to the key's bytes.
    QByteArray line = nameForTerminal(r.columns[0]);
    for (int c = 1; c < ColumnCount; ++c)
        line += '\t' + nameForTerminal(r.columns[size_t(c)]);
    return line + '\t' + percentKeyForm(r.key);
}
