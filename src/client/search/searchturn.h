// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/messages/messagelog.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class trw;
class SearchWalk;
struct SearchRespond;

// One server's turn of the walk over one protocol client: connect, log in, send the
// search (every word-list entry in turn), take the answers, and end exactly once when
// the answers end, the server fails, refuses us, closes or falls silent. The walk owns
// its turns and gives each one server after another.
//
// A failing connection reports an error and then a disconnection; only the first of
// them ends the turn. Server notices (404 errors, stats, MOTD lines) are logged and
// never end a turn.
class SearchTurn : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,       // no server (not started, stopped, paused, walk complete)
        Scheduled,  // a server is given; its connect waits for the event loop
        Dialing,    // Napster_Connect called, NapsterConnecting not seen yet
        Connecting, // NapsterConnecting seen: the countdown runs until the login
        LoggedIn,   // the server accepted the login
        Searching,  // a search request is out
        Finished,   // the turn ended: answers done, closed, refused or timed out
        Failed,     // the turn ended through a connection error
    };

    SearchTurn(SearchWalk& walk, trw* client, QObject* parent = nullptr);
    ~SearchTurn() override;

    trw* client() const;
    State state() const { return m_state; }
    // A server is given and its turn has not ended.
    bool active() const { return m_state >= State::Scheduled && m_state <= State::Searching; }
    // The connection is asked for or up (the turn a "Next Server" may end).
    bool running() const { return m_state >= State::Dialing && m_state <= State::Searching; }
    int serverindex() const { return m_serverindex; }
    const QByteArray& row() const { return m_row; }
    // Orders turns by when they began: "Next Server" ends the oldest.
    quint64 startOrder() const { return m_startOrder; }
    int timeoutcount() const { return m_timeoutcount; }
    // The server sent a result or the end of the results since this turn connected.
    bool answered() const { return m_answered; }

    // Gives this turn server `index` (row `row`): logs "Connecting: " and connects at
    // once or, from inside the old connection's own report, from the event loop.
    void begin(int index, const QByteArray& row, quint64 startOrder, bool fromEventLoop);
    // Leaves the server without ending its turn (stop, pause, a new start); the walk
    // decides what happens to the connection.
    void abandon();

    // Whether a turn may move from `from` to `to`.
    static bool moveAllowed(State from, State to);

private:
    void setState(State next);
    void connectNow();
    void onConnecting();
    void onConnected();
    void onDisConnected();
    void onConnectionError(const QByteArray& error);
    void onSearchRespond(const SearchRespond& result);
    void onSearchRespondEnd();
    void onMotdLine(const QByteArray& text);
    void onTick();
    void sendSearch(); // the login steps, and again for every further word
    void sendForm();   // the request for the current word in its current encoding
    void end(bool connectionGone, bool failed);
    void endSteps(bool connectionGone, bool failed);
    void log(MessageLog::Kind kind, const QByteArray& text);

    SearchWalk& m_walk;
    QPointer<trw> m_trw;
    QTimer timeouttimer;
    State m_state = State::Idle;
    int m_serverindex = 0;
    QByteArray m_row;
    quint64 m_startOrder = 0;
    // Bumped by every begin, abandon and end, so a scheduled connect or a lapsing
    // error that was overtaken does nothing.
    quint64 m_generation = 0;

    int m_timeoutcount = 20;
    int m_turnTicks = 0; // ticks since the turn, or its current word, began
    // Answers past OpenNap's packet limit: dropped, counted, reported at the turn's end.
    int m_oversized = 0;
    int m_wordindex = 0;
    bool wordsearch = false;
    QByteArray m_searchword;
    // The current word's requests, one per encoding it goes out in (SearchEncoding).
    QByteArrayList m_forms;
    qsizetype m_formIndex = 0;
    QByteArray m_ignorewords;
    bool m_answered = false;
    int filesfromserver = 0;
    int ignoredfromserver = 0;
    // Rows this turn's current search put into the result buffer.
    int m_rowsOfThisSearch = 0;
    // What the turn's server did with the login: accepted it, refused this client, or
    // the countdown ended the turn (the connection was then closed by us).
    bool m_loginAccepted = false;
    bool m_refused = false;
    bool m_timedOut = false;
    // An error was reported and its disconnection has not come yet. A failing connection
    // reports both at once; a server notice (404) comes alone and ends nothing.
    bool m_failurePending = false;
};
