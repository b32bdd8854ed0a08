// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/queue/enginereport.h"

#include <QList>

#include <utility>

// Turns the raw output and the exit status of one engine run into a verdict for the queue. Output
// comes in chunks cut at any point, so the splitter keeps the unfinished line between calls and
// hands out only whole lines until finish() gives up the rest. EngineStatusLine::parse() then
// picks the "#TRW " lines out of the log lines, and EngineEnd::judge() goes over the collected log
// once the run has ended. A splitter holds the state of one stream, so each run needs its own.
QByteArrayList EngineLineSplitter::feed(QByteArrayView bytes)
{
    QByteArrayList lines;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView piece = end < 0 ? bytes : bytes.first(end);
        if (!m_cut) {
            // Never below 0, since m_partial stops growing at kMaxLine. With 4090 bytes held, a
            // piece of 6 is taken whole; a piece of 7 is cut to 6 and sets m_cut.
            const qsizetype room = kMaxLine - m_partial.size();
            if (piece.size() > room) {
                m_partial.append(piece.first(room));
                m_cut = true;
            } else {
                m_partial.append(piece);
            }
        }
        // No line end yet: what was kept waits in m_partial for the next chunk.
        if (end < 0) break;
        // Looked at only once the LF has come, so a CR LF split over two chunks still counts as
        // one line end.
        if (m_partial.endsWith('\r')) m_partial.chop(1);
        lines.append(std::exchange(m_partial, {}));
        m_cut = false;
        bytes = bytes.sliced(end + 1);
    }
    return lines;
}

QByteArrayList EngineLineSplitter::finish()
{
    // Taking the text out below empties m_partial, so a second call returns nothing.
    if (m_partial.isEmpty()) return {};
    m_cut = false;
    return {std::exchange(m_partial, {})};
}

