// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/search/resultlistmodel.h"

#include "client/results/columnvalue.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "common/downloadinfo.h"
#include "common/formatting.h"
#include "common/names.h"
#include "common/nametext.h"
#include "common/outsidetext.h"
#include "common/textfields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// The protocol sends sizes as decimal digits; anything else (or a number too long to
// be a size) has no size text.
std::optional<double> sizeInBytes(QByteArrayView text)
{
    if (!IsDecimalDigits(text)) return std::nullopt;
    // Up to 18 digits the number is exact in 64 bits and converts to the same double.
    if (text.size() <= 18) {
        quint64 n = 0;
        for (const char c : text)
            n = n * 10 + quint64(c - '0');
        return double(n);
    }
    bool ok = false;
    const double bytes = text.toByteArray().toDouble(&ok);
    if (!ok || !std::isfinite(bytes)) return std::nullopt;
    return bytes;
}

// The size cell: with thousands separators and " bytes", or the short size text. A size
// that cannot be sized only leaves its own cell empty: the download hand-off reads the
// user and server of the row, so those must still be there.
QByteArray sizeCellText(QByteArrayView digits, bool inBytes, QByteArrayView separator)
{
    if (inBytes) return makecomas(digits) + " bytes";
    if (const std::optional<double> bytes = sizeInBytes(digits)) return SizeText(*bytes, separator);
    return {};
}

} // namespace

ResultListModel::ResultListModel(QObject* parent)
    : SortedRowsModel({"Filename", "Filesize", "Bitrate", "Freq", "Time", "User", "Linespeed",
                       "On Server", "Sources"},
                      parent)
{
}

ResultListModel::ResultListModel(const QByteArray& originCaption, QObject* parent)
    : ResultListModel(parent)
{
    appendCaption(originCaption);
}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !isRow(index.row())) return {};
    // The shown name is the last part of the path: the whole of it on hover, so that
    // files of the same name from different folders can be told apart.
    if (role == Qt::ToolTipRole && index.column() == FilenameColumn)
        return decodeName(escapeControls(pathAt(index.row())));
    // Who shares the file, on which server.
    if (role == Qt::ToolTipRole && index.column() == SourcesColumn)
        return decodeName(sourcesToolTip(index.row()));
    if (role == Qt::TextAlignmentRole && index.column() == SourcesColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    if (index.column() == SourcesColumn) return QString::number(sourceCount(index.row()));
    return decodeName(textView(index.row(), index.column()));
}

