// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/users/whoisquery.h"

#include "common/formatting.h"
#include "protocol/trw.h"

#include <QPointer>

namespace {

// Runs one whois session as a state machine driven by the protocol client's signals: connect,
// request the record, fill the fields, ping the user and disconnect. The record moves the state
// from Requested to Pinging, and the ping answer, the time limit or an error moves it to Done; an
// error or hang-up before the record gives Failed. The handlers check m_state, so the final state
// is set before disconnecting. Slots may delete this object, hence the QPointer tests after
// signals.
const char* const kCaptions[WhoisQuery::FieldCount] = {
    "Userlevel:", "Online since:", "Client Version:", "Online in channels:", "Users Linespeed:",
    "Status:",    "Shared Files:", "Uploads:",        "Downloads:",          "Users Ping:",
};

const QByteArray kNotAvailable = QByteArrayLiteral("N/A");
const QByteArray kNoPing = QByteArrayLiteral("No Ping respond.");

} // namespace

WhoisQuery::WhoisQuery(const QByteArray& user, const QByteArray& server, QObject* parent)
    : QObject(parent), m_user(user), m_server(server), m_client(std::make_unique<trw>())
{
    // Filled before anything is connected, so a session that fails before the record still shows
    // text in every field.
    m_values.fill(kNotAvailable);
    m_pingTimer.setSingleShot(true);
    connect(&m_pingTimer, &QTimer::timeout, this, &WhoisQuery::onPingLimit);

    trw* t = m_client.get();
    connect(t, &trw::NapsterConnecting, this, &WhoisQuery::onConnecting);
    connect(t, &trw::NapsterConnected, this, &WhoisQuery::onConnected);
    connect(t, &trw::NapsterDisConnected, this, &WhoisQuery::onDisConnected);
    connect(t, &trw::NapsterConnectionError, this, &WhoisQuery::onConnectionError);
    connect(t, &trw::NapsterWhoisRespond, this, &WhoisQuery::onWhoisRespond);
    connect(t, &trw::NapsterGetPingRespond, this, &WhoisQuery::onPingRespond);
}

// The client goes first and says nothing more to us while it does.
WhoisQuery::~WhoisQuery()
{
    m_pingTimer.stop();
    m_client->disconnect(this);
    m_client->Napster_DisConnect();
    m_client.reset();
}

QByteArray WhoisQuery::caption(int field)
{
    // The captions stand in the order of the Field enum, so one index serves caption() and
    // value(); a new field needs its entry at the same place in both. An index out of range gives
    // an empty text.
    return field >= 0 && field < FieldCount ? QByteArray(kCaptions[field]) : QByteArray();
}

QByteArray WhoisQuery::value(int field) const
{
    return field >= 0 && field < FieldCount ? m_values[size_t(field)] : QByteArray();
}

void WhoisQuery::start(const UserSessionSettings& settings)
{
    settings.applyTo(*m_client);
    const ServerAddress address = ServerAddress::fromRow(m_server);
    m_client->Napster_Connect(address.host, address.port);
}

void WhoisQuery::setState(State state)
{
    m_state = state;
}

void WhoisQuery::onConnecting()
{
    m_title = "Whois - [" + m_user + ']';
    Q_EMIT titleChanged(m_title);
    // A connection that failed inside Napster_Connect has reported its error already.
    if (m_state != State::Idle) return;
    setState(State::Connecting);
    Q_EMIT progressed();
}

void WhoisQuery::onConnected()
{
    // A login reported in any other state, for instance after a failure, must not send a request.
    if (m_state != State::Connecting) return;
    setState(State::Requested);
    const QPointer<WhoisQuery> alive(this);
    Q_EMIT progressed();
    if (alive) m_client->Napster_WhoisRequest(m_user);
}

