// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/queue/downloadqueue.h"

#include "client/messages/messagelog.h"
#include "client/results/resultkey.h"
#include "common/atomicwrite.h"
#include "common/formatting.h"
#include "common/ini.h"
#include "common/names.h"
#include "common/setaside.h"
#include "common/textfields.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kEnd = QByteArrayLiteral("<>"); // the reader's answer for "no such key"
constexpr QByteArrayView kNames = "QUERYNAMES";

} // namespace

DownloadQueue::DownloadQueue(const QString& appdir, MessageLog& log, QObject* parent)
    : QObject(parent), m_log(log), m_path(QDir(appdir).filePath(QStringLiteral("TRW.que")))
{
    // Written as soon as control is back in the event loop: a logout or a kill before the
    // next close must not lose an entry, and many edits in one go are one write.
    m_pendingSave.setSingleShot(true);
    m_pendingSave.setInterval(0);
    connect(&m_pendingSave, &QTimer::timeout, this, &DownloadQueue::sQuery_Click);
    connect(&m_all, &QueueModel::edited, &m_pendingSave, qOverload<>(&QTimer::start));
}

DownloadQueue::~DownloadQueue()
{
    if (m_pendingSave.isActive()) sQuery_Click();
}

QueueEntry DownloadQueue::parseLine(const QByteArray& line, int category, int n)
{
    // Past the opening quote.
    QByteArrayView rest = line.isEmpty() ? QByteArrayView() : QByteArrayView(line).sliced(1);
    QueueEntry e;
    const QByteArray path = TakeField(rest, '"').toByteArray();
    if (!rest.isEmpty()) rest = rest.sliced(1); // the blank after the closing quote
    const QByteArray size = TakeField(rest, ' ').toByteArray();
    e.server = TakeField(rest, ' ').toByteArray();
    e.user = TakeField(rest, ' ').toByteArray();
    e.key = queueKey(resultKey(path, size), e.server);
    e.category = category;
    e.nr = QByteArray::number(n);
    e.filename = FileNameOfPath(path, false);
    return e;
}

namespace {

// The category names of [QUERYNAMES], up to the first missing or empty one.
QByteArrayList categoryNames(const IniDocument& file)
{
    QByteArrayList names;
    for (int n = 1;; ++n) {
        const QByteArray name = file.value(kNames, QByteArray::number(n), kEnd);
        // A value that starts with NUL reads as empty, not as missing: it ends the names
        // as an empty one does.
        if (name == kEnd || name.isEmpty()) break;
        names.append(name);
    }
    return names;
}

} // namespace

void DownloadQueue::setAsideUnloaded(const QString& reason)
{
    const QByteArray why = "TRW.que was not loaded, it " + reason.toLatin1();
    if (!QFileInfo(m_path).isFile()) {
        m_log.addtomsgs(MessageLog::Error, why + "; the next save replaces it.");
        return;
    }
    QString renameProblem;
    const QString aside = SetAsideUnloaded(m_path, &renameProblem);
    if (!aside.isEmpty()) {
        m_log.addtomsgs(MessageLog::Error, why + "; it was moved to " + QFile::encodeName(aside) +
                                               " and the download manager starts empty.");
        return;
    }
    m_keepUnloaded = true;
    m_log.addtomsgs(MessageLog::Error,
                    why + "; it could not be moved aside (" + renameProblem.toLatin1() +
                        "), so it is kept and the download manager is not saved over it.");
}

void DownloadQueue::lQuery_Click()
{
    // The table read replaces the edited one; writing that back would change nothing.
    m_pendingSave.stop();
    m_all.clear();
    m_keepUnloaded = false;
    const RegularFileRead read = ReadRegularFile(m_path, kMaxFileBytes);
    if (read.status != RegularFileRead::Ok) {
        // A missing file is an empty manager and says nothing.
        if (!read.missing) setAsideUnloaded(read.reason);
        return;
    }
    const IniDocument file(read.bytes);
    const QByteArrayList names = categoryNames(file);
    std::vector<QueueEntry> entries;
    for (int c = 1; c <= int(names.size()); ++c) {
        const QByteArray section = QByteArray::number(c);
        for (int n = 1;; ++n) {
            // An entry line is as long as its remote path makes it: the profile reader's
            // value limit would cut its size, server and nick off.
            const QByteArray line = file.value(section, QByteArray::number(n), kEnd, kIniMaxLine);
            if (line == kEnd) break;
            entries.push_back(parseLine(line, c, n));
        }
    }
    m_all.setContent(names, std::move(entries));
}

