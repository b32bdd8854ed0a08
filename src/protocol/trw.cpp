// SPDX-License-Identifier: GPL-3.0-or-later

#include "protocol/trw.h"

#include "common/nickrule.h"
#include "protocol/framing.h"
#include "protocol/messagetype.h"
#include "protocol/payloadfields.h"
#include "transport/socks5.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {
// A backlog this large is dispatched without yielding, so a server that sends faster
// than the receivers consume cannot make the buffer grow without bound.
constexpr qsizetype MaxYieldingBacklog = 8 * 1024 * 1024;
// Dispatched bytes are cut off the front only once they are this many and at least
// half the buffer, so removing packets never copies the rest each time.
constexpr qsizetype CompactThreshold = 64 * 1024;
} // namespace

trw::trw(QObject* parent) : QObject(parent), m_tcp(new socks5(this))
{
    connect(m_tcp, &socks5::DataArrival, this,
            [this](const QByteArray& data, qint32) { onDataArrival(data); });
    connect(m_tcp, &socks5::Close, this, &trw::onClose);
    connect(m_tcp, qOverload<>(&socks5::Connect), this, &trw::sendLogin);
    // This error and the two below are reported at once, even with packets still undelivered; only
    // Close and socket errors can wait behind the backlog.
    connect(m_tcp, &socks5::SocksError, this,
            [this](qint32 num, const QByteArray& desc) { reportTransportError(num, desc); });
    connect(m_tcp, &socks5::SocksConnectError, this,
            [this](qint32 num, const QByteArray& desc) { reportTransportError(num, desc); });
    connect(m_tcp, &socks5::ConError, this,
            [this](qint32 num, const QByteArray& desc) { reportTransportError(num, desc); });
    // Socket errors come from the network, after whatever arrived before them.
    connect(m_tcp, &socks5::SocksConnectionError, this, &trw::onSocketError);
    connect(m_tcp, &socks5::propertiesChanged, this, &trw::propertiesChanged);
}

trw::~trw()
{
    // Cut first, so that nothing the connector still emits runs a slot on an object that is being
    // taken apart.
    disconnect(m_tcp, nullptr, this, nullptr);
}

// --- properties ---

void trw::setNapsterUsername(const QByteArray& v)
{
    m_username = v;
    Q_EMIT propertiesChanged();
}

// Unlike the other setters of fields kept here, this one raises no propertiesChanged.
void trw::setNapsterPassword(const QByteArray& v)
{
    m_password = v;
}

void trw::setBehindaFirewall(bool v)
{
    m_firewalled = v;
    Q_EMIT propertiesChanged();
}

void trw::setUseSocks5(bool v)
{
    // Handed to the connector in Napster_Connect, so a change takes effect with the next
    // connection.
    m_useSocks5 = v;
    Q_EMIT propertiesChanged();
}

void trw::setPort(int v)
{
    m_port = v;
    Q_EMIT propertiesChanged();
}

void trw::setNapsterVersionString(const QByteArray& v)
{
    m_version = v;
    Q_EMIT propertiesChanged();
}

QByteArray trw::SocksHost() const
{
    // The proxy settings live in the connector alone; its propertiesChanged is passed on by the
    // constructor's connection, so the setters here raise none themselves.
    return m_tcp->SocksHost();
}

void trw::setSocksHost(const QByteArray& v)
{
    m_tcp->setSocksHost(v);
}

int trw::SocksPort() const
{
    return m_tcp->SocksPort();
}

void trw::setSocksPort(int v)
{
    m_tcp->setSocksPort(v);
}

QByteArray trw::SocksUser() const
{
    return m_tcp->SocksUser();
}

void trw::setSocksUser(const QByteArray& v)
{
    m_tcp->setSocksUser(v);
}

QByteArray trw::SocksPassword() const
{
    return m_tcp->SocksPassword();
}

void trw::setSocksPassword(const QByteArray& v)
{
    m_tcp->setSocksPassword(v);
}

// --- connection ---

