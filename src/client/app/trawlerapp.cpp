// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/trawlerapp.h"

#include "client/app/clientcore.h"
#include "client/app/queuewhois.h"
#include "client/app/quitsignals.h"
#include "client/hunts/huntscheduler.h"
#include "client/messages/messagelog.h"
#include "client/queue/downloadhandoff.h"
#include "client/queue/downloadqueue.h"
#include "client/queue/queuerunner.h"
#include "client/search/resultlistmodel.h"
#include "client/settings/clientsettings.h"
#include "client/settings/configstore.h"
#include "client/users/browselistmodel.h"
#include "client/users/filebrowser.h"
#include "client/users/whoisquery.h"
#include "common/outsidetext.h"

// Builds the client's logic objects, wires them together and forwards the start-up, saving and
// query steps to the one that does the work. The constructor creates them in order of dependence:
// the core first, then the hand-off and queue, then the run that uses both, then the hunts.
// Settings flow from the core into the run through applyQueueSettings(), and the run's log lines
// flow back into the core's log. loadFiles() must come before work that needs the stored settings
// or the queue.
TrawlerApp::TrawlerApp(const QString& appdir, QObject* parent)
    : QObject(parent), m_appdir(appdir), m_core(std::make_unique<ClientCore>(appdir)),
      m_handoff(std::make_unique<DownloadHandoff>(appdir)),
      m_queue(std::make_unique<DownloadQueue>(appdir, m_core->log()))
{
    // Every download, from whichever window, takes the other sources the list knows.
    m_handoff->moreSources = [this](const QByteArray& fileKey, const QByteArray& user,
                                    const QByteArray& server) {
        // Runs when the hand-off asks, so it sees the result list as it is then. The limit is one
        // below the maximum because the source the caller already has takes a place too.
        QList<DownloadSource> more;
        for (const ResultListModel::Source& source :
             m_core->results().otherSourcesFor(fileKey, user, server, kMaxDownloadSources - 1))
            more.append(DownloadSource::of(source.key, source.nick, source.server));
        return more;
    };

    // The run holds references to the queue and the hand-off, and its whois probe one to the core,
    // so all three must exist before it and outlive it.
    m_runner = std::make_unique<QueueRunner>(*m_queue, *m_handoff);
    m_runner->whoisProbe = queueWhoisProbe(*m_core);
    // The run follows the settings from the start: loading them signals only the keys
    // whose stored value differs from the default.
    applyQueueSettings();
    connect(&m_core->settings(), &ClientSettings::changed, this, &TrawlerApp::applyQueueSettings);
    // Completed entries leave the queue (and TRW.que) once the run is over.
    connect(m_runner.get(), &QueueRunner::finished, m_runner.get(), &QueueRunner::removeCompleted);
    // Control characters are escaped before the line reaches the log, since it can carry text that
    // came from other users or servers.
    connect(m_runner.get(), &QueueRunner::logLine, this, [this](const QByteArray& line) {
        m_core->log().addtomsgs(MessageLog::Plain, escapeControls(line));
    });

    // These are borrowed pointers. Every object behind them belongs to this class through a member
    // declared before m_hunts, so the scheduler is destroyed before them.
    HuntScheduler::Sources sources;
    sources.account = &m_core->trw1();
    sources.servers = &m_core->servers();
    sources.settings = &m_core->settings();
    sources.userSearch = &m_core->driver();
    sources.log = &m_core->log();
    sources.queue = m_queue.get();
    m_hunts = std::make_unique<HuntScheduler>(appdir, sources);
}

// Defined here, where the owned types are complete; the header only declares them forward, which
// is not enough for unique_ptr to delete them.
TrawlerApp::~TrawlerApp() = default;

void TrawlerApp::catchQuitSignals()
{
    // A repeated call keeps the first object; a second connection would send quitRequested() twice
    // per signal.
    if (m_quitSignals) return;
    m_quitSignals = std::make_unique<QuitSignals>();
    connect(m_quitSignals.get(), &QuitSignals::quitRequested, this, &TrawlerApp::quitRequested);
}

void TrawlerApp::loadLanguage()
{
    m_core->language().LNG_MOD();
}

void TrawlerApp::loadFiles()
{
    // resumeAtStart() has to come last. It needs the queue's entries, and load() changes settings
    // whose signal passes the download folder and the number of downloads to the run before
    // anything starts again.
    m_queue->lQuery_Click();
    m_core->load();
    // What a run of the last session (or an engine left running) finished is Done,
    // and what it had started runs again.
    m_runner->resumeAtStart();
}

void TrawlerApp::announce()
{
    // The banner goes first, so the notes about unusable server lines appear below it in the log.
    m_core->writeStartupBanner();
    m_core->logServerListNotes();
}

void TrawlerApp::startHunts()
{
    m_hunts->load();
}

void TrawlerApp::applyConnection()
{
    m_core->Apply();
}

void TrawlerApp::applyDirectory()
{
    m_core->applyDirectory();
}

bool TrawlerApp::saveEngineOptions()
{
    return m_core->saveEngineOptions();
}

bool TrawlerApp::saveAll(const ConfigValues& values, int screenHeight)
{
    return m_core->savealltoini(values, screenHeight);
}

void TrawlerApp::saveQueue()
{
    m_queue->sQuery_Click();
}

std::unique_ptr<FileBrowser> TrawlerApp::browseQuery(const QByteArray& user,
                                                     const QByteArray& server)
{
    auto browser = std::make_unique<FileBrowser>(user, server);
    // The main list's captions, which the language texts may have replaced.
    const ResultListModel& results = m_core->results();
    // The same column number is used for both lists, so the browse list's columns must keep the
    // order of the result list's first columns.
    for (int column = 0; column < BrowseListModel::ColumnCount; ++column)
        browser->list().setCaption(column, results.caption(column));
    return browser;
}

std::unique_ptr<WhoisQuery> TrawlerApp::whoisQuery(const QByteArray& user, const QByteArray& server)
{
    // The query is only created; the caller owns it and has to start it.
    return std::make_unique<WhoisQuery>(user, server);
}

void TrawlerApp::applyQueueSettings()
{
    // Both values are set again on each change signal, whichever setting changed, so this must
    // stay cheap and repeatable.
    const ConfigValues& config = m_core->config();
    m_runner->downloadFolder = DownloadFolder(config);
    m_runner->setDownloadsAtOnce(config.downloads);
}
