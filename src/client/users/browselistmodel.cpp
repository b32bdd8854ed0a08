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

namespace {

// The protocol sends sizes as decimal digits; anything else leaves the cell empty.
QByteArray sizeCell(const QByteArray& tsize)
{
    if (!IsDecimalDigits(tsize)) return {};
    bool ok = false;
    const double bytes = tsize.toDouble(&ok);
    // Digits too many for a double fail the conversion and leave the cell empty as well.
    return ok ? SizeText(bytes) : QByteArray();
}

} // namespace

// The captions stand in the order of the Column enum, which indexes both the cells and the sort
// values.
BrowseListModel::BrowseListModel(QObject* parent)
    : SortedRowsModel({"Filename", "Filesize", "Bitrate", "Freq", "Time"}, parent)
{
}

// Waiting rows are not counted: the view learns of them only when flush() announces them.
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
    // The order of the checks decides the answer: a file already listed is reported as Duplicate
    // even when the list is full.
    if (filename.isEmpty()) return AddResult::NoName;
    QByteArray key = resultKey(filename, tsize);
    if (keyIndex().contains(key)) return AddResult::Duplicate;
    if (isFull()) return AddResult::Full;

    // This reference holds only until m_pending grows again.
    Row& row = m_pending.emplace_back();
    row.key = std::move(key);
    // The key's bytes stay where they are while the row moves, as the index needs.
    keyIndex().insert(row.key, -1);
    row.columns[FilenameColumn] = DisplayName(filename);
    row.columns[FilesizeColumn] = sizeCell(tsize);
    row.columns[BitrateColumn] = bitrate;
    row.columns[FreqColumn] = freq;
    row.columns[TimeColumn] = TimeText(ttime, false);
    row.values[FilesizeColumn] = ColumnValue::number(tsize).value_or(ColumnValue::kNone);
    row.values[BitrateColumn] = ColumnValue::number(bitrate).value_or(ColumnValue::kNone);
    row.values[FreqColumn] = ColumnValue::number(freq).value_or(ColumnValue::kNone);
    // The seconds are read from the formatted cell, so the time column has to be filled before
    // this line.
    row.values[TimeColumn] =
        ColumnValue::seconds(row.columns[TimeColumn]).value_or(ColumnValue::kNone);
    // A row counts against the text limit as soon as it is accepted, not when it reaches the view.
    m_textBytes += row.key.size();
    for (const QByteArray& text : row.columns)
        m_textBytes += text.size();

    // The first row of a batch starts the timer and the rows after it share it. With this as its
    // context, the timer does not fire once the model is destroyed.
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before flush(), so that a row added by a rowsFlushed() handler schedules a
            // batch of its own.
            m_flushScheduled = false;
            flush();
        });
    }
    return AddResult::Added;
}

void BrowseListModel::flush()
{
    // An explicit flush() may have emptied the batch before the timer fires, and an empty range
    // must not be announced.
    if (m_pending.empty()) return;
    const int first = int(m_rows.size());
    const int last = first + int(m_pending.size()) - 1;
    // The range has to be announced before m_rows grows. With 100 rows listed and 3 waiting it is
    // 100 to 102.
    beginInsertRows({}, first, last);
    for (size_t i = 0; i < m_pending.size(); ++i) {
        // The index entry changes from -1 to the final row, and this must happen before the next
        // line moves the key away.
        keyIndex()[m_pending[i].key] = first + int(i);
        m_rows.push_back(std::move(m_pending[i]));
    }
    m_pending.clear();
    endInsertRows();
    Q_EMIT rowsFlushed();
}

void BrowseListModel::sort(int column, Qt::SortOrder order)
{
    flush();
    SortedRowsModel::sort(column, order);
}

QByteArrayView BrowseListModel::sortText(int row, int column) const
{
    // The view points into the row's own bytes, so it is good only while the rows stay unchanged.
    return m_rows[size_t(row)].columns[size_t(column)];
}

double BrowseListModel::sortValue(int row, int column) const
{
    return m_rows[size_t(row)].values[size_t(column)];
}

void BrowseListModel::reorderStorage(const std::vector<int>& ranking)
{
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    // Each entry names the old row that belongs at that place: {2, 0, 1} turns A, B, C into C, A,
    // B. Rows are moved out, so every old row must appear exactly once.
    for (const int old : ranking)
        sorted.push_back(std::move(m_rows[size_t(old)]));
    m_rows = std::move(sorted);
}

QByteArray BrowseListModel::sortKey(int column) const
{
    const std::optional<Qt::SortOrder> last = lastClicked(column);
    if (!last) return {};
    // A descending last click on the size column, index 1, gives "T1&2".
    return (*last == Qt::AscendingOrder ? "T0&" : "T1&") + QByteArray::number(column + 1);
}

QByteArray BrowseListModel::text(int row, int column) const
{
    // A row or column out of range gives an empty text, so callers may pass -1 for no row.
    if (!isRow(row) || column < 0 || column >= ColumnCount) return {};
    return m_rows[size_t(row)].columns[size_t(column)];
}

QByteArray BrowseListModel::keyAt(int row) const
{
    return isRow(row) ? m_rows[size_t(row)].key : QByteArray();
}

QByteArray BrowseListModel::tsvRow(int row) const
{
    if (!isRow(row)) return {};
    const Row& r = m_rows[size_t(row)];
    // As the search rows: the columns as text with controls escaped ("\x09"), the key in
    // its percent form, which reads back to the key's bytes.
    QByteArray line = nameForTerminal(r.columns[0]);
    // The first column is written before the loop, so each tab stands between two fields and none
    // leads the line.
    for (int c = 1; c < ColumnCount; ++c)
        line += '\t' + nameForTerminal(r.columns[size_t(c)]);
    return line + '\t' + percentKeyForm(r.key);
}
