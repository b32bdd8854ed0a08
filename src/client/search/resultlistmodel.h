// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "client/results/samefile.h"
#include "client/results/sortedrowsmodel.h"
#include "client/search/resultbuffer.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The result list: one row per distinct result key, eight text columns. Rows stay in
// the order they arrived until a header click sorts them once; later rows are appended.
//
// Keys are compared exactly, so keys that differ only in letter case are different
// rows: the key names the remote file as the server spelled it and goes unchanged into
// the download-information file, and peers may share both spellings.
class ResultListModel : public SortedRowsModel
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
    // A sort (SortedRowsModel) takes Filename, User, On Server and Origin by their text, the
    // other columns by what they are worth (bytes, numbers, seconds, the line speed, the
    // count of sources).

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
    // The same lines for `rows` (in list order, each once) after the header line, each
    // ended by a line feed, as UTF-8: what a copy of rows puts on the clipboard. A list with
    // an origin column starts each line with it, as `trw --hunts` does.
    QByteArray tsvText(QList<int> rows) const;

Q_SIGNALS:
    // "N Files found!" for the second status bar panel, after every move into the list
    // and every removal ("Clear All", "Clear Selected", an advanced clear).
    void filesFound(const QByteArray& statusText);

protected:
    bool sortsAsText(int column) const override;
    QByteArrayView sortText(int row, int column) const override;
    double sortValue(int row, int column) const override;
    void reorderStorage(const std::vector<int>& ranking) override;

private:
    void forgetRows();
    bool isRow(int row) const { return row >= 0 && size_t(row) < m_rows.size(); }
    bool isColumn(int column) const { return column >= 0 && column < columnCount(); }
    void reindexFrom(int first);

    static ResultRow::Field fieldOf(int column) { return ResultRow::Field(column + 1); }
    // The further answers a row keeps, and which file it is, beside the row itself.
    struct MoreSource
    {
        Source source;
        QByteArray checksum;
    };
    // Kept small, one beside every row: most rows have no further sources, so their list
    // is made only for the first one.
    struct RowSources
    {
        quint64 file = 0; // SameFile::fileHash of the row's name and size
        std::unique_ptr<std::vector<MoreSource>> more;

        size_t moreCount() const { return more ? more->size() : 0; }
        std::span<const MoreSource> moreSources() const
        {
            return more ? std::span<const MoreSource>(*more) : std::span<const MoreSource>();
        }
    };
    static RowSources sourcesOfNewRow(const ResultRow& row);
    // Takes `answer` as a further source of the row `held` with `sources`; false when it
    // names the row's own user and server, or one taken before, or the row has its limit.
    bool keepSource(const ResultRow& held, RowSources& sources, const ResultRow& answer);
    void forgetSources(const ResultRow& row, const RowSources& sources);
    QByteArray sourcesToolTip(int row) const;
    QByteArray fileOfRow(size_t row) const;
    QByteArrayView cell(const ResultRow& row, int column) const;
    // The number a row moving in keeps for how its size cell is written; none when every
    // number is taken.
    std::optional<quint8> sizeStyleFor(bool inBytes, const QByteArray& separator);

    std::vector<ResultRow> m_rows;
    std::vector<RowSources> m_sources; // beside m_rows, row for row
    // The size cell styles of the rows, by their number: the "bytes" option and the
    // decimal separator in force when they moved in.
    struct SizeStyle
    {
        bool inBytes = false;
        QByteArray separator;
    };
    std::vector<SizeStyle> m_sizeStyles;
    SameFileCounts m_counts;
    qsizetype m_textBytes = 0;   // the rows' blocks together
    qsizetype m_sourceBytes = 0; // the further sources' texts together
    // The key index's keys point into the rows' own blocks, which stay in place when rows
    // move.
};