void ResultListModel::addrespondtolist(ResultBuffer& buffer, bool filesizeinbyte)
{
    const int first = int(m_rows.size());
    // The buffer's rows are taken with their storage and the new ones closed up in it, so
    // that the rows of a batch are not moved into storage of the list's own first.
    std::vector<ResultRow> fresh = buffer.takeUsedRows();
    std::vector<RowSources> freshSources;
    freshSources.reserve(fresh.size());
    KeyIndex& keys = keyIndex();
    keys.reserve(first + qsizetype(fresh.size()));
    m_counts.reserve(m_counts.fileCount() + qsizetype(fresh.size()));
    const QByteArray separator = DecimalSeparator();
    const std::optional<quint8> style = sizeStyleFor(filesizeinbyte, separator);
    qsizetype bytes = m_textBytes;
    size_t kept = 0;
    // The rows' blocks lie scattered in memory and each takes a lookup in two tables: the
    // blocks a few rows ahead, and their count entries, are asked for before they are used.
    constexpr size_t kBlocksAhead = 8;
    constexpr size_t kCountsAhead = 4;
    for (size_t i = 0; i < std::min(kBlocksAhead, fresh.size()); ++i)
        fresh[i].prefetch();
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (first + qsizetype(kept) >= maxRows || bytes + m_sourceBytes >= maxTextBytes) break;
        if (i + kBlocksAhead < fresh.size()) fresh[i + kBlocksAhead].prefetch();
        if (i + kCountsAhead < fresh.size()) {
            keys.prefetch(fresh[i + kCountsAhead].keyHash());
            m_counts.prefetch(fresh[i + kCountsAhead].fileHash());
        }
        ResultRow& entry = fresh[i];
        // Found before, on this or another server, in this or an earlier search. One
        // lookup both tests and claims the key.
        bool added = false;
        int& slot = keys.claim(entry.text(ResultRow::Key), entry.keyHash(), &added);
        if (!added) {
            // The same file at another user or on another server: a source of that row.
            const bool held = slot < first;
            const ResultRow& row = held ? m_rows[size_t(slot)] : fresh[size_t(slot - first)];
            RowSources& sources =
                held ? m_sources[size_t(slot)] : freshSources[size_t(slot - first)];
            keepSource(row, sources, entry);
            continue;
        }
        slot = first + int(kept);

        if (style) {
            entry.setSizeStyle(*style);
        } else {
            // No number left to name the style by: the cell is made now.
            entry.sizeCell([&](QByteArrayView digits, quint8) {
                return sizeCellText(digits, filesizeinbyte, separator);
            });
        }
        bytes += entry.bytesUsed();
        freshSources.push_back(sourcesOfNewRow(entry));
        m_counts.add(freshSources.back().file, entry.checksumKey());
        if (&entry != &fresh[kept]) fresh[kept] = std::move(entry);
        ++kept;
    }
    m_textBytes = bytes;
    // What is left is answers the list already holds and those beyond its cap.
    fresh.erase(fresh.begin() + qsizetype(kept), fresh.end());

    if (!fresh.empty()) {
        beginInsertRows({}, first, first + int(fresh.size()) - 1);
        if (m_rows.empty()) {
            // The first rows of a list are taken over whole, not moved again one by one.
            m_rows = std::move(fresh);
            m_sources = std::move(freshSources);
        } else {
            m_rows.insert(m_rows.end(), std::make_move_iterator(fresh.begin()),
                          std::make_move_iterator(fresh.end()));
            m_sources.insert(m_sources.end(), std::make_move_iterator(freshSources.begin()),
                             std::make_move_iterator(freshSources.end()));
        }
        endInsertRows();
    }
    // Rows held before may have gained sources, and with them every row of their file.
    if (first > 0) Q_EMIT dataChanged(index(0, SourcesColumn), index(first - 1, SourcesColumn));
    Q_EMIT filesFound(filesFoundText());
}

std::optional<quint8> ResultListModel::sizeStyleFor(bool inBytes, const QByteArray& separator)
{
    for (size_t i = 0; i < m_sizeStyles.size(); ++i)
        if (m_sizeStyles[i].inBytes == inBytes && m_sizeStyles[i].separator == separator)
            return quint8(i);
    if (m_sizeStyles.size() > 0xFF) return std::nullopt;
    m_sizeStyles.push_back({inBytes, separator});
    return quint8(m_sizeStyles.size() - 1);
}

bool ResultListModel::sortsAsText(int column) const
{
    return column == FilenameColumn || column == UserColumn || column == OnServerColumn ||
           column == OriginColumn;
}

QByteArrayView ResultListModel::sortText(int row, int column) const
{
    return cell(m_rows[size_t(row)], column);
}

double ResultListModel::sortValue(int row, int column) const
{
    const ResultRow& r = m_rows[size_t(row)];
    std::optional<double> value;
    switch (column) {
    case FilesizeColumn: // the server's digits, whatever style the cell shows
        value = ColumnValue::number(r.text(ResultRow::Size));
        break;
    case TimeColumn:
        value = ColumnValue::seconds(r.text(ResultRow::Time));
        break;
    case LinespeedColumn:
        value = ColumnValue::linkSpeed(r.text(ResultRow::Speed));
        break;
    case SourcesColumn:
        value = double(sourceCount(row));
        break;
    default:
        value = ColumnValue::number(r.text(fieldOf(column)));
        break;
    }
    return value.value_or(ColumnValue::kNone);
}

