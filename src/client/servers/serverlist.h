// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QModelIndexList>
#include <QString>

#include <array>

class QIODevice;

// One row of the server list: "host:port" and the network name the directory gave.
struct ServerRow
{
    QByteArray address;
    QByteArray network;

    friend bool operator==(const ServerRow&, const ServerRow&) = default;
};

// The servers a search visits, in search order, as the list model of the options page.
// It is loaded from "servers.ini" once at start-up and written back only by "Save to
// Disk"; a directory download replaces the rows in memory.
class ServerList : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        ServerIpColumn = 0,
        ServerNetworkColumn = 1,
    };
    // Column widths in 1/1440 inch, as the layout files count them.
    static constexpr int kServerIpWidth = 2500;
    static constexpr int kServerNetworkWidth = 2000;

    // Reading stops here, so a damaged or hostile file cannot exhaust memory; a real
    // list holds a few thousand servers at most.
    static constexpr qsizetype kMaxRows = 200000;
    static constexpr qsizetype kMaxLineLength = 4096;           // the rest of a line is dropped
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024; // nothing beyond is read

    // The raw bytes of a row, next to the Latin-1 display text.
    static constexpr int RawBytesRole = Qt::UserRole + 1;

    explicit ServerList(QObject* parent = nullptr);

    static QString fileIn(const QString& appdir); // appdir/servers.ini
    // "No servers in PATH: nothing to search.", for a search over an empty list.
    static QByteArray emptyListText(const QString& appdir);

    const QList<ServerRow>& rows() const { return m_rows; }
    void clear();
    void addRow(const QByteArray& address, const QByteArray& network);
    void setRows(QList<ServerRow> rows);

    // Empties the list, then adds one row per line of the file. A missing file leaves the
    // list empty and is not reported; one that is there but cannot be read is moved aside
    // (or, when that fails, never saved over), and one that is read only in part is never
    // saved over; the result says so. Lines that cannot be searched stay
    // rows too; the result names each (file, line number, what is wrong), at most
    // kMaxLineNotes of them and then how many more there are.
    QByteArrayList loadserverlist(const QString& fileName);
    // "Load List": the same from a file the user chose, except that one which cannot be
    // read leaves the rows as they are and returns why in `failure`.
    QByteArrayList loadListFrom(const QString& fileName, QByteArray* failure);
    static constexpr int kMaxLineNotes = 20;
    // What keeps a row's address from being connected to (the host is the text before
    // the first ":", the port the text after the last), in the user's words; empty when
    // nothing does.
    static QByteArray addressProblem(QByteArrayView address);
    // What keeps a row typed in by the user from going into the list: a text the file
    // would not read back as it was typed (a "|" or a line break), or addressProblem.
    static QByteArray rowProblem(const ServerRow& row);
    // Rewrites the file whole from the rows, "address|network" CR LF each. On failure the
    // old file stays as it was, saveFailed is raised and false returned.
    bool savelist(const QString& fileName);
    // Removes every row named by the indexes (any column); others are left alone.
    void removeSelected(const QModelIndexList& selected);
    void removeSelected(QList<int> rows);

    // The file format on its own. Lines end with CR LF or LF; a lone CR is data.
    static QList<ServerRow> readServerList(QIODevice& device);
    static ServerRow parseServerLine(QByteArrayView line);
    static QByteArray serverListBytes(const QList<ServerRow>& rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Replaces a column's caption (the language texts do); the display role only.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

Q_SIGNALS:
    void saveFailed(const QByteArray& message);

private:
    // Moves a list that could not be loaded out of the way; the line for the message log.
    QByteArray setAsideUnloaded(const QString& fileName, const QByteArray& why);

    QList<ServerRow> m_rows;
    // The file was not loaded whole and could not be moved aside: never saved over.
    bool m_keepUnloaded = false;
    std::array<QString, 2> m_captions; // replaced captions; null keeps the own one
};
