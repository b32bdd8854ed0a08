// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include "client/results/captionedtablemodel.h"
#include "client/results/samefile.h"
#include "client/search/resultbuffer.h"

#include <array>
#include <functional>
#include <vector>

// The result list: one row per distinct result key, eight text columns. Rows stay in
// the order they arrived until a header click sorts them once; later rows are appended.
//
// Keys are compared exactly, so keys that differ only in letter case are different
// rows: the key names the remote file as the server spelled it and goes unchanged into
// the download-information file, and peers may share both spellings.
class ResultListModel : public CaptionedTableModel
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
        UserColumn,
        LinespeedColumn,
        OnServerColumn,
        // How many sources the list holds for the same file, over all its rows.
        SourcesColumn,
        ColumnCount,
        // Shown only by a list made with an origin caption: the Origin of each row.
        OriginColumn = ColumnCount,
    };

    // A user on a server who shares a row's file, with the row key they share it under.
    struct Source
    {
        QByteArray key;
        QByteArray nick;
        QByteArray server;
        QByteArray speed; // the link speed's name, as the Linespeed column shows it
    };
    // The most answers one row keeps as sources beyond its own; more of them at other
    // users are counted as nothing, so a server repeating one file cannot fill the memory.
    static constexpr int kMaxSourcesPerRow = 32;

    explicit ResultListModel(QObject* parent = nullptr);
    // A list of rows from several searches, with a ninth column `originCaption` naming the
    // search each row came from.
    ResultListModel(const QByteArray& originCaption, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Sorts once, stably: Filename, User and On Server by their text (decoded as names
    // and case-folded), the other columns by what they are worth
    // (bytes, numbers, seconds, the line speed).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Moves every used entry of `buffer` into the list in one insertion, then frees the
    // buffer and reports the row count. An entry whose key the list holds already adds no
    // row but is a source of that row when it names another user or server. Entries
    // beyond the list's cap are dropped with the buffer.
    void addrespondtolist(ResultBuffer& buffer, bool filesizeinbyte);

    // The cap on what the list holds, so hostile servers cannot fill the memory: a row is
    // taken only while the list has fewer than `maxRows` rows and less than
    // `maxTextBytes` of row text (keys and columns), so the text can pass the cap by one
    // row at most. Clearing rows makes room again.
    qsizetype maxRows = 100000;
    qsizetype maxTextBytes = qsizetype(64) * 1024 * 1024;
    bool isFull() const
    {
        return qsizetype(m_rows.size()) >= maxRows || textBytes() >= maxTextBytes;
    }
    // Row texts and the further sources the rows keep.
    qsizetype textBytes() const { return m_textBytes + m_sourceBytes; }

    // A header click: flips that column's own direction (the first click sorts
    // ascending) and sorts once. Returns the direction used.
    Qt::SortOrder sortColumnClicked(int column);

    void clearAll();
    // Empties the list and hands its rows over, in list order.
    std::vector<ResultRow> releaseRows();
    // Removes one row; false when `row` is not a row.
    bool clearRow(int row);
    // Removes every row whose text in `column` satisfies `match`, in one pass; the other
    // rows keep their order. Returns how many went.
    int clearRowsWhere(int column, const std::function<bool(QByteArrayView)>& match);

    QByteArray text(int row, int column) const;
    // The same text in place; valid until the list changes (none for the Sources column,
    // which is counted, not kept).
    QByteArrayView textView(int row, int column) const;
    QByteArray displayNameAt(int row) const { return text(row, FilenameColumn); }
    QByteArray keyAt(int row) const;
    // "N Files found!": the row count as the status bar shows it.
    QByteArray filesFoundText() const;
    // The remote path as the server sent it (pathOfResultKey of the row's key).
    QByteArray pathAt(int row) const;
    // The row holding `key`, or -1.
    int rowOfKey(QByteArrayView key) const { return m_keyIndex.value(key, -1); }

    // The Sources column of `row`: its own sources and those of every row of the same file.
    int sourceCount(int row) const;
    // Every source of `row`'s file: the row's own first (its user, then the further
    // answers it kept), then those of the other rows of the same file in list order.
    QList<Source> sourcesOf(int row) const;
    // The sources a download of the file under `fileKey` at `user` on `server` may also
    // use, without that one, faster link speeds first, at most `limit`. A key the list
    // does not hold (a kept download manager entry, a browsed file) is matched by its
    // name and size.
    QList<Source> otherSourcesFor(QByteArrayView fileKey, QByteArrayView user,
                                  QByteArrayView server, int limit) const;

    // The headless search prints the list as tab-separated lines: the nine columns as
    // text (nameForTerminal), then the row key in its percent form, which reads back to
    // the key's bytes (the header line is tsvHeader()).
    QByteArray tsvRow(int row) const;

Q_SIGNALS:
    // "N Files found!" for the second status bar panel, after every move into the list
    // and every removal ("Clear All", "Clear Selected", an advanced clear).
    void filesFound(const QByteArray& statusText);

private:
    bool isRow(int row) const { return row >= 0 && size_t(row) < m_rows.size(); }
    bool isColumn(int column) const { return column >= 0 && column < columnCount(); }
    void reindexFrom(int first);
    // The rows in their new order; every row moves, selection and focus follow them.
    void reorder(const std::vector<int>& ranking);
    std::vector<int> rankByText(int column, Qt::SortOrder order) const;
    std::vector<int> rankByValue(int column, Qt::SortOrder order) const;

    static ResultRow::Field fieldOf(int column) { return ResultRow::Field(column + 1); }
    // The further answers a row keeps, and which file it is, beside the row itself.
    struct RowSources
    {
        quint64 file = 0; // SameFile::fileHash of the row's name and size
        std::vector<Source> more;
        QByteArrayList moreChecksums;
    };
    static RowSources sourcesOfNewRow(const ResultRow& row);
    // Takes `answer` as a further source of the row `held` with `sources`; false when it
    // names the row's own user and server, or one taken before, or the row has its limit.
    bool keepSource(const ResultRow& held, RowSources& sources, const ResultRow& answer);
    void forgetSources(const ResultRow& row, const RowSources& sources);
    QByteArray sourcesToolTip(int row) const;
    QByteArray fileOfRow(size_t row) const;
    static QByteArrayView cell(const ResultRow& row, int column);

    std::vector<ResultRow> m_rows;
    std::vector<RowSources> m_sources; // beside m_rows, row for row
    SameFileCounts m_counts;
    qsizetype m_textBytes = 0;   // the rows' blocks together
    qsizetype m_sourceBytes = 0; // the further sources' texts together
    // Keys point into the rows' own blocks, which stay in place when rows move.
    QHash<QByteArrayView, int> m_keyIndex;
    // The direction of each column's next click.
    std::array<Qt::SortOrder, ColumnCount + 1> m_nextOrder;
};