namespace {

bool readCount(QByteArrayView text, qint64* value)
{
    // 18 digits always fit a qint64, whose largest value has 19, so the conversion cannot
    // overflow.
    if (text.isEmpty() || text.size() > 18) return false;
    // Digits only: toLongLong() alone would also take a sign or blanks around the number.
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

} // namespace

EngineStatusLine EngineStatusLine::parse(QByteArrayView line)
{
    EngineStatusLine status;
    if (!line.startsWith("#TRW ")) return status;
    // Split by hand: a view has no split of its own.
    QList<QByteArrayView> words;
    QByteArrayView rest = line.sliced(5);
    // Every single blank ends a word, so two in a row give an empty word and change the count.
    // "progress 512 2048" gives three words, "state A B" three as well, which fits no form and
    // stays None.
    for (qsizetype blank = rest.indexOf(' '); blank >= 0; blank = rest.indexOf(' ')) {
        words.append(rest.first(blank));
        rest = rest.sliced(blank + 1);
    }
    words.append(rest);
    if (words.size() == 2 && words[0] == "state" && !words[1].isEmpty()) {
        status.kind = Kind::State;
        status.state = words[1].toByteArray();
    } else if (words.size() == 3 && words[0] == "progress") {
        qint64 bytes = 0;
        qint64 size = 0;
        // The fields are set only when both numbers are good, so a line that fails here leaves
        // kind None with both counts 0.
        if (readCount(words[1], &bytes) && readCount(words[2], &size) && bytes <= size) {
            status.kind = Kind::Progress;
            status.bytes = bytes;
            status.size = size;
        }
    } else if (words.size() == 3 && words[0] == "end" &&
               (words[1] == "complete" || words[1] == "failed") && !words[2].isEmpty()) {
        status.kind = Kind::End;
        status.complete = words[1] == "complete";
        status.state = words[2].toByteArray();
    }
    return status;
}

// The runner passes the result on as hold or release, so a state name not listed here, an unknown
// one included, releases the server.
bool EngineStateHoldsServer(QByteArrayView state)
{
    return state == "NotStarted" || state == "Starting" || state == "NextSource" ||
           state == "Connecting" || state == "Requested" || state == "AltRequested";
}

namespace {

using Verdict = EngineEnd::Verdict;

// One row of the table that judge() searches: a text to find in the log and what finding it means.
struct Sign
{
    const char* text; // the log line, or its start when `prefix`
    bool prefix;
    Verdict verdict;
    const char* reason;
};

// The engine's own lines that tell why a run ended, most telling first.
constexpr Sign kSigns[] = {
    {"File already exists - But have the same Size - Cancel Download!", false, Verdict::Complete,
     ""},
    {"Download not Accepted (User Offline?)", false, Verdict::AskWhois,
     "User offline or file not shared"},
    {"Download not Accepted (Querylimit reached)", false, Verdict::MayPass, "Remote queue full"},
    {"FILE NOT SHARED", false, Verdict::Final, "File not shared (the user's client says so)"},
    {"Wrong Offset - Ignoring Download", false, Verdict::Final,
     "Different file (the local part does not match)"},
    {"File already exists - Local File is Bigger - Cancel Download!", false, Verdict::Final,
     "Different file (the local file is bigger)"},
    {"Can not write to ", true, Verdict::Final, "Folder cannot be written"},
    {"Invalid TRW Download File", true, Verdict::Final, "Unusable download-information file"},
    {"Refusing local file name ", true, Verdict::Final, "Unusable local file name"},
    {"Sorry other Side is behind a Firewall,", false, Verdict::Final,
     "Both sides behind a firewall"},
    {"Giving up after ", true, Verdict::MayPass, "Server unreachable"},
    {"Download not Accepted (Connection to the Server lost)", false, Verdict::MayPass,
     "Server unreachable"},
    {"No progress for ", true, Verdict::MayPass, "Peer silent"},
    {"Could not connect to Client within ", true, Verdict::MayPass, "Peer silent"},
    {"No data from Client for ", true, Verdict::MayPass, "Peer silent"},
    {"INVALID REQUEST", false, Verdict::MayPass, "Peer refused the request"},
    {"Transfer Error!", false, Verdict::MayPass, "Transfer broke off"},
};

} // namespace

EngineEnd EngineEnd::judge(bool normalExit, int exitCode, const QByteArrayList& log)
{
    QByteArray endState;
    bool endComplete = false;
    for (const QByteArray& line : log) {
        const EngineStatusLine status = EngineStatusLine::parse(line);
        if (status.kind != EngineStatusLine::Kind::End) continue;
        // A later end line overwrites an earlier one, so the last one counts.
        endState = status.state;
        endComplete = status.complete;
    }
    // Only the exit status says complete: a line could come from elsewhere. Status 3 is a
    // local file that had the whole size already.
    if (normalExit && exitCode == 0 && (endComplete || endState.isEmpty()))
        return {Verdict::Complete, {}};
    if (normalExit && exitCode == kEngineAlreadyComplete) return {Verdict::Complete, {}};
    if (normalExit && exitCode == kEngineFileBusy)
        return {Verdict::Elsewhere, "downloading in an engine started before"};
    // The table is the outer loop, so the order of the signs decides and not the order of the log:
    // with "Transfer Error!" logged before "FILE NOT SHARED", the latter still wins and the
    // verdict is Final.
    for (const Sign& sign : kSigns) {
        for (const QByteArray& line : log) {
            const bool match = sign.prefix ? line.startsWith(sign.text) : line == sign.text;
            if (!match) continue;
            QByteArray reason = sign.reason;
            // The prefix signs end in a part that varies, such as a folder, so the user gets the
            // whole line behind the reason.
            if (sign.prefix && sign.verdict == Verdict::Final) reason += ": " + line;
            return {sign.verdict, reason};
        }
    }
    // Asked only after the signs, so a run that crashed after logging a known line still gets that
    // line's reason.
    if (!normalExit) return {Verdict::MayPass, "The engine ended unexpectedly"};
    // A start-up check refused the settings or the account: the user has to mend them.
    if (endState == "Cancelled") {
        QByteArray reason = "The engine refused to start";
        // Searched from the end for the last line that is neither empty nor a status line, as the
        // nearest thing to an explanation.
        for (auto line = log.crbegin(); line != log.crend(); ++line) {
            if (line->startsWith("#TRW ") || line->isEmpty()) continue;
            reason += ": " + *line;
            break;
        }
        return {Verdict::Final, reason};
    }
    return {Verdict::MayPass, "The engine ended without a reason"};
}
