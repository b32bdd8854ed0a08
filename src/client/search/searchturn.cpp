// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/search/searchturn.h"

#include "client/search/resultintake.h"
#include "client/search/searchform.h"
#include "client/search/searchwalk.h"
#include "client/servers/serverlist.h"
#include "client/settings/searchencoding.h"
#include "client/settings/searchoptions.h"
#include "common/textfields.h"
#include "protocol/trw.h"

#include <exception>
#include <utility>

namespace {

const QByteArray kGettingResults = QByteArrayLiteral("Getting search results...");
const QByteArray kRefusal = QByteArrayLiteral("TRW NOT ALLOWED");

// The refusal's reason: the text between the first and the second double quote, the rest
// of the line when the second is missing, nothing without a quote.
QByteArray refusalReason(const QByteArray& line)
{
    const qsizetype first = line.indexOf('"');
    if (first < 0) return {};
    const qsizetype second = line.indexOf('"', first + 1);
    return second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
}

} // namespace

SearchTurn::SearchTurn(SearchWalk& walk, trw* client, QObject* parent)
    : QObject(parent), m_walk(walk), m_trw(client)
{
    connect(&timeouttimer, &QTimer::timeout, this, &SearchTurn::onTick);
    if (!client) return;
    connect(client, &trw::NapsterConnecting, this, &SearchTurn::onConnecting);
    connect(client, &trw::NapsterConnected, this, &SearchTurn::onConnected);
    connect(client, &trw::NapsterDisConnected, this, &SearchTurn::onDisConnected);
    connect(client, &trw::NapsterConnectionError, this,
            [this](const QByteArray& error, qint32) { onConnectionError(error); });
    connect(client, &trw::NapsterSearchRespond, this, &SearchTurn::onSearchRespond);
    connect(client, &trw::NapsterSearchRespondEnd, this, &SearchTurn::onSearchRespondEnd);
    connect(client, &trw::NapsterReciveMotdLine, this, &SearchTurn::onMotdLine);
}

SearchTurn::~SearchTurn()
{
    timeouttimer.stop();
}

trw* SearchTurn::client() const
{
    return m_trw;
}

bool SearchTurn::moveAllowed(State from, State to)
{
    // Letting a server go (stop, pause, a new start) is possible from anywhere.
    if (to == State::Idle || from == to) return true;
    switch (from) {
    case State::Idle:
    case State::Finished:
    case State::Failed:
        return to == State::Scheduled;
    case State::Scheduled:
        return to == State::Dialing;
    case State::Dialing:
        return to == State::Connecting || to == State::Finished || to == State::Failed;
    case State::Connecting:
        // A server may end its answers before it acknowledges the login; a word list then
        // sends its next word on the same connection.
        return to == State::LoggedIn || to == State::Searching || to == State::Finished ||
               to == State::Failed;
    case State::LoggedIn:
    case State::Searching: // a word list sends its next word on the same connection
        return to == State::Searching || to == State::Finished || to == State::Failed;
    }
    return false;
}

// The one place the turn's state changes.
void SearchTurn::setState(State next)
{
    Q_ASSERT_X(moveAllowed(m_state, next), "SearchTurn::setState", "a move a turn does not make");
    m_state = next;
    if (!running()) timeouttimer.stop();
}

void SearchTurn::log(MessageLog::Kind kind, const QByteArray& text)
{
    m_walk.turnLog(*this, kind, text);
}

void SearchTurn::begin(int index, const QByteArray& row, quint64 startOrder, bool fromEventLoop)
{
    m_serverindex = index;
    m_row = row;
    m_startOrder = startOrder;
    const quint64 generation = ++m_generation;
    setState(State::Scheduled);
    const QByteArray text = "Connecting: " + row;
    m_walk.setStatus1(text);
    log(MessageLog::Status, text);
    if (!fromEventLoop) {
        connectNow();
        return;
    }
    // From inside a disconnection the next connect waits for the event loop, so a row of
    // servers that all fail at once cannot pile up calls on the stack.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation && m_state == State::Scheduled && m_walk.searching())
            connectNow();
    });
}

void SearchTurn::abandon()
{
    ++m_generation;
    wordsearch = false;
    setState(State::Idle);
}

