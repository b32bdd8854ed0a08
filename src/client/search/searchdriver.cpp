#include "client/search/searchdriver.h"

#include "client/messages/messagelog.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchoptions.h"
#include "client/servers/serverlist.h"
#include "client/settings/clientsettings.h"
#include "common/textfields.h"
#include "protocol/trw.h"

#include <exception>
#include <utility>

namespace {

const QByteArray kAccountMissing = QByteArrayLiteral("Error no Username or Password Configurated!");
const QByteArray kSearchComplete = QByteArrayLiteral("Search Complete!");
const QByteArray kGettingResults = QByteArrayLiteral("Getting search results...");
const QByteArray kRefusal = QByteArrayLiteral("TRW NOT ALLOWED");

QByteArray joinIgnore(const QByteArray& ignoreOnly, const QByteArray& glignoreword)
{
    return ignoreOnly.isEmpty() ? glignoreword : ignoreOnly + ' ' + glignoreword;
}

// The refusal's reason: the text between the first and the second double quote, the rest
// of the line when the second is missing, nothing without a quote.
QByteArray refusalReason(const QByteArray& line)
{
    const qsizetype first = line.indexOf('"');
    if (first < 0) return {};
    const qsizetype second = line.indexOf('"', first + 1);
    return second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
}

// The method's rule from the settings, applied to the form's option positions.
void applyMethodPresets(SearchForm& f, int method)
{
    SearchOptionPositions p = f.positions();
    f.bitrateFrequencyEnabled = ClientSettings::applyMethodPresets(method, p);
    f.compare2 = p.compare2;
    f.br = p.br;
    f.compare3 = p.compare3;
    f.fre = p.fre;
}

} // namespace

SearchDriver::SearchDriver(trw* client, ServerList* servers, ResultBuffer* buffer,
                           ResultListModel* results, MessageLog* log, QObject* parent)
    : QObject(parent), m_trw(client), m_servers(servers), m_buffer(buffer), m_results(results),
      m_log(log)
{
    connect(&timeouttimer, &QTimer::timeout, this, &SearchDriver::onTick);
    if (client) {
        connect(client, &trw::NapsterConnecting, this, &SearchDriver::onConnecting);
        connect(client, &trw::NapsterConnected, this, &SearchDriver::onConnected);
        connect(client, &trw::NapsterDisConnected, this, &SearchDriver::onDisConnected);
        connect(client, &trw::NapsterConnectionError, this,
                [this](const QByteArray& error, qint32) { onConnectionError(error); });
        connect(client, &trw::NapsterSearchRespond, this, &SearchDriver::onSearchRespond);
        connect(client, &trw::NapsterSearchRespondEnd, this, &SearchDriver::onSearchRespondEnd);
        connect(client, &trw::NapsterReciveMotdLine, this, &SearchDriver::onMotdLine);
    }
    if (buffer)
        connect(buffer, &ResultBuffer::emptyDisplayName, this, &SearchDriver::emptyDisplayName);
    if (results) {
        connect(results, &ResultListModel::filesFound, this, [this](const QByteArray& text) {
            m_status2 = text;
            Q_EMIT status2Changed(text);
        });
    }
    m_lastControls = controls();
}

SearchDriver::~SearchDriver()
{
    timeouttimer.stop();
}

// --- the form ---

void SearchDriver::setSearchText(const QByteArray& text)
{
    // A box holding nothing but a line end is emptied.
    setSearchBox(text == "\r\n" ? QByteArray() : text, m_form.searchBoxEnabled);
}

void SearchDriver::setOptions(const SearchOptionPositions& p)
{
    SearchForm f = m_form;
    f.maxresult = p.maxresult;
    f.compare1 = p.compare1;
    f.speed = p.speed;
    // The Wrapster and Video/Picture presets stay while their method is selected.
    if (f.bitrateFrequencyEnabled) {
        f.compare2 = p.compare2;
        f.br = p.br;
        f.compare3 = p.compare3;
        f.fre = p.fre;
    }
    if (f == m_form) return;
    m_form = f;
    Q_EMIT formChanged();
}