void trw::Napster_Connect(const QByteArray& IP, qint64 Port)
{
    Napster_Connect(IP, QByteArray::number(Port));
}

void trw::Napster_Connect(const QByteArray& IP, const QByteArray& Port)
{
    // Every connect or disconnect asked for from outside takes a new number. If it differs after a
    // signal, a receiver has made such a call meanwhile and that newer call owns the connection;
    // the QPointer turns null if the receiver deleted this object. Both must be tested before any
    // member is used again.
    const quint64 call = ++m_userCalls;
    const QPointer<trw> alive(this);
    if (m_username.isEmpty() || m_password.isEmpty()) {
        Q_EMIT NapsterConnectionError(m_username.isEmpty() ? QByteArrayLiteral("No Username")
                                                           : QByteArrayLiteral("No Password"),
                                      0);
        // A refused connect also ends a connection that was already up, and the receiver sees the
        // error before the disconnect.
        if (alive && call == m_userCalls) endConnection();
        return;
    }
    // The login line would carry a blank or control byte as a field of its own.
    if (const QByteArray refusal = NickRefusal(m_username, {}); !refusal.isEmpty()) {
        Q_EMIT NapsterConnectionError(refusal, 0);
        if (alive && call == m_userCalls) endConnection();
        return;
    }
    // The new stream number comes first, so a ProcessBuffer loop further up the stack drops the
    // old connection's packets. Connecting must be set before Connect runs, because sendLogin
    // ignores the connector's signal in any other state.
    resetStream();
    setState(ConnectionState::Connecting);
    m_tcp->setUseproxy(m_useSocks5);
    m_tcp->DisConnect();
    m_tcp->Connect(IP, Port);
    // A failure inside Connect has been reported already (error, then disconnect);
    // Connecting still follows unless the receiver started over or let go of us meanwhile.
    if (alive && call == m_userCalls) Q_EMIT NapsterConnecting();
}

void trw::Napster_DisConnect()
{
    // Counted here and not in endConnection, which the error paths also use as their own last
    // step.
    ++m_userCalls;
    endConnection();
}

// The signal comes last: its receiver may connect again or delete this object, so no member may be
// touched after it. By then the buffer is empty and the state is NotConnected.
void trw::endConnection()
{
    m_tcp->DisConnect();
    resetStream();
    setState(ConnectionState::NotConnected);
    Q_EMIT NapsterDisConnected();
}

void trw::resetStream()
{
    // ProcessBuffer compares this number after each event to notice that its connection is gone.
    // The processing and continuation flags stay as they are: a running loop clears its own, and a
    // timer already set simply finds whatever the buffer then holds.
    ++m_stream;
    m_buffer.clear();
    m_readPos = 0;
    m_pendingErrorText.clear();
    m_unansweredPings = 0;
}

bool trw::moveAllowed(ConnectionState from, ConnectionState to)
{
    using S = ConnectionState;
    // Starting over and ending are possible from any state, and staying put is no move. The login
    // steps below go strictly in order: LoggedIn is reached from LoggingIn, not straight from
    // Connecting.
    if (from == to || to == S::NotConnected || to == S::Connecting) return true;
    switch (to) {
    case S::LoggingIn:
        return from == S::Connecting;
    case S::LoggedIn:
        return from == S::LoggingIn;
    case S::Closing:
    case S::Failing:
        // Whatever this side thought, the connector's word on the wire holds; but an
        // end already waiting is the one reported.
        return from != S::Closing && from != S::Failing;
    // Both were answered by the test at the top. With no default label, a compiler that checks
    // enum switches can point out a state added later.
    case S::NotConnected:
    case S::Connecting:
        return true;
    }
    return false;
}

void trw::setState(ConnectionState next)
{
    // The assertion is compiled out of release builds, where the move would be made regardless, so
    // callers test the current state before they ask for a step that depends on it.
    Q_ASSERT_X(moveAllowed(m_state, next), "trw::setState", "a move the connection does not make");
    m_state = next;
}

