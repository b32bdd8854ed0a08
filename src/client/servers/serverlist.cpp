// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/servers/serverlist.h"

#include "common/atomicwrite.h"
#include "common/setaside.h"
#include "common/textfields.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Keeps the servers a search visits as a two-column table model and converts them to and from
// "address|network" lines. A load opens the file, turns its lines into rows, swaps them in through
// setRows and then returns a log note for what could not be read or connected to. Loading and
// saving share m_keepUnloaded: a load that leaves an unread or partly read list on disk sets it,
// and savelist refuses to write until a later load resets it. Changes to m_rows are bracketed by
// the model's begin and end calls, which attached views rely on.
QByteArray cell(const ServerRow& row, int column)
{
    return column == ServerList::ServerIpColumn ? row.address : row.network;
}

} // namespace

ServerList::ServerList(QObject* parent) : QAbstractTableModel(parent) {}

QString ServerList::fileIn(const QString& appdir)
{
    return QDir(appdir).filePath(QStringLiteral("servers.ini"));
}

QByteArray ServerList::emptyListText(const QString& appdir)
{
    return "No servers in " + QFile::encodeName(QDir::toNativeSeparators(fileIn(appdir))) +
           ": nothing to search.";
}

void ServerList::clear()
{
    setRows({});
}

void ServerList::addRow(const QByteArray& address, const QByteArray& network)
{
    // The new row takes the old size as its index, and views must be told of it before the append.
    const int at = int(m_rows.size());
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(ServerRow{address, network});
    endInsertRows();
}

void ServerList::setRows(QList<ServerRow> rows)
{
    // A longer list is cut to its first kMaxRows rows here, whether it comes from a file or a
    // download.
    if (rows.size() > kMaxRows) rows.resize(kMaxRows);
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QByteArrayList ServerList::loadserverlist(const QString& fileName)
{
    // A mark left by an earlier file must not block saving the list loaded now.
    m_keepUnloaded = false;
    QFile file;
    QByteArrayList notes;
    const QByteArray name = QFile::encodeName(QDir::toNativeSeparators(fileName));
    if (const QString reason = OpenRegularFile(file, fileName); !reason.isEmpty()) {
        clear();
        // A list that is there but could not be read must not be replaced by the next
        // "Save to Disk" of an empty one.
        if (QFileInfo(fileName).exists() || QFileInfo(fileName).isSymLink())
            notes.append(
                setAsideUnloaded(fileName, name + " was not loaded, it " + reason.toLatin1()));
        return notes;
    }
    setRows(readServerList(file));
    // Reaching the row cap counts as a partial read even when the file holds exactly kMaxRows
    // lines, because the reader stops at that row without looking further. Bytes left over mean
    // the size bound stopped it.
    if (m_rows.size() >= kMaxRows || !file.atEnd()) {
        // Only the first part was read: saving would lose the rest.
        m_keepUnloaded = true;
        notes.append(name + " holds more than " + QByteArray::number(kMaxRows) + " rows or " +
                     QByteArray::number(kMaxFileBytes / (1024 * 1024)) +
                     " MiB; the first part is searched, and the list is not saved over it.");
    }

    // Said at once, with the line to mend, rather than as a connector error during the
    // next search.
    qsizetype bad = 0;
    // Bad and empty lines became rows too, so row i is line i + 1 of the file.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QByteArray problem = addressProblem(m_rows.at(i).address);
        if (problem.isEmpty()) continue;
        // Counting goes on past the limit: 25 bad lines give 20 notes and one that says 5 more.
        if (++bad <= kMaxLineNotes)
            notes.append(name + ", line " + QByteArray::number(i + 1) + ": " + problem);
    }
    if (bad > kMaxLineNotes)
        notes.append(name + ": " + QByteArray::number(bad - kMaxLineNotes) +
                     " more lines that are not host:port");
    return notes;
}

