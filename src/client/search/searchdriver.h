// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/search/searchform.h"
#include "client/search/searchwalk.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class trw;
class ClientSettings;
class SearchTurn;
class MessageLog;
class ServerList;
class ResultBuffer;
struct SearchRespond;
class ResultListModel;

// Enabled states of the Search tab's buttons, derived from the walk's state.
struct SearchControls
{
    bool wordlistButton = false; // "..."
    bool startSearch = true;     // follows the search box
    bool stopSearch = false;
    bool nextServer = false;
    bool pauseButton = false;
    bool methodSwitch = true;
    bool pausedPicture = false; // the pause button shows the "resume" picture

    bool operator==(const SearchControls&) const = default;
};

// The search walk: one search sent to every server of the list, every answer through
// the ignore test into the result buffer and, at the end of each turn, into the result
// list. The window and the headless search both drive it.
//
// The walk keeps up to `parallel` turns (SearchTurn) running, the first over `trw1` and
// each further one over a protocol client of its own, and gives a turn the next server
// as soon as its last one ended. Each server gets exactly one turn; with one turn at a
// time the servers are searched one after another over `trw1` alone.
class SearchDriver : public QObject, private SearchWalk
{
    Q_OBJECT

public:
    SearchDriver(trw* client, ServerList* servers, ResultBuffer* buffer, ResultListModel* results,
                 MessageLog* log, QObject* parent = nullptr);
    ~SearchDriver() override;

    // --- settings the window keeps current ---
    void setGlobalIgnore(const QByteArray& glignoreword) { m_glignoreword = glignoreword; }
    void setNoMotd(bool nomotd) { m_nomotd = nomotd; }
    void setFileSizeInByte(bool inBytes) { m_filesizeinbyte = inBytes; }
    // Why the account may be missing (the settings file could not be read): accountMissing
    // then says this instead of the usual text. Empty: the usual text.
    void setAccountMissingText(const QByteArray& text) { m_accountMissingText = text; }

    // --- the form ---
    const SearchForm& form() const override { return m_form; }
    // From now on the user's own options are those of `settings` ([Options]): a change
    // there shows in the form, and every change below goes there. Without it the driver
    // keeps them itself (a hunt's run, the tests).
    void followSettings(ClientSettings& settings);
    void setSearchText(const QByteArray& text); // user typed
    // User picked option entries (or [Options] at start-up).
    void setOptions(const SearchOptionPositions& positions);
    // The method switch: applies the method's row (search box text and state, presets).
    void setMethod(int position);
    // The form with the user's own bitrate and frequency choices in place of a method's
    // presets: what [Options] keeps.
    SearchForm ownOptions() const;
    SearchControls controls() const;
    // "Servers at once", 1 to SettingsKeys::kMaxParallel; taken at the next start.
    void setParallel(int servers);
    int parallel() const { return own().parallel; }
    // "Names:", a SearchEncoding position; taken by the next request that goes out.
    void setEncoding(int encoding);
    int encoding() const { return own().encoding; }

    // --- word list ---
    void setWordList(const QByteArrayList& entries); // after a successful load
    // Reads a word list into the driver; false when the file was refused or unreadable.
    // `messageBoxText` gets the text of the error box the window shows, if any.
    bool loadWordList(const QString& path, QByteArray* messageBoxText = nullptr);
    // The file the word list came from; empty before a load.
    QString wordListPath() const { return m_wordListPath; }
    const QByteArrayList& wordList() const override { return m_words; }
    int wordindex() const { return m_wordindex; }
    QByteArray curword() const { return m_curword; }
    QByteArray nextword() const { return m_nextword; }
    // Clamps wordindex, fills curword/nextword and, while the word-list method is
    // selected, writes the word-list text into the box.
    void refreshWordDisplay();

    // --- actions ---
    // Enter / "Start Search". Returns false when nothing started (empty box, blanks only
    // with "Nothing to search for." in status 1, no servers,
    // missing or unusable account data: the last raises accountMissing).
    // Without servers, serverListEmpty is raised instead.
    bool start();
    // Word-list "Go": selects the word-list method when another one is shown. Without
    // entries, status 1 says to load a list first.
    bool go();
    void stop();
    void next();
    void pause(); // pause or resume

    // --- state ---
    // Where the walk stands: idle, walking the servers, or paused with servers to come.
    enum class State
    {
        Idle,
        Walking,
        Pausing, // the running turns are being let go; neither walking nor paused yet
        Paused,
    };
    State state() const { return m_state; }
    bool searching() const override { return m_state == State::Walking; }
    bool searchinpause() const { return m_state == State::Paused; }
    // The server of the oldest running turn; while paused the first interrupted one;
    // otherwise the next server to take (one past the last once the walk is complete).
    int serverindex() const;
    QByteArray searchword() const override { return m_searchword; }
    QByteArray ignorewords() const override { return m_ignorewords; }
    int timeoutcount() const;
    // How many turns ran to their end in this walk.
    int turnsEnded() const { return m_turnsEnded; }
    // How many servers of this walk sent an answer to the search (a result or the end
    // of the results), and how many were asked; logged as "N of M servers answered".
    int serversAnswered() const;
    int serversAsked() const { return int(m_asked.size()); }
    QByteArray status1() const { return m_status1; }
    QByteArray status2() const { return m_status2; }

    static void makeword(const QByteArray& text, QByteArray* searchword, QByteArray* ignoreOnly)
    {
        SearchWords(text, searchword, ignoreOnly);
    }
    using Clauses = SearchClauses;
    static Clauses buildClauses(const SearchForm& form) { return BuildSearchClauses(form); }

