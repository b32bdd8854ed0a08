// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/clientcore.h"

#include "client/messages/messagelog.h"
#include "client/messages/startupbanner.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverdirectory.h"
#include "client/servers/serverlist.h"
#include "client/settings/clientsettings.h"
#include "client/settings/configstore.h"
#include "client/settings/searchhistory.h"
#include "common/formatting.h"
#include "common/setaside.h"
#include "common/textfile.h"
#include "protocol/trw.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// Lines of the build text file are shown as they are; a line this long is no text file.
constexpr qsizetype kMaxReadmeLine = 4096;
constexpr int kMaxReadmeLines = 10000;

} // namespace

ClientCore::ClientCore(const QString& appdir, QObject* parent)
    : QObject(parent), m_appdir(appdir), m_settings(std::make_unique<ClientSettings>()),
      m_trw1(std::make_unique<trw>()), m_log(std::make_unique<MessageLog>()),
      m_servers(std::make_unique<ServerList>()),
      m_directory(std::make_unique<ServerDirectory>(m_servers.get())),
      m_buffer(std::make_unique<ResultBuffer>()), m_results(std::make_unique<ResultListModel>()),
      m_driver(std::make_unique<SearchDriver>(m_trw1.get(), m_servers.get(), m_buffer.get(),
                                              m_results.get(), m_log.get()))
{
    connect(m_driver.get(), &SearchDriver::searchTextUsed, this,
            [this](const QByteArray& text) { setsearchhistory(text); });
    connect(m_settings.get(), &ClientSettings::searchHistoryChanged, this,
            &ClientCore::searchHistoryChanged);
    // The search reads these whenever it needs them, without "Apply".
    const auto searchSettings = [this] {
        const ConfigValues& v = config();
        m_driver->setGlobalIgnore(v.globalignore);
        m_driver->setNoMotd(v.nomotd);
        m_driver->setFileSizeInByte(v.filesizeinbyte);
    };
    connect(m_settings.get(), &ClientSettings::searchSettingsChanged, this, searchSettings);
    searchSettings();
    // The search's own options live in the settings, so every form and every window sees
    // one value; a method's presets only show, [Options] keeps the user's choices.
    m_driver->followSettings(*m_settings);
    // The progress window shows only the system's short error status; the log says why.
    connect(m_directory.get(), &ServerDirectory::downloadFailed, this,
            [this](const QByteArray& message) { m_log->addtomsgs(MessageLog::Error, message); });
}

// The driver goes first: it holds pointers to everything else.
ClientCore::~ClientCore()
{
    m_driver.reset();
    m_directory.reset();
}

const ConfigValues& ClientCore::config() const
{
    return m_settings->values();
}

void ClientCore::load(int method)
{
    ProbeDecimalSeparator();
    const QString problem = m_settings->load(m_appdir);
    // Without this the user would only hear that no account is configured, at the first
    // search, with no word about the file that was not read.
    QByteArray unreadable;
    m_keepUnloadedSettings = false;
    if (!problem.isEmpty()) {
        const QString path = ConfigStore::filePath(m_appdir);
        unreadable = "Could not read " + QFile::encodeName(path) + ": " + problem.toLocal8Bit() +
                     "; every setting has its default.";
        // The next save would write those defaults over every setting the file holds.
        if (QFileInfo(path).isFile()) {
            QString renameProblem;
            const QString aside = SetAsideUnloaded(path, &renameProblem);
            if (!aside.isEmpty()) {
                unreadable += " The file was moved to " + QFile::encodeName(aside) + '.';
            } else {
                m_keepUnloadedSettings = true;
                unreadable += " The file could not be moved aside (" + renameProblem.toLocal8Bit() +
                              "), so it is kept and not saved over.";
            }
        }
        m_log->addtomsgs(MessageLog::Error, unreadable);
    }
    m_driver->setAccountMissingText(unreadable);
    const SearchOptionPositions stored = config().searchOptions();
    // The method first: Normal and Wordlist clear the bitrate and frequency options, so
    // the stored positions must come after it to survive.
    m_driver->setMethod(method);
    m_driver->setOptions(stored);
    m_serverListNotes = m_servers->loadserverlist(ServerList::fileIn(m_appdir));
}

