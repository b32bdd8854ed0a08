// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/queue/whoisprobe.h"
#include "client/users/usersession.h"

#include <QString>

#include <functional>

class ClientCore;

// The download manager's whois over the users' whois: it logs in with the account
// `account` gives at the moment it starts, so a changed account counts from the next one.
// With a `lockFolder` (the data folder), it waits for its turn at the server as the
// engines do, since its login ends any other session of the same account.
WhoisProbe queueWhoisProbe(std::function<UserSessionSettings()> account,
                           const QString& lockFolder = {});
// The same with the search account of the client's settings and its data folder.
WhoisProbe queueWhoisProbe(const ClientCore& core);
