// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/search/searchdriver.h"

#include "client/messages/messagelog.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchturn.h"
#include "client/search/wordlist.h"
#include "client/servers/serverlist.h"
#include "client/settings/clientsettings.h"
#include "client/settings/searchencoding.h"
#include "client/settings/searchoptions.h"
#include "common/formatting.h"
#include "common/nickrule.h"
#include "common/settingskeys.h"
#include "protocol/trw.h"

#include <algorithm>
#include <utility>

namespace {

using SettingsKeys::Setting;

const QByteArray kAccountMissing = QByteArrayLiteral("Error no Username or Password Configurated!");

// The keys of [Options] the driver's own options are kept in.
bool isOwnOption(Setting key)
{
    return SettingsKeys::key(key).traits.isSearchOption || key == Setting::parallel ||
           key == Setting::encoding;
}

SearchOwnOptions ownOf(const ConfigValues& values)
{
    return {values.searchOptions(), values.parallel, values.encoding};
}

void setBitrateFrequency(SearchOptionPositions& to, const SearchOptionPositions& from)
{
    to.compare2 = from.compare2;
    to.br = from.br;
    to.compare3 = from.compare3;
    to.fre = from.fre;
}

} // namespace

SearchDriver::SearchDriver(trw* client, ServerList* servers, ResultBuffer* buffer,
                           ResultListModel* results, MessageLog* log, QObject* parent)
    : QObject(parent), m_trw(client), m_servers(servers), m_buffer(buffer), m_results(results),
      m_log(log)
{
    ensureTurns(1);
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

SearchDriver::~SearchDriver() = default;

// --- the form ---

void SearchDriver::setSearchText(const QByteArray& text)
{
    // A box holding nothing but a line end is emptied.
    setSearchBox(text == "\r\n" ? QByteArray() : text, m_form.searchBoxEnabled);
}

void SearchDriver::followSettings(ClientSettings& settings)
{
    if (m_settings == &settings) return;
    if (m_settings) disconnect(m_settings, nullptr, this, nullptr);
    m_settings = &settings;
    connect(m_settings, &ClientSettings::changed, this, [this](Setting key) {
        if (isOwnOption(key)) showOwn();
    });
    showOwn();
}

SearchOwnOptions SearchDriver::own() const
{
    return m_settings ? ownOf(m_settings->values()) : m_own;
}

void SearchDriver::takeOwn(const SearchOwnOptions& next)
{
    if (!m_settings) {
        m_own = next;
        showOwn();
        return;
    }
    // Refused values keep their keys; the settings' change signal brings the form along.
    const SearchOptionPositions& p = next.positions;
    m_settings->set({{Setting::maxresult, QByteArray::number(p.maxresult)},
                     {Setting::compare1, QByteArray::number(p.compare1)},
                     {Setting::compare2, QByteArray::number(p.compare2)},
                     {Setting::compare3, QByteArray::number(p.compare3)},
                     {Setting::speed, QByteArray::number(p.speed)},
                     {Setting::br, QByteArray::number(p.br)},
                     {Setting::fre, QByteArray::number(p.fre)},
                     {Setting::parallel, QByteArray::number(next.parallel)},
                     {Setting::encoding, QByteArray::number(next.encoding)}});
}

void SearchDriver::showOwn()
{
    const SearchOwnOptions o = own();
    SearchOptionPositions shown = o.positions;
    SearchOptionPositions preset = o.positions;
    const bool free = ClientSettings::applyMethodPresets(m_form.method, preset);
    if (!free) setBitrateFrequency(shown, preset);
    static_cast<SearchOptionPositions&>(m_form) = shown;
    m_form.bitrateFrequencyEnabled = free;
    m_form.parallel = o.parallel;
    m_form.encoding = o.encoding;
    publishForm();
}

void SearchDriver::publishForm()
{
    if (m_form == m_publishedForm) return;
    m_publishedForm = m_form;
    Q_EMIT formChanged();
}

void SearchDriver::setOptions(const SearchOptionPositions& p)
{
    SearchOwnOptions next = own();
    const SearchOptionPositions kept = next.positions;
    next.positions = p;
    // The Wrapster and Video/Picture presets stay while their method is selected.
    if (!m_form.bitrateFrequencyEnabled) setBitrateFrequency(next.positions, kept);
    takeOwn(next);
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
        // Both presets show over the user's own bitrate and frequency, which are kept.
        f.searchText = savedsearchtext;
        f.searchBoxEnabled = true;
        break;
    }
    m_form = f;
    // The methods without presets start from the empty bitrate and frequency entries.
    SearchOwnOptions next = own();
    if (ClientSettings::applyMethodPresets(position, next.positions)) takeOwn(next);
    showOwn();
    notifyControls();
}