bool trw::endPending() const
{
    // In these two states the connector has already ended, but packets received before that may
    // still wait for dispatch; finishPendingEnd then reports the end.
    return m_state == ConnectionState::Closing || m_state == ConnectionState::Failing;
}

bool trw::Send_Napster_Packed(int DATA_TYPE, const QByteArray& data)
{
    // FramePacket relies on this check, as its length field has 16 bits: 32767 bytes go out, 32768
    // are refused and nothing is sent. True means the packet was handed to the connector, not that
    // it arrived.
    if (data.size() > MaxPayload) return false;
    m_tcp->SendData(FramePacket(quint16(DATA_TYPE), data));
    return true;
}

void trw::sendLogin()
{
    // Once per connection, and not for one that has ended meanwhile.
    if (m_state != ConnectionState::Connecting) return;
    setState(ConnectionState::LoggingIn);
    // A firewalled client announces port 0 in place of its own. With user "ann", password "pw",
    // port 6699 and version "v1" the payload is: ann pw 6699 "v1" 0. The last word is the link
    // speed.
    const QByteArray port = QByteArray::number(m_firewalled ? 0 : m_port);
    Send_Napster_Packed(MessageType::Login,
                        m_username + ' ' + m_password + ' ' + port + " \"" + m_version + "\" 0");
}

// --- commands ---

namespace {
QByteArray quotedName(const QByteArray& user, const QByteArray& filename)
{
    // Paths may contain blanks, so the file name is quoted and the user name before it is not: ann
    // "a b.mp3". PayloadFields reads the same shape with word() and then quoted().
    return user + " \"" + filename + '"';
}
} // namespace

bool trw::Napster_Search(const QByteArray& Artist, const QByteArray& MaxResults,
                         const QByteArray& linespeed, const QByteArray& freq,
                         const QByteArray& bitrate)
{
    // The clauses carry their own leading blanks; bitrate goes before freq on the wire.
    return Send_Napster_Packed(MessageType::Search, "FILENAME CONTAINS \"" + Artist + "\" " +
                                                        MaxResults + linespeed + bitrate + freq);
}

bool trw::Napster_RequestDownload(const QByteArray& user, const QByteArray& filename)
{
    return Send_Napster_Packed(MessageType::DownloadRequest, quotedName(user, filename));
}

bool trw::Napster_SendPrivMSG(const QByteArray& ToUser, const QByteArray& TheMessage)
{
    return Send_Napster_Packed(MessageType::PrivateMessage, ToUser + ' ' + TheMessage);
}

bool trw::Napster_BrowseFiles(const QByteArray& ToUser)
{
    return Send_Napster_Packed(MessageType::BrowseRequest, ToUser);
}

bool trw::Napster_Join_Channel(const QByteArray& ChannelName)
{
    return Send_Napster_Packed(MessageType::JoinChannel, ChannelName);
}

bool trw::Napster_Part_Channel(const QByteArray& ChannelName)
{
    return Send_Napster_Packed(MessageType::PartChannel, ChannelName);
}

bool trw::Napster_Say_to_Channel(const QByteArray& ChannelName, const QByteArray& Message)
{
    return Send_Napster_Packed(MessageType::SayToChannel, ChannelName + ' ' + Message);
}

bool trw::Napster_RequestAltDownload(const QByteArray& user, const QByteArray& filename)
{
    return Send_Napster_Packed(MessageType::AltDownloadRequest, quotedName(user, filename));
}

bool trw::Napster_WhoisRequest(const QByteArray& FromUser)
{
    return Send_Napster_Packed(MessageType::WhoisRequest, FromUser);
}

bool trw::Napster_Accept_Download(const QByteArray& ToUser, const QByteArray& filename)
{
    return Send_Napster_Packed(MessageType::AcceptUpload, quotedName(ToUser, filename));
}

