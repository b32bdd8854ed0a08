// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

// What the download manager learns from an engine run without a window
// (`trwdownload --headless --status-lines`): its output split into lines, the "#TRW "
// status lines among them read, and the end judged.

// Splits an engine's output into lines with a bounded buffer: a line longer than
// kMaxLine keeps its first kMaxLine bytes, the rest up to its end is dropped.
class EngineLineSplitter
{
public:
    static constexpr qsizetype kMaxLine = 4096;

    // The lines completed by `bytes`, without their line end (LF or CR LF).
    QByteArrayList feed(QByteArrayView bytes);
    // The unfinished last line, if any, once the output has ended.
    QByteArrayList finish();

private:
    QByteArray m_partial;
    bool m_cut = false; // the current line passed kMaxLine: the rest of it is dropped
};

// One "#TRW " line.
struct EngineStatusLine
{
    enum class Kind
    {
        None, // a log line, or a status line that does not parse
        State,
        Progress,
        End,
    };
    Kind kind = Kind::None;
    QByteArray state;      // State and End: the attempt's state name
    qint64 bytes = 0;      // Progress
    qint64 size = 0;       // Progress
    bool complete = false; // End

    static EngineStatusLine parse(QByteArrayView line);
};

// Whether the engine, in the state named `state`, is in its exchange with the server
// (logging in, asking, waiting for the answer), when a second login of the same account
// would cut it off.
bool EngineStateHoldsServer(QByteArrayView state);

// The exit status of `trwdownload --headless` when the local file had the whole size
// already (the engine keeps the same number).
inline constexpr int kEngineAlreadyComplete = 3;
// The exit status when another engine downloads the same local file (one left running
// when the client quit, say).
inline constexpr int kEngineFileBusy = 4;

// How an engine run ended, for the queue.
struct EngineEnd
{
    enum class Verdict
    {
        Complete,
        MayPass,   // retried later
        Final,     // retrying would not help
        AskWhois,  // the server's refusal (206): offline user or file not shared; a whois tells
        Elsewhere, // another engine downloads the file: it is followed through the file
    };
    Verdict verdict = Verdict::MayPass;
    QByteArray reason; // for people: "User offline", "File not shared", ...

    // `exitCode` with `normalExit`; `log` holds the run's lines (status lines included).
    static EngineEnd judge(bool normalExit, int exitCode, const QByteArrayList& log);
};
