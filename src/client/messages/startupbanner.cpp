// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/messages/startupbanner.h"

#include "client/settings/configvalues.h"

// Builds the banner as data, without logging anything: a fixed head, a block that depends on the
// language library, then a fixed tail, in display order. Each entry's kind is a number that
// MessageLog::formatLine accepts, 4 giving a bold line and 3 a plain one.
QList<BannerLine> startupBannerLines(const QByteArray& language, const QByteArray& version,
                                     const QByteArray& translator)
{
    const QByteArray stars(64, '*');
    const QByteArray buildVersion = kBuildVersion;
    const QByteArray buildType = kBuildType;
    const QByteArray buildNumber = kBuildNumber;
    // An entry with empty text still counts: formatLine accepts it and yields a blank line, which
    // separates the blocks.
    QList<BannerLine> lines{
        {3, stars},
        {4, "              TRW - Trawler v" + buildVersion},
        {4, "                   Build: " + buildType + " " + buildNumber},
        {3, {}},
    };
    // Only `language` decides; an empty `version` or `translator` just leaves a gap in the
    // sentence. `version` brings its own "v ", so "v 3" reads "Version v 3".
    if (!language.isEmpty()) {
        lines += {
            {3, "                          Using Language DLL"},
            {3, "                 " + language + " Version " + version + " translated by " +
                    translator},
            {3, {}},
        };
    }
    lines += {
        {3, "              welcome to the next generation of trw."},
        {3, {}},
        {4, "                 -= Greetings flys out to =- "},
        {3, "                 everyone who keeps a server of the network running,"},
        {3, "                 the people who wrote the protocol down,"},
        {3, "                 the testers of the early builds,"},
        {3, "                 all who share their files fairly,"},
        {3, "                 the makers of the tools this is built with,"},
        {3, "                 the translators,"},
        {3, "                 the bug reporters,"},
        {3, "                 and you, for trying it."},
        {3, {}},
        {4, "              -= Contact the Autor of TRW =- "},
        {3, "                 Bugs and ideas: the Trawler issue tracker"},
        {3, "                 Mail: trawler-dev@example.org"},
        {3, {}},
        {3, "                 Happy trawling!"},
        {3, stars},
    };
    return lines;
}

// Joins type and number without the blank the banner puts between them: "Public" and "0023" give
// "Public0023.txt". The number is text, so its leading zeros stay.
QString buildTextFileName()
{
    return QLatin1String(kBuildType) + QLatin1String(kBuildNumber) + QLatin1String(".txt");
}