void ResultListModel::reorderStorage(const std::vector<int>& ranking)
{
    std::vector<ResultRow> sorted;
    sorted.reserve(m_rows.size());
    std::vector<RowSources> sortedSources;
    sortedSources.reserve(m_rows.size());
    for (const int old : ranking) {
        sorted.push_back(std::move(m_rows[size_t(old)]));
        sortedSources.push_back(std::move(m_sources[size_t(old)]));
    }
    m_rows = std::move(sorted);
    m_sources = std::move(sortedSources);
}

void ResultListModel::clearAll()
{
    beginResetModel();
    forgetRows();
    endResetModel();
    // The count on screen must not go on naming rows that are gone.
    Q_EMIT filesFound(filesFoundText());
}

std::vector<ResultRow> ResultListModel::releaseRows()
{
    beginResetModel();
    std::vector<ResultRow> rows = std::move(m_rows);
    forgetRows();
    endResetModel();
    Q_EMIT filesFound(filesFoundText());
    return rows;
}

// The sources and counts go with their rows: left behind, they would be counted for the
// rows that come next.
void ResultListModel::forgetRows()
{
    m_rows.clear();
    m_sources.clear();
    m_counts.clear();
    keyIndex().clear();
    m_sizeStyles.clear();
    m_textBytes = 0;
    m_sourceBytes = 0;
}

bool ResultListModel::clearRow(int row)
{
    if (!isRow(row)) return false;
    beginRemoveRows({}, row, row);
    keyIndex().remove(m_rows[size_t(row)].text(ResultRow::Key));
    m_textBytes -= m_rows[size_t(row)].bytesUsed();
    forgetSources(m_rows[size_t(row)], m_sources[size_t(row)]);
    m_rows.erase(m_rows.begin() + row);
    m_sources.erase(m_sources.begin() + row);
    reindexFrom(row);
    endRemoveRows();
    // The other rows of its file have one source less.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, SourcesColumn), index(rowCount() - 1, SourcesColumn));
    Q_EMIT filesFound(filesFoundText());
    return true;
}

int ResultListModel::clearRowsWhere(int column, const std::function<bool(QByteArrayView)>& match)
{
    if (!isColumn(column)) return 0;
    const auto matches = [&](const ResultRow& row) { return match(cell(row, column)); };
    const auto first = std::find_if(m_rows.begin(), m_rows.end(), matches);
    if (first == m_rows.end()) return 0;
    beginResetModel();
    // The new row of every row from the first match on, -1 for one that goes.
    const size_t from = size_t(first - m_rows.begin());
    std::vector<int> newRowOf(m_rows.size() - from);
    int kept = int(from);
    for (size_t i = from; i < m_rows.size(); ++i) {
        newRowOf[i - from] = matches(m_rows[i]) ? -1 : kept++;
        if (newRowOf[i - from] < 0) {
            m_textBytes -= m_rows[i].bytesUsed();
            forgetSources(m_rows[i], m_sources[i]);
        }
    }
    renumberKeys(int(from), newRowOf);
    for (size_t i = from; i < m_rows.size(); ++i)
        if (const int to = newRowOf[i - from]; to >= 0 && size_t(to) != i) {
            m_rows[size_t(to)] = std::move(m_rows[i]);
            m_sources[size_t(to)] = std::move(m_sources[i]);
        }
    const int removed = int(m_rows.size()) - kept;
    m_rows.erase(m_rows.begin() + kept, m_rows.end());
    m_sources.erase(m_sources.begin() + kept, m_sources.end());
    endResetModel();
    Q_EMIT filesFound(filesFoundText());
    return removed;
}

QByteArrayView ResultListModel::textView(int row, int column) const
{
    if (!isRow(row) || !isColumn(column) || column == SourcesColumn) return {};
    return cell(m_rows[size_t(row)], column);
}

QByteArray ResultListModel::text(int row, int column) const
{
    if (column == SourcesColumn)
        return isRow(row) ? QByteArray::number(sourceCount(row)) : QByteArray();
    return textView(row, column).toByteArray();
}

