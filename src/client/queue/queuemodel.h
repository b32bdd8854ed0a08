// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayList>
#include <QSet>

#include <vector>

// One kept file of the download manager. `category` counts from 1; `nr` is the number
// the entry had within its category when it was last read from "TRW.que" (empty for an
// entry added since).
struct QueueEntry
{
    int category = 0;
    QByteArray nr;
    QByteArray filename;
    QByteArray user;
    QByteArray server;
    // A double quote, the remote path, a double quote, a blank, the size, a blank and the
    // server: the same file from another server is another entry.
    QByteArray key;
};

// The key of a kept file: the result list's row key, a blank and the server.
inline QByteArray queueKey(const QByteArray& resultKey, const QByteArray& server)
{
    return resultKey + ' ' + server;
}

// The download manager's content, the table `all`: the category names in their order
// and every kept file of every category. Keys are unique across all categories.
class QueueModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        CategoryColumn,
        NrColumn,
        FilenameColumn,
        UsernameColumn,
        ServerColumn,
        ColumnCount
    };

    enum class AddResult
    {
        Added,
        Duplicate, // the key is held already, in this or another category
        NoCategory,
        // A line break or NUL in a field would break the queue file's lines.
        Unstorable,
    };

    explicit QueueModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QByteArrayList& categories() const { return m_categories; }
    int categoryCount() const { return int(m_categories.size()); }
    const std::vector<QueueEntry>& entries() const { return m_entries; }
    bool contains(const QByteArray& key) const { return m_keys.contains(key); }

    // Replaces everything, as a load does. Entries whose key is already held are dropped
    // (the first one read stays), so the keys stay unique whatever a file holds.
    void setContent(const QByteArrayList& categories, std::vector<QueueEntry> entries);
    void clear();

    void addCategory(const QByteArray& name);
    bool categoryHasEntries(int category) const;
    // Drops category `category` (from 1) with all its entries; the categories behind it
    // move up one number, their entries with them.
    void removeCategory(int category);

    AddResult addEntry(int category, const QByteArray& key, const QByteArray& filename,
                       const QByteArray& user, const QByteArray& server);
    // False when no entry has that key.
    bool removeEntry(const QByteArray& key);

    // What column `column` shows of `e`, and its caption (nothing outside the table).
    static QVariant cellOf(const QueueEntry& e, int column);
    static QVariant captionOf(int column);

    // The entries of one category in table order, numbered 1, 2, ... as `entrys` shows them.
    std::vector<QueueEntry> entriesOf(int category) const;

Q_SIGNALS:
    // A category or an entry was added or removed (not a load or a clear), so the
    // table now differs from what was read.
    void edited();

private:
    QByteArrayList m_categories;
    std::vector<QueueEntry> m_entries;
    QSet<QByteArray> m_keys;
};
