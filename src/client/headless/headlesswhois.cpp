// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/headless/headlesswhois.h"

#include "client/headless/headlessoutput.h"
#include "client/users/whoisquery.h"
#include "common/nametext.h"
#include "common/outsidetext.h"

// Runs one whois exchange and prints its fields. The arrival of the record is the turning point:
// before it, silence or an error ends the run as Failed; after it, an error is only reported, and
// the query's finished signal prints the fields and completes the run. Each outcome goes through
// end(), where the first one wins.
HeadlessWhois::HeadlessWhois(std::unique_ptr<WhoisQuery> query, std::FILE* out, std::FILE* err,
                             QObject* parent)
    : QObject(parent), m_query(std::move(query)), m_out(out), m_err(err)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        writeHeadlessLine(m_err, "No answer within " +
                                     QByteArray::number(qint64(timeout.count() / 1000)) +
                                     " s, giving up.");
        end(Failed);
    });
    connect(m_query.get(), &WhoisQuery::progressed, this, [this] {
        // Once the record is in, the ping limit ends the exchange; a timeout shorter than
        // that limit must not throw the record away.
        if (m_query->recordArrived())
            m_deadline.stop();
        else
            m_deadline.start(timeout);
    });
    connect(m_query.get(), &WhoisQuery::errorOccurred, this, [this](const QByteArray& text) {
        writeHeadlessLine(m_err, "Whois error! " + nameForTerminal(text));
        if (!m_query->recordArrived()) end(Failed);
    });
    connect(m_query.get(), &WhoisQuery::finished, this, [this] {
        printFields();
        end(Completed);
    });
}

HeadlessWhois::~HeadlessWhois() = default;

void HeadlessWhois::start(const UserSessionSettings& settings)
{
    writeHeadlessLine(m_err, "Connecting to " + nameForTerminal(m_query->server()) + "...");
    // Armed before the query starts, so that an error inside its start() finds the timer running
    // and end() can stop it.
    m_deadline.start(timeout);
    m_query->start(settings);
}

// Writes a line for every field, also for an empty value, so the number and order of the lines do
// not depend on the answer.
void HeadlessWhois::printFields()
{
    for (int field = 0; field < WhoisQuery::FieldCount; ++field)
        writeHeadlessLine(m_out, WhoisQuery::caption(field) + '\t' +
                                     nameForTerminal(m_query->value(field)));
}

// Queued: a failure inside start() must reach a receiver that connects after it.
void HeadlessWhois::end(int exitCode)
{
    // Later outcomes are dropped: once a timeout has set Failed, a Completed no longer changes the
    // code.
    if (m_ended) return;
    m_ended = true;
    m_deadline.stop();
    QMetaObject::invokeMethod(
        this, [this, exitCode] { Q_EMIT finished(exitCode); }, Qt::QueuedConnection);
}
