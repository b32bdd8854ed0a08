// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/queue/queuemodel.h"
#include "common/ini.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class MessageLog;

// The download manager's logic: its table `all` and the queue file "TRW.que" in the data
// folder. The file is read once and every value is looked up by the shared INI rules, as
// the program's other files are read; it is written whole and atomically after every
// edit of the table, once the edits of one event-loop pass are done. Failures go to the message log
// and never stop the client.
class DownloadQueue : public QObject
{
    Q_OBJECT

public:
    // A queue file beyond this is refused rather than read: far more than any user keeps,
    // and it bounds what a damaged file can make the client hold.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    DownloadQueue(const QString& appdir, MessageLog& log, QObject* parent = nullptr);
    // An edit not yet written is written now.
    ~DownloadQueue() override;

    QueueModel& all() { return m_all; }
    const QueueModel& all() const { return m_all; }
    QString filePath() const { return m_path; }

    // `lQuery_Click`: empties the table and reads "TRW.que" into it. A missing file gives
    // an empty manager; one that is not a plain file is refused with a line in the log, so
    // that the next save replaces that name with a clean file. A plain file that could not
    // be loaded (too large, unreadable) is never overwritten: it is renamed out of the way
    // ("TRW.que.unloaded"), named in the log, or, where that fails, kept and not saved over.
    void lQuery_Click();
    // `sQuery_Click`: writes the table into "TRW.que". False when the write failed or was
    // refused (a file the reader would not take back whole, or an unloaded file kept under
    // that name); the old file is kept and the log says why.
    bool sQuery_Click();
    // `loadQuery`'s reading: the category names of the file's [QUERYNAMES], up to the first
    // missing or empty one.
    QByteArrayList loadQuery() const;

    // "Remove file from list": the entry goes, then the table is saved and read again.
    void removeEntry(const QByteArray& key);

    // Whether "TRW.que" gives `name` back unchanged as a category name.
    static bool keepsCategoryName(const QByteArray& name);

    // The whole file for `model`: single-byte text, CR LF line ends.
    static QByteArray serialize(const QueueModel& model);
    // One entry line of section `category`, key `n`, as the load reads it.
    static QueueEntry parseLine(const QByteArray& line, int category, int n);

private:
    // A file that was there but could not be loaded: out of the way, or kept.
    void setAsideUnloaded(const QString& reason);
    // Why `bytes` would not read back as written; empty when they would.
    static QByteArray writeProblem(const QueueModel& model, qsizetype bytes);

    QueueModel m_all;
    MessageLog& m_log;
    QString m_path;
    QTimer m_pendingSave; // an edit not yet written
    // The file under the queue's name could not be loaded nor renamed: never written over.
    bool m_keepUnloaded = false;
};
