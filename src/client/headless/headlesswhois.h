// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/users/usersession.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

class WhoisQuery;

// `trw --whois NICK --server HOST:PORT`: a whois window's exchange without a window. On
// `out` the ten fields as "Caption<TAB>value" lines in the window's order, once the ping
// is shown or given up; errors go to `err`. Exit 0 when the record arrived, 1 on an
// error before it (a server that says the user does not exist included) or when nothing
// moved forward within the timeout.
class HeadlessWhois : public QObject
{
    Q_OBJECT

public:
    enum ExitCode
    {
        Completed = 0,
        Failed = 1,
    };

    // `query` is the application's, for the nick and server of the command line.
    HeadlessWhois(std::unique_ptr<WhoisQuery> query, std::FILE* out, std::FILE* err,
                  QObject* parent = nullptr);
    ~HeadlessWhois() override;

    std::chrono::milliseconds timeout{std::chrono::seconds(60)};

    // Starts the exchange; finished() follows, never from inside this call.
    void start(const UserSessionSettings& settings);

    WhoisQuery& query() { return *m_query; }

Q_SIGNALS:
    void finished(int exitCode);

private:
    void printFields();
    void end(int exitCode);

    std::unique_ptr<WhoisQuery> m_query;
    std::FILE* m_out;
    std::FILE* m_err;
    QTimer m_deadline;
    bool m_ended = false;
};