void SearchDriver::setMethod(int position)
{
    if (position < 0 || position >= SearchOptions::methods().size()) return;
    // While the word list owns the box it holds no free text worth keeping.
    const bool boxHoldsFreeText = m_form.searchBoxEnabled;
    if (savedsearchtext.isEmpty() && boxHoldsFreeText) savedsearchtext = m_form.searchText;

    SearchForm f = m_form;
    f.method = position;
    switch (position) {
    case SearchOptions::NormalSearch:
        f.searchText = savedsearchtext;
        f.searchBoxEnabled = true;
        break;
    case SearchOptions::WordlistSearch:
        if (boxHoldsFreeText) savedsearchtext = m_form.searchText;
        if (m_curword.isEmpty()) {
            m_curword = noWordlistText;
            Q_EMIT wordDisplayChanged(m_curword, m_nextword);
        }
        f.searchText = wordlistLabel + " < " + m_curword + " > ";
        f.searchBoxEnabled = false;
        break;
    case SearchOptions::WrapsterSearch:
    case SearchOptions::VideoSearch:
        // Both presets replace the user's own bitrate and frequency, which are kept.
        if (m_form.bitrateFrequencyEnabled) m_ownBitrateFrequency = m_form;
        f.searchText = savedsearchtext;
        f.searchBoxEnabled = true;
        break;
    }
    applyMethodPresets(f, position);
    if (f != m_form) {
        m_form = f;
        Q_EMIT formChanged();
    }
    notifyControls();
}

SearchForm SearchDriver::ownOptions() const
{
    SearchForm f = m_form;
    if (!f.bitrateFrequencyEnabled) {
        f.compare2 = m_ownBitrateFrequency.compare2;
        f.br = m_ownBitrateFrequency.br;
        f.compare3 = m_ownBitrateFrequency.compare3;
        f.fre = m_ownBitrateFrequency.fre;
    }
    return f;
}

SearchControls SearchDriver::controls() const
{
    SearchControls c;
    c.startSearch = m_form.searchBoxEnabled;
    c.pausedPicture = m_searchinpause;
    if (m_searching) {
        c.wordlistButton = false;
        c.stopSearch = c.nextServer = c.pauseButton = true;
        c.methodSwitch = false;
    } else {
        c.wordlistButton = m_form.method == SearchOptions::WordlistSearch;
        c.pauseButton = m_searchinpause;
        c.stopSearch = c.nextServer = false;
        c.methodSwitch = true;
    }
    return c;
}

void SearchDriver::notifyControls()
{
    const SearchControls c = controls();
    if (c == m_lastControls) return;
    m_lastControls = c;
    Q_EMIT controlsChanged();
}

void SearchDriver::setSearchBox(const QByteArray& text, bool enabled)
{
    if (m_form.searchText == text && m_form.searchBoxEnabled == enabled) return;
    m_form.searchText = text;
    m_form.searchBoxEnabled = enabled;
    Q_EMIT formChanged();
    notifyControls();
}

// --- word list ---

void SearchDriver::setWordList(const QByteArrayList& entries)
{
    m_words = entries;
}

void SearchDriver::refreshWordDisplay()
{
    const int count = int(m_words.size());
    if (m_wordindex <= 0) m_wordindex = 0;
    // An empty list keeps position 0 rather than pointing before its start.
    if (m_wordindex >= count - 1) m_wordindex = qMax(0, count - 1);
    m_curword = m_wordindex < count ? m_words.at(m_wordindex) : QByteArray();
    m_nextword = m_wordindex + 1 < count ? m_words.at(m_wordindex + 1) : QByteArray();
    Q_EMIT wordDisplayChanged(m_curword, m_nextword);
    // In the other methods the box holds the user's own text, which Enter would search:
    // a list loaded while the panel stays open behind them must not overwrite it.
    if (m_form.method == SearchOptions::WordlistSearch)
        setSearchBox(wordlistLabel + " < " + m_curword + " >", m_form.searchBoxEnabled);
}

// --- splitting and clauses ---

void SearchDriver::makeword(const QByteArray& text, QByteArray* searchword, QByteArray* ignoreOnly)
{
    QByteArray words = text;
    QByteArray ignore;
    if (text.size() > 4) {
        for (qsizetype i = 0; i + 2 < text.size(); ++i) {
            if (text.at(i) == ' ' && text.at(i + 1) == '-' && text.at(i + 2) != ' ') {
                words = text.left(i);
                ignore = text.mid(i + 2);
                break;
            }
        }
    }
    if (searchword) *searchword = words;
    if (ignoreOnly) *ignoreOnly = ignore;
}

