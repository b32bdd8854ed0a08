#include "download/session/enginesettings.h"

#include <cmath>

#include "common/downloadinfo.h"
#include "common/ini.h"

namespace {

const QByteArray kSection = QByteArrayLiteral("CFG");

SettingsError typeMismatch()
{
    return {13, QStringLiteral("Type mismatch")};
}

} // namespace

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

SettingsError ReadEngineSettings(const QString& iniFile, EngineSettings& out)
{
    auto read = [&](const char* key, const QByteArray& def) {
        return ReadIni(iniFile, kSection, key, def);
    };
    out.socksproxy = read("socksproxy", "0");
    out.proxyserver = read("proxyserver", "127.0.0.1");
    out.proxyport = read("proxyport", "1080");

    bool ok = false;
    const double closed = SettingNumber(read("closedlwind", "0"), &ok);
    if (!ok) return typeMismatch();
    if (closed != 0 && closed != 1 && closed != 2)
        return {380, QStringLiteral("Invalid property value")};
    out.closedlwind = int(closed);

    out.savepath = read("savepath", "c:\\");
    out.tname = read("tname", QByteArray());
    out.tpass = read("tpass", QByteArray());
    out.dlname = read("dlname", out.tname);
    out.dlpass = read("dlpass", out.tpass);
    out.sameuser = read("sameuser", "1");
    out.verstring = read("verstring", "TRW Download");

    out.autowrap = SettingBoolean(read("autowrap", "true"), &ok);
    if (!ok) return typeMismatch();

    out.ontop = read("ontop2", "0");
    SettingNumber(out.ontop, &ok);
    if (!ok) return typeMismatch();

    out.mindltotray = read("mindltotray", "0");
    out.queryreconnect = read("queryreconnect", "0");
    out.useproxy = read("useproxy", "0");
    return {};
}