bool trw::Napster_Not_Accept_Download_Querylimit(const QByteArray& ToUser,
                                                 const QByteArray& filename,
                                                 const QByteArray& Limit)
{
    // The limit follows the closing quote and one blank, the same order in which the 620 answer is
    // read in DispatchMessage.
    return Send_Napster_Packed(MessageType::UploadQueueLimit,
                               quotedName(ToUser, filename) + ' ' + Limit);
}

bool trw::Napster_Ping_User(const QByteArray& ToUser)
{
    return Send_Napster_Packed(MessageType::PingRequest, ToUser);
}

bool trw::Napster_ADD_ShareFile(const QByteArray& filename, const QByteArray& filesize,
                                const QByteArray& bitrate, const QByteArray& freq,
                                const QByteArray& length)
{
    // The zeros fill the word after the path, where search and browse answers carry the checksum;
    // without that word the size and all later fields would move up by one.
    return Send_Napster_Packed(MessageType::AddShareFile, '"' + filename + "\" 0000000000 " +
                                                              filesize + ' ' + bitrate + ' ' +
                                                              freq + ' ' + length);
}

bool trw::Napster_Remove_ShareFile(const QByteArray& filename)
{
    // The path is the whole payload, so it needs no quotes to mark its end.
    return Send_Napster_Packed(MessageType::RemoveShareFile, filename);
}

bool trw::OpenNap_GetLinkedServer()
{
    // An empty payload still makes a packet of four header bytes: 10112 is 0x2780, so 00 00 80 27
    // goes out.
    return Send_Napster_Packed(MessageType::LinkedServers, QByteArray());
}

// --- events of the connector ---

void trw::onDataArrival(const QByteArray& data)
{
    // Appended before the test, so bytes that arrive while an event is running are kept for the
    // loop that is already at work.
    m_buffer.append(data);
    // A running or scheduled loop reads the buffer afresh and takes these bytes in turn.
    if (!m_processing && !m_continuationPending) ProcessBuffer();
}

bool trw::backlogPending() const
{
    // True while a loop is running or a timer is set to resume one; either way packets may be
    // undelivered, and ProcessBuffer will come to its end once more and pick up a waiting close or
    // error.
    return m_processing || m_continuationPending;
}

void trw::onClose()
{
    // An end that waits already is the one reported.
    if (endPending()) return;
    // What the server sent before closing, such as an error text, must reach the receivers before
    // the disconnect does. The state remembers the close until the loop has run dry.
    if (backlogPending()) {
        setState(ConnectionState::Closing);
        return;
    }
    endConnection();
}

void trw::onSocketError(qint32 num, const QByteArray& desc)
{
    if (endPending()) return;
    if (backlogPending()) {
        // Number and text are kept for finishPendingEnd. They count only in the Failing state, and
        // resetStream drops the text if a new connection starts first.
        setState(ConnectionState::Failing);
        m_pendingErrorNum = num;
        m_pendingErrorText = desc;
        return;
    }
    reportTransportError(num, desc);
}

void trw::reportTransportError(qint32 num, const QByteArray& desc)
{
    // The count is read but not raised, since this is no call from outside. If the receiver of the
    // error connects again at once, the count differs and endConnection is left out; it would cut
    // the new connection.
    const quint64 call = m_userCalls;
    const QPointer<trw> alive(this);
    Q_EMIT NapsterConnectionError(desc, num);
    if (alive && call == m_userCalls) endConnection();
}

void trw::finishPendingEnd()
{
    // The error text is moved out before it is reported: a receiver that reconnects runs
    // resetStream, which would clear the member while other receivers still hold a reference to
    // it.
    if (m_state == ConnectionState::Closing)
        endConnection();
    else if (m_state == ConnectionState::Failing)
        reportTransportError(m_pendingErrorNum, std::exchange(m_pendingErrorText, {}));
}

// --- reassembly ---

