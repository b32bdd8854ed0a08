// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/enginesettings.h"

#include <cmath>

#include "common/downloadinfo.h"
#include "common/ini.h"
#include "common/settingskeys.h"
#include "common/textfile.h"

double SettingNumber(const QByteArray& text, bool* ok)
{
    const QByteArray t = text.trimmed();
    bool good = false;
    const double v = t.isEmpty() ? 0.0 : t.toDouble(&good);
    // "inf" and "nan" are no numbers a setting or a size can hold.
    good = good && std::isfinite(v);
    if (ok) *ok = good;
    return good ? v : 0.0;
}

bool SettingBoolean(const QByteArray& text, bool* ok)
{
    const QByteArray t = text.trimmed().toLower();
    if (ok) *ok = true;
    if (t == "true") return true;
    if (t == "false") return false;
    bool number = false;
    const double v = SettingNumber(t, &number);
    if (ok) *ok = number;
    return number && v != 0.0;
}

QString SaveFolder(const QByteArray& savepath)
{
    const QByteArray t = savepath.trimmed();
    if (!t.isEmpty() && t.compare("c:\\", Qt::CaseInsensitive) != 0 &&
        t.compare("c:", Qt::CaseInsensitive) != 0)
        return QString::fromLatin1(savepath);
    return DefaultDownloadFolder();
}

EngineSettings::EngineSettings()
{
    // Every declared default converts, so an empty file gives no error.
    [[maybe_unused]] const std::optional<EngineError> error =
        ParseEngineSettings(QByteArray(), *this);
    Q_ASSERT(!error);
}

std::optional<EngineError> ReadEngineSettings(const QString& iniFile, EngineSettings& out,
                                              QString* unreadable)
{
    // Read once, so that every key comes from the same state of the file.
    const RegularFileRead file = ReadRegularFile(iniFile, SettingsKeys::kMaxFileBytes);
    const bool ok = file.status == RegularFileRead::Ok;
    if (unreadable) *unreadable = ok ? QString() : file.reason;
    return ParseEngineSettings(ok ? file.bytes : QByteArray(), out);
}

std::optional<EngineError> ParseEngineSettings(const QByteArray& ini, EngineSettings& out)
{
    // Keys and defaults come from the table the client saves with; dlname and dlpass
    // fall back to the account just read, verstring has the engine's own default.
    const IniDocument document(ini);
    using SettingsKeys::Setting;
    auto read = [&](Setting key) { return SettingsKeys::readForEngine(document, key); };
    out.socksproxy = read(Setting::socksproxy);
    out.proxyserver = read(Setting::proxyserver);
    out.proxyport = read(Setting::proxyport);
    out.socks5user = read(Setting::socks5user);
    out.socks5passwd = read(Setting::socks5passwd);

    bool ok = false;
    const double closed = SettingNumber(read(Setting::closedlwind), &ok);
    if (!ok) return EngineError::TypeMismatch;
    if (closed != 0 && closed != 1 && closed != 2) return EngineError::InvalidPropertyValue;
    out.closedlwind = int(closed);

    out.savepath = read(Setting::savepath);
    out.tname = read(Setting::tname);
    out.tpass = read(Setting::tpass);
    out.dlname = read(Setting::dlname);
    out.dlpass = read(Setting::dlpass);
    out.sameuser = read(Setting::sameuser);
    out.verstring = read(Setting::verstring);

    out.autowrap = SettingBoolean(read(Setting::autowrap), &ok);
    if (!ok) return EngineError::TypeMismatch;

    out.ontop = read(Setting::ontop2);
    SettingNumber(out.ontop, &ok);
    if (!ok) return EngineError::TypeMismatch;
    // Only compared with 1 when the window needs it, like mindltotray.
    out.clientOntop = read(Setting::ontop);

    out.mindltotray = read(Setting::mindltotray);
    out.queryreconnect = read(Setting::queryreconnect);
    out.useproxy = read(Setting::useproxy);
    return {};
}