QByteArrayView ResultListModel::cell(const ResultRow& row, int column) const
{
    if (column == SourcesColumn) return {}; // counted, not kept: see sourceCount()
    if (column != FilesizeColumn) return row.text(fieldOf(column));
    return row.sizeCell([this](QByteArrayView digits, quint8 style) {
        const SizeStyle& s = m_sizeStyles[style];
        return sizeCellText(digits, s.inBytes, s.separator);
    });
}

QByteArray ResultListModel::keyAt(int row) const
{
    return isRow(row) ? m_rows[size_t(row)].text(ResultRow::Key).toByteArray() : QByteArray();
}

QByteArray ResultListModel::filesFoundText() const
{
    return QByteArray::number(rowCount()) + " Files found!";
}

QByteArray ResultListModel::pathAt(int row) const
{
    if (!isRow(row)) return {};
    return pathOfResultKey(m_rows[size_t(row)].text(ResultRow::Key)).toByteArray();
}

QByteArray ResultListModel::tsvRow(int row) const
{
    if (!isRow(row)) return {};
    const ResultRow& r = m_rows[size_t(row)];
    QByteArray line;
    line.reserve(r.bytesUsed() + ColumnCount);
    for (int c = 0; c < ColumnCount; ++c) {
        // A tab or line break inside a field would break the line format, and an
        // escape sequence would reach the terminal: nameForTerminal writes them "\x09".
        if (c == SourcesColumn)
            line += QByteArray::number(sourceCount(row));
        else
            line += nameForTerminal(cell(r, c));
        line += '\t';
    }
    line += percentKeyForm(r.text(ResultRow::Key));
    return line;
}

QByteArray ResultListModel::tsvText(QList<int> rows) const
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const bool withOrigin = columnCount() > ColumnCount;
    QByteArray header = withOrigin ? caption(OriginColumn) + '\t' : QByteArray();
    for (int c = 0; c < ColumnCount; ++c)
        header += caption(c) + '\t';
    // Captions are one byte per letter, as the language library gives them.
    QByteArray text = QString::fromLatin1(header + "Key").toUtf8() + '\n';
    for (const int row : std::as_const(rows)) {
        if (!isRow(row)) continue;
        if (withOrigin) text += nameForTerminal(cell(m_rows[size_t(row)], OriginColumn)) + '\t';
        text += tsvRow(row) + '\n';
    }
    return text;
}

void ResultListModel::reindexFrom(int first)
{
    for (size_t i = size_t(first); i < m_rows.size(); ++i)
        keyIndex().claim(m_rows[i].text(ResultRow::Key), m_rows[i].keyHash()) = int(i);
}

// --- the sources of a file ---

ResultListModel::RowSources ResultListModel::sourcesOfNewRow(const ResultRow& row)
{
    return {row.fileHash(), {}};
}

bool ResultListModel::keepSource(const ResultRow& held, RowSources& sources,
                                 const ResultRow& answer)
{
    const QByteArrayView nick = answer.text(ResultRow::Nick);
    const QByteArrayView server = answer.text(ResultRow::Server);
    if (nick == held.text(ResultRow::Nick) && server == held.text(ResultRow::Server)) return false;
    if (sources.moreCount() >= size_t(kMaxSourcesPerRow)) return false;
    for (const MoreSource& known : sources.moreSources())
        if (known.source.nick == nick && known.source.server == server) return false;
    Source source{
        {}, nick.toByteArray(), server.toByteArray(), answer.text(ResultRow::Speed).toByteArray()};
    const QByteArrayView checksum = answer.text(ResultRow::Checksum);
    m_sourceBytes += source.nick.size() + source.server.size() + source.speed.size() +
                     checksum.size() + qsizetype(sizeof(Source));
    if (!sources.more) sources.more = std::make_unique<std::vector<MoreSource>>();
    sources.more->push_back({std::move(source), checksum.toByteArray()});
    m_counts.add(sources.file, checksum);
    return true;
}

