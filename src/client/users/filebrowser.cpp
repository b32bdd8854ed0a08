// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/users/filebrowser.h"

#include "client/users/browselistmodel.h"
#include "common/formatting.h"
#include "protocol/trw.h"

#include <QPointer>
#include <QTimer>

// Runs one browse session as a state machine driven by the protocol client's signals: Idle,
// Connecting, Requesting, Receiving, then Finished or Failed. start() connects, the login triggers
// the browse request, and accepted rows go into the list model until the end marker, a full list,
// an error or a hang-up closes the session. The handlers test m_state first to drop signals that
// come too late, so a closing path sets its final state before it disconnects. Slots may delete
// this object, which is why a QPointer is tested between a signal and the next use of a member.
FileBrowser::FileBrowser(const QByteArray& user, const QByteArray& server, QObject* parent)
    : QObject(parent), m_user(user), m_server(server), m_client(std::make_unique<trw>()),
      m_list(std::make_unique<BrowseListModel>())
{
    trw* t = m_client.get();
    connect(t, &trw::NapsterConnecting, this, &FileBrowser::onConnecting);
    connect(t, &trw::NapsterConnected, this, &FileBrowser::onConnected);
    connect(t, &trw::NapsterConnectionError, this, &FileBrowser::onConnectionError);
    connect(t, &trw::NapsterDisConnected, this, &FileBrowser::onDisConnected);
    connect(t, &trw::NapsterFileBrowseResponse, this, &FileBrowser::onBrowseResponse);
    connect(t, &trw::NapsterFileBrowseResponseEnd, this, &FileBrowser::onBrowseEnd);
    connect(t, &trw::NapsterUserSignoff, this, &FileBrowser::onUserSignoff);
}

// The client goes first and says nothing more to us while it does.
FileBrowser::~FileBrowser()
{
    m_client->disconnect(this);
    m_client->Napster_DisConnect();
    // Members are destroyed in reverse order of declaration, which would take m_list before
    // m_client; the explicit reset makes the client go while the list still exists.
    m_client.reset();
}

void FileBrowser::start(const UserSessionSettings& settings)
{
    // The login and proxy settings have to be in the client before Napster_Connect uses them. The
    // row is split but not checked with isUsable() here.
    settings.applyTo(*m_client);
    const ServerAddress address = ServerAddress::fromRow(m_server);
    m_client->Napster_Connect(address.host, address.port);
}

void FileBrowser::stop()
{
    // Going to Idle before the disconnect makes onDisConnected() ignore it, so a stop on request
    // is not reported as a failure. Finished and Failed are kept, so the outcome can still be read
    // afterwards.
    if (m_state == State::Connecting || m_state == State::Requesting ||
        m_state == State::Receiving) {
        setState(State::Idle);
    }
    m_client->Napster_DisConnect();
}

void FileBrowser::setState(State state)
{
    m_state = state;
}

void FileBrowser::setStatus(const QByteArray& text)
{
    m_status = text;
    // Cancels a receiving update still waiting for its turn; otherwise it could replace a final
    // text such as "Finished!" with an old count.
    m_statusPending = false;
    Q_EMIT statusChanged(m_status);
}

void FileBrowser::onConnecting()
{
    m_title = "Hotlist - [" + m_user + ']';
    Q_EMIT titleChanged(m_title);
    // A connection that failed inside Napster_Connect has reported its error already.
    if (m_state != State::Idle) return;
    setState(State::Connecting);
    setStatus("Connecting...");
    Q_EMIT progressed();
}

void FileBrowser::onConnected()
{
    // After stop() the state is Idle, so a login that completes late sends no browse request.
    if (m_state != State::Connecting) return;
    setState(State::Requesting);
    setStatus("Requesting...");
    const QPointer<FileBrowser> alive(this);
    Q_EMIT progressed();
    if (alive) m_client->Napster_BrowseFiles(m_user);
}

void FileBrowser::onConnectionError(const QByteArray& error, qint32 err)
{
    Q_UNUSED(err);
    // A complete list stays a success even if the connection reports an error afterwards.
    if (m_state == State::Finished) return;
    // Set before the disconnect below, so that onDisConnected() does not report the same failure a
    // second time.
    setState(State::Failed);
    m_errorText = error;
    reportNotices();
    setStatus("Error!");
    // A refusal that leaves the connection up (404) ends the session all the same.
    const QPointer<FileBrowser> alive(this);
    Q_EMIT failed(error);
    if (alive) m_client->Napster_DisConnect();
}

// The server went away before the end of the list: nothing more will come, and the
// status must not claim otherwise.
void FileBrowser::onDisConnected()
{
    // In the other states the hang-up is either our own or follows an outcome already reported.
    if (m_state != State::Connecting && m_state != State::Requesting && m_state != State::Receiving)
        return;
    setState(State::Failed);
    m_errorText = "The server closed the connection before the end of the list.";
    m_list->flush();
    reportNotices();
    setStatus("Error!");
    Q_EMIT failed(m_errorText);
}

