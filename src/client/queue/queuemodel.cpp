// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/queue/queuemodel.h"

#include "common/nametext.h"

#include <algorithm>

// Holds the download manager's categories and entries as one flat table and guards its rules on
// every change. Each entry has a category from 1 to categoryCount() and a key that no other entry
// has; m_keys mirrors the keys of m_entries for quick lookups, so both must change together.
// setContent() replaces everything without edited(), while the add and remove methods emit it
// after the model signals are closed, so its receivers see a finished table. Other views take
// copies through entriesOf() and share cellOf() and captionOf().
QueueModel::QueueModel(QObject* parent) : QAbstractTableModel(parent)
{
    setObjectName(QStringLiteral("all"));
}

int QueueModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int QueueModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QueueModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return cellOf(m_entries[size_t(index.row())], index.column());
}

QVariant QueueModel::cellOf(const QueueEntry& e, int column)
{
    switch (column) {
    case CategoryColumn:
        return QString::number(e.category);
    case NrColumn:
        return QString::fromLatin1(e.nr);
    case FilenameColumn:
        return decodeName(e.filename);
    case UsernameColumn:
        return decodeName(e.user);
    case ServerColumn:
        return decodeName(e.server);
    default:
        return {};
    }
}

QVariant QueueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return captionOf(section);
}

QVariant QueueModel::captionOf(int column)
{
    // The order must follow the Column enum, which indexes this array.
    static const char* const captions[ColumnCount] = {"Category", "Nr", "Filename", "Username",
                                                      "Server"};
    if (column < 0 || column >= ColumnCount) return {};
    return QLatin1String(captions[column]);
}

void QueueModel::setContent(const QByteArrayList& categories, std::vector<QueueEntry> entries)
{
    beginResetModel();
    // Set before the loop, because categoryCount() is the upper bound of the check there.
    m_categories = categories;
    m_entries.clear();
    m_keys.clear();
    m_entries.reserve(entries.size());
    for (QueueEntry& e : entries) {
        // With two categories an entry of category 0 or 3 is dropped without a word, as is one
        // whose key came before.
        if (e.category < 1 || e.category > categoryCount() || m_keys.contains(e.key)) continue;
        m_keys.insert(e.key);
        m_entries.push_back(std::move(e));
    }
    endResetModel();
}

void QueueModel::clear()
{
    setContent({}, {});
}

void QueueModel::addCategory(const QByteArray& name)
{
    // Categories are not rows of this table, so no model signal is needed, only edited().
    m_categories.append(name);
    Q_EMIT edited();
}

bool QueueModel::categoryHasEntries(int category) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [category](const QueueEntry& e) { return e.category == category; });
}

void QueueModel::removeCategory(int category)
{
    if (category < 1 || category > categoryCount()) return;
    beginResetModel();
    // The keys go in the same pass; one left behind would make a later addEntry() answer Duplicate
    // for a file that is gone.
    std::erase_if(m_entries, [&](const QueueEntry& e) {
        if (e.category != category) return false;
        m_keys.remove(e.key);
        return true;
    });
    m_categories.removeAt(category - 1);
    // Keeps the numbers without a gap: after category 2 of 4 is removed, 3 becomes 2 and 4 becomes
    // 3.
    for (QueueEntry& e : m_entries)
        if (e.category > category) --e.category;
    endResetModel();
    Q_EMIT edited();
}

QueueModel::AddResult QueueModel::addEntry(int category, const QByteArray& key,
                                           const QByteArray& filename, const QByteArray& user,
                                           const QByteArray& server)
{
    if (category < 1 || category > categoryCount()) return AddResult::NoCategory;
    // Checked before anything changes, so a refused entry leaves the table and m_keys as they
    // were.
    for (const QByteArray* field : {&key, &filename, &user, &server})
        if (field->contains('\r') || field->contains('\n') || field->contains('\0'))
            return AddResult::Unstorable;
    if (m_keys.contains(key)) return AddResult::Duplicate;
    // New entries always go to the end, whatever their category; entriesOf() picks a category's
    // entries out in this order.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_entries.push_back({category, {}, filename, user, server, key});
    m_keys.insert(key);
    endInsertRows();
    Q_EMIT edited();
    return AddResult::Added;
}

bool QueueModel::removeEntry(const QByteArray& key)
{
    if (!m_keys.contains(key)) return false;
    // Always finds an entry, since m_keys holds exactly the keys of m_entries and the key was
    // found there.
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const QueueEntry& e) { return e.key == key; });
    const int row = int(it - m_entries.begin());
    beginRemoveRows({}, row, row);
    m_entries.erase(it);
    m_keys.remove(key);
    endRemoveRows();
    Q_EMIT edited();
    return true;
}

std::vector<QueueEntry> QueueModel::entriesOf(int category) const
{
    std::vector<QueueEntry> view;
    int running = 0;
    for (const QueueEntry& e : m_entries) {
        if (e.category != category) continue;
        // A copy is numbered, so the `nr` kept in the table does not change.
        QueueEntry shown = e;
        shown.nr = QByteArray::number(++running);
        view.push_back(std::move(shown));
    }
    return view;
}
