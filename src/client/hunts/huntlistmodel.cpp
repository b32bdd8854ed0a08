// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/hunts/huntlistmodel.h"

#include "client/hunts/huntscheduler.h"
#include "common/nametext.h"

#include <QDateTime>
#include <QFile>

namespace {

// Presents the scheduler's hunts as a read-only table. The model keeps no rows of its own: text()
// looks up the book, the record and the state at each call, and data() passes its answer to the
// view. Any change reported by the scheduler resets the whole model. The list's own words go
// through m_shown, while names, search texts and times are shown untouched.
QString timeText(qint64 ms, const QString& none)
{
    // Zero stands for no time here; formatting it would show a date around 1970.
    if (ms <= 0) return none;
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

HuntListModel::HuntListModel(HuntScheduler& hunts, QObject* parent)
    : QAbstractTableModel(parent), m_hunts(hunts)
{
    // Few rows that change together: the list is read anew whenever a hunt moves on.
    connect(&m_hunts, &HuntScheduler::huntsChanged, this, [this] {
        // A reset invalidates the indexes a view holds, so a selection has to be carried across by
        // name, with nameAt() before and rowOf() after.
        beginResetModel();
        endResetModel();
    });
}

int HuntListModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_hunts.book().hunts().size());
}

int HuntListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QByteArray HuntListModel::nameAt(int row) const
{
    const QList<Hunt>& hunts = m_hunts.book().hunts();
    return row >= 0 && row < hunts.size() ? hunts.at(row).name : QByteArray();
}

int HuntListModel::rowOf(const QByteArray& name) const
{
    const QList<Hunt>& hunts = m_hunts.book().hunts();
    for (int row = 0; row < hunts.size(); ++row)
        if (hunts.at(row).name == name) return row;
    return -1;
}

QString HuntListModel::text(int row, int column) const
{
    const QList<Hunt>& hunts = m_hunts.book().hunts();
    if (row < 0 || row >= hunts.size()) return {};
    const Hunt& h = hunts.at(row);
    // The pointer may be null; the last run then reads "never" and the new files 0.
    const HuntRecord* record = m_hunts.record(h.name);
    switch (column) {
    case NameColumn:
        return QString::fromUtf8(h.name);
    case SearchColumn:
        // The search text wins if there is one; a word-list hunt without text shows the path of
        // its list.
        return h.text.isEmpty() ? QFile::decodeName(h.wordlist) : decodeName(h.text);
    case EveryColumn:
        // The number is filled in first, so m_shown receives "60 min" and not the pattern.
        return m_shown(QStringLiteral("%1 min").arg(h.every));
    case StateColumn:
        return m_shown(QLatin1String(HuntStateName(m_hunts.state(h.name))));
    case LastRunColumn:
        return timeText(record ? record->lastRun : 0, m_shown(QStringLiteral("never")));
    case NextRunColumn:
        return timeText(m_hunts.nextRun(h.name), QStringLiteral("-"));
    case NewFilesColumn:
        return QString::number(record ? record->newFiles : 0);
    default:
        return {};
    }
}

QVariant HuntListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return text(index.row(), index.column());
}

QVariant HuntListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The captions stand in the order of the Column enum and must change with it.
    static const char* const kCaptions[] = {"Hunt",     "Search",   "Every",    "State",
                                            "Last run", "Next run", "New files"};
    return section >= 0 && section < ColumnCount
               ? QVariant(m_shown(QLatin1String(kCaptions[section])))
               : QVariant();
}

void HuntListModel::setShownText(std::function<QString(const QString&)> shown)
{
    beginResetModel();
    // The function must hold something callable, since text() and headerData() call it without a
    // check.
    m_shown = std::move(shown);
    endResetModel();
    // The captions change along with the cells and are announced by a signal of their own.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}
