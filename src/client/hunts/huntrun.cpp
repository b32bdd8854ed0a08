// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/hunts/huntrun.h"

#include "client/hunts/huntrecord.h"
#include "client/search/wordlist.h"
#include "client/settings/searchoptions.h"

#include <QDateTime>
#include <QFile>
#include <QTimer>

// Carries out one run of a hunt over a list of servers. start() prepares the driver and plans
// which servers are due, and beginWalk() hands over those not yet in m_taken. The driver's signals
// note each searched or refused server both in the record, for later runs, and in m_taken, for
// this one. hold() and resume() interrupt the walk and take it up again, and finished() is emitted
// once, from the event loop. The account must be set before start(), which refuses to run without
// a name and password.
HuntRun::HuntRun(const Hunt& hunt, HuntRecord& record, qint64 intervalMs, QObject* parent)
    : QObject(parent), m_hunt(hunt), m_record(record), m_intervalMs(intervalMs),
      m_driver(&m_client, &m_servers, &m_buffer, &m_results, &m_log)
{
    connect(&m_driver, &SearchDriver::serverSearched, this, [this](const QByteArray& row) {
        m_record.servers[row].searched = now();
        m_taken.insert(row);
    });
    connect(&m_driver, &SearchDriver::serverRefused, this, [this](const QByteArray& row) {
        // A server that refuses at 12:00 is left alone until 13:00 when the interval is an hour.
        m_record.servers[row].waitUntil = now() + m_intervalMs;
        m_taken.insert(row);
    });
    connect(&m_driver, &SearchDriver::accountMissing, this,
            [this](const QByteArray& message) { m_accountMissing = message; });
    connect(&m_driver, &SearchDriver::searchComplete, this, &HuntRun::walkComplete);
}

HuntRun::~HuntRun()
{
    if (m_walking) m_driver.stop();
}

qint64 HuntRun::now() const
{
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

void HuntRun::setAccount(const trw& account)
{
    m_client.setNapsterUsername(account.NapsterUsername());
    m_client.setNapsterPassword(account.NapsterPassword());
    m_client.setBehindaFirewall(account.BehindaFirewall());
    m_client.setUseSocks5(account.UseSocks5());
    m_client.setSocksHost(account.SocksHost());
    m_client.setSocksPort(account.SocksPort());
    m_client.setPort(account.Port());
    m_client.setNapsterVersionString(account.NapsterVersionString());
}

void HuntRun::setSettings(const HuntSettings& settings)
{
    m_driver.setGlobalIgnore(settings.globalIgnore);
    m_driver.setNoMotd(settings.nomotd);
    m_driver.setFileSizeInByte(settings.filesizeinbyte);
    m_driver.setParallel(settings.parallel);
}

bool HuntRun::start(const QList<ServerRow>& rows, bool explicitRun, QByteArray* problem)
{
    // One moment serves for the whole plan, so every server is judged against the same time.
    m_startedAt = now();
    // The method's presets come between the stored positions, as at the client's start.
    m_driver.setOptions(m_hunt.options);
    m_driver.setMethod(m_hunt.method);
    m_driver.setOptions(m_hunt.options);
    if (m_hunt.method == SearchOptions::WordlistSearch) {
        QByteArrayList words;
        QByteArray box;
        const QString path = QFile::decodeName(m_hunt.wordlist);
        // A list that was read but holds no words is a failure too; the loader's own message is
        // preferred when it gave one.
        if (!loadTwl(path, m_log, words, &box) || words.isEmpty()) {
            if (problem)
                *problem = box.isEmpty() ? "Could not read the word list " + m_hunt.wordlist : box;
            return false;
        }
        m_driver.setWordList(words);
    } else {
        m_driver.setSearchText(m_hunt.text);
    }
    if (m_client.NapsterUsername().isEmpty() || m_client.NapsterPassword().isEmpty()) {
        if (problem) *problem = "Error no Username or Password Configurated!";
        return false;
    }

    QSet<QByteArray> seen;
    for (const ServerRow& row : rows) {
        if (seen.contains(row.address)) continue; // one turn per server and run
        seen.insert(row.address);
        const auto known = m_record.servers.constFind(row.address);
        if (known != m_record.servers.cend()) {
            const bool waiting = known->waitUntil > m_startedAt;
            // With an hour's interval and a start at 12:00, a server searched at 11:30 is passed
            // over and one searched at 11:00 is due again. An explicit run ignores this, but not
            // the wait after a refusal.
            const bool recent =
                !explicitRun && known->searched > 0 && known->searched + m_intervalMs > m_startedAt;
            if (waiting || recent) {
                ++m_passedOver;
                continue;
            }
        }
        m_planned.append(row);
    }
    // When every server was passed over the run still starts successfully, and finished() follows
    // without a walk.
    if (!beginWalk()) {
        if (problem)
            *problem = m_accountMissing.isEmpty() ? "The walk did not start." : m_accountMissing;
        return false;
    }
    return true;
}

bool HuntRun::beginWalk()
{
    QList<ServerRow> remaining;
    for (const ServerRow& row : m_planned)
        if (!m_taken.contains(row.address)) remaining.append(row);
    if (remaining.isEmpty()) {
        finishSoon();
        return true;
    }
    m_servers.setRows(remaining);
    // Set before the driver starts, because a walk can complete inside that call. Set afterwards,
    // it would undo what walkComplete() had cleared, and the run would never finish.
    m_walking = true;
    const bool started =
        m_hunt.method == SearchOptions::WordlistSearch ? m_driver.go() : m_driver.start();
    if (!started) m_walking = false;
    return started;
}

void HuntRun::walkComplete()
{
    m_walking = false;
    finishSoon();
}

// Always from the event loop: a walk whose servers all fail at once completes inside
// its own start, and the owner may delete the run in its report.
void HuntRun::finishSoon()
{
    QTimer::singleShot(0, this, [this] {
        // The state is looked at when the timer fires, since hold() may have come in between.
        // Several calls may be queued; m_finished lets only the first one report.
        if (m_held || m_walking || m_finished) return;
        m_finished = true;
        Q_EMIT finished();
    });
}

void HuntRun::hold()
{
    if (m_held) return;
    // Set before the driver is stopped, so that neither a completion already queued nor one
    // reported during the stop can finish a held run.
    m_held = true;
    if (m_walking) {
        m_walking = false;
        m_driver.stop();
    }
}

void HuntRun::resume()
{
    if (!m_held) return;
    m_held = false;
    // A server whose search went out was searched: it is not searched again in this run.
    if (!beginWalk()) finishSoon();
}

std::vector<ResultRow> HuntRun::takeNewRows()
{
    std::vector<ResultRow> rows = m_results.releaseRows();
    std::vector<ResultRow> fresh;
    for (ResultRow& row : rows)
        if (m_record.markReported(row.text(ResultRow::Key))) fresh.push_back(std::move(row));
    return fresh;
}
