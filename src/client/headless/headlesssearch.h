// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdio>

class ClientCore;

// `trw --search`: the search walk of the window without windows, over the saved server
// list and options. Log lines go to `err` as the message log shows them, the result
// rows to `out` as tab-separated columns once the walk is complete.
class HeadlessSearch : public QObject
{
    Q_OBJECT

public:
    enum ExitCode
    {
        Completed = 0,
        NotStarted = 1, // nothing to search, no servers, no account, a bad word list
        NoAnswer = 1,   // the walk ended without a single server answering the search
        UsageError = 2,
    };

    HeadlessSearch(ClientCore& core, std::FILE* out, std::FILE* err, QObject* parent = nullptr);

    // "normal", "wordlist", "wrapster" or "video" (also the method's own entry text);
    // -1 for anything else.
    static int methodFromName(const QString& name);

    // Loads the configuration and starts the walk, `parallel` servers at once (0: the
    // stored setting). Returns false (with the reason on `err`) when nothing was
    // started; otherwise finished() follows.
    bool start(const QByteArray& text, int method, const QString& wordlist, int parallel = 0);

Q_SIGNALS:
    void finished(int exitCode);

private:
    void printResults();

    ClientCore& m_core;
    std::FILE* m_out;
    std::FILE* m_err;
    QByteArray m_lastLogged;
};
