// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/hunts/hunt.h"
#include "client/messages/messagelog.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverlist.h"
#include "protocol/trw.h"

#include <QByteArray>
#include <QObject>
#include <QSet>

#include <functional>
#include <vector>

class HuntRecord;

// What a hunt's walk takes from the client's settings when it begins.
struct HuntSettings
{
    QByteArray globalIgnore;
    bool nomotd = false;
    bool filesizeinbyte = false;
    int parallel = 1;
};

// One run of a hunt: a walk of its own over the server list, with its own protocol
// client, result buffer and list, so that the user's search and result list are never
// touched. The record says which servers it may take: none that refused or dropped the
// login less than an interval ago, and, unless asked for explicitly, none it searched
// less than an interval ago. The run notes in the record when it searched each server.
//
// A held run gives up its connections at once (the account may be logged in to a server
// only once at a time) and, resumed, goes on with the servers it has not searched yet.
class HuntRun : public QObject
{
    Q_OBJECT

public:
    HuntRun(const Hunt& hunt, HuntRecord& record, qint64 intervalMs, QObject* parent = nullptr);
    ~HuntRun() override;

    // The login and connection settings of `account`; the search settings of `settings`.
    void setAccount(const trw& account);
    void setSettings(const HuntSettings& settings);
    // The run's walk: tests shorten its countdowns.
    SearchDriver& driver() { return m_driver; }
    MessageLog& log() { return m_log; }
    ResultListModel& results() { return m_results; }
    const Hunt& hunt() const { return m_hunt; }
    // Milliseconds since the epoch; tests may move the clock.
    std::function<qint64()> clock;

    // Begins the walk over the servers of `rows` the record lets it take. Returns false,
    // with the reason in `problem`, when nothing can be searched for (no account, an
    // unreadable word list); otherwise finished() follows, at once from the event loop
    // when no server may be taken.
    bool start(const QList<ServerRow>& rows, bool explicitRun, QByteArray* problem);
    void hold();
    void resume();
    bool held() const { return m_held; }
    qint64 startedAt() const { return m_startedAt; }
    // Servers of the list it left out (searched or refused too recently).
    int passedOver() const { return m_passedOver; }

    // After finished(): the rows whose files the record had not reported, now reported
    // there, in list order. The run's list is empty afterwards.
    std::vector<ResultRow> takeNewRows();

Q_SIGNALS:
    // Every server it took had its turn.
    void finished();

private:
    bool beginWalk();
    void walkComplete();
    void finishSoon();
    qint64 now() const;

    Hunt m_hunt;
    HuntRecord& m_record;
    qint64 m_intervalMs;
    trw m_client;
    ServerList m_servers;
    ResultBuffer m_buffer;
    ResultListModel m_results;
    MessageLog m_log;
    SearchDriver m_driver;
    QList<ServerRow> m_planned; // the servers this run takes, in list order
    QSet<QByteArray> m_taken;   // searched or refused in this run
    QByteArray m_accountMissing;
    qint64 m_startedAt = 0;
    int m_passedOver = 0;
    bool m_held = false;
    bool m_walking = false;
    bool m_finished = false;
};