void ClientCore::logServerListNotes()
{
    for (const QByteArray& note : std::exchange(m_serverListNotes, {}))
        m_log->addtomsgs(MessageLog::Error, note);
}

void ClientCore::Apply()
{
    const ConfigValues& values = config();
    trw& t = *m_trw1;
    t.setNapsterUsername(values.tname);
    t.setNapsterPassword(values.tpass);
    t.setBehindaFirewall(values.useproxy);
    t.setUseSocks5(values.socksproxy);
    t.setSocksHost(values.proxyserver);
    t.setSocksPort(values.proxyport.trimmed().toInt());
    t.setSocksUser(values.socks5user);
    t.setSocksPassword(values.socks5passwd);
    t.setNapsterVersionString(values.verstring);
    applyDirectory();
}

void ClientCore::applyDirectory()
{
    const ConfigValues& values = config();
    ServerDirectory::Proxy proxy;
    proxy.useproxy = values.socksproxy;
    proxy.SocksHost = values.proxyserver;
    proxy.SocksPort = values.proxyport.trimmed().toInt();
    proxy.SocksUser = values.socks5user;
    proxy.SocksPassword = values.socks5passwd;
    m_directory->setProxy(proxy);
    bool portOk = false;
    const int port = values.directoryport.trimmed().toInt(&portOk);
    m_directory->setDirectory(values.directoryhost.trimmed(), portOk && port > 0 ? port : 80);
}

bool ClientCore::savealltoini(const ConfigValues& values, int screenHeight)
{
    m_settings->setValues(values);
    if (m_keepUnloadedSettings) {
        m_log->addtomsgs(MessageLog::Error, "TRW.ini is not saved: the file there could not be "
                                            "loaded and is kept as it is.");
        return false;
    }
    const QString error = m_settings->save(m_appdir, screenHeight);
    if (error.isEmpty()) return true;
    m_log->addtomsgs(MessageLog::Error,
                     "Could not save TRW.ini, the old file is kept: " + error.toLocal8Bit());
    return false;
}

bool ClientCore::saveEngineOptions()
{
    const QString error = ConfigStore::saveEngineOptions(m_appdir, config());
    if (error.isEmpty()) return true;
    m_log->addtomsgs(MessageLog::Error,
                     "Could not save the download engine's options into TRW.ini: " +
                         error.toLocal8Bit());
    return false;
}

void ClientCore::setsearchhistory(const QByteArray& text)
{
    if (!m_settings->takeIntoHistory(text) || !m_writesHistory) return;
    const QString error = ConfigStore::saveSearchHistory(m_appdir, config().searchhistory);
    if (!error.isEmpty())
        m_log->addtomsgs(MessageLog::Error,
                         "Could not save the search history into TRW.ini: " + error.toLocal8Bit());
}

QByteArrayList ClientCore::searchHistoryEntries() const
{
    return ::searchHistoryEntries(config().searchhistory);
}

void ClientCore::writeStartupBanner()
{
    for (const BannerLine& line :
         startupBannerLines(m_language.language(), m_language.version(), m_language.translator()))
        m_log->addtomsgs(line.kind, line.text);
    showreadme();
}

void ClientCore::showreadme()
{
    const QString name = buildTextFileName();
    const QString path = QDir::current().filePath(name);
    // A pipe or device of that name would stall the start or pour endless lines in.
    QFile file;
    if (!OpenRegularFile(file, path).isEmpty()) return;
    m_log->addtomsgs(MessageLog::Plain, "Listing " + name.toLatin1() + "...");
    for (int n = 0; n < kMaxReadmeLines && !file.atEnd(); ++n) {
        QByteArray line = file.readLine(kMaxReadmeLine);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        m_log->addtomsgs(MessageLog::Plain, line);
    }
    m_log->addtomsgs(MessageLog::Plain, "EOF");
}