// The record is taken whatever its nick says: servers may spell it differently.
void WhoisQuery::onWhoisRespond(const QByteArray& FromUser, const QByteArray& UserLevel,
                                const QByteArray& ConTime, const QByteArray& InChannels,
                                const QByteArray& status, const QByteArray& SharedFiles,
                                const QByteArray& Downloads, const QByteArray& Uploads,
                                const QByteArray& speed, const QByteArray& ClientInfo)
{
    Q_UNUSED(FromUser);
    // The first record moves the state on, so a second one cannot overwrite the fields or restart
    // the ping.
    if (m_state != State::Requested) return;
    m_recordArrived = true;
    m_values[UserLevelField] = UserLevel;
    m_values[OnlineSinceField] = TimeText(ConTime, true);
    m_values[ClientVersionField] = ClientInfo;
    m_values[InChannelsField] = InChannels;
    m_values[LineSpeedField] = LinkSpeedText(speed);
    m_values[StatusField] = status;
    m_values[SharedFilesField] = SharedFiles;
    // The signal passes Downloads before Uploads, while the fields have them the other way round.
    m_values[UploadsField] = Uploads;
    m_values[DownloadsField] = Downloads;
    m_values[PingField] = "Requesting Ping...";
    setState(State::Pinging);

    const QPointer<WhoisQuery> alive(this);
    Q_EMIT frameCaptionCleared();
    if (alive) Q_EMIT fieldsChanged();
    if (alive) Q_EMIT progressed();
    // A slot of the signals above may have deleted this object or led to the end of the session; a
    // ping sent then would belong to nothing.
    if (!alive || m_state != State::Pinging) return;
    // Clock and limit start before the ping is sent, so they already run if the answer arrives
    // during the call.
    m_pingClock.start();
    m_pingTimer.start(pingLimit);
    m_client->Napster_Ping_User(m_user);
}

void WhoisQuery::onPingRespond(const QByteArray& FromUser)
{
    Q_UNUSED(FromUser);
    if (m_state != State::Pinging) return;
    // The limit timer may not have had its turn yet when the answer is already late.
    const qint64 elapsed = m_pingClock.elapsed();
    // With the limit at 1000, an answer after 1000 ms is still shown and one after 1001 ms is not;
    // m_pingMs then stays -1.
    if (elapsed > pingLimit.count()) {
        endPing(kNoPing);
        return;
    }
    m_pingMs = elapsed;
    endPing(QByteArray::number(elapsed) + " ms");
}

void WhoisQuery::onPingLimit()
{
    if (m_state == State::Pinging) endPing(kNoPing);
}

// An answer in time, a late one and the expired limit all end here. Leaving Pinging first keeps a
// second answer or the timer from ending the session twice, and lets onDisConnected() see a
// finished session instead of an error.
void WhoisQuery::endPing(const QByteArray& shown)
{
    m_pingTimer.stop();
    setState(State::Done);
    m_values[PingField] = shown;
    const QPointer<WhoisQuery> alive(this);
    Q_EMIT fieldsChanged();
    if (alive) m_client->Napster_DisConnect();
    if (alive) Q_EMIT finished();
}

void WhoisQuery::onDisConnected()
{
    const QPointer<WhoisQuery> alive(this);
    // Emitted in whatever state the connection ends, so it comes before the state test.
    Q_EMIT frameCaptionCleared();
    if (!alive) return;
    // A server that hangs up before the record leaves nothing to wait for.
    if (m_state == State::Connecting || m_state == State::Requested) {
        setState(State::Failed);
        Q_EMIT errorOccurred("The server closed the connection.");
    }
}

void WhoisQuery::onConnectionError(const QByteArray& error, qint32 err)
{
    Q_UNUSED(err);
    if (m_state == State::Done || m_state == State::Failed) return;
    // Remembered because the state changes below. With the record already shown, an error merely
    // costs the ping, so the session ends as Done and finished() follows; before the record it is
    // Failed and errorOccurred() is the last word.
    const bool pinging = m_state == State::Pinging;
    if (pinging) {
        m_pingTimer.stop();
        m_values[PingField] = kNoPing;
        setState(State::Done);
    } else {
        setState(State::Failed);
    }
    const QPointer<WhoisQuery> alive(this);
    Q_EMIT errorOccurred(error);
    if (alive) m_client->Napster_DisConnect();
    if (alive && pinging) Q_EMIT fieldsChanged();
    if (alive && pinging) Q_EMIT finished();
}