QByteArrayList ServerList::loadListFrom(const QString& fileName, QByteArray* failure)
{
    failure->clear();
    QFile probe;
    // Tried first because loadserverlist empties the rows when it cannot open the file, while a
    // failed choice here must keep them. `failure` is written without a check, so it must not be
    // null.
    if (const QString reason = OpenRegularFile(probe, fileName); !reason.isEmpty()) {
        *failure = "Could not read " + QFile::encodeName(QDir::toNativeSeparators(fileName)) +
                   ": " + reason.toLocal8Bit();
        return {};
    }
    return loadserverlist(fileName);
}

QByteArray ServerList::addressProblem(QByteArrayView address)
{
    // Long enough to recognise the line, short enough for one log line.
    const auto quoted = [](QByteArrayView text) {
        constexpr qsizetype kShown = 60;
        return '"' + text.first(std::min(text.size(), kShown)).toByteArray() +
               (text.size() > kShown ? "...\"" : "\"");
    };
    const QByteArrayView form = "a server line reads host:port|network";
    if (address.isEmpty()) return "the line is empty; " + form.toByteArray();
    const qsizetype first = address.indexOf(':');
    if (first < 0) return quoted(address) + " has no \":port\"; " + form.toByteArray();
    if (first == 0) return quoted(address) + " has no host before the \":\"";
    const QByteArrayView port = address.sliced(address.lastIndexOf(':') + 1).trimmed();
    if (port.isEmpty()) return quoted(address) + " has no port after the \":\"";
    if (!IsDecimalDigits(port))
        return "the port " + quoted(port) + " of " + quoted(address) + " is not a number";
    bool ok = false;
    const qlonglong value = port.toLongLong(&ok);
    // Digits too many for 64 bits clear `ok` and get the same answer as 0 or 65536.
    if (!ok || value < 1 || value > 65535)
        return "the port " + quoted(port) + " of " + quoted(address) +
               " is not between 1 and 65535";
    return {};
}

QByteArray ServerList::rowProblem(const ServerRow& row)
{
    // Builds the line as the file would hold it, so the checks below judge what a later load would
    // see.
    const QByteArray line = row.address + '|' + row.network;
    if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
        return "a server line cannot hold a line break or a NUL";
    // The "|" counts, the line end does not: a 16-byte address leaves 4079 bytes for the network.
    if (line.size() > kMaxLineLength)
        return "a server line holds at most " + QByteArray::number(kMaxLineLength) + " bytes";
    // Reading the line back finds any stray "|": address "a|b:1" with network "n" returns as "a"
    // and "b:1", which differs from the row.
    if (parseServerLine(line) != row)
        return "a server line holds one \"|\", between host:port and "
               "network";
    return addressProblem(row.address);
}

QByteArray ServerList::setAsideUnloaded(const QString& fileName, const QByteArray& why)
{
    // Only a regular file is moved aside. For a directory or a link that leads nowhere
    // m_keepUnloaded stays false, so savelist still tries to write.
    if (!QFileInfo(fileName).isFile()) return why + "; the next save replaces it.";
    QString renameProblem;
    const QString aside = SetAsideUnloaded(fileName, &renameProblem);
    if (!aside.isEmpty())
        return why + "; it was moved to " + QFile::encodeName(aside) +
               " and the server list starts empty.";
    // The unread list is still under its own name while the rows in memory are empty, so a save
    // now would wipe it out.
    m_keepUnloaded = true;
    return why + "; it could not be moved aside (" + renameProblem.toLatin1() +
           "), so it is kept and the server list is not saved over it.";
}

bool ServerList::savelist(const QString& fileName)
{
    // The mark belongs to the list and not to a path, so saving under another name is refused as
    // well.
    if (m_keepUnloaded) {
        Q_EMIT saveFailed("Could not save " + QFile::encodeName(fileName) +
                          ": it was not loaded whole at start-up and is kept as it is.");
        return false;
    }
    const QString reason = writeFileAtomically(fileName, serverListBytes(m_rows));
    if (reason.isEmpty()) return true;
    Q_EMIT saveFailed("Could not save " + QFile::encodeName(fileName) + ": " + reason.toLatin1());
    return false;
}

