// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

#include "download/session/engineerror.h"

// The [CFG] values of "TRW.ini" the engine uses, as texts, with the conversions done at
// start-up. The search client writes the file; the engine only reads it. Keys and
// defaults are the declared ones (settingslist.h); default-constructed, every member
// holds what a missing file gives.
struct EngineSettings
{
    EngineSettings();

    QByteArray socksproxy;
    QByteArray proxyserver;
    QByteArray proxyport;
    QByteArray socks5user, socks5passwd; // the proxy login; no user name: none offered
    int closedlwind = 0;                 // check box state 0, 1 or 2
    QByteArray savepath;                 // the save folder as the file has it
    QByteArray tname, tpass, dlname, dlpass;
    QByteArray sameuser;
    QByteArray verstring;
    bool autowrap = true;
    QByteArray ontop;       // ontop2: the engine window's own always-on-top
    QByteArray clientOntop; // ontop: the search client's main window's
    QByteArray mindltotray;
    QByteArray queryreconnect;
    QByteArray useproxy;

    // The account the engine logs in with: dlname/dlpass when sameuser is "0".
    QByteArray loginName() const { return sameuser == "0" ? dlname : tname; }
    QByteArray loginPassword() const { return sameuser == "0" ? dlpass : tpass; }
};

// Reads the [CFG] settings the engine uses from `iniFile`. Returns the error the start-up
// box shows when a value cannot be converted. A file that is missing, not a regular
// file, unreadable or larger than any the client writes gives every default, and
// `unreadable` (when given) says why; it is empty after a good read.
std::optional<EngineError> ReadEngineSettings(const QString& iniFile, EngineSettings& out,
                                              QString* unreadable = nullptr);
// The same over the bytes of the file.
std::optional<EngineError> ParseEngineSettings(const QByteArray& ini, EngineSettings& out);

// A setting compared with a number the way the engine compares it: the text read as a
// number. `ok` is false when it is not one ("inf" and "nan" included).
double SettingNumber(const QByteArray& text, bool* ok);

// The boolean text of `autowrap`: true/false in any letter case, or a number (0 false).
bool SettingBoolean(const QByteArray& text, bool* ok);

// The save folder for the `savepath` value: the value itself, or the user's download
// folder (else home) when it is empty or the Windows default "c:\".
QString SaveFolder(const QByteArray& savepath);
