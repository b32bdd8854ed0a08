// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/users/usersession.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <memory>

class trw;

// One user's whois record and round trip over its own protocol client: log in, ask for
// the record, fill the ten fields from it, ping the user and disconnect. The ping is
// timed with a monotonic clock; an answer later than pingLimit is not shown. A whois
// window and `trw --whois` both run on one of these.
class WhoisQuery : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,
        Connecting,
        Requested, // whois sent, record not yet here
        Pinging,
        Done,   // record shown, ping shown or given up
        Failed, // an error before the record arrived
    };

    enum Field
    {
        UserLevelField,
        OnlineSinceField,
        ClientVersionField,
        InChannelsField,
        LineSpeedField,
        StatusField,
        SharedFilesField,
        UploadsField,
        DownloadsField,
        PingField,
        FieldCount
    };

    WhoisQuery(const QByteArray& user, const QByteArray& server, QObject* parent = nullptr);
    ~WhoisQuery() override;

    QByteArray user() const { return m_user; }
    QByteArray server() const { return m_server; }
    trw& client() { return *m_client; }

    // How long the ping answer may take.
    std::chrono::milliseconds pingLimit{1000};

    void start(const UserSessionSettings& settings);

    State state() const { return m_state; }
    bool recordArrived() const { return m_recordArrived; }
    // "Whois" until the connection starts, then "Whois - [user]".
    QByteArray title() const { return m_title; }
    // "Userlevel:", "Online since:", ... "Users Ping:".
    static QByteArray caption(int field);
    // "N/A" until filled.
    QByteArray value(int field) const;
    // The measured round trip, or -1 while none was shown.
    qint64 pingMilliseconds() const { return m_pingMs; }

Q_SIGNALS:
    void titleChanged(const QByteArray& text);
    void fieldsChanged();
    // The frame's caption is cleared when the record arrives and at the disconnect.
    void frameCaptionCleared();
    // A connection or login failure, or a server answer such as "no such user": the
    // window shows it in a box.
    void errorOccurred(const QByteArray& text);
    // The ping is shown (or given up) and the session is over.
    void finished();
    // The exchange moved forward; the windowless form restarts its timeout on it.
    void progressed();

private:
    void setState(State state);
    void onConnecting();
    void onConnected();
    void onDisConnected();
    void onConnectionError(const QByteArray& error, qint32 err);
    void onWhoisRespond(const QByteArray& FromUser, const QByteArray& UserLevel,
                        const QByteArray& ConTime, const QByteArray& InChannels,
                        const QByteArray& status, const QByteArray& SharedFiles,
                        const QByteArray& Downloads, const QByteArray& Uploads,
                        const QByteArray& speed, const QByteArray& ClientInfo);
    void onPingRespond(const QByteArray& FromUser);
    void onPingLimit();
    void endPing(const QByteArray& shown);

    QByteArray m_user;
    QByteArray m_server;
    std::unique_ptr<trw> m_client;
    State m_state = State::Idle;
    QByteArray m_title = QByteArrayLiteral("Whois");
    std::array<QByteArray, FieldCount> m_values;
    bool m_recordArrived = false;
    QElapsedTimer m_pingClock;
    QTimer m_pingTimer;
    qint64 m_pingMs = -1;
};
