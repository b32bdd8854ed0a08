// SPDX-License-Identifier: GPL-3.0-or-later

// The engine's reading of "TRW.ini". Whatever the bytes, it gives either the named
// error or settings whose numbers are in range and whose texts fit on one line; the
// settings it read, written back, read the same; and the engine logs in with the
// account the search client reads from the same bytes.
#include "client/settings/configstore.h"
#include "download/session/enginesettings.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

bool same(const EngineSettings& a, const EngineSettings& b)
{
    return a.socksproxy == b.socksproxy && a.proxyserver == b.proxyserver &&
           a.proxyport == b.proxyport && a.closedlwind == b.closedlwind &&
           a.savepath == b.savepath && a.tname == b.tname && a.tpass == b.tpass &&
           a.dlname == b.dlname && a.dlpass == b.dlpass && a.sameuser == b.sameuser &&
           a.verstring == b.verstring && a.autowrap == b.autowrap && a.ontop == b.ontop &&
           a.clientOntop == b.clientOntop && a.mindltotray == b.mindltotray &&
           a.queryreconnect == b.queryreconnect && a.useproxy == b.useproxy;
}

QList<std::pair<const char*, QByteArray>> texts(const EngineSettings& s)
{
    return {{"socksproxy", s.socksproxy},
            {"proxyserver", s.proxyserver},
            {"proxyport", s.proxyport},
            {"savepath", s.savepath},
            {"tname", s.tname},
            {"tpass", s.tpass},
            {"dlname", s.dlname},
            {"dlpass", s.dlpass},
            {"sameuser", s.sameuser},
            {"verstring", s.verstring},
            {"ontop2", s.ontop},
            {"ontop", s.clientOntop},
            {"mindltotray", s.mindltotray},
            {"queryreconnect", s.queryreconnect},
            {"useproxy", s.useproxy}};
}

// A value as the file holds it: one line, at most the classic length, no blank at its end.
void checkText(const QByteArray& text)
{
    if (text.size() > 254 || text.contains('\r') || text.contains('\n') || text.contains('\0') ||
        text.endsWith(' '))
        std::abort();
}

// Quoted, so that blanks at the start of a value stay part of it.
QByteArray writtenBack(const EngineSettings& s)
{
    QByteArray ini = "[CFG]\r\n";
    for (const auto& [key, value] : texts(s))
        ini += QByteArray(key) + "=\"" + value + "\"\r\n";
    ini += "closedlwind=" + QByteArray::number(s.closedlwind) + "\r\n";
    ini += QByteArray("autowrap=") + (s.autowrap ? "true" : "false") + "\r\n";
    return ini;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray ini(reinterpret_cast<const char*>(data), qsizetype(size));
    EngineSettings settings;
    const std::optional<EngineError> error = ParseEngineSettings(ini, settings);
    if (error) {
        if (*error != EngineError::TypeMismatch && *error != EngineError::InvalidPropertyValue)
            std::abort();
        return 0;
    }

    if (settings.closedlwind < 0 || settings.closedlwind > 2) std::abort();
    bool ok = false;
    SettingNumber(settings.ontop, &ok);
    if (!ok) std::abort();
    for (const auto& entry : texts(settings))
        checkText(entry.second);

    EngineSettings again;
    if (ParseEngineSettings(writtenBack(settings), again) || !same(again, settings)) std::abort();

    // The account the client shows is the one the engine uses: the search account, or
    // with "same user" off the download account, which falls back to the search account
    // field by field.
    const ConfigValues client = ConfigStore::parse(ini);
    if (settings.tname != client.tname || settings.tpass != client.tpass ||
        settings.proxyserver != client.proxyserver || settings.proxyport != client.proxyport)
        std::abort();
    const auto account = [&](const QByteArray& own, const QByteArray& download) {
        return client.sameuser || download.isEmpty() ? own : download;
    };
    if (settings.loginName() != account(client.tname, client.dlname) ||
        settings.loginPassword() != account(client.tpass, client.dlpass))
        std::abort();
    return 0;
}
