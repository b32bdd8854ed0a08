// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractTableModel>
#include <QByteArray>

#include <functional>

class HuntScheduler;

// The hunts as the Hunts window lists them: name, search, interval, state, last run,
// next run and the new files of the last run, one row per hunt in the order of the book.
class HuntListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        NameColumn,
        SearchColumn,
        EveryColumn,
        StateColumn,
        LastRunColumn,
        NextRunColumn,
        NewFilesColumn,
        ColumnCount
    };

    explicit HuntListModel(HuntScheduler& hunts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The hunt of `row`, empty outside the list; the row of `name`, or -1.
    QByteArray nameAt(int row) const;
    int rowOf(const QByteArray& name) const;
    // The cell's text as the list shows it.
    QString text(int row, int column) const;

    // How the list's own words (captions, intervals, states, "never") are shown: in the
    // window's language. As they are until this is set.
    void setShownText(std::function<QString(const QString&)> shown);

private:
    HuntScheduler& m_hunts;
    std::function<QString(const QString&)> m_shown = [](const QString& text) { return text; };
};