void ServerList::removeSelected(const QModelIndexList& selected)
{
    QList<int> rows;
    for (const QModelIndex& index : selected) {
        // Row numbers of another model, such as a proxy on top of this one, would name different
        // servers here.
        if (index.isValid() && index.model() == this) rows.append(index.row());
    }
    removeSelected(std::move(rows));
}

void ServerList::removeSelected(QList<int> rows)
{
    // Descending order puts equal rows side by side, which std::unique needs, and neighbouring
    // rows next to each other for the block search below. A selection across both columns names
    // each row twice.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the bottom up, one block of neighbouring rows at a time, so each index still
    // names the row it named when the selection was taken.
    qsizetype i = 0;
    while (i < rows.size()) {
        const int last = rows.at(i);
        if (last < 0 || last >= m_rows.size()) {
            ++i;
            continue;
        }
        int first = last;
        ++i;
        // Rows 7, 3, 2, 1 go as block 7 to 7, then 1 to 3. The test against 0 keeps a -1 from
        // joining a block that has reached row 0.
        while (i < rows.size() && rows.at(i) == first - 1 && rows.at(i) >= 0) {
            first = rows.at(i);
            ++i;
        }
        beginRemoveRows(QModelIndex(), first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
    }
}

ServerRow ServerList::parseServerLine(QByteArrayView line)
{
    const qsizetype bar = line.indexOf('|');
    // Without a "|" the whole line is the address and the network stays empty.
    if (bar < 0) return ServerRow{line.toByteArray(), {}};
    const QByteArrayView rest = line.sliced(bar + 1);
    const qsizetype nextBar = rest.indexOf('|');
    return ServerRow{line.first(bar).toByteArray(),
                     (nextBar < 0 ? rest : rest.first(nextBar)).toByteArray()};
}

QList<ServerRow> ServerList::readServerList(QIODevice& device)
{
    QList<ServerRow> rows;
    ForEachLine(device, kMaxLineLength, kMaxFileBytes, [&rows](QByteArrayView line) {
        rows.append(parseServerLine(line));
        // Returning false ends the reading; the row is appended first, so the list stops at
        // exactly kMaxRows.
        return rows.size() < kMaxRows;
    });
    return rows;
}

QByteArray ServerList::serverListBytes(const QList<ServerRow>& rows)
{
    QByteArray bytes;
    qsizetype size = 0;
    for (const ServerRow& row : rows)
        size += row.address.size() + row.network.size() + 3;
    bytes.reserve(size);
    for (const ServerRow& row : rows) {
        bytes += row.address;
        bytes += '|';
        bytes += row.network;
        bytes += "\r\n";
    }
    return bytes;
}

int ServerList::rowCount(const QModelIndex& parent) const
{
    // A flat table has rows only under the invalid root index; a valid parent is a cell and has no
    // children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ServerList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ServerList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() > 1) return {};
    const QByteArray text = cell(m_rows.at(index.row()), index.column());
    // Latin-1 gives every byte a character, so a name in any encoding can be shown; RawBytesRole
    // hands out the bytes unchanged.
    if (role == Qt::DisplayRole) return QString::fromLatin1(text);
    if (role == RawBytesRole) return text;
    return {};
}

bool ServerList::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                               int role)
{
    // The edit role is accepted because it is this function's default; both roles set the one
    // caption that headerData returns for display.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) ||
        section < 0 || section >= 2)
        return false;
    m_captions[size_t(section)] = value.toString();
    Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

QVariant ServerList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Tests for null, not empty: an empty caption is shown blank, while a null one brings back the
    // built-in text.
    if (section >= 0 && section < 2 && !m_captions[size_t(section)].isNull())
        return m_captions[size_t(section)];
    if (section == ServerIpColumn) return QStringLiteral("Server IP");
    if (section == ServerNetworkColumn) return QStringLiteral("Server Network");
    return {};
}