void trw::ProcessBuffer()
{
    // A receiver may let the event loop run inside an event and so lead back here. The outer loop
    // goes on with the new bytes, and packets stay in order.
    if (m_processing) return;
    m_processing = true;
    const QPointer<trw> alive(this);
    const quint64 stream = m_stream;
    QElapsedTimer slice;
    slice.start();
    bool yielded = false;
    for (;;) {
        // Looked up anew each round, because an event may have appended to the buffer and moved
        // its bytes.
        const auto packet = NextPacket(QByteArrayView(m_buffer).sliced(m_readPos));
        if (!packet) break;
        // Advanced before the dispatch: an event that resets the stream puts the position back to
        // 0, and adding to it afterwards would skip bytes of the new connection.
        m_readPos += packet->consumed;
        {
            // Events hand out views into the packet: a receiver that reconnects empties
            // the buffer, and this share keeps the bytes until the dispatch is over.
            const QByteArray packetBytes = m_buffer;
            DispatchMessage(packet->type, packet->payload);
        }
        // Must come before any member is read, m_stream included, as the event may have deleted
        // this object.
        if (!alive) return;
        if (m_stream != stream) {
            // Connected anew or closed inside the event: the rest was the old connection's.
            // A receiver that let the event loop run in there may have received the new
            // connection's first bytes or its close meanwhile; they are taken up next.
            m_processing = false;
            if (NextPacket(QByteArrayView(m_buffer).sliced(m_readPos)) || endPending())
                scheduleContinuation();
            return;
        }
        // Tested after a dispatch, so each run delivers at least one packet. With 8 MiB or more
        // still unread the time limit is ignored and the loop goes on.
        if (slice.nsecsElapsed() >= std::chrono::nanoseconds(dispatchSlice).count() &&
            m_buffer.size() - m_readPos < MaxYieldingBacklog) {
            yielded = true;
            break;
        }
    }
    if (m_readPos == m_buffer.size()) {
        // Unlike clear(), resize(0) keeps the allocation for the next bytes.
        m_buffer.resize(0);
        m_readPos = 0;
    } else if (m_readPos >= CompactThreshold && m_readPos * 2 >= m_buffer.size()) {
        // With 70000 bytes read of 100000, the 30000 left are moved to the front. With 70000 read
        // of 200000 nothing moves yet, as more would be copied than is freed.
        m_buffer.remove(0, m_readPos);
        m_readPos = 0;
    }
    m_processing = false;
    // A timer is needed only if a whole packet is left; the rest of a partial one comes with
    // onDataArrival. Returning here keeps a waiting end behind the packets that came before it.
    if (yielded && NextPacket(QByteArrayView(m_buffer).sliced(m_readPos))) {
        scheduleContinuation();
        return;
    }
    // Any bytes left now are an incomplete packet, which endConnection discards.
    if (endPending()) finishPendingEnd();
}

void trw::scheduleContinuation()
{
    // One timer is enough, since the loop it starts takes everything in the buffer.
    if (m_continuationPending) return;
    m_continuationPending = true;
    // The zero timer lets other events run first, and with this object as its context it does not
    // fire after the object is deleted. The flag is cleared before ProcessBuffer so that the loop
    // can schedule the next run.
    QTimer::singleShot(0, this, [this] {
        m_continuationPending = false;
        ProcessBuffer();
    });
}

// --- dispatch ---

QByteArray trw::IpNumberToDotted(QByteArrayView text)
{
    return DottedAddress(text).toByteArray();
}