void SearchTurn::connectNow()
{
    if (!m_trw) return;
    setState(State::Dialing);
    m_failurePending = false;
    m_loginAccepted = m_refused = m_timedOut = false;
    m_trw->Napster_Connect(TextBeforeColon(m_row), TextAfterColon(m_row));
}

void SearchTurn::onConnecting()
{
    // Only the connection this turn asked for starts it; a failed connect reports its
    // Connecting after its turn has already ended.
    if (m_state != State::Dialing) return;
    setState(State::Connecting);
    m_failurePending = false;
    timeouttimer.start(m_walk.timing().tickMs);
    m_timeoutcount = m_walk.timing().turnTicks;
    m_turnTicks = 0;
    m_oversized = 0;
    m_answered = false;
    m_wordindex = 0;
    m_searchword = m_walk.searchword();
    m_ignorewords = m_walk.ignorewords();
    m_walk.turnStarted(*this);
    log(MessageLog::Status, "Connected!");
    filesfromserver = 0;
    ignoredfromserver = 0;
    m_rowsOfThisSearch = 0;
}

void SearchTurn::onConnected()
{
    m_failurePending = false;
    if (!m_walk.searching() || m_state != State::Connecting) return;
    setState(State::LoggedIn);
    m_loginAccepted = true;
    m_walk.turnSearched(*this);
    sendSearch();
}

void SearchTurn::sendSearch()
{
    m_timeoutcount = m_walk.timing().turnTicks;
    m_rowsOfThisSearch = 0;
    const SearchForm& form = m_walk.form();
    if (form.method == SearchOptions::WordlistSearch) {
        m_wordindex = m_walk.showWord(m_wordindex);
        const QByteArrayList& words = m_walk.wordList();
        const QByteArray word = m_wordindex < words.size() ? words.at(m_wordindex) : QByteArray();
        QByteArray ignoreOnly;
        SearchWords(word, &m_searchword, &ignoreOnly);
        m_ignorewords = m_walk.joinIgnore(ignoreOnly);
        wordsearch = true;
    }
    setState(State::Searching);
    m_walk.setStatus1("Searching: " + m_row);
    log(MessageLog::Status, "Searching for: " + m_searchword);
    m_forms = SearchEncoding::wordForms(m_searchword, form.encoding);
    m_formIndex = 0;
    sendForm();
}

void SearchTurn::sendForm()
{
    m_timeoutcount = m_walk.timing().turnTicks;
    const SearchClauses c = BuildSearchClauses(m_walk.form());
    const QByteArray words = m_formIndex < m_forms.size() ? m_forms.at(m_formIndex) : QByteArray();
    if (m_trw) m_trw->Napster_Search(words, c.maxResults, c.lineSpeed, c.frequency, c.bitrate);
}

void SearchTurn::onSearchRespond(const SearchRespond& result)
{
    m_failurePending = false;
    if (!m_walk.searching()) {
        m_walk.setStatus1(kSearchComplete);
        return;
    }
    if (!running() || m_state == State::Dialing) return;
    if (m_state == State::Searching) m_answered = true;
    if (result.payloadSize > MaxResultPayload) {
        ++m_oversized;
        return;
    }
    ++filesfromserver;
    // An empty or broken answer is no sign of life: a server trickling those would
    // otherwise keep its turn for ever.
    if (resultParses(result)) m_timeoutcount = m_walk.timing().resultTicks;
    m_walk.setStatus1(kGettingResults);
    if (m_walk.takeResult(result, m_ignorewords, m_row, m_rowsOfThisSearch)) ++ignoredfromserver;
}

void SearchTurn::onSearchRespondEnd()
{
    m_failurePending = false;
    if (m_walk.searching()) {
        if (running() && m_state != State::Dialing) {
            if (m_state == State::Searching) m_answered = true;
            end(false, false);
        }
        return;
    }
    m_walk.answersEndedOutsideTurn(*this);
}