SearchDriver::Clauses SearchDriver::buildClauses(const SearchForm& form)
{
    using namespace SearchOptions;
    Clauses c;
    c.maxResults = "MAX_RESULTS " + entry(maxresult(), form.maxresult);

    const QByteArray compare1 = entry(compare(), form.compare1);
    const QByteArray speedName = entry(speed(), form.speed);
    if (!compare1.isEmpty() && !speedName.isEmpty())
        c.lineSpeed = " LINESPEED \"" + compare1 + "\" " + QByteArray::number(form.speed - 1);

    const QByteArray compare2 = entry(compare(), form.compare2);
    const QByteArray bitrateName = entry(bitrate(), form.br);
    if (!compare2.isEmpty() && !bitrateName.isEmpty())
        c.bitrate = " BITRATE \"" + compare2 + "\" \"" + bitrateName.chopped(5) + '"';

    const QByteArray compare3 = entry(compare(), form.compare3);
    const QByteArray frequencyName = entry(frequency(), form.fre);
    if (!compare3.isEmpty() && !frequencyName.isEmpty())
        c.frequency = " FREQ \"" + compare3 + "\" \"" + frequencyName.chopped(3) + '"';
    return c;
}

// --- actions ---

bool SearchDriver::accountConfigured()
{
    if (m_trw && !m_trw->NapsterUsername().isEmpty() && !m_trw->NapsterPassword().isEmpty())
        return true;
    Q_EMIT accountMissing(kAccountMissing);
    return false;
}

void SearchDriver::beginWalk()
{
    m_serverindex = 1;
    m_searching = true;
    m_searchinpause = false;
    ++m_generation;
    notifyControls();
}

bool SearchDriver::start()
{
    const QByteArray text = m_form.searchText;
    if (text == "\r\n") {
        setSearchText({});
        return false;
    }
    if (text.isEmpty() || serverCount() == 0) return false;
    if (!accountConfigured()) return false;

    QByteArray ignoreOnly;
    makeword(text, &m_searchword, &ignoreOnly);
    m_ignorewords = joinIgnore(ignoreOnly, m_glignoreword);
    beginWalk();
    announceConnecting();
    connectCurrent();
    Q_EMIT searchTextUsed(text);
    return true;
}

bool SearchDriver::go()
{
    if (serverCount() == 0 || m_words.isEmpty()) return false;
    if (!accountConfigured()) return false;

    // The panel stays open when the method is changed behind it; only the word-list
    // method searches the entries, so "Go" selects it rather than searching the last
    // free text (or nothing) once per server.
    if (m_form.method != SearchOptions::WordlistSearch) setMethod(SearchOptions::WordlistSearch);

    m_wordindex = 0;
    refreshWordDisplay();
    beginWalk();
    wordsearch = true;
    announceConnecting();
    connectCurrent();
    return true;
}

void SearchDriver::stop()
{
    setStatus1("Search Stopped!");
    m_searching = false;
    m_turn = Turn::None;
    ++m_generation;
    notifyControls();
    if (m_trw) m_trw->Napster_DisConnect();
}

void SearchDriver::next()
{
    if (!m_searching || m_serverindex > serverCount()) {
        setStatus1(kSearchComplete);
        if (m_results) {
            m_status2 = QByteArray::number(m_results->rowCount()) + " Files found!";
            Q_EMIT status2Changed(m_status2);
        }
        return;
    }
    // The turn ends through the disconnection.
    if (m_trw) m_trw->Napster_DisConnect();
}

void SearchDriver::pause()
{
    if (!m_searchinpause) {
        if (!m_searching) return; // nothing runs that could be paused
        setStatus1("Search Paused");
        m_searching = false;
        m_turn = Turn::None;
        ++m_generation;
        // Flushes the buffer but ends no turn: serverindex still names this server.
        if (m_trw) m_trw->Napster_DisConnect();
        m_searchinpause = true;
        notifyControls();
        return;
    }
    m_searchinpause = false;
    m_searching = true;
    ++m_generation;
    notifyControls();
    if (m_serverindex > serverCount()) {
        // The list shrank while paused: nothing is left to visit.
        completeWalk();
        return;
    }
    announceConnecting();
    connectCurrent();
}

