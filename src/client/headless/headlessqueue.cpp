// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/headless/headlessqueue.h"

#include "client/app/clientcore.h"
#include "client/app/queuewhois.h"
#include "client/headless/headlessoutput.h"
#include "client/messages/messagelog.h"
#include "client/queue/downloadhandoff.h"
#include "client/queue/downloadqueue.h"
#include "client/queue/queuerunner.h"
#include "client/settings/configstore.h"
#include "client/settings/configvalues.h"
#include "common/nametext.h"
#include "common/outsidetext.h"

HeadlessQueue::HeadlessQueue(ClientCore& core, std::FILE* out, std::FILE* err, QObject* parent)
    : QObject(parent), m_core(core), m_out(out), m_err(err),
      m_queue(std::make_unique<DownloadQueue>(core.appdir(), core.log())),
      m_handoff(std::make_unique<DownloadHandoff>(core.appdir())),
      m_runner(std::make_unique<QueueRunner>(*m_queue, *m_handoff))
{
    m_runner->whoisProbe = queueWhoisProbe(core);
    connect(&m_core.log(), &MessageLog::lineAdded, this,
            [this](const MessageLog::Line& line) { writeHeadlessLine(m_err, line.text); });
    connect(m_runner.get(), &QueueRunner::logLine, this, [this](const QByteArray& line) {
        writeHeadlessLine(m_err, decodeNameUtf8(escapeControls(line)));
    });
    connect(m_runner.get(), &QueueRunner::finished, this, &HeadlessQueue::end);
}

HeadlessQueue::~HeadlessQueue() = default;

bool HeadlessQueue::start(const QByteArray& category)
{
    m_core.load();
    m_queue->lQuery_Click();
    const ConfigValues& config = m_core.config();
    m_runner->downloadFolder = DownloadFolder(config);
    m_runner->setDownloadsAtOnce(config.downloads);
    m_runner->scaleRetryDelays(retryScale);
    m_runner->engineOptions = engineOptions;

    const QueueModel& all = m_queue->all();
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
                                 QByteArray::number(m_runner->downloadsAtOnce()) + " at once.");
    if (m_keys.isEmpty()) {
        QMetaObject::invokeMethod(this, &HeadlessQueue::end, Qt::QueuedConnection);
        return true;
    }
    m_runner->start(m_keys);
    return true;
}

void HeadlessQueue::end()
{
    if (m_ended) return;
    m_ended = true;
    bool all = true;
    for (const QByteArray& key : std::as_const(m_keys)) {
        const QueueRun* run = m_runner->run(key);
        const QueueRunState state = run ? run->state : QueueRunState::Idle;
        if (state != QueueRunState::Done) all = false;
        const QByteArray reason = run ? run->reason : QByteArray();
        writeHeadlessLine(m_out, QueueRunStateName(state) + '\t' +
                                     decodeNameUtf8(escapeControls(reason)).replace('\t', ' ') +
                                     '\t' + QByteArray::number(run ? run->bytes : 0) + '\t' +
                                     percentKeyForm(key));
    }
    m_runner->removeCompleted();
    const bool saved = m_queue->sQuery_Click();
    const int code = all && saved ? Completed : NotCompleted;
    QMetaObject::invokeMethod(
        this, [this, code] { Q_EMIT finished(code); }, Qt::QueuedConnection);
}
