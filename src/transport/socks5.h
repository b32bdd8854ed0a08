// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>

#include "common/textfields.h"

class QTcpSocket;

// The TCP connector every outgoing connection goes through: straight to the remote
// host, or through a SOCKS5 proxy (no authentication, or a username/password login when
// a user name is set; CONNECT with an IPv4 address, or with a host name that the proxy
// resolves: nothing is looked up here in proxy mode). Everything is reported through
// signals, raised synchronously; a receiver may call Connect or DisConnect from
// inside any of them.
//
// The method Connect(host, port) and the signal Connect() share the system's name;
// connect to the signal with qOverload<>(&socks5::Connect).
class socks5 : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QByteArray SocksHost READ SocksHost WRITE setSocksHost NOTIFY propertiesChanged)
    Q_PROPERTY(int SocksPort READ SocksPort WRITE setSocksPort NOTIFY propertiesChanged)
    Q_PROPERTY(bool useproxy READ useproxy WRITE setUseproxy NOTIFY propertiesChanged)
    Q_PROPERTY(QByteArray SocksUser READ SocksUser WRITE setSocksUser NOTIFY propertiesChanged)
    Q_PROPERTY(
        QByteArray SocksPassword READ SocksPassword WRITE setSocksPassword NOTIFY propertiesChanged)

public:
    explicit socks5(QObject* parent = nullptr);
    ~socks5() override;

    // Starts a connection. The port is a decimal text (as a server row holds it) or
    // a number; one that is not a number from 0 to 65535 raises SocksConnectError.
    void Connect(const QByteArray& RemoteHost, const QByteArray& RemotePort);
    void Connect(const QByteArray& RemoteHost, qint64 RemotePort);
    // Closes the socket; state and sub-state become 0; raises nothing.
    void DisConnect();
    // Sends the bytes unchanged; a failure raises ConError. So does a peer that does not
    // read: bytes that would take what waits to be sent past maxQueuedBytes are refused
    // (SendQueueFull), since they could only pile up here.
    void SendData(const QByteArray& data);
    // Bytes handed to SendData that the system has not taken yet.
    qint64 QueuedBytes() const;

    // Far more than any command or request this program sends at once.
    static constexpr qint64 kDefaultMaxQueuedBytes = 4 * 1024 * 1024;
    qint64 maxQueuedBytes = kDefaultMaxQueuedBytes;

    // How far the connection has got; the numbers are the State() and SockState() pair
    // each stage reports. A close or a socket error releases the socket and leaves the
    // stage where it was. After a refusal nothing more is sent, whatever the proxy says
    // next is ignored, and the connection stays open for the receiver to close.
    enum class Stage
    {
        Idle,              // 0 0  new, or DisConnect called
        PortRefused,       // 1 1  Connect refused the port (or the proxy's): nothing started
        Connecting,        // 1 1  no proxy: TCP connection under way
        ReachingProxy,     // 1 1  proxy: TCP connection to it under way
        Direct,            // 0 7  no proxy: connected; arrivals are the remote host's
        MethodSent,        // 1 2  proxy: methods offered, its choice awaited
        MethodRefused,     // 1 2  proxy: it chose no method this connector can use
        LoginUnsendable,   // 1 2  proxy: it chose the login; user name or password too long
        LoginSent,         // 1 5  proxy: username/password login sent
        LoginRefused,      // 1 5  proxy: it refused the login
        ConnectSent,       // 1 3  proxy: CONNECT request sent
        RequestUnsendable, // 1 3  proxy: the remote host cannot go into a CONNECT request
        ConnectRefused,    // 1 0  proxy: it refused the CONNECT request
        Tunnel,            // 7 4  proxy: CONNECT granted; arrivals are the remote host's
    };
    Stage stage() const { return m_stage; }
    // Whether the connection may move from `from` to `to`; Connect and DisConnect start
    // over from any stage.
    static bool moveAllowed(Stage from, Stage to);

    struct StageNumbers
    {
        int state = 0;
        int sockState = 0;
    };
    static StageNumbers numbersOf(Stage stage);
    int State() const { return numbersOf(m_stage).state; }
    int SockState() const { return numbersOf(m_stage).sockState; }

    // Number of characters of InString before the first WhatString: its 1-based
    // position minus the length of WhatString; the length of InString when absent.
    static qsizetype pos(QByteArrayView InString, QByteArrayView WhatString)
    {
        return FieldEnd(InString, WhatString);
    }

    struct AddressBytes
    {
        bool ok = false;
        QByteArray bytes; // four bytes when ok
        int errorNumber = 0;
        QByteArray errorText;
    };
    // "192.168.0.1" -> C0 A8 00 01; a fifth part and beyond is ignored.
    static AddressBytes IpToBytes(QByteArrayView host);
    // High byte first: 1080 -> 04 38.
    static QByteArray PortToBytes(quint16 port);

    QByteArray SocksHost() const { return m_socksHost; }
    void setSocksHost(const QByteArray& host);
    int SocksPort() const { return m_socksPort; }
    void setSocksPort(int port);
    bool useproxy() const { return m_useproxy; }
    void setUseproxy(bool on);
    // The proxy login: offered only while the user name is not empty. The password is
    // never part of a message.
    QByteArray SocksUser() const { return m_socksUser; }
    void setSocksUser(const QByteArray& user);
    QByteArray SocksPassword() const { return m_socksPassword; }
    void setSocksPassword(const QByteArray& password);

    // The CONNECT request for `host`:`port`: a dotted IPv4 address as four bytes, anything
    // else as a name for the proxy to resolve. Empty with `error` set when it cannot be
    // sent (an address part above 255, a name longer than 255 bytes).
    static QByteArray connectRequest(const QByteArray& host, quint16 port, AddressBytes* error);

Q_SIGNALS:
    void DataArrival(const QByteArray& data, qint32 bytesTotal);
    void Close();
    void Connect();
    void SocksError(qint32 num, const QByteArray& Desc);
    void SocksConnectError(qint32 num, const QByteArray& Desc);
    void SocksConnectionError(qint32 num, const QByteArray& Desc);
    void ConError(qint32 num, const QByteArray& Desc);
    // A property was written (the holder's saved settings are out of date).
    void propertiesChanged();

private:
    void startConnection(const QByteArray& RemoteHost, quint16 RemotePort);
    void onSocketConnected(QTcpSocket* socket);
    void onSocketReadyRead(QTcpSocket* socket);
    void onSocketDisconnected(QTcpSocket* socket);
    void onSocketError(QTcpSocket* socket, QAbstractSocket::SocketError error);
    void HandleSocksReply(const QByteArray& arrival);
    // Sends the login or the CONNECT request; false when a refusal was reported instead.
    bool sendLogin();
    bool sendConnectRequest();
    // Ends the negotiation in one of the refused stages.
    void refuse(Stage refused);
    void dropSocket();
    bool isCurrent(const QTcpSocket* socket) const;
    // The one place the stage changes.
    void setStage(Stage next);

    QPointer<QTcpSocket> m_socket;
    QByteArray m_socksHost = QByteArrayLiteral("127.0.0.1");
    int m_socksPort = 1080;
    bool m_useproxy = false;
    QByteArray m_socksUser;
    QByteArray m_socksPassword;

    QByteArray m_remoteHost;
    quint16 m_remotePort = 0;
    Stage m_stage = Stage::Idle;
    // Bumped whenever the socket is dropped, so a notification can tell that a receiver
    // reconnected or disconnected underneath it.
    quint64 m_generation = 0;
    QByteArray m_reply; // proxy reply bytes not yet consumed
};