// --- the walk ---

int SearchDriver::serverCount() const
{
    return m_servers ? int(m_servers->rows().size()) : 0;
}

QByteArray SearchDriver::currentRow() const
{
    if (!m_servers || m_serverindex < 1 || m_serverindex > m_servers->rows().size()) return {};
    return m_servers->rows().at(m_serverindex - 1).address;
}

void SearchDriver::setStatus1(const QByteArray& text)
{
    if (m_status1 == text) return;
    m_status1 = text;
    Q_EMIT status1Changed(text);
}

void SearchDriver::announceConnecting()
{
    const QByteArray text = "Connecting: " + currentRow();
    setStatus1(text);
    if (m_log) m_log->addtomsgs(MessageLog::Status, text);
}

void SearchDriver::connectCurrent()
{
    if (!m_trw) return;
    m_turn = Turn::Connecting;
    m_failurePending = false;
    const QByteArray row = currentRow();
    m_trw->Napster_Connect(TextBeforeColon(row), TextAfterColon(row));
}

void SearchDriver::flushResults()
{
    if (m_buffer && m_results) m_results->addrespondtolist(*m_buffer, m_filesizeinbyte);
}

void SearchDriver::onConnecting()
{
    // Only the connection this walk asked for starts a turn; a failed connect reports
    // its Connecting after its turn has already ended.
    if (m_turn != Turn::Connecting) return;
    m_turn = Turn::Running;
    m_failurePending = false;
    timeouttimer.start(tickMs);
    m_timeoutcount = turnTicks;
    m_wordindex = 0;

    const int count = serverCount();
    const int percent = count > 0 ? m_serverindex * 100 / count : 0;
    const QByteArray label = QByteArray::number(percent) + " % ( Server " +
                             QByteArray::number(m_serverindex) + " of " +
                             QByteArray::number(count) + " )";
    Q_EMIT progressChanged(label, m_serverindex, count);

    if (m_log) m_log->addtomsgs(MessageLog::Status, "Connected!");
    filesfromserver = 0;
    ignoredfromserver = 0;
}

void SearchDriver::onConnected()
{
    m_failurePending = false;
    if (!m_searching || m_turn != Turn::Running) return;
    sendSearch();
}

void SearchDriver::sendSearch()
{
    m_timeoutcount = turnTicks;
    if (m_form.method == SearchOptions::WordlistSearch) {
        refreshWordDisplay();
        const QByteArray word =
            m_wordindex < m_words.size() ? m_words.at(m_wordindex) : QByteArray();
        QByteArray ignoreOnly;
        makeword(word, &m_searchword, &ignoreOnly);
        m_ignorewords = joinIgnore(ignoreOnly, m_glignoreword);
        wordsearch = true;
    }
    setStatus1("Searching: " + currentRow());
    if (m_log) m_log->addtomsgs(MessageLog::Status, "Searching for: " + m_searchword);
    const Clauses c = buildClauses(m_form);
    if (m_trw)
        m_trw->Napster_Search(m_searchword, c.maxResults, c.lineSpeed, c.frequency, c.bitrate);
}

void SearchDriver::onSearchRespond(const SearchRespond& result)
{
    m_failurePending = false;
    if (!m_searching) {
        setStatus1(kSearchComplete);
        return;
    }
    if (m_turn != Turn::Running) return;
    ++filesfromserver;
    m_timeoutcount = resultTicks;
    setStatus1(kGettingResults);
    if (!m_buffer) return;
    if (takeSearchRespond(*m_buffer, m_ignorewords, result, currentRow())) ++ignoredfromserver;
}

void SearchDriver::onSearchRespondEnd()
{
    m_failurePending = false;
    if (m_searching) {
        if (m_turn == Turn::Running) endTurn(false);
        return;
    }
    flushResults();
    if (m_searchinpause) return; // the paused server's turn is still to come
    setStatus1(kSearchComplete);
    if (m_results) {
        m_status2 = QByteArray::number(m_results->rowCount()) + " Files found!";
        Q_EMIT status2Changed(m_status2);
    }
    if (m_trw) m_trw->Napster_DisConnect();
}

