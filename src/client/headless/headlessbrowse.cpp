// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/headless/headlessbrowse.h"

#include "client/headless/headlessoutput.h"
#include "client/users/browselistmodel.h"
#include "client/users/filebrowser.h"
#include "common/nametext.h"
#include "common/outsidetext.h"

// Runs one file-list exchange and turns the browser's signals into output lines and a single exit
// code. Status texts, notices and errors are written as they come, the rows only once the browser
// reports the end of the list. The deadline, a failure and a finished list all lead to end(),
// where the first outcome wins.
HeadlessBrowse::HeadlessBrowse(std::unique_ptr<FileBrowser> browser, std::FILE* out, std::FILE* err,
                               QObject* parent)
    : QObject(parent), m_browser(std::move(browser)), m_out(out), m_err(err)
{
    m_deadline.setSingleShot(true);
    // `timeout` is read here at the moment the timer fires, so a value set after construction
    // counts. Integer division gives whole seconds: 60000 ms prints as 60, 1500 ms as 1.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        writeHeadlessLine(m_err, "No answer within " +
                                     QByteArray::number(qint64(timeout.count() / 1000)) +
                                     " s, giving up.");
        m_browser->stop();
        end(Failed);
    });
    connect(m_browser.get(), &FileBrowser::statusChanged, this,
            [this](const QByteArray& text) { writeHeadlessLine(m_err, nameForTerminal(text)); });
    connect(m_browser.get(), &FileBrowser::notice, this,
            [this](const QByteArray& text) { writeHeadlessLine(m_err, nameForTerminal(text)); });
    connect(m_browser.get(), &FileBrowser::progressed, this, [this] { m_deadline.start(timeout); });
    connect(m_browser.get(), &FileBrowser::failed, this, [this](const QByteArray& error) {
        writeHeadlessLine(m_err, nameForTerminal(error));
        end(Failed);
    });
    connect(m_browser.get(), &FileBrowser::finished, this, [this] {
        const BrowseListModel& list = m_browser->list();
        writeHeadlessLine(m_out, list.tsvHeader());
        for (int row = 0; row < list.rowCount(); ++row)
            writeHeadlessLine(m_out, list.tsvRow(row));
        end(Completed);
    });
}

HeadlessBrowse::~HeadlessBrowse() = default;

void HeadlessBrowse::start(const UserSessionSettings& settings)
{
    // Armed before the browser starts: a failure inside its start() calls end(), which stops the
    // timer. In the other order the timer would be armed after the run had ended.
    m_deadline.start(timeout);
    m_browser->start(settings);
}

// Queued: a failure inside start() must reach a receiver that connects after it.
void HeadlessBrowse::end(int exitCode)
{
    // A second outcome, such as a failure after the timeout, is dropped here, so the receiver gets
    // one finished().
    if (m_ended) return;
    m_ended = true;
    m_deadline.stop();
    QMetaObject::invokeMethod(
        this, [this, exitCode] { Q_EMIT finished(exitCode); }, Qt::QueuedConnection);
}