void FileBrowser::onBrowseResponse(const QByteArray& Username, const QByteArray& filename,
                                   const QByteArray& tsize, const QByteArray& bitrate,
                                   const QByteArray& freq, const QByteArray& ttime,
                                   qint32 payloadSize)
{
    if (m_state != State::Requesting && m_state != State::Receiving) return;
    // Counted before any filter, because finish() compares this with the accepted rows to tell an
    // empty list from one whose answers were all set aside.
    ++m_answers;
    // An answer of exactly 2048 bytes passes and one of 2049 is dropped. The size is tested before
    // the nick, so oversized answers for other nicks are counted in the notice too.
    if (payloadSize > kMaxAnswerPayload) {
        ++m_oversized;
        return;
    }
    if (Username.compare(m_user, Qt::CaseInsensitive) != 0) return;
    switch (m_list->addFile(filename, tsize, bitrate, freq, ttime)) {
    case BrowseListModel::AddResult::Added:
        break;
    case BrowseListModel::AddResult::Full:
        m_limitReached = true;
        // A full list ends the session without waiting for the end marker. finish() emits signals
        // whose slots may delete this object, so nothing may follow it but the return.
        finish();
        return;
    case BrowseListModel::AddResult::Duplicate:
    // Repeated and nameless rows leave the state alone and emit no progressed(), so a stream of
    // them does not keep restarting a caller's timeout.
    case BrowseListModel::AddResult::NoName:
        return;
    }
    setState(State::Receiving);
    updateReceivingStatus();
    Q_EMIT progressed();
}

// One status update per event-loop turn is enough for the eye and keeps a list of
// thousands of rows from repainting the panel for every one.
void FileBrowser::updateReceivingStatus()
{
    // The text is updated at once, so statusText() is current although the signal waits. Three
    // rows handled in one turn give a single statusChanged with the count after the third.
    m_status = "Reciving...(" + QByteArray::number(m_list->acceptedCount()) + " Files)";
    if (m_statusPending) return;
    m_statusPending = true;
    // With this object as context the call is dropped if the browser is destroyed first. Both
    // tests inside are needed because another status or a new state may have come in between.
    QTimer::singleShot(0, this, [this] {
        if (m_statusPending && m_state == State::Receiving) setStatus(m_status);
    });
}

// Servers answer a browse of a nick that is not logged in with its sign-off and an
// empty list; that list is no answer of the user's.
void FileBrowser::onUserSignoff(const QByteArray& Username)
{
    // Once a row has been accepted the state is Receiving, and a sign-off then no longer casts
    // doubt on the list.
    if (m_state == State::Requesting && Username.compare(m_user, Qt::CaseInsensitive) == 0)
        m_userOffline = true;
}

void FileBrowser::onBrowseEnd()
{
    if (m_state != State::Requesting && m_state != State::Receiving) return;
    // Has to come before finish(), which would take a list without answers for a success and show
    // "Finished! (0 Files found)".
    if (m_userOffline && m_list->acceptedCount() == 0) {
        setState(State::Failed);
        m_errorText = m_user + " is not online on " + m_server + ".";
        reportNotices();
        setStatus("Error!");
        const QPointer<FileBrowser> alive(this);
        Q_EMIT failed(m_errorText);
        if (alive) m_client->Napster_DisConnect();
        return;
    }
    finish();
}

void FileBrowser::reportNotices()
{
    QByteArrayList lines;
    if (m_oversized != 0)
        lines.append("Dropped " + QByteArray::number(m_oversized) + " browse answers larger than " +
                     QByteArray::number(kMaxAnswerPayload) + " bytes.");
    if (m_limitReached)
        lines.append("The file list is full (" + QByteArray::number(m_list->rowLimit) +
                     " rows or " + LimitBytesText(m_list->maxTextBytes) +
                     " of text): further files are not taken.");
    // Cleared so that a later call does not report the same answers again.
    m_oversized = 0;
    // Stored before the first signal, so a slot that reads notices() sees the whole set.
    m_notices += lines;
    const QPointer<FileBrowser> alive(this);
    for (const QByteArray& text : std::as_const(lines)) {
        Q_EMIT notice(text);
        if (!alive) return;
    }
}

void FileBrowser::finish()
{
    m_list->flush();
    const QByteArray count = QByteArray::number(m_list->acceptedCount());
    // Three answers that are all for other nicks give m_answers 3 and no accepted row, hence
    // Failed; no answers at all fall through to Finished with 0 files.
    if (m_answers > 0 && m_list->acceptedCount() == 0) {
        // Every answer was set aside: the list is not known to be empty.
        setState(State::Failed);
        m_errorText = "The server sent " + QByteArray::number(m_answers) +
                      " answers, none of them a file of " + m_user + '.';
        reportNotices();
        setStatus("Error!");
        const QPointer<FileBrowser> alive(this);
        m_client->Napster_DisConnect();
        if (alive) Q_EMIT failed(m_errorText);
        return;
    }
    // From here on late rows, errors and the hang-up caused by our own disconnect are ignored by
    // their handlers.
    setState(State::Finished);
    reportNotices();
    setStatus(m_limitReached ? "Finished! (" + count + " Files found, list limit reached)"
                             : "Finished! (" + count + " Files found)");
    const QPointer<FileBrowser> alive(this);
    m_client->Napster_DisConnect();
    if (alive) Q_EMIT finished();
}
