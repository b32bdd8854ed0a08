// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/queue/queueentriesmodel.h"

#include "client/results/resultkey.h"
#include "common/nametext.h"
#include "common/outsidetext.h"

namespace {

// The table's columns without its first, the category.
constexpr int tableColumn(int column)
{
    // The category column in front shifts everything by one: FilenameColumn is 1 here and 2 in
    // QueueModel.
    return column + QueueModel::NrColumn;
}
static_assert(tableColumn(QueueEntriesModel::ServerColumn) == QueueModel::ServerColumn);
// Stops the build when QueueModel gets a column behind the server, which this list would otherwise
// leave out unnoticed.
static_assert(QueueEntriesModel::ServerColumn + 2 == QueueModel::ColumnCount);

} // namespace

QueueEntriesModel::QueueEntriesModel(QObject* parent) : QAbstractTableModel(parent) {}

int QueueEntriesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QueueEntriesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QueueEntriesModel::data(const QModelIndex& index, int role) const
{
    // entryAt() checks the row, so an index left from a longer list gives an empty value.
    const QueueEntry* e = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!e) return {};
    // The whole remote path on hover over the name, as in the result list.
    if (role == Qt::ToolTipRole && index.column() == FilenameColumn)
        return decodeName(escapeControls(pathOfResultKey(e->key)));
    if (role != Qt::DisplayRole || index.column() >= ColumnCount) return {};
    if (index.column() == StateColumn) {
        if (!stateOf) return QString();
        // The state text can hold a user name or an engine line, so control characters are escaped
        // before it is decoded. shownState then gets the readable text, not the raw bytes.
        const QString text = QString::fromUtf8(decodeNameUtf8(escapeControls(stateOf(e->key))));
        return shownState ? shownState(text) : text;
    }
    return QueueModel::cellOf(*e, tableColumn(index.column()));
}

QVariant QueueEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= ColumnCount) return {};
    // A caption set through setHeaderData() goes before the built-in one.
    if (const auto it = m_captions.constFind(section); it != m_captions.constEnd()) return *it;
    if (section == StateColumn) return QStringLiteral("State");
    return QueueModel::captionOf(tableColumn(section));
}

bool QueueEntriesModel::setHeaderData(int section, Qt::Orientation orientation,
                                      const QVariant& value, int role)
{
    // Both roles end up in the same caption, because setHeaderData() uses the edit role by default
    // while headerData() answers only the display role.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) ||
        section < 0 || section >= ColumnCount)
        return false;
    m_captions.insert(section, value.toString());
    Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

void QueueEntriesModel::show(std::vector<QueueEntry> entries)
{
    // The reset makes views drop their indexes and selection, as no row of the old list need match
    // one of the new.
    beginResetModel();
    m_rows = std::move(entries);
    endResetModel();
}

void QueueEntriesModel::stateChanged(const QByteArray& key)
{
    // The row is looked up by key, since the snapshot may not hold the entry at all; then nothing
    // is emitted.
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].key != key) continue;
        const QModelIndex cell = index(int(row), StateColumn);
        Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

const QueueEntry* QueueEntriesModel::entryAt(int row) const
{
    // The pointer goes into m_rows and is good only until the next show() or clear().
    return row >= 0 && size_t(row) < m_rows.size() ? &m_rows[size_t(row)] : nullptr;
}