void SearchTurn::onMotdLine(const QByteArray& text)
{
    m_failurePending = false;
    if (!text.startsWith(kRefusal)) {
        if (!m_walk.noMotd()) log(MessageLog::Motd, text);
        return;
    }
    // The server refuses this client: the disconnection ends the turn.
    if (running()) m_refused = true;
    log(MessageLog::Status, refusalReason(text));
    if (m_trw) m_trw->Napster_DisConnect();
}

void SearchTurn::onConnectionError(const QByteArray& error)
{
    // A row that is no address fails in the connector with its bare error ("Type
    // mismatch"); the user is told which row and what is wrong with it instead.
    QByteArray line = error;
    if (m_state == State::Dialing) {
        if (const QByteArray problem = ServerList::addressProblem(m_row); !problem.isEmpty())
            line =
                "Server " + QByteArray::number(m_serverindex) + " of the server list: " + problem;
    }
    log(MessageLog::Error, line);
    if (!running()) return;
    // A failing connection's disconnection follows at once, before any other event; a
    // notice the server sent on a live connection does not, and the flag lapses.
    m_failurePending = true;
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation) m_failurePending = false;
    });
}

void SearchTurn::onDisConnected()
{
    const bool failed = std::exchange(m_failurePending, false);
    wordsearch = false;
    timeouttimer.stop();
    log(MessageLog::Status, "Disconnected!");
    m_walk.flushResults();
    if (!m_walk.searching()) return;
    // A connection whose turn is over already (it failed and reported twice, or closed
    // after its end of results) ends nothing more.
    if (!running()) return;
    end(true, failed);
}

void SearchTurn::onTick()
{
    if (m_state < State::Connecting || !running()) {
        timeouttimer.stop();
        return;
    }
    ++m_turnTicks;
    if (m_timeoutcount <= 0 || m_turnTicks >= m_walk.timing().turnLimitTicks) {
        wordsearch = false;
        timeouttimer.stop();
        m_timeoutcount = m_walk.timing().turnTicks;
        log(MessageLog::Status, "Timeout reached. Switching to next Server.");
        m_timedOut = true;
        // The turn ends through the disconnection.
        if (m_trw) m_trw->Napster_DisConnect();
    }
    m_timeoutcount -= 1;
}

void SearchTurn::end(bool connectionGone, bool failed)
{
    try {
        endSteps(connectionGone, failed);
    } catch (const std::exception& e) {
        log(MessageLog::Error, QByteArray("Crittical Error: ") + e.what());
        m_walk.haltWalk();
    }
}

void SearchTurn::endSteps(bool connectionGone, bool failed)
{
    m_walk.flushResults();

    // The same words in their next encoding: one search still, on the same login, with
    // the answers of both in one count and duplicates merged by the list's keys.
    if (!connectionGone && m_formIndex + 1 < m_forms.size()) {
        ++m_formIndex;
        sendForm();
        return;
    }

    if (wordsearch && m_walk.form().method == SearchOptions::WordlistSearch &&
        m_wordindex < m_walk.wordList().size() - 1) {
        ++m_wordindex;
        m_wordindex = m_walk.showWord(m_wordindex);
        log(MessageLog::Status, "Switching to next Word in Wordlist...");
        m_turnTicks = 0; // each word is a request of its own
        sendSearch();    // same connection, no new login
        return;
    }

    if (failed) filesfromserver = ignoredfromserver = 0;
    if (filesfromserver != 0) {
        QByteArray line = "Finished. " + QByteArray::number(filesfromserver) + " Files Recieved!";
        if (ignoredfromserver != 0)
            line += " From this files " + QByteArray::number(ignoredfromserver) +
                    " Files has been ignored";
        log(MessageLog::Status, line);
        filesfromserver = 0;
        ignoredfromserver = 0;
    }
    if (m_oversized != 0) {
        log(MessageLog::Status, "Dropped " + QByteArray::number(m_oversized) +
                                    " search results larger than " +
                                    QByteArray::number(MaxResultPayload) + " bytes.");
        m_oversized = 0;
    }
    const bool refused =
        m_refused || !m_loginAccepted || ((failed || connectionGone) && !m_timedOut);
    ++m_generation;
    setState(failed ? State::Failed : State::Finished);
    if (refused) m_walk.turnRefused(*this);
    m_walk.turnEnded(*this, connectionGone);
}
