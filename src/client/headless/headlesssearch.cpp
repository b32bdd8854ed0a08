// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/headless/headlesssearch.h"

#include "client/app/clientcore.h"
#include "client/messages/messagelog.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverlist.h"
#include "client/settings/searchoptions.h"
#include "common/nametext.h"

namespace {

// Drives the client core's search without windows. start() loads the settings, refuses what cannot
// be searched and hands over to the driver, whose searchComplete signal prints the whole table and
// then emits finished(). The constructor makes the connections, so lines logged while start()
// loads the settings are shown too.
void writeLine(std::FILE* to, const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), to);
    std::fputc('\n', to);
    std::fflush(to);
}

} // namespace

HeadlessSearch::HeadlessSearch(ClientCore& core, std::FILE* out, std::FILE* err, QObject* parent)
    : QObject(parent), m_core(core), m_out(out), m_err(err)
{
    connect(&m_core.log(), &MessageLog::lineAdded, this, [this](const MessageLog::Line& line) {
        writeLine(m_err, nameForTerminal(line.text));
        m_lastLogged = line.text;
    });
    // When the settings file could not be read, the refusal repeats the line that said so;
    // on a terminal the reason is printed once.
    connect(&m_core.driver(), &SearchDriver::accountMissing, this,
            [this](const QByteArray& message) {
                // Only the end of the last line is compared, so a log line with other text before
                // the message still counts as a repeat. Both sides are the raw bytes, before
                // nameForTerminal().
                if (!m_lastLogged.endsWith(message)) writeLine(m_err, nameForTerminal(message));
            });
    connect(&m_core.driver(), &SearchDriver::searchComplete, this, [this] {
        printResults();
        // Every server refused, failed or fell silent: no search took place.
        Q_EMIT finished(m_core.driver().serversAnswered() > 0 ? Completed : NoAnswer);
    });
}

// Case and outer blanks do not matter: " Video " gives 3. The index found is the method number, so
// `kNames` and SearchOptions::methods() must keep the same order.
int HeadlessSearch::methodFromName(const QString& name)
{
    static const char* const kNames[] = {"normal", "wordlist", "wrapster", "video"};
    const QString wanted = name.trimmed().toLower();
    for (int i = 0; i < 4; ++i) {
        if (wanted == QLatin1String(kNames[i]) ||
            wanted == QString::fromLatin1(SearchOptions::methods().at(i)).toLower())
            return i;
    }
    return -1;
}

bool HeadlessSearch::start(const QByteArray& text, int method, const QString& wordlist,
                           int parallel)
{
    m_core.load(method);
    m_core.logServerListNotes();
    m_core.Apply();
    SearchDriver& driver = m_core.driver();
    // Set after the stored settings are loaded, so the caller's number has the last word; zero or
    // less leaves the stored one.
    if (parallel > 0) driver.setParallel(parallel);

    if (m_core.servers().rows().isEmpty()) {
        writeLine(m_err, ServerList::emptyListText(m_core.appdir()));
        return false;
    }
    if (method == SearchOptions::WordlistSearch) {
        if (wordlist.isEmpty()) {
            writeLine(m_err, "A word-list search needs --wordlist FILE.");
            return false;
        }
        QByteArray box;
        // A failed load may bring its own text in `box`; when that is empty, a general line with
        // the file name is printed instead.
        if (!m_core.driver().loadWordList(wordlist, &box)) {
            writeLine(m_err, box.isEmpty()
                                 ? "Could not read the word list " + wordlist.toLocal8Bit()
                                 : box);
            return false;
        }
        if (driver.wordList().isEmpty()) {
            writeLine(m_err, "The word list " + wordlist.toLocal8Bit() + " holds no entries.");
            return false;
        }
        // `text` plays no part in this branch; the entries of the word list are searched instead.
        return driver.go();
    }
    // Trimming serves the check alone; the driver gets the text with its blanks.
    if (text.trimmed().isEmpty()) {
        writeLine(m_err, "Nothing to search for.");
        return false;
    }
    driver.setSearchText(text);
    return driver.start();
}

// Without results the header line is still written, alone.
void HeadlessSearch::printResults()
{
    ResultListModel& results = m_core.results();
    writeLine(m_out, results.tsvHeader());
    for (int row = 0; row < results.rowCount(); ++row)
        writeLine(m_out, results.tsvRow(row));
}