void ResultListModel::forgetSources(const ResultRow& row, const RowSources& sources)
{
    m_counts.remove(sources.file, row.checksumKey());
    for (const auto& [source, checksum] : sources.moreSources()) {
        m_counts.remove(sources.file, checksum);
        m_sourceBytes -= source.nick.size() + source.server.size() + source.speed.size() +
                         checksum.size() + qsizetype(sizeof(Source));
    }
}

int ResultListModel::sourceCount(int row) const
{
    if (!isRow(row)) return 0;
    return m_counts.count(m_sources[size_t(row)].file, m_rows[size_t(row)].checksumKey());
}

QByteArray ResultListModel::fileOfRow(size_t row) const
{
    return SameFile::fileOf(m_rows[row].text(ResultRow::DisplayName),
                            m_rows[row].text(ResultRow::Size));
}

QList<ResultListModel::Source> ResultListModel::sourcesOf(int row) const
{
    QList<Source> found;
    if (!isRow(row)) return found;
    const quint64 file = m_sources[size_t(row)].file;
    const QByteArray exact = fileOfRow(size_t(row));
    const QByteArrayView checksum = m_rows[size_t(row)].text(ResultRow::Checksum);
    const auto take = [&](size_t i) {
        const ResultRow& r = m_rows[i];
        const RowSources& s = m_sources[i];
        const QByteArray key = r.text(ResultRow::Key).toByteArray();
        if (SameFile::checksumsAgree(checksum, r.text(ResultRow::Checksum)))
            found.append({key, r.text(ResultRow::Nick).toByteArray(),
                          r.text(ResultRow::Server).toByteArray(),
                          r.text(ResultRow::Speed).toByteArray()});
        for (const MoreSource& m : s.moreSources())
            if (SameFile::checksumsAgree(checksum, m.checksum)) {
                Source more = m.source;
                more.key = key;
                found.append(std::move(more));
            }
    };
    take(size_t(row));
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (i != size_t(row) && m_sources[i].file == file && fileOfRow(i) == exact) take(i);
    return found;
}

QList<ResultListModel::Source> ResultListModel::otherSourcesFor(QByteArrayView fileKey,
                                                                QByteArrayView user,
                                                                QByteArrayView server,
                                                                int limit) const
{
    // A download manager key carries its server after the size; the list's keys do not.
    const FileKeyParts parts = parseFileKey(fileKey);
    int row = rowOfKey(resultKey(parts.filename, parts.filesize));
    QList<Source> all;
    if (row >= 0) {
        all = sourcesOf(row);
    } else {
        // Not a row of the list: any row of the same name and size names the file.
        const QByteArray name = DisplayName(parts.filename);
        const quint64 file = SameFile::fileHash(name, parts.filesize);
        const QByteArray exact = SameFile::fileOf(name, parts.filesize);
        for (size_t i = 0; i < m_rows.size() && row < 0; ++i)
            if (m_sources[i].file == file && fileOfRow(i) == exact) row = int(i);
        if (row >= 0) all = sourcesOf(row);
    }
    QList<Source> others;
    for (Source& source : all)
        if (!(source.nick == user && source.server == server)) others.append(std::move(source));
    // Faster links first; equal ones keep the list's order.
    std::stable_sort(others.begin(), others.end(), [](const Source& a, const Source& b) {
        return ColumnValue::linkSpeed(a.speed).value_or(ColumnValue::kNone) >
               ColumnValue::linkSpeed(b.speed).value_or(ColumnValue::kNone);
    });
    if (others.size() > limit) others.resize(std::max(limit, 0));
    return others;
}

QByteArray ResultListModel::sourcesToolTip(int row) const
{
    // Enough lines to read; the count says how many there are in all.
    constexpr qsizetype kShown = 20;
    const QList<Source> sources = sourcesOf(row);
    QByteArray tip;
    for (qsizetype i = 0; i < sources.size() && i < kShown; ++i) {
        if (i > 0) tip += '\n';
        tip += escapeControls(sources[i].nick) + " on " + escapeControls(sources[i].server);
    }
    if (sources.size() > kShown)
        tip += "\n... and " + QByteArray::number(sources.size() - kShown) + " more";
    return tip;
}
