// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/results/sortedrowsmodel.h"

#include <QByteArray>

#include <array>
#include <vector>

// The file list of one user as a browser window shows it: five text columns and the row
// key. Rows come in through addFile() and reach the view in batches, one insertion per
// event-loop turn, so a user sharing tens of thousands of files never stalls the window.
// A header click sorts once, the names by their text and the other columns by what they
// are worth (bytes, numbers, seconds); rows arriving later are appended.
class BrowseListModel : public SortedRowsModel
{
    Q_OBJECT

public:
    enum Column
    {
        FilenameColumn,
        FilesizeColumn,
        BitrateColumn,
        FreqColumn,
        TimeColumn,
        ColumnCount
    };

    // Memory is bounded: one window keeps at most this many rows.
    static constexpr int kDefaultRowLimit = 100000;

    explicit BrowseListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The waiting rows join the list first, so that every row is sorted.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowLimit = kDefaultRowLimit;
    // And at most this much row text (keys and columns), as the result list, so the text
    // can pass it by one row at most.
    qsizetype maxTextBytes = qsizetype(64) * 1024 * 1024;
    qsizetype textBytes() const { return m_textBytes; }

    enum class AddResult
    {
        Added,
        Duplicate, // the key is listed (or waiting to be) already
        NoName,    // no file name: nothing to show or to download
        Full,      // rowLimit or maxTextBytes reached
    };
    // One browse answer: the key is the quoted path and the size exactly as received.
    AddResult addFile(const QByteArray& filename, const QByteArray& tsize,
                      const QByteArray& bitrate, const QByteArray& freq, const QByteArray& ttime);
    // Rows accepted so far, shown or still waiting for their batch.
    int acceptedCount() const { return int(m_rows.size() + m_pending.size()); }
    bool isFull() const { return acceptedCount() >= rowLimit || m_textBytes >= maxTextBytes; }
    // Moves the waiting rows into the list now (the end of the list does so at once).
    void flush();

    // The header's sort key "T0&n" or "T1&n" (n the 1-based column): the second
    // character is the direction the last click (sortColumnClicked) sorted in, "0"
    // ascending; empty before any click.
    QByteArray sortKey(int column) const;

    QByteArray text(int row, int column) const;
    QByteArray displayNameAt(int row) const { return text(row, FilenameColumn); }
    QByteArray keyAt(int row) const;

    // Tab-separated lines: a row's five texts then its key in percent form (the header is
    // tsvHeader()).
    QByteArray tsvRow(int row) const;

Q_SIGNALS:
    // A batch reached the list.
    void rowsFlushed();

protected:
    bool sortsAsText(int column) const override { return column == FilenameColumn; }
    QByteArrayView sortText(int row, int column) const override;
    double sortValue(int row, int column) const override;
    void reorderStorage(const std::vector<int>& ranking) override;

private:
    struct Row
    {
        QByteArray key;
        std::array<QByteArray, ColumnCount> columns;
        // What each column sorts by when it is not sorted as text; a cell without a
        // value ranks below every value.
        std::array<double, ColumnCount> values{};
    };

    bool isRow(int row) const { return row >= 0 && size_t(row) < m_rows.size(); }

    // The key index holds a view of each row's key, -1 while the row waits in m_pending.
    std::vector<Row> m_rows;
    std::vector<Row> m_pending;
    bool m_flushScheduled = false;
    qsizetype m_textBytes = 0;
};
