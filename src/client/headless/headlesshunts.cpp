// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/headless/headlesshunts.h"

#include "client/app/clientcore.h"
#include "client/headless/headlessoutput.h"
#include "client/hunts/huntfiling.h"
#include "client/hunts/huntrun.h"
#include "client/messages/messagelog.h"
#include "client/queue/downloadqueue.h"
#include "client/search/resultlistmodel.h"
#include "client/servers/serverlist.h"
#include "common/textfile.h"

#include <QFile>
#include <QTimer>

#include <algorithm>

namespace {

// Runs the hunts that are on as a chain: start() loads everything and queues runNext(), which
// starts one HuntRun and returns; the end of that run calls runFinished(), which stores and prints
// the results and calls runNext() again. `m_record` and `m_run` belong to the hunt in progress, so
// two hunts must not overlap. A problem with one hunt is noted in `m_failed` and the chain goes
// on, the exit code being formed when no hunt is left.
constexpr qint64 kMinuteMs = 60 * 1000;

} // namespace

HeadlessHunts::HeadlessHunts(ClientCore& core, DownloadQueue& queue, std::FILE* out, std::FILE* err,
                             QObject* parent)
    : QObject(parent), m_core(core), m_out(out), m_err(err), m_queue(queue)
{
    // Connected before start() loads the configuration, so what is logged during loading reaches
    // `err` as well.
    connect(&m_core.log(), &MessageLog::lineAdded, this,
            [this](const MessageLog::Line& line) { writeHeadlessLine(m_err, line.text); });
}

HeadlessHunts::~HeadlessHunts() = default;

// Does not stop anything: the remaining hunts still run, and the exit code at the end becomes 1.
void HeadlessHunts::fail(const QByteArray& line)
{
    writeHeadlessLine(m_err, line);
    m_failed = true;
}

bool HeadlessHunts::start()
{
    m_core.load();
    m_core.logServerListNotes();
    m_core.Apply();
    const QString appdir = m_core.appdir();
    if (const QString problem = m_book.load(appdir); !problem.isEmpty()) {
        writeHeadlessLine(m_err, QFile::encodeName(HuntBook::filePath(appdir)) +
                                     " was not read, it " + problem.toLocal8Bit() + ".");
        return false;
    }
    for (const QByteArray& note : m_book.notes())
        writeHeadlessLine(m_err, note);
    if (m_core.servers().rows().isEmpty()) {
        writeHeadlessLine(m_err, "No servers in " + ServerList::fileIn(appdir).toLocal8Bit() +
                                     ": nothing to search.");
        return false;
    }
    // A category on a hunt that is off counts too. With no category at all, `m_queueUsable` stays
    // false and the queue is neither loaded nor saved here.
    const bool filing = std::any_of(m_book.hunts().cbegin(), m_book.hunts().cend(),
                                    [](const Hunt& h) { return !h.category.isEmpty(); });
    if (filing) {
        // A queue file that is there but cannot be read is not replaced by the hunts' files.
        const RegularFileRead read =
            ReadRegularFile(m_queue.filePath(), DownloadQueue::kMaxFileBytes);
        // A missing queue file is no failure; files can still be added and the queue saved at the
        // end.
        m_queueUsable = read.status == RegularFileRead::Ok || read.missing;
        if (m_queueUsable)
            m_queue.lQuery_Click();
        else
            fail("TRW.que was not read, it " + read.reason.toLocal8Bit() +
                 "; no file goes into the download manager.");
    }
    writeHeadlessLine(m_out, "Hunt\t" + ResultListModel().tsvHeader());
    // Deferred to the event loop, since with every hunt off runNext() would emit finished() at
    // once, before the caller of start() has its result.
    QTimer::singleShot(0, this, &HeadlessHunts::runNext);
    return true;
}

void HeadlessHunts::runNext()
{
    while (m_next < m_book.hunts().size()) {
        // The index moves on before any check, so a skipped hunt or a failed start leads to the
        // next one and not to the same one again.
        const Hunt& h = m_book.hunts().at(m_next++);
        if (!h.on) {
            writeHeadlessLine(m_err, "Hunt " + h.name + " is off.");
            continue;
        }
        const HuntRecord::Load read = m_record.load(HuntRecord::filePath(m_core.appdir(), h.name));
        if (!read.usable) {
            fail("The record of hunt " + h.name + " was not read, it " + read.reason.toLocal8Bit() +
                 "; the hunt does not run.");
            continue;
        }
        m_run = std::make_unique<HuntRun>(h, m_record, h.every * kMinuteMs);
        m_run->setAccount(m_core.trw1());
        const ConfigValues& v = m_core.config();
        m_run->setSettings({v.globalignore, v.nomotd, v.filesizeinbyte, v.parallel});
        // Captured by value below, because the run goes on logging after this function has
        // returned.
        const QByteArray prefix = "[" + h.name + "] ";
        connect(&m_run->log(), &MessageLog::lineAdded, this,
                [this, prefix](const MessageLog::Line& line) {
                    writeHeadlessLine(m_err, prefix + line.text);
                });
        // Queued, since runFinished() destroys the run, which must not happen while the run is
        // still emitting this signal.
        connect(m_run.get(), &HuntRun::finished, this, &HeadlessHunts::runFinished,
                Qt::QueuedConnection);
        QByteArray problem;
        // Once a walk has started, the loop is left and runFinished() comes back to it; a refused
        // start falls through to the next hunt.
        if (m_run->start(m_core.servers().rows(), true, &problem)) return;
        fail("Hunt " + h.name + " did not run: " + problem);
        m_run.reset();
    }
    // Reached when no hunt is left. The queue is saved once for all hunts, and a failed write
    // turns the exit code into 1.
    if (m_queueUsable && !m_queue.sQuery_Click()) m_failed = true;
    Q_EMIT finished(m_failed ? 1 : 0);
}

void HeadlessHunts::runFinished()
{
    // The hunt, its new rows and its start time are taken out before m_run.reset() destroys the
    // run. `m_record` must be saved before runNext(), which loads the next hunt's record into it.
    const Hunt hunt = m_run->hunt();
    std::vector<ResultRow> fresh = m_run->takeNewRows();
    m_record.lastRun = m_run->startedAt();
    m_record.newFiles = int(fresh.size());
    m_run.reset();

    QSet<QByteArray> rows;
    for (const ServerRow& row : m_core.servers().rows())
        rows.insert(row.address);
    m_record.keepServers(rows);
    const QString path = HuntRecord::filePath(m_core.appdir(), hunt.name);
    if (const QString error = m_record.save(path); !error.isEmpty())
        fail("Could not write " + QFile::encodeName(path) + ": " + error.toLocal8Bit());

    if (m_queueUsable) fileIntoCategory(m_queue.all(), hunt.category, fresh);
    ResultListModel list;
    moveIntoList(list, fresh, hunt.name, m_core.config().filesizeinbyte);
    for (int row = 0; row < list.rowCount(); ++row)
        writeHeadlessLine(m_out, hunt.name + '\t' + list.tsvRow(row));
    runNext();
}
