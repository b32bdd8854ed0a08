// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/queue/queuemodel.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

// The file list `entrys` of the download manager: the entries of the chosen category as
// they were when it was chosen, numbered 1, 2, ... It is a snapshot; entries added to the
// category later show when the category is chosen again.
class QueueEntriesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        NrColumn,
        FilenameColumn,
        UsernameColumn,
        ServerColumn,
        StateColumn, // where the entry stands in the queue run ("Waiting", "Running 42% ...")
        ColumnCount
    };

    explicit QueueEntriesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Replaces a column's caption (the language texts do); the display role only.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    void show(std::vector<QueueEntry> entries);
    void clear() { show({}); }
    // Row `row`, or nullptr.
    const QueueEntry* entryAt(int row) const;

    // The state column's text of an entry (the queue run's); without it the column is empty.
    std::function<QByteArray(const QByteArray& key)> stateOf;
    // How that text is shown (the window's language); as it is without it.
    std::function<QString(const QString& text)> shownState;
    // The entry's state changed: its state cell is drawn again.
    void stateChanged(const QByteArray& key);

private:
    std::vector<QueueEntry> m_rows;
    QHash<int, QString> m_captions;
};
