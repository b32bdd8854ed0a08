// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/queuewhois.h"

#include "client/app/clientcore.h"
#include "client/users/whoisquery.h"

#include <utility>

WhoisProbe queueWhoisProbe(std::function<UserSessionSettings()> account)
{
    return [account = std::move(account)](const QByteArray& user, const QByteArray& server,
                                          std::function<void(const WhoisAnswer&)> done) {
        auto whois = std::make_unique<WhoisQuery>(user, server);
        WhoisQuery* query = whois.get();
        // Once only: the record, then the disconnect, may each look like an answer.
        auto answer = std::make_shared<std::function<void(const WhoisAnswer&)>>(std::move(done));
        auto tell = [answer](const WhoisAnswer& a) {
            if (!*answer) return;
            const auto call = std::exchange(*answer, {});
            call(a);
        };
        QObject::connect(query, &WhoisQuery::fieldsChanged, query, [query, tell] {
            if (query->recordArrived()) tell({WhoisAnswer::Kind::Online, {}});
        });
        QObject::connect(query, &WhoisQuery::errorOccurred, query,
                         [query, tell](const QByteArray& text) {
                             if (query->recordArrived()) return;
                             if (text.contains("is not currently online"))
                                 tell({WhoisAnswer::Kind::Offline, text});
                             else
                                 tell({WhoisAnswer::Kind::Error, text});
                         });
        query->start(account());
        return std::unique_ptr<QObject>(std::move(whois));
    };
}

WhoisProbe queueWhoisProbe(const ClientCore& core)
{
    return queueWhoisProbe([&core] { return UserSessionSettings::fromConfig(core.config()); });
}
