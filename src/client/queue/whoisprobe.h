// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

// What a whois told the queue about the user of a refused download.
struct WhoisAnswer
{
    enum class Kind
    {
        Online,  // the record arrived
        Offline, // the server says the user is not currently online
        Error,   // any other failure: `text` says which
    };
    Kind kind = Kind::Error;
    QByteArray text;
};

// Starts a whois of `user` on `server` and calls `done` once with its answer, unless the
// returned object is deleted first, which ends the whois. The caller who builds it knows
// the account to log in with; the queue only needs the answer.
using WhoisProbe =
    std::function<std::unique_ptr<QObject>(const QByteArray& user, const QByteArray& server,
                                           std::function<void(const WhoisAnswer&)> done)>;