SearchForm SearchDriver::ownOptions() const
{
    SearchForm f = m_form;
    const SearchOwnOptions o = own();
    static_cast<SearchOptionPositions&>(f) = o.positions;
    f.parallel = o.parallel;
    f.encoding = o.encoding;
    return f;
}

SearchControls SearchDriver::controls() const
{
    SearchControls c;
    c.startSearch = m_form.searchBoxEnabled;
    c.pausedPicture = searchinpause();
    if (searching()) {
        c.wordlistButton = false;
        c.stopSearch = c.nextServer = c.pauseButton = true;
        c.methodSwitch = false;
    } else {
        c.wordlistButton = m_form.method == SearchOptions::WordlistSearch;
        c.pauseButton = searchinpause();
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
    publishForm();
    notifyControls();
}

// --- word list ---

void SearchDriver::setWordList(const QByteArrayList& entries)
{
    m_words = entries;
}

bool SearchDriver::loadWordList(const QString& path, QByteArray* messageBoxText)
{
    QByteArrayList entries = m_words;
    QByteArray box;
    MessageLog unheard;
    const bool ok = loadTwl(path, m_log ? *m_log : unheard, entries, &box);
    if (messageBoxText) *messageBoxText = box;
    if (ok) {
        m_wordListPath = path;
        setWordList(entries);
        refreshWordDisplay();
    }
    return ok;
}

void SearchDriver::refreshWordDisplay()
{
    const int count = int(m_words.size());
    if (m_wordindex <= 0) m_wordindex = 0;
    // An empty list keeps position 0 rather than pointing before its start.
    if (m_wordindex >= count - 1) m_wordindex = qMax(0, count - 1);
    // Without entries (nothing loaded yet, or a load that failed) the box says what to do
    // rather than showing empty brackets.
    m_curword = m_wordindex < count ? m_words.at(m_wordindex) : noWordlistText;
    m_nextword = m_wordindex + 1 < count ? m_words.at(m_wordindex + 1) : QByteArray();
    Q_EMIT wordDisplayChanged(m_curword, m_nextword);
    // In the other methods the box holds the user's own text, which Enter would search:
    // a list loaded while the panel stays open behind them must not overwrite it.
    if (m_form.method == SearchOptions::WordlistSearch)
        setSearchBox(wordlistLabel + " < " + m_curword + " >", m_form.searchBoxEnabled);
}

// --- splitting and clauses ---

// --- the walk's state ---

bool SearchDriver::moveAllowed(State from, State to)
{
    if (from == to) return true;
    switch (from) {
    case State::Idle:
    case State::Paused:
        return to == State::Walking; // a start, or the resume
    case State::Walking:
        return to == State::Idle || to == State::Pausing;
    case State::Pausing: // the turns are let go; the walk waits for the resume
        return to == State::Paused || to == State::Walking;
    }
    return false;
}

void SearchDriver::setState(State next)
{
    Q_ASSERT_X(moveAllowed(m_state, next), "SearchDriver::setState",
               "a move the walk does not make");
    m_state = next;
}

void SearchDriver::leaveWalking()
{
    // A pause keeps what is still to come; only a walk that runs ends here.
    if (m_state == State::Walking) setState(State::Idle);
}

SearchTiming SearchDriver::timing() const
{
    return {turnTicks, resultTicks, turnLimitTicks, tickMs};
}

void SearchDriver::setParallel(int servers)
{
    SearchOwnOptions next = own();
    next.parallel = std::clamp(servers, 1, SettingsKeys::kMaxParallel);
    takeOwn(next);
}

void SearchDriver::setEncoding(int encoding)
{
    if (encoding < 0 || encoding >= int(SearchEncoding::entries().size())) return;
    SearchOwnOptions next = own();
    next.encoding = encoding;
    takeOwn(next);
}

// --- actions ---

bool SearchDriver::accountConfigured()
{
    if (m_trw && !m_trw->NapsterUsername().isEmpty() && !m_trw->NapsterPassword().isEmpty()) {
        // Every server would refuse it the same way; say why once, before any is contacted.
        const QByteArray refusal = NickRefusal(m_trw->NapsterUsername(), "search");
        if (refusal.isEmpty()) return true;
        Q_EMIT accountMissing(refusal);
        return false;
    }
    Q_EMIT accountMissing(m_accountMissingText.isEmpty() ? kAccountMissing : m_accountMissingText);
    return false;
}

QByteArray SearchDriver::joinIgnore(const QByteArray& ignoreOnly) const
{
    return ignoreOnly.isEmpty() ? m_glignoreword : ignoreOnly + ' ' + m_glignoreword;
}

void SearchDriver::beginWalk()
{
    // A walk started anew leaves whatever the last one was doing.
    const std::vector<bool> wasActive = [this] {
        std::vector<bool> active;
        for (const auto& turn : m_turns)
            active.push_back(turn->active());
        return active;
    }();
    for (const auto& turn : m_turns)
        turn->abandon();
    m_walkParallel = m_form.parallel;
    ensureTurns(m_walkParallel);
    shareDispatchSlice();
    m_nextIndex = 1;
    m_interrupted.clear();
    m_turnsEnded = 0;
    m_asked.clear();
    m_answered.clear();
    m_walkOpen = true;
    m_listFullReported = false;
    setState(State::Walking);
    notifyControls();
    // Several at once count the turns that ended, none so far.
    if (m_walkParallel > 1) reportProgress(0);
    // The first turn's client is taken over by the new walk; the others' connections of
    // the old walk that no turn takes over now are closed.
    const int used = std::min(m_walkParallel, serverCount());
    for (size_t i = size_t(std::max(used, 1)); i < wasActive.size(); ++i)
        if (wasActive[i] && m_turns[i]->client()) m_turns[i]->client()->Napster_DisConnect();
    Q_EMIT walkStarted();
}

bool SearchDriver::start()
{
    const QByteArray text = m_form.searchText;
    if (text == "\r\n") {
        setSearchText({});
        return false;
    }
    // Blanks alone would go out to every server as a search for nothing.
    if (!text.isEmpty() && text.trimmed().isEmpty()) {
        Q_EMIT status1Changed(QByteArrayLiteral("Nothing to search for."));
        return false;
    }
    if (text.isEmpty()) return false;
    if (serverCount() == 0) {
        Q_EMIT serverListEmpty();
        return false;
    }
    if (!accountConfigured()) return false;

    QByteArray ignoreOnly;
    makeword(text, &m_searchword, &ignoreOnly);
    m_ignorewords = joinIgnore(ignoreOnly);
    beginWalk();
    launchTurns();
    Q_EMIT searchTextUsed(text);
    return true;
}

bool SearchDriver::go()
{
    if (serverCount() == 0) {
        Q_EMIT serverListEmpty();
        return false;
    }
    if (m_words.isEmpty()) {
        Q_EMIT status1Changed(noWordlistText);
        return false;
    }
    if (!accountConfigured()) return false;

    // The panel stays open when the method is changed behind it; only the word-list
    // method searches the entries, so "Go" selects it rather than searching the last
    // free text (or nothing) once per server.
    if (m_form.method != SearchOptions::WordlistSearch) setMethod(SearchOptions::WordlistSearch);

    m_wordindex = 0;
    refreshWordDisplay();
    // Each word brings its own ignore words; an answer a server sends before the first
    // word went out meets the global ones only, not those of an earlier free search.
    m_ignorewords = joinIgnore({});
    beginWalk();
    launchTurns();
    return true;
}

void SearchDriver::stop()
{
    setStatus1("Search Stopped!");
    logServersAnswered();
    leaveWalking();
    QList<trw*> running;
    for (const auto& turn : m_turns) {
        if (turn->active() && turn->client() != m_trw) running.append(turn->client());
        turn->abandon();
    }
    notifyControls();
    if (m_trw) m_trw->Napster_DisConnect();
    for (trw* client : running)
        if (client) client->Napster_DisConnect();
}

void SearchDriver::next()
{
    SearchTurn* oldest = searching() ? oldestActiveTurn(true) : nullptr;
    // A turn whose next server is only scheduled keeps it: the disconnection of its old
    // connection ends nothing more.
    if (searching() && !oldest) oldest = oldestActiveTurn(false);
    if (!oldest) {
        setStatus1(kSearchComplete);
        reportFilesFound();
        return;
    }
    // The turn ends through the disconnection.
    if (oldest->client()) oldest->client()->Napster_DisConnect();
}

void SearchDriver::pause()
{
    if (m_state != State::Paused) {
        if (m_state != State::Walking) return; // nothing runs that could be paused
        setStatus1("Search Paused");
        setState(State::Pausing);
        std::vector<SearchTurn*> active;
        for (const auto& turn : m_turns)
            if (turn->active()) active.push_back(turn.get());
        std::sort(active.begin(), active.end(), [](const SearchTurn* a, const SearchTurn* b) {
            return a->startOrder() < b->startOrder();
        });
        // The interrupted servers get their turn again first, oldest first.
        QList<int> interrupted;
        for (SearchTurn* turn : active)
            interrupted.append(turn->serverindex());
        m_interrupted = interrupted + m_interrupted;
        for (SearchTurn* turn : active)
            turn->abandon();
        // Flushes the buffer but ends no turn: the interrupted servers are still to come.
        if (m_trw) m_trw->Napster_DisConnect();
        for (SearchTurn* turn : active)
            if (turn->client() && turn->client() != m_trw) turn->client()->Napster_DisConnect();
        setState(State::Paused);
        notifyControls();
        return;
    }
    setState(State::Walking);
    notifyControls();
    // The list may have shrunk while paused, leaving nothing to visit.
    if (!launchTurns()) completeWalk(m_trw);
}

// --- the walk ---

void SearchDriver::ensureTurns(int count)
{
    while (int(m_turns.size()) < count) {
        trw* client = m_trw;
        if (!m_turns.empty()) {
            m_ownClients.push_back(std::make_unique<trw>());
            client = m_ownClients.back().get();
        }
        m_turns.push_back(std::make_unique<SearchTurn>(static_cast<SearchWalk&>(*this), client));
    }
    // The further clients log in with the account and connection settings of `trw1`.
    if (!m_trw) return;
    for (const auto& own : m_ownClients) {
        own->setNapsterUsername(m_trw->NapsterUsername());
        own->setNapsterPassword(m_trw->NapsterPassword());
        own->setBehindaFirewall(m_trw->BehindaFirewall());
        own->setUseSocks5(m_trw->UseSocks5());
        own->setSocksHost(m_trw->SocksHost());
        own->setSocksPort(m_trw->SocksPort());
        own->setSocksUser(m_trw->SocksUser());
        own->setSocksPassword(m_trw->SocksPassword());
        own->setPort(m_trw->Port());
        own->setNapsterVersionString(m_trw->NapsterVersionString());
    }
}

void SearchDriver::shareDispatchSlice()
{
    if (!m_trw) return;
    // trw1's own slice, unless an earlier walk lent it a share.
    if (!m_sliceShared) m_ownSlice = m_trw->dispatchSlice;
    // One pass of the event loop may run every turn's dispatch once: the turns share one
    // slice, so that floods from all of them stall the window no longer than one does.
    const auto share = m_ownSlice / m_walkParallel;
    for (const auto& turn : m_turns)
        if (turn->client()) turn->client()->dispatchSlice = share;
    m_sliceShared = m_walkParallel > 1;
}

int SearchDriver::takeNextServer()
{
    const int count = serverCount();
    while (!m_interrupted.isEmpty()) {
        const int index = m_interrupted.takeFirst();
        if (index <= count) return index;
    }
    return m_nextIndex <= count ? m_nextIndex++ : 0;
}

bool SearchDriver::launchTurns()
{
    bool any = false;
    for (int i = 0; i < m_walkParallel && i < int(m_turns.size()); ++i) {
        SearchTurn& turn = *m_turns[size_t(i)];
        if (turn.active()) {
            any = true;
            continue;
        }
        const int index = takeNextServer();
        if (index == 0) break;
        turn.begin(index, rowAt(index), ++m_turnsBegun, false);
        any = true;
        if (!searching()) break; // the connect ended the walk already
    }
    return any;
}

void SearchDriver::turnLog(const SearchTurn& turn, int kind, const QByteArray& text)
{
    if (!m_log) return;
    // With several servers at once every line names its server.
    m_log->addtomsgs(kind, m_walkParallel > 1 ? "[" + turn.row() + "] " + text : text);
}

void SearchDriver::reportProgress(int index)
{
    const int count = serverCount();
    const int percent = count > 0 ? index * 100 / count : 0;
    const QByteArray label = QByteArray::number(percent) + " % ( Server " +
                             QByteArray::number(index) + " of " + QByteArray::number(count) + " )";
    Q_EMIT progressChanged(label, index, count);
}

void SearchDriver::turnStarted(const SearchTurn& turn)
{
    m_asked.insert(turn.serverindex());
    // One server at a time shows the server whose turn starts; several at once count
    // the turns that ended.
    if (m_walkParallel == 1) reportProgress(turn.serverindex());
}

void SearchDriver::turnEnded(SearchTurn& turn, bool connectionGone)
{
    ++m_turnsEnded;
    m_asked.insert(turn.serverindex());
    if (turn.answered()) m_answered.insert(turn.serverindex());
    if (m_walkParallel > 1) reportProgress(m_turnsEnded);
    const int index = searching() ? takeNextServer() : 0;
    if (index != 0) {
        // Still inside the old connection's packet, connecting anew drops the rest of it.
        turn.begin(index, rowAt(index), ++m_turnsBegun, connectionGone);
        return;
    }
    turn.abandon();
    if (!searching() || !anyTurnActive()) {
        completeWalk(turn.client());
        return;
    }
    if (turn.client()) turn.client()->Napster_DisConnect();
}

void SearchDriver::turnSearched(const SearchTurn& turn)
{
    Q_EMIT serverSearched(turn.row());
}

void SearchDriver::turnRefused(const SearchTurn& turn)
{
    Q_EMIT serverRefused(turn.row());
}

void SearchDriver::answersEndedOutsideTurn(SearchTurn& turn)
{
    flushResults();
    if (searchinpause()) return; // the paused servers' turns are still to come
    setStatus1(kSearchComplete);
    reportFilesFound();
    if (turn.client()) turn.client()->Napster_DisConnect();
}

void SearchDriver::haltWalk()
{
    leaveWalking();
    for (const auto& turn : m_turns)
        turn->abandon();
    notifyControls();
}

bool SearchDriver::takeResult(const SearchRespond& result, const QByteArray& ignorewords,
                              const QByteArray& row, int& rowsOfSearch)
{
    if (!m_buffer) return false;
    // A full list takes nothing more; the answer is only counted.
    if (m_results && m_results->isFull()) {
        reportListFull();
        return false;
    }
    // One search of a turn keeps at most what the buffer holds, as a lone turn does; the
    // rest is counted but dropped. Rows the other turns left there are moved into the
    // list to make room, so a server that floods the buffer takes nothing from them.
    if (rowsOfSearch >= ResultBuffer::Capacity) return checkignore(ignorewords, result.filename);
    if (m_buffer->isFull()) flushResults();
    const qsizetype before = m_buffer->count();
    const bool ignored = takeSearchRespond(*m_buffer, ignorewords, result, row);
    rowsOfSearch += int(m_buffer->count() - before);
    return ignored;
}

int SearchDriver::showWord(int index)
{
    m_wordindex = index;
    refreshWordDisplay();
    return m_wordindex;
}

int SearchDriver::serverCount() const
{
    return m_servers ? int(m_servers->rows().size()) : 0;
}

QByteArray SearchDriver::rowAt(int index) const
{
    if (!m_servers || index < 1 || index > m_servers->rows().size()) return {};
    return m_servers->rows().at(index - 1).address;
}

SearchTurn* SearchDriver::oldestActiveTurn(bool runningOnly) const
{
    SearchTurn* oldest = nullptr;
    for (const auto& turn : m_turns) {
        if (!(runningOnly ? turn->running() : turn->active())) continue;
        if (!oldest || turn->startOrder() < oldest->startOrder()) oldest = turn.get();
    }
    return oldest;
}

bool SearchDriver::anyTurnActive() const
{
    return oldestActiveTurn(false) != nullptr;
}

int SearchDriver::serverindex() const
{
    if (const SearchTurn* turn = oldestActiveTurn(false)) return turn->serverindex();
    if (!m_interrupted.isEmpty()) return m_interrupted.first();
    return m_nextIndex;
}

int SearchDriver::timeoutcount() const
{
    const SearchTurn* turn = oldestActiveTurn(true);
    return turn ? turn->timeoutcount() : turnTicks;
}

void SearchDriver::setStatus1(const QByteArray& text)
{
    if (m_status1 == text) return;
    m_status1 = text;
    Q_EMIT status1Changed(text);
}

void SearchDriver::flushResults()
{
    if (!m_buffer || !m_results) return;
    m_results->addrespondtolist(*m_buffer, m_filesizeinbyte);
    if (m_results->isFull()) reportListFull();
}

void SearchDriver::reportListFull()
{
    if (m_listFullReported || !m_results) return;
    m_listFullReported = true;
    if (m_log)
        m_log->addtomsgs(MessageLog::Status,
                         "The result list is full (" + QByteArray::number(m_results->maxRows) +
                             " rows or " + LimitBytesText(m_results->maxTextBytes) +
                             " of text): further results are not taken.");
}

void SearchDriver::reportFilesFound()
{
    if (!m_results) return;
    m_status2 = m_results->filesFoundText();
    Q_EMIT status2Changed(m_status2);
}

int SearchDriver::serversAnswered() const
{
    // A turn still running (the walk was stopped) counts with what it got so far.
    QSet<int> answered = m_answered;
    for (const auto& turn : m_turns)
        if (turn->active() && turn->answered()) answered.insert(turn->serverindex());
    return int(answered.size());
}

void SearchDriver::logServersAnswered()
{
    // Once per walk: a stop after the walk completed has nothing more to count.
    if (!std::exchange(m_walkOpen, false) || !m_log) return;
    m_log->addtomsgs(MessageLog::Status, QByteArray::number(serversAnswered()) + " of " +
                                             QByteArray::number(serversAsked()) +
                                             " servers answered");
}

void SearchDriver::completeWalk(trw* lastClient)
{
    logServersAnswered();
    setStatus1(kSearchComplete);
    reportFilesFound();
    leaveWalking();
    for (const auto& turn : m_turns)
        turn->abandon();
    notifyControls();
    if (lastClient) lastClient->Napster_DisConnect();
    Q_EMIT searchComplete();
}
