// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/users/usersession.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>

#include <memory>

class trw;
class BrowseListModel;

// One user's file list fetched over its own protocol client: log in to the server the
// result came from, ask for the list, keep the rows whose nick is `user` (letter case
// aside, as servers match nicks), and disconnect at its end. A list whose answers were
// all set aside (other nicks, oversized, no name) is a failure, not an empty list. The list stays
// when the session ends. A browser window and `trw --browse` both run on one of these.
class FileBrowser : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,
        Connecting,
        Requesting,
        Receiving,
        Finished,
        Failed,
    };

    FileBrowser(const QByteArray& user, const QByteArray& server, QObject* parent = nullptr);
    ~FileBrowser() override;

    QByteArray user() const { return m_user; }
    QByteArray server() const { return m_server; }
    trw& client() { return *m_client; }
    BrowseListModel& list() { return *m_list; }

    // Configures the protocol client and connects to the host and port of `server`.
    void start(const UserSessionSettings& settings);
    // Ends the connection; the list stays.
    void stop();

    State state() const { return m_state; }
    // The status panel's text: "Connecting...", "Requesting...", "Reciving...(n Files)",
    // "Finished! (n Files found)" or "Error!".
    QByteArray statusText() const { return m_status; }
    // "Trawler" until the connection starts, then "Hotlist - [user]".
    QByteArray title() const { return m_title; }
    // Why the session failed, for the log of the windowless form.
    QByteArray errorText() const { return m_errorText; }
    bool limitReached() const { return m_limitReached; }
    // Answers longer than this are hostile (OpenNap never sends them) and dropped.
    static constexpr qsizetype kMaxAnswerPayload = 2048;
    // Lines about what was dropped or not taken, said once at the end of the session.
    QByteArrayList notices() const { return m_notices; }

Q_SIGNALS:
    void statusChanged(const QByteArray& text);
    void titleChanged(const QByteArray& text);
    // The exchange moved forward (connected, a row accepted, the end): the windowless
    // form restarts its timeout on it. Rows for other nicks do not count.
    void progressed();
    void finished();
    void failed(const QByteArray& error);
    // One of notices(), just before the final status.
    void notice(const QByteArray& text);

private:
    void setState(State state);
    void setStatus(const QByteArray& text);
    void onConnecting();
    void onConnected();
    void onConnectionError(const QByteArray& error, qint32 err);
    void onDisConnected();
    void onBrowseResponse(const QByteArray& Username, const QByteArray& filename,
                          const QByteArray& tsize, const QByteArray& bitrate,
                          const QByteArray& freq, const QByteArray& ttime, qint32 payloadSize);
    void onBrowseEnd();
    void reportNotices();
    void onUserSignoff(const QByteArray& Username);
    void finish();
    void updateReceivingStatus();

    QByteArray m_user;
    QByteArray m_server;
    std::unique_ptr<trw> m_client;
    std::unique_ptr<BrowseListModel> m_list;
    State m_state = State::Idle;
    QByteArray m_status;
    QByteArray m_title = QByteArrayLiteral("Trawler");
    QByteArray m_errorText;
    bool m_limitReached = false;
    qint64 m_answers = 0;   // every answer of this session, taken or not
    qint64 m_oversized = 0; // answers over kMaxAnswerPayload
    QByteArrayList m_notices;
    bool m_statusPending = false;
    bool m_userOffline = false; // the server said the nick signed off, before any row
};
