// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/startupchecks.h"

#include <QDir>

#include "common/nickrule.h"
#include "common/textfields.h"
#include "download/session/enginesettings.h"

namespace {

// Checks the values read at start-up and words what is wrong with them. Each check returns an
// empty text when it finds no problem, otherwise a line naming the file to correct, with its path
// put through shownPath().
QByteArray shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path).toLatin1();
}

} // namespace

QByteArray SettingsFileProblem(const QString& iniFile, const QString& unreadable)
{
    if (unreadable.isEmpty()) return {};
    return "Can not read the settings \"" + shownPath(iniFile) + "\": " + unreadable.toLatin1();
}

QByteArray AccountProblem(const EngineSettings& settings, const QString& iniFile)
{
    // Tested first, so NickRefusal() is asked only about a name that is not empty.
    if (settings.loginName().isEmpty() || settings.loginPassword().isEmpty())
        return "Error no Username or Password Configurated! (" + shownPath(iniFile) + ")";
    const QByteArray refusal = NickRefusal(settings.loginName(), "download");
    if (refusal.isEmpty()) return {};
    return refusal + " (" + shownPath(iniFile) + ")";
}

QByteArray ServerAddressProblem(const QByteArray& FullServer, const QString& infoFile)
{
    const QByteArray host = TextBeforeColon(FullServer).trimmed();
    const QByteArray portText = TextAfterColon(FullServer).trimmed();
    // Leading zeros are digits like any others to the connector.
    bool ok = false;
    // The digit test keeps out signs, which toLongLong() would accept: "+80" gives 0. A number too
    // large for qint64 clears `ok`.
    const qint64 port = IsDecimalDigits(portText) ? portText.toLongLong(&ok) : 0;
    if (FullServer.contains(':') && !host.isEmpty() && ok && port >= 1 && port <= 65535) return {};
    return "No usable Server address in \"" + shownPath(infoFile) + "\": \"" + FullServer + "\"";
}

QByteArray ProxyProblem(const EngineSettings& settings, int proxyPort, const QString& iniFile)
{
    bool ok = false;
    // Compared as a number, so "1" and "1.0" both switch the proxy on. A text that is no number
    // counts as off.
    if (SettingNumber(settings.socksproxy, &ok) != 1 || !ok) return {};
    if (proxyPort >= 1 && proxyPort <= 65535) return {};
    return "No usable Socks 5 port in \"" + shownPath(iniFile) +
           "\": " + QByteArray::number(proxyPort);
}
