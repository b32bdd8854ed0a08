// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

#include "protocol/messagetype.h"
#include "protocol/searchrespond.h"

class socks5;

// The Napster-protocol client component: one server session per instance. It frames
// and sends commands, logs in when its connector reports the connection, reassembles
// what the server sends and reports every message as one signal.
//
// Signals are raised synchronously; a receiver may call Napster_Connect or
// Napster_DisConnect from inside any of them. Packets are dispatched in arrival
// order, each exactly once, and none of an old connection after a new one started.
class trw : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QByteArray NapsterUsername READ NapsterUsername WRITE setNapsterUsername NOTIFY
                   propertiesChanged)
    Q_PROPERTY(
        bool BehindaFirewall READ BehindaFirewall WRITE setBehindaFirewall NOTIFY propertiesChanged)
    Q_PROPERTY(bool UseSocks5 READ UseSocks5 WRITE setUseSocks5 NOTIFY propertiesChanged)
    Q_PROPERTY(int Port READ Port WRITE setPort NOTIFY propertiesChanged)
    Q_PROPERTY(QByteArray NapsterVersionString READ NapsterVersionString WRITE
                   setNapsterVersionString NOTIFY propertiesChanged)
    Q_PROPERTY(QByteArray SocksHost READ SocksHost WRITE setSocksHost NOTIFY propertiesChanged)
    Q_PROPERTY(int SocksPort READ SocksPort WRITE setSocksPort NOTIFY propertiesChanged)

public:
    explicit trw(QObject* parent = nullptr);
    ~trw() override;

    // --- properties ---
    QByteArray NapsterUsername() const { return m_username; }
    void setNapsterUsername(const QByteArray& v);
    // Never saved with the window and never logged; owners set it before connecting.
    QByteArray NapsterPassword() const { return m_password; }
    void setNapsterPassword(const QByteArray& v);
    bool BehindaFirewall() const { return m_firewalled; }
    void setBehindaFirewall(bool v);
    bool UseSocks5() const { return m_useSocks5; }
    void setUseSocks5(bool v);
    int Port() const { return m_port; }
    void setPort(int v);
    QByteArray NapsterVersionString() const { return m_version; }
    void setNapsterVersionString(const QByteArray& v);
    QByteArray SocksHost() const;
    void setSocksHost(const QByteArray& v);
    int SocksPort() const;
    void setSocksPort(int v);
    // The proxy login, kept by the connector; like the password above, never logged.
    QByteArray SocksUser() const;
    void setSocksUser(const QByteArray& v);
    QByteArray SocksPassword() const;
    void setSocksPassword(const QByteArray& v);

    socks5* tcp() const { return m_tcp; }

    // --- connection ---
    // Where the connection with the server stands.
    enum class ConnectionState
    {
        NotConnected, // new, or ended: NapsterDisConnected has been raised
        Connecting,   // Napster_Connect made; the connector opens the connection
        LoggingIn,    // the connector is connected and the login sent
        LoggedIn,     // the server acknowledged the login
        Closing,      // closed behind packets still to dispatch; then NapsterDisConnected
        Failing,      // failed behind packets still to dispatch; then its error
    };
    ConnectionState connectionState() const { return m_state; }
    // Whether the connection may move from `from` to `to`. Napster_Connect and an end
    // start over from any state; an end the connector reports waits behind the packets
    // received before it, and the first one counts.
    static bool moveAllowed(ConnectionState from, ConnectionState to);

    void Napster_Connect(const QByteArray& IP, const QByteArray& Port);
    void Napster_Connect(const QByteArray& IP, qint64 Port);
    void Napster_DisConnect();
    // Frames and sends one packet; a payload over 32767 bytes is refused (false) and
    // nothing is sent.
    bool Send_Napster_Packed(int DATA_TYPE, const QByteArray& data);
    bool Send_Napster_Packed(MessageType type, const QByteArray& data)
    {
        return Send_Napster_Packed(int(type), data);
    }

    // --- commands (payloads exactly as the protocol wants them) ---
    bool Napster_Search(const QByteArray& Artist, const QByteArray& MaxResults,
                        const QByteArray& linespeed, const QByteArray& freq,
                        const QByteArray& bitrate);
    bool Napster_RequestDownload(const QByteArray& user, const QByteArray& filename);
    bool Napster_SendPrivMSG(const QByteArray& ToUser, const QByteArray& TheMessage);
    bool Napster_BrowseFiles(const QByteArray& ToUser);
    bool Napster_Join_Channel(const QByteArray& ChannelName);
    bool Napster_Part_Channel(const QByteArray& ChannelName);
    bool Napster_Say_to_Channel(const QByteArray& ChannelName, const QByteArray& Message);
    bool Napster_RequestAltDownload(const QByteArray& user, const QByteArray& filename);
    bool Napster_WhoisRequest(const QByteArray& FromUser);
    bool Napster_Accept_Download(const QByteArray& ToUser, const QByteArray& filename);
    bool Napster_Not_Accept_Download_Querylimit(const QByteArray& ToUser,
                                                const QByteArray& filename,
                                                const QByteArray& Limit);
    bool Napster_Ping_User(const QByteArray& ToUser);
    bool Napster_ADD_ShareFile(const QByteArray& filename, const QByteArray& filesize,
                               const QByteArray& bitrate, const QByteArray& freq,
                               const QByteArray& length);
    bool Napster_Remove_ShareFile(const QByteArray& filename);
    bool OpenNap_GetLinkedServer();

    // The protocol's address number as dotted text: 16777343 -> "127.0.0.1";
    // a text that is not a number gives "0.0.0.0".
    static QByteArray IpNumberToDotted(QByteArrayView text);

    // How long one run of the reassembly loop may dispatch before it lets the event
    // loop in and continues from a zero timer.
    std::chrono::microseconds dispatchSlice{std::chrono::milliseconds(8)};

    // Automatic answers (the pong to a ping) are left out while this much waits to be
    // sent: a server that floods requests and never reads would otherwise pile them up.
    static constexpr qint64 kDefaultMaxAutomaticBacklog = 64 * 1024;
    qint64 maxAutomaticBacklog = kDefaultMaxAutomaticBacklog;
    // Pings left unanswered for that reason on this connection.
    qint64 unansweredPings() const { return m_unansweredPings; }

