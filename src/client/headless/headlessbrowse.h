// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/users/usersession.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

class FileBrowser;

// `trw --browse NICK --server HOST:PORT`: a browser window's exchange without a window.
// The status texts go to `err` as they change; at the end of the list a header line and
// one tab-separated row per file go to `out`. The timeout runs from the start and
// restarts whenever the exchange moves forward, so a server that keeps quiet, never
// ends the list or floods rows of other nicks ends the run all the same.
class HeadlessBrowse : public QObject
{
    Q_OBJECT

public:
    enum ExitCode
    {
        Completed = 0,
        Failed = 1, // connection or login error, or no answer within the timeout
    };

    // `browser` is the application's, for the nick and server of the command line.
    HeadlessBrowse(std::unique_ptr<FileBrowser> browser, std::FILE* out, std::FILE* err,
                   QObject* parent = nullptr);
    ~HeadlessBrowse() override;

    std::chrono::milliseconds timeout{std::chrono::seconds(60)};

    // Starts the exchange; finished() follows, never from inside this call.
    void start(const UserSessionSettings& settings);

Q_SIGNALS:
    void finished(int exitCode);

private:
    void end(int exitCode);

    std::unique_ptr<FileBrowser> m_browser;
    std::FILE* m_out;
    std::FILE* m_err;
    QTimer m_deadline;
    bool m_ended = false;
};
