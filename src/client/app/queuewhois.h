// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/queue/whoisprobe.h"
#include "client/users/usersession.h"

#include <functional>

class ClientCore;

// The download manager's whois over the users' whois: it logs in with the account
// `account` gives at the moment it starts, so a changed account counts from the next one.
WhoisProbe queueWhoisProbe(std::function<UserSessionSettings()> account);
// The same with the search account of the client's settings.
WhoisProbe queueWhoisProbe(const ClientCore& core);
