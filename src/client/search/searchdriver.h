#pragma once

#include "client/settings/configvalues.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class trw;
class MessageLog;
class ServerList;
class ResultBuffer;
struct SearchRespond;
class ResultListModel;

// What the search controls of the Search tab show. The driver owns these values; the
// window mirrors them into its controls on formChanged and reports user edits back.
struct SearchForm
{
    QByteArray searchText; // the search box
    bool searchBoxEnabled = true;
    int method = 0; // position in SearchOptions::methods()
    // Positions in the advanced option lists ([Options] of "TRW.ini").
    int maxresult = 6;
    int compare1 = 0;
    int speed = 0;
    int compare2 = 0;
    int br = 0;
    int compare3 = 0;
    int fre = 0;
    // The bitrate and frequency options are fixed and disabled by the Wrapster and
    // Video/Picture methods.
    bool bitrateFrequencyEnabled = true;

    SearchOptionPositions positions() const
    {
        return {maxresult, compare1, speed, compare2, br, compare3, fre};
    }

    bool operator==(const SearchForm&) const = default;
};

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

// The search walk: one search sent to every server of the list in turn over `trw1`,
// every answer through the ignore test into the result buffer and, at the end of each
// turn, into the result list. The window and the headless search both drive it.
//
// Each server gets exactly one turn: a failing connection reports an error and then a
// disconnection, and only the first of them ends the turn. Server notices (404 errors,
// stats, MOTD lines) are logged and never end a turn.
class SearchDriver : public QObject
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

    // --- the form ---
    const SearchForm& form() const { return m_form; }
    void setSearchText(const QByteArray& text); // user typed
    // User picked option entries (or [Options] at start-up).
    void setOptions(const SearchOptionPositions& positions);
    // The method switch: applies the method's row (search box text and state, presets).
    void setMethod(int position);
    // The form with the user's own bitrate and frequency choices in place of a method's
    // presets: what [Options] keeps.
    SearchForm ownOptions() const;
    SearchControls controls() const;

    // --- word list ---
    void setWordList(const QByteArrayList& entries); // after a successful load
    const QByteArrayList& wordList() const { return m_words; }
    int wordindex() const { return m_wordindex; }
    QByteArray curword() const { return m_curword; }
    QByteArray nextword() const { return m_nextword; }
    // Clamps wordindex, fills curword/nextword and, while the word-list method is
    // selected, writes the word-list text into the box.
    void refreshWordDisplay();

    // --- actions ---
    // Enter / "Start Search". Returns false when nothing started (empty box, no servers,
    // missing account data: the last raises accountMissing).
    bool start();
    bool go(); // word-list "Go": selects the word-list method when another one is shown
    void stop();
    void next();
    void pause(); // pause or resume

    // --- state ---
    bool searching() const { return m_searching; }
    bool searchinpause() const { return m_searchinpause; }
    int serverindex() const { return m_serverindex; }
    QByteArray searchword() const { return m_searchword; }
    QByteArray ignorewords() const { return m_ignorewords; }
    int timeoutcount() const { return m_timeoutcount; }
    QByteArray status1() const { return m_status1; }
    QByteArray status2() const { return m_status2; }

    // Splits a search text into its search words and its per-search ignore words (the
    // text after the first " -" followed by a non-blank, for texts longer than 4).
    static void makeword(const QByteArray& text, QByteArray* searchword, QByteArray* ignoreOnly);

    // The clauses of one request from the option positions; each empty when not set.
    struct Clauses
    {
        QByteArray maxResults, lineSpeed, frequency, bitrate;
    };
    static Clauses buildClauses(const SearchForm& form);

    // Countdown lengths in ticks and the tick interval; tests shorten them.
    int turnTicks = 20;
    int resultTicks = 10;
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
    // "Error no Username or Password Configurated!": the window shows its message box.
    void accountMissing(const QByteArray& message);
    // A result's display name came out empty ("oop"): the window shows its message box.
    void emptyDisplayName(const QByteArray& message);
    // The walk passed the last server, or was stopped there ("Search Complete!").
    void searchComplete();
    // Start step 6: the owner takes the text into the search history.
    void searchTextUsed(const QByteArray& text);

private:
    // Where the current server's turn stands. A turn starts with our own Napster_Connect
    // and ends exactly once; reports of a connection whose turn has ended are only logged.
    enum class Turn
    {
        None,       // no turn (idle, paused, complete)
        Connecting, // Napster_Connect called, NapsterConnecting not yet seen
        Running,    // NapsterConnecting seen: the countdown runs
        Ended,      // turn over, the next server's connect is scheduled
    };

    void onConnecting();
    void onConnected();
    void onDisConnected();
    void onConnectionError(const QByteArray& error);
    void onSearchRespond(const SearchRespond& result);
    void onSearchRespondEnd();
    void onMotdLine(const QByteArray& text);
    void onTick();

    bool accountConfigured();
    void beginWalk();
    void sendSearch(); // the NapsterConnected steps
    void endTurn(bool connectionGone);
    void endTurnSteps(bool connectionGone);
    void completeWalk();
    void connectCurrent();
    void announceConnecting();
    void flushResults();
    QByteArray currentRow() const;
    int serverCount() const;
    void setStatus1(const QByteArray& text);
    void setSearchBox(const QByteArray& text, bool enabled);
    void notifyControls();

    QPointer<trw> m_trw;
    ServerList* m_servers = nullptr;
    ResultBuffer* m_buffer = nullptr;
    ResultListModel* m_results = nullptr;
    MessageLog* m_log = nullptr;
    QTimer timeouttimer;

    QByteArray m_glignoreword;
    bool m_nomotd = false;
    bool m_filesizeinbyte = false;
    SearchForm m_form;
    // The user's bitrate and frequency choices while a preset method shows its own.
    SearchForm m_ownBitrateFrequency;
    QByteArray savedsearchtext;

    QByteArrayList m_words;
    int m_wordindex = 0;
    QByteArray m_curword;
    QByteArray m_nextword;
    bool wordsearch = false;

    bool m_searching = false;
    bool m_searchinpause = false;
    int m_serverindex = 1;
    QByteArray m_searchword;
    QByteArray m_ignorewords;
    int m_timeoutcount = 20;
    int filesfromserver = 0;
    int ignoredfromserver = 0;
    QByteArray m_status1;
    QByteArray m_status2;

    Turn m_turn = Turn::None;
    // Bumped by every start, stop, pause, resume and turn end, so a scheduled connect
    // that was overtaken does nothing.
    quint64 m_generation = 0;
    // An error was reported and its disconnection has not come yet. A failing connection
    // reports both at once; a server notice (404) comes alone and ends nothing.
    bool m_failurePending = false;
    SearchControls m_lastControls;
};
