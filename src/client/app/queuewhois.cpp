// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/queuewhois.h"

#include "client/app/clientcore.h"
#include "client/users/whoisquery.h"
#include "common/exchangelock.h"
#include "common/locknames.h"

#include <memory>
#include <utility>

namespace {

// One whois for the queue: it waits for its turn at the server as the engines do (the
// whois logs in with the same account), then asks, and answers once.
class QueueWhois : public QObject
{
public:
    // `done` is moved in and called at most once, through tell(); the query is not created until
    // ask(), so nothing is sent before start().
    QueueWhois(const QByteArray& user, const QByteArray& server,
               std::function<void(const WhoisAnswer&)> done)
        : m_user(user), m_server(server), m_done(std::move(done))
    {
    }

    // Without a lock folder the query starts within this call. With one, ask() runs when the lock
    // signals that it was acquired, so the account is kept in a member to outlast the wait.
    void start(const UserSessionSettings& account, const QString& lockFolder)
    {
        m_account = account;
        if (lockFolder.isEmpty()) {
            ask();
            return;
        }
        // Connected before acquire(), so a signal sent during that call would still reach ask().
        connect(&m_lock, &ExchangeLock::acquired, this, &QueueWhois::ask);
        m_lock.acquire(LoginLockPath(lockFolder, m_server));
    }

private:
    void ask()
    {
        m_query = std::make_unique<WhoisQuery>(m_user, m_server);
        WhoisQuery* query = m_query.get();
        // Fields can change before the record is there, so a change counts as Online only once
        // recordArrived() is true.
        connect(query, &WhoisQuery::fieldsChanged, this, [this, query] {
            if (query->recordArrived()) tell({WhoisAnswer::Kind::Online, {}});
        });
        connect(query, &WhoisQuery::errorOccurred, this, [this, query](const QByteArray& text) {
            // An error after the record, such as the closing of the connection, must not turn an
            // Online answer into a failure.
            if (query->recordArrived()) return;
            if (text.contains("is not currently online"))
                tell({WhoisAnswer::Kind::Offline, text});
            else
                tell({WhoisAnswer::Kind::Error, text});
        });
        query->start(m_account);
    }

    // Once only: the record, then the disconnect, may each look like an answer.
    void tell(const WhoisAnswer& answer)
    {
        // Released before `done` runs, so the next one waiting for this server does not wait for
        // the callback as well.
        m_lock.release();
        if (!m_done) return;
        // Emptying m_done first makes a second answer stop at the check above, and the local copy
        // stays valid even if the callback destroys this object.
        const auto done = std::exchange(m_done, {});
        done(answer);
    }

    QByteArray m_user;
    QByteArray m_server;
    std::function<void(const WhoisAnswer&)> m_done;
    UserSessionSettings m_account;
    ExchangeLock m_lock;
    // Declared after m_lock, so it is destroyed before the lock object.
    std::unique_ptr<WhoisQuery> m_query;
};

} // namespace

WhoisProbe queueWhoisProbe(std::function<UserSessionSettings()> account, const QString& lockFolder)
{
    return [account = std::move(account),
            lockFolder](const QByteArray& user, const QByteArray& server,
                        std::function<void(const WhoisAnswer&)> done) -> std::unique_ptr<QObject> {
        auto whois = std::make_unique<QueueWhois>(user, server, std::move(done));
        // account() is read here, when the probe is called; a change made while this whois waits
        // for the lock does not reach it.
        whois->start(account(), lockFolder);
        return whois;
    };
}

WhoisProbe queueWhoisProbe(const ClientCore& core)
{
    // The probe keeps a reference to `core`, which must outlive it; the data folder is copied.
    return queueWhoisProbe([&core] { return UserSessionSettings::fromConfig(core.config()); },
                           core.appdir());
}
