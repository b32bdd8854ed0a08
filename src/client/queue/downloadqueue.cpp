#include "client/queue/downloadqueue.h"

#include "client/messages/messagelog.h"
#include "common/atomicwrite.h"
#include "common/ini.h"
#include "common/names.h"
#include "common/textfields.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QByteArray kEnd = QByteArrayLiteral("<>"); // the reader's answer for "no such key"
constexpr QByteArrayView kNames = "QUERYNAMES";

// The text before the first `delimiter` of `rest` (all of it when there is none), and
// `rest` moved on past that text and `skip` more characters.
QByteArray takeField(QByteArray& rest, char delimiter, qsizetype skip)
{
    const qsizetype length = FieldEnd(rest, QByteArrayView(&delimiter, 1));
    QByteArray field = rest.first(length);
    rest = rest.mid(length + skip);
    return field;
}

} // namespace

DownloadQueue::DownloadQueue(const QString& appdir, MessageLog& log, QObject* parent)
    : QObject(parent), m_log(log), m_path(QDir(appdir).filePath(QStringLiteral("TRW.que")))
{
}

QueueEntry DownloadQueue::parseLine(const QByteArray& line, int category, int n)
{
    QByteArray rest = line.mid(1); // the opening quote
    QueueEntry e;
    const QByteArray path = takeField(rest, '"', 2); // the closing quote and one blank
    const QByteArray size = takeField(rest, ' ', 1);
    e.server = takeField(rest, ' ', 1);
    e.user = takeField(rest, ' ', 0);
    e.key = '"' + path + "\" " + size + ' ' + e.server;
    e.category = category;
    e.nr = QByteArray::number(n);
    e.filename = FileNameOfPath(path, false);
    return e;
}

void DownloadQueue::lQuery_Click()
{
    m_all.clear();
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink()) return;
    if (!info.isFile()) {
        m_log.addtomsgs(MessageLog::Error, "TRW.que is not a plain file and was not loaded; "
                                           "the next save replaces it.");
        return;
    }
    if (info.size() > kMaxFileBytes) {
        m_log.addtomsgs(MessageLog::Error, "TRW.que is larger than " +
                                               QByteArray::number(kMaxFileBytes / 1024) +
                                               " kb and was not loaded; the next save "
                                               "replaces it.");
        return;
    }

    const QByteArrayList names = loadQuery();
    std::vector<QueueEntry> entries;
    for (int c = 1; c <= int(names.size()); ++c) {
        const QByteArray section = QByteArray::number(c);
        for (int n = 1;; ++n) {
            const QByteArray line = ReadIni(m_path, section, QByteArray::number(n), kEnd);
            if (line == kEnd) break;
            entries.push_back(parseLine(line, c, n));
        }
    }
    m_all.setContent(names, std::move(entries));
}

QByteArrayList DownloadQueue::loadQuery() const
{
    QByteArrayList names;
    for (int n = 1;; ++n) {
        const QByteArray name = ReadIni(m_path, kNames, QByteArray::number(n), kEnd);
        if (name == kEnd) break;
        names.append(name);
    }
    return names;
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

bool DownloadQueue::sQuery_Click()
{
    const QString reason = writeFileAtomically(m_path, serialize(m_all));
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