Q_SIGNALS:
    void NapsterConnecting();
    void NapsterConnected();
    void NapsterDisConnected();
    void NapsterConnectionError(const QByteArray& error, qint32 err);
    void NapsterStats(const QByteArray& users, const QByteArray& files, const QByteArray& tsize);
    // filename, tsize, bitrate, freq, tlength, nick, TIp, Tspeed; valid during the signal.
    void NapsterSearchRespond(const SearchRespond& result);
    void NapsterSearchRespondEnd();
    void NapsterReciveMotdLine(const QByteArray& text);
    void NapsterGetPingRequest(const QByteArray& FromUser);
    void NapsterGetPingRespond(const QByteArray& FromUser);
    void NapsterGetPrivMSG(const QByteArray& FromUser, const QByteArray& TheMessage);
    void NapsterDownloadAck(const QByteArray& FromUser, const QByteArray& TIp,
                            const QByteArray& TPort, const QByteArray& filename,
                            const QByteArray& Tspeed);
    void NapsterAltDownloadAck(const QByteArray& FromUser, const QByteArray& TIp,
                               const QByteArray& TPort, const QByteArray& filename,
                               const QByteArray& Tspeed);
    void NapsterDownloadQueryReached(const QByteArray& FromUser, const QByteArray& filename);
    // The same answer with the limit the server gave (empty when it gave none), just
    // before NapsterDownloadQueryReached.
    void DownloadQueueLimit(const QByteArray& FromUser, const QByteArray& filename,
                            const QByteArray& limit);
    void NapsterDownloadError(const QByteArray& FromUser, const QByteArray& filename);
    void NapsterDownloadRequest(const QByteArray& FromUser, const QByteArray& filename);
    void NapsterPublicMessage(const QByteArray& ChannelName, const QByteArray& FromUser,
                              const QByteArray& text);
    void NapsterjoinChannelOk(const QByteArray& ChannelName);
    void NapsterWhoisRespond(const QByteArray& FromUser, const QByteArray& UserLevel,
                             const QByteArray& ConTime, const QByteArray& InChannels,
                             const QByteArray& status, const QByteArray& SharedFiles,
                             const QByteArray& Downloads, const QByteArray& Uploads,
                             const QByteArray& speed, const QByteArray& ClientInfo);
    void NapsterUserJoinChannel(const QByteArray& ChannelName, const QByteArray& Username,
                                const QByteArray& SharedFiles, const QByteArray& linespeed);
    void NapsterUserPartChannel(const QByteArray& ChannelName, const QByteArray& Username,
                                const QByteArray& SharedFiles, const QByteArray& linespeed);
    // payloadSize: the length of the answer as it came, for receivers that bound it.
    void NapsterFileBrowseResponse(const QByteArray& Username, const QByteArray& filename,
                                   const QByteArray& tsize, const QByteArray& bitrate,
                                   const QByteArray& freq, const QByteArray& ttime,
                                   qint32 payloadSize);
    void NapsterFileBrowseResponseEnd();
    // A user signed off; also what a server answers a browse of a nick that is offline.
    void NapsterUserSignoff(const QByteArray& Username);
    void OpenNapLinkedServer(const QByteArray& Host1, const QByteArray& Port1,
                             const QByteArray& Host2, const QByteArray& Port2,
                             const QByteArray& Hops);
    void propertiesChanged();

private:
    void onDataArrival(const QByteArray& data);
    void onClose();
    void onSocketError(qint32 num, const QByteArray& desc);
    void reportTransportError(qint32 num, const QByteArray& desc);
    void sendLogin();
    void ProcessBuffer();
    // Continues the reassembly loop from the event loop.
    void scheduleContinuation();
    void DispatchMessage(quint16 type, QByteArrayView payload);
    bool backlogPending() const;
    bool endPending() const;
    void finishPendingEnd();
    void endConnection();
    void resetStream();
    // The one place the connection state changes.
    void setState(ConnectionState next);

    socks5* m_tcp = nullptr;
    QByteArray m_username;
    QByteArray m_password;
    bool m_firewalled = false;
    bool m_useSocks5 = false;
    int m_port = 6699;
    QByteArray m_version = QByteArrayLiteral("TRW v2");

    // Receive buffer: bytes before m_readPos are dispatched already.
    QByteArray m_buffer;
    qsizetype m_readPos = 0;
    // Bumped whenever the connection is started anew or ended; a dispatch loop that
    // sees it change stops, so nothing of the old connection reaches the new one.
    quint64 m_stream = 0;
    // Bumped by every Napster_Connect and Napster_DisConnect call; an event sequence
    // stops when a receiver made one of them inside it.
    quint64 m_userCalls = 0;
    bool m_processing = false;
    bool m_continuationPending = false;
    ConnectionState m_state = ConnectionState::NotConnected;
    qint64 m_unansweredPings = 0;
    // The error a Failing connection raises once the packets before it are dispatched.
    qint32 m_pendingErrorNum = 0;
    QByteArray m_pendingErrorText;
};