    // Countdown lengths in ticks and the tick interval; tests shorten them.
    int turnTicks = 20;
    int resultTicks = 10;
    // However results keep coming, a server's turn ends this many ticks after it started;
    // in a word-list search each further word on the same connection gets as many again.
    int turnLimitTicks = 120;
    int tickMs = 1000;

    // Texts the language module may replace.
    QByteArray wordlistLabel = QByteArrayLiteral("Wordlist:");
    QByteArray noWordlistText = QByteArrayLiteral("You must load a TWL File first");

Q_SIGNALS:
    void formChanged();
    void controlsChanged();
    void status1Changed(const QByteArray& text); // status bar panel 1
    void status2Changed(const QByteArray& text); // status bar panel 2
    // The label `downloasstatus` and the progress bar `resivebar1`.
    void progressChanged(const QByteArray& label, int value, int maximum);
    void wordDisplayChanged(const QByteArray& curword, const QByteArray& nextword);
    // "Error no Username or Password Configurated!", or why the nick cannot be used: the
    // window shows its message box.
    void accountMissing(const QByteArray& message);
    // A search was asked for while the server list holds no row.
    void serverListEmpty();
    // A result's display name came out empty ("oop"): the window shows its message box.
    void emptyDisplayName(const QByteArray& message);
    // A walk over the server list began ("Start Search", Enter or "Go").
    void walkStarted();
    // The walk passed the last server, or was stopped there ("Search Complete!").
    void searchComplete();
    // Start step 6: the owner takes the text into the search history.
    void searchTextUsed(const QByteArray& text);
    // A turn sent its first search request to the server of row `row`.
    void serverSearched(const QByteArray& row);
    // The server of row `row` refused the login or dropped it: the turn ended before the
    // login was accepted, the server refused this client, or the connection failed or
    // was closed before the answers ended without the countdown having run out.
    void serverRefused(const QByteArray& row);

private:
    // The turns' side of the walk (SearchWalk).
    SearchTiming timing() const override;
    bool noMotd() const override { return m_nomotd; }
    void turnLog(const SearchTurn& turn, int kind, const QByteArray& text) override;
    void turnStarted(const SearchTurn& turn) override;
    void turnEnded(SearchTurn& turn, bool connectionGone) override;
    void turnSearched(const SearchTurn& turn) override;
    void turnRefused(const SearchTurn& turn) override;
    void answersEndedOutsideTurn(SearchTurn& turn) override;
    void haltWalk() override;
    int showWord(int index) override;
    bool takeResult(const SearchRespond& result, const QByteArray& ignorewords,
                    const QByteArray& row, int& rowsOfSearch) override;
    QByteArray joinIgnore(const QByteArray& ignoreOnly) const override;
    void flushResults() override;
    void setStatus1(const QByteArray& text) override;

    // The one place the walk's state changes; a move the walk does not make is a fault.
    static bool moveAllowed(State from, State to);
    void setState(State next);
    void leaveWalking();

    // The user's own options: the followed settings' or the driver's.
    SearchOwnOptions own() const;
    void takeOwn(const SearchOwnOptions& next);
    // The form's options from own() and the method's presets.
    void showOwn();
    // formChanged, once for each form that differs from the last one told.
    void publishForm();

    bool accountConfigured();
    void beginWalk();
    void ensureTurns(int count);
    void shareDispatchSlice();
    // Gives every idle turn a server, as far as servers are left; false when none runs.
    bool launchTurns();
    int takeNextServer(); // 0 when every server had its turn
    void completeWalk(trw* lastClient);
    void logServersAnswered();
    void reportProgress(int index);
    void reportFilesFound();
    // The result list took all it may: logged once per walk.
    void reportListFull();
    QByteArray rowAt(int index) const;
    int serverCount() const;
    SearchTurn* oldestActiveTurn(bool runningOnly) const;
    bool anyTurnActive() const;
    void setSearchBox(const QByteArray& text, bool enabled);
    void notifyControls();

    QPointer<trw> m_trw;
    ServerList* m_servers = nullptr;
    ResultBuffer* m_buffer = nullptr;
    ResultListModel* m_results = nullptr;
    MessageLog* m_log = nullptr;

    QByteArray m_glignoreword;
    bool m_nomotd = false;
    bool m_filesizeinbyte = false;
    QByteArray m_accountMissingText;
    SearchForm m_form;
    SearchForm m_publishedForm;
    QPointer<ClientSettings> m_settings;
    SearchOwnOptions m_own; // while no settings are followed
    QByteArray savedsearchtext;

    QByteArrayList m_words;
    QString m_wordListPath;
    int m_wordindex = 0;
    QByteArray m_curword;
    QByteArray m_nextword;

    State m_state = State::Idle;
    QByteArray m_searchword;
    QByteArray m_ignorewords;
    QByteArray m_status1;
    QByteArray m_status2;

    // The protocol clients of the turns after the first (the first runs over `trw1`);
    // declared before the turns so the turns go first.
    std::vector<std::unique_ptr<trw>> m_ownClients;
    std::vector<std::unique_ptr<SearchTurn>> m_turns;
    int m_walkParallel = 1;   // "Servers at once" of the running walk
    int m_nextIndex = 1;      // the next server of the list to take, 1-based
    QList<int> m_interrupted; // servers a pause took the turn from, oldest first
    int m_turnsEnded = 0;
    // The servers of this walk whose turn began, and those of them that answered.
    QSet<int> m_asked;
    QSet<int> m_answered;
    bool m_walkOpen = false; // begun, and its answered line not logged yet
    bool m_listFullReported = false;
    quint64 m_turnsBegun = 0;
    // How long trw1 dispatches before it yields, and whether it holds a share of it.
    std::chrono::microseconds m_ownSlice{0};
    bool m_sliceShared = false;
    SearchControls m_lastControls;
};