void SearchDriver::onMotdLine(const QByteArray& text)
{
    m_failurePending = false;
    if (!text.startsWith(kRefusal)) {
        if (!m_nomotd && m_log) m_log->addtomsgs(MessageLog::Motd, text);
        return;
    }
    // The server refuses this client: the disconnection ends the turn.
    if (m_log) m_log->addtomsgs(MessageLog::Status, refusalReason(text));
    if (m_trw) m_trw->Napster_DisConnect();
}

void SearchDriver::onConnectionError(const QByteArray& error)
{
    if (m_log) m_log->addtomsgs(MessageLog::Error, error);
    if (m_turn != Turn::Connecting && m_turn != Turn::Running) return;
    // A failing connection's disconnection follows at once, before any other event; a
    // notice the server sent on a live connection does not, and the flag lapses.
    m_failurePending = true;
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation) m_failurePending = false;
    });
}

void SearchDriver::onDisConnected()
{
    const bool failed = std::exchange(m_failurePending, false);
    wordsearch = false;
    timeouttimer.stop();
    if (m_log) m_log->addtomsgs(MessageLog::Status, "Disconnected!");
    flushResults();
    if (!m_searching) return;
    // A connection whose turn is over already (it failed and reported twice, or closed
    // after its end of results) ends nothing more.
    if (m_turn != Turn::Connecting && m_turn != Turn::Running) return;
    if (failed) {
        filesfromserver = 0;
        ignoredfromserver = 0;
    }
    endTurn(true);
}

void SearchDriver::onTick()
{
    if (m_turn != Turn::Running) {
        timeouttimer.stop();
        return;
    }
    if (m_timeoutcount <= 0) {
        wordsearch = false;
        timeouttimer.stop();
        m_timeoutcount = turnTicks;
        if (m_log)
            m_log->addtomsgs(MessageLog::Status, "Timeout reached. Switching to next Server.");
        // The turn ends through the disconnection.
        if (m_trw) m_trw->Napster_DisConnect();
    }
    m_timeoutcount -= 1;
}

void SearchDriver::endTurn(bool connectionGone)
{
    try {
        endTurnSteps(connectionGone);
    } catch (const std::exception& e) {
        if (m_log) m_log->addtomsgs(MessageLog::Error, QByteArray("Crittical Error: ") + e.what());
        timeouttimer.stop();
        m_searching = false;
        m_turn = Turn::None;
        ++m_generation;
        notifyControls();
    }
}

void SearchDriver::endTurnSteps(bool connectionGone)
{
    flushResults();

    if (wordsearch && m_form.method == SearchOptions::WordlistSearch &&
        m_wordindex < m_words.size() - 1) {
        ++m_wordindex;
        refreshWordDisplay();
        if (m_log) m_log->addtomsgs(MessageLog::Status, "Switching to next Word in Wordlist...");
        sendSearch(); // same connection, no new login
        return;
    }

    ++m_serverindex;
    if (filesfromserver != 0) {
        QByteArray line = "Finished. " + QByteArray::number(filesfromserver) + " Files Recieved!";
        if (ignoredfromserver != 0)
            line += " From this files " + QByteArray::number(ignoredfromserver) +
                    " Files has been ignored";
        if (m_log) m_log->addtomsgs(MessageLog::Status, line);
        filesfromserver = 0;
        ignoredfromserver = 0;
    }

    if (!m_searching || m_serverindex > serverCount()) {
        completeWalk();
        return;
    }

    m_turn = Turn::Ended;
    const quint64 generation = ++m_generation;
    announceConnecting();
    if (!connectionGone) {
        // Still inside the old connection's packet: connecting anew drops the rest of it.
        connectCurrent();
        return;
    }
    // From inside a disconnection the next connect waits for the event loop, so a row of
    // servers that all fail at once cannot pile up calls on the stack.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation && m_searching && m_turn == Turn::Ended) connectCurrent();
    });
}

void SearchDriver::completeWalk()
{
    setStatus1(kSearchComplete);
    if (m_results) {
        m_status2 = QByteArray::number(m_results->rowCount()) + " Files found!";
        Q_EMIT status2Changed(m_status2);
    }
    m_searching = false;
    m_turn = Turn::None;
    ++m_generation;
    timeouttimer.stop();
    notifyControls();
    if (m_trw) m_trw->Napster_DisConnect();
    Q_EMIT searchComplete();
}
