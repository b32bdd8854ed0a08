// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/headless/headlessqueue.h"

#include "client/app/clientcore.h"
#include "client/headless/headlessoutput.h"
#include "client/messages/messagelog.h"
#include "client/queue/downloadqueue.h"
#include "client/queue/queuerunner.h"
#include "common/nametext.h"
#include "common/outsidetext.h"

HeadlessQueue::HeadlessQueue(ClientCore& core, DownloadQueue& queue, QueueRunner& runner,
                             std::FILE* out, std::FILE* err, QObject* parent)
    : QObject(parent), m_core(core), m_queue(queue), m_runner(runner), m_out(out), m_err(err)
{
    // The run's lines reach the log with the rest; file names in them go to the terminal
    // as UTF-8.
    connect(&m_core.log(), &MessageLog::lineAdded, this, [this](const MessageLog::Line& line) {
        writeHeadlessLine(m_err, decodeNameUtf8(line.text));
    });
    connect(&m_runner, &QueueRunner::runChanged, this, &HeadlessQueue::keep);
    connect(&m_runner, &QueueRunner::finished, this, &HeadlessQueue::end);
}

HeadlessQueue::~HeadlessQueue() = default;

bool HeadlessQueue::start(const QByteArray& category)
{
    // The settings reach the run as they are loaded; the run is started below by hand,
    // not resumed as the window's start-up does.
    m_core.load();
    m_queue.lQuery_Click();
    m_runner.scaleRetryDelays(retryScale);
    m_runner.engineOptions = engineOptions;

    const QueueModel& all = m_queue.all();
    int chosen = 0;
    if (!category.isEmpty()) {
        chosen = int(all.categories().indexOf(category)) + 1;
        if (chosen == 0) {
            writeHeadlessLine(m_err, "No category \"" + escapeControls(category) +
                                         "\" in the download manager.");
            return false;
        }
    }
    for (const QueueEntry& e : all.entries())
        if (chosen == 0 || e.category == chosen) m_keys << e.key;
    writeHeadlessLine(m_err, "Running " + QByteArray::number(m_keys.size()) + " entries, " +
                                 QByteArray::number(m_runner.downloadsAtOnce()) + " at once.");
    if (m_keys.isEmpty()) {
        QMetaObject::invokeMethod(this, &HeadlessQueue::end, Qt::QueuedConnection);
        return true;
    }
    m_runner.start(m_keys);
    return true;
}

void HeadlessQueue::keep(const QByteArray& key)
{
    if (const QueueRun* run = m_runner.run(key))
        m_outcomes.insert(key, {run->state, run->reason, run->bytes});
}

void HeadlessQueue::end()
{
    if (m_ended) return;
    m_ended = true;
    bool all = true;
    for (const QByteArray& key : std::as_const(m_keys)) {
        const Outcome outcome = m_outcomes.value(key);
        if (outcome.state != QueueRunState::Done) all = false;
        writeHeadlessLine(
            m_out, QueueRunStateName(outcome.state) + '\t' +
                       decodeNameUtf8(escapeControls(outcome.reason)).replace('\t', ' ') + '\t' +
                       QByteArray::number(outcome.bytes) + '\t' + percentKeyForm(key));
    }
    // The file is written without the completed entries whether or not the application's
    // own removal at the run's end came first.
    m_runner.removeCompleted();
    const bool saved = m_queue.sQuery_Click();
    const int code = all && saved ? Completed : NotCompleted;
    QMetaObject::invokeMethod(
        this, [this, code] { Q_EMIT finished(code); }, Qt::QueuedConnection);
}