QByteArrayList DownloadQueue::loadQuery() const
{
    const RegularFileRead read = ReadRegularFile(m_path, kMaxFileBytes);
    return read.status == RegularFileRead::Ok ? categoryNames(IniDocument(read.bytes))
                                              : QByteArrayList{};
}

bool DownloadQueue::keepsCategoryName(const QByteArray& name)
{
    const IniDocument file("[QUERYNAMES]\r\n1=" + name + "\r\n");
    // The end mark itself reads back as "no such name".
    return name != kEnd && !name.contains('\r') && !name.contains('\n') &&
           file.value(kNames, "1", kEnd) == name;
}

QByteArray DownloadQueue::serialize(const QueueModel& model)
{
    const QByteArrayList& names = model.categories();
    // One pass over the table sorts the lines into their sections, in table order.
    std::vector<QByteArray> sections(size_t(names.size()));
    std::vector<int> counts(size_t(names.size()), 0);
    for (const QueueEntry& e : model.entries()) {
        if (e.category < 1 || e.category > int(names.size())) continue;
        const size_t c = size_t(e.category - 1);
        sections[c] += QByteArray::number(++counts[c]) + '=' + e.key + ' ' + e.user + "\r\n";
    }
    QByteArray out = "[QUERYNAMES]\r\n";
    for (int k = 0; k < int(names.size()); ++k)
        out += QByteArray::number(k + 1) + '=' + names[k] + "\r\n";
    for (int k = 0; k < int(names.size()); ++k)
        out += '[' + QByteArray::number(k + 1) + "]\r\n" + sections[size_t(k)];
    return out;
}

QByteArray DownloadQueue::writeProblem(const QueueModel& model, qsizetype bytes)
{
    if (bytes > kMaxFileBytes)
        return "it would take " + QByteArray::number(bytes) + " bytes, more than the " +
               LimitBytesText(kMaxFileBytes) + " it is read back with";
    for (const QueueEntry& e : model.entries()) {
        // "n=" and the line end besides the entry itself.
        if (e.key.size() + e.user.size() + 16 > kIniMaxLine)
            return "an entry is longer than the " + LimitBytesText(kIniMaxLine) +
                   " a line is read back with";
    }
    return {};
}

bool DownloadQueue::sQuery_Click()
{
    m_pendingSave.stop();
    if (m_keepUnloaded) {
        m_log.addtomsgs(MessageLog::Error, "TRW.que is not saved: the file there could not be "
                                           "loaded and is kept as it is.");
        return false;
    }
    const QByteArray bytes = serialize(m_all);
    if (const QByteArray problem = writeProblem(m_all, bytes.size()); !problem.isEmpty()) {
        m_log.addtomsgs(MessageLog::Error,
                        "Could not save TRW.que, the old file is kept: " + problem);
        return false;
    }
    // The atomic write rewrites regular files only. A pipe, device node or link to one
    // under the queue's name is only a name in the data folder: it is dropped (never
    // what a link points to), so that the clean file takes its place. A folder stays.
    const QFileInfo info(m_path);
    if ((info.exists() || info.isSymLink()) && !info.isFile() && !info.isDir())
        QFile::remove(m_path);
    const QString reason = writeFileAtomically(m_path, bytes);
    if (reason.isEmpty()) return true;
    m_log.addtomsgs(MessageLog::Error,
                    "Could not save TRW.que, the old file is kept: " + reason.toLatin1());
    return false;
}

void DownloadQueue::removeEntry(const QByteArray& key)
{
    m_all.removeEntry(key);
    // A failed save keeps the entry in the old file; reading that back would bring it
    // back, so the table stays as it is instead.
    if (sQuery_Click()) lQuery_Click();
}