void trw::DispatchMessage(quint16 type, QByteArrayView payload)
{
    // The fields stay views into the packet, which ProcessBuffer keeps alive while the
    // events run; events that pass texts on as arrays copy them before the first signal.
    PayloadFields f(payload);
    // Fields are taken off the front in wire order, so each read depends on the ones before it:
    // moving or dropping one shifts all that follow, even where its value is not used.
    switch (MessageType(type)) {
    case MessageType::Error: {
        // After type 0 the connection is over, so this side ends it too, unless the receiver has
        // already connected anew. The ErrorMessage case raises the same signal but leaves the
        // connection up.
        const quint64 call = m_userCalls;
        const QPointer<trw> alive(this);
        Q_EMIT NapsterConnectionError(payload.toByteArray(), 0);
        if (alive && call == m_userCalls) endConnection();
        break;
    }
    case MessageType::LoginAck:
        // Raised for every acknowledgement; only the one the login waits for moves on.
        if (m_state == ConnectionState::LoggingIn) setState(ConnectionState::LoggedIn);
        Q_EMIT NapsterConnected();
        break;
    case MessageType::SearchRespond: {
        SearchRespond result;
        // For the payload "a b.mp3" 000 4096 128 44100 180 ann 16777343 3 the name is a b.mp3, the
        // checksum 000, the size 4096, the nick ann and the speed 3.
        result.filename = f.quoted();
        result.checksum = f.word();
        result.tsize = f.word();
        result.bitrate = f.word();
        result.freq = f.word();
        result.tlength = f.word();
        result.nick = f.word();
        result.TIp = DottedAddress(f.word());
        result.Tspeed = f.word();
        result.payloadSize = payload.size();
        Q_EMIT NapsterSearchRespond(result);
        break;
    }
    case MessageType::SearchRespondEnd:
        Q_EMIT NapsterSearchRespondEnd();
        break;
    case MessageType::DownloadAck:
    case MessageType::AltDownloadAck: {
        const QByteArray user = f.word().toByteArray();
        const QByteArray ip = IpNumberToDotted(f.word());
        const QByteArray port = f.word().toByteArray();
        const QByteArray filename = f.quoted().toByteArray();
        // Read past so that the next word is the speed.
        f.skipWord(); // checksum
        const QByteArray speed = f.word().toByteArray();
        if (MessageType(type) == MessageType::DownloadAck)
            Q_EMIT NapsterDownloadAck(user, ip, port, filename, speed);
        else
            Q_EMIT NapsterAltDownloadAck(user, ip, port, filename, speed);
        break;
    }
    case MessageType::PrivateMessage: {
        const QByteArray user = f.word().toByteArray();
        // The message is all that follows the first blank, its own blanks included: from "ann hi
        // there" come ann and "hi there".
        Q_EMIT NapsterGetPrivMSG(user, f.rest().toByteArray());
        break;
    }
    case MessageType::DownloadError:
    case MessageType::UploadRequest:
    case MessageType::DownloadQueueReached: {
        const QByteArray user = f.word().toByteArray();
        const QByteArray filename = f.quoted().toByteArray();
        if (MessageType(type) == MessageType::DownloadError)
            Q_EMIT NapsterDownloadError(user, filename);
        else if (MessageType(type) == MessageType::UploadRequest)
            Q_EMIT NapsterDownloadRequest(user, filename);
        else {
            // 620 names the user's queue limit after the file; the classic event leaves it out.
            Q_EMIT DownloadQueueLimit(user, filename, f.word().toByteArray());
            Q_EMIT NapsterDownloadQueryReached(user, filename);
        }
        break;
    }
    case MessageType::BrowseResponse: {
        const QByteArray user = f.word().toByteArray();
        const QByteArray filename = f.quoted().toByteArray();
        f.skipWord(); // checksum
        const QByteArray tsize = f.word().toByteArray();
        const QByteArray bitrate = f.word().toByteArray();
        const QByteArray freq = f.word().toByteArray();
        const QByteArray ttime = f.word().toByteArray();
        // The last argument is the size of the whole payload, not of the shared file.
        Q_EMIT NapsterFileBrowseResponse(user, filename, tsize, bitrate, freq, ttime,
                                         qint32(payload.size()));
        break;
    }
    case MessageType::BrowseResponseEnd:
        Q_EMIT NapsterFileBrowseResponseEnd();
        break;
    case MessageType::UserSignoff:
        Q_EMIT NapsterUserSignoff(f.word().toByteArray());
        break;
    case MessageType::Stats: {
        const QByteArray users = f.word().toByteArray();
        const QByteArray files = f.word().toByteArray();
        const QByteArray size = f.word().toByteArray();
        Q_EMIT NapsterStats(users, files, size);
        break;
    }
    case MessageType::PublicMessage: {
        // Only the first word of the message is taken, as the channel code always did;
        // nothing listens to public messages.
        const QByteArray channel = f.word().toByteArray();
        const QByteArray user = f.word().toByteArray();
        const QByteArray text = f.word().toByteArray();
        Q_EMIT NapsterPublicMessage(channel, user, text);
        break;
    }
    case MessageType::ErrorMessage:
        Q_EMIT NapsterConnectionError(payload.toByteArray(), 0);
        break;
    case MessageType::JoinChannelAck:
        Q_EMIT NapsterjoinChannelOk(f.word().toByteArray());
        break;
    case MessageType::UserJoinedChannel:
    case MessageType::UserPartedChannel: {
        const QByteArray channel = f.word().toByteArray();
        const QByteArray user = f.word().toByteArray();
        const QByteArray shared = f.word().toByteArray();
        const QByteArray speed = f.word().toByteArray();
        if (MessageType(type) == MessageType::UserJoinedChannel)
            Q_EMIT NapsterUserJoinChannel(channel, user, shared, speed);
        else
            Q_EMIT NapsterUserPartChannel(channel, user, shared, speed);
        break;
    }
    case MessageType::WhoisRespond: {
        const QByteArray user = f.word().toByteArray();
        // quoted() drops the first character whatever it is, so it must be called exactly where
        // the server sends quotes. From ann "User" 120 "a b" come the level User, the time 120 and
        // the channels a b.
        const QByteArray level = f.quoted().toByteArray();
        const QByteArray conTime = f.word().toByteArray();
        const QByteArray channels = f.quoted().toByteArray();
        const QByteArray status = f.quoted().toByteArray();
        const QByteArray shared = f.word().toByteArray();
        const QByteArray downloads = f.word().toByteArray();
        const QByteArray uploads = f.word().toByteArray();
        const QByteArray speed = f.word().toByteArray();
        const QByteArray client = f.quoted().toByteArray();
        Q_EMIT NapsterWhoisRespond(user, level, conTime, channels, status, shared, downloads,
                                   uploads, speed, client);
        break;
    }
    case MessageType::MotdLine:
        Q_EMIT NapsterReciveMotdLine(payload.toByteArray());
        break;
    case MessageType::PingRequest: {
        const QByteArray user = payload.toByteArray();
        // Sending the answer may fail and end the connection from inside the call, so the stream
        // number is taken beforehand; the ping is then reported only if its connection is still
        // the current one.
        const quint64 stream = m_stream;
        const QPointer<trw> alive(this);
        // A connection that has ended behind this ping takes no answer: sending one would
        // fail, and the failure would throw away the packets still to dispatch.
        if (endPending()) {
        } else if (m_tcp->QueuedBytes() < maxAutomaticBacklog) {
            Send_Napster_Packed(MessageType::PingRespond, user);
        } else {
            // While the connector's queue is at or over the limit, the ping is counted instead of
            // answered, so pings from a server that does not read cannot make the queue grow
            // further. The count starts at 0 again with each stream.
            ++m_unansweredPings;
        }
        if (alive && stream == m_stream) Q_EMIT NapsterGetPingRequest(user);
        break;
    }
    case MessageType::PingRespond:
        Q_EMIT NapsterGetPingRespond(payload.toByteArray());
        break;
    case MessageType::LinkedServers: {
        const QByteArray host1 = f.word().toByteArray();
        const QByteArray port1 = f.word().toByteArray();
        const QByteArray host2 = f.word().toByteArray();
        const QByteArray port2 = f.word().toByteArray();
        const QByteArray hops = f.word().toByteArray();
        Q_EMIT OpenNapLinkedServer(host1, port1, host2, port2, hops);
        break;
    }
    default:
        // ProcessBuffer has already stepped over the packet by its length, so an unknown type does
        // not disturb the ones after it.
        break; // not a message this client knows
    }
}
