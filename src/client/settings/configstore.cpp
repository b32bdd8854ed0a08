#include "client/settings/configstore.h"

#include "common/atomicwrite.h"

#include "common/downloadinfo.h"
#include "common/ini.h"
#include "client/search/searchoptions.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace {

constexpr char kCfg[] = "CFG";
constexpr char kHistory[] = "SearchHistory";
constexpr char kColumns[] = "ColumnHeaders";
constexpr char kOptions[] = "Options";
constexpr char kWindow[] = "Window";

// Positions and widths beyond this many twips (about 700 inches) are not a real screen;
// keeping them small also keeps the later conversion to pixels clear of overflow.
constexpr double kMaxTwips = 1000000;

// Reads a value of the file or gives an empty text when the key has none.
class IniReader
{
public:
    explicit IniReader(const QString& path, bool usable) : m_path(path), m_usable(usable) {}

    QByteArray text(QByteArrayView section, QByteArrayView key, const QByteArray& def,
                    qsizetype valueArea = kIniValueArea) const
    {
        return m_usable ? ReadIni(m_path, section, key, def, valueArea) : def;
    }

    bool checkBox(QByteArrayView key, bool def) const
    {
        const QByteArray value = text(kCfg, key, QByteArray());
        if (value == "1") return true;
        if (value == "0") return false;
        return def;
    }

    // A list position, kept only when it names an entry of the list.
    int position(QByteArrayView section, QByteArrayView key, qsizetype entries, int def) const
    {
        bool ok = false;
        const int value = text(section, key, QByteArray()).toInt(&ok);
        return ok && value >= 0 && value < entries ? value : def;
    }

    // A length in twips: an integer or a decimal number with "." or "," as separator.
    std::optional<int> twips(QByteArrayView section, QByteArrayView key) const
    {
        QByteArray value = text(section, key, QByteArray());
        if (value.isEmpty()) return std::nullopt;
        value.replace(',', '.');
        // Only plain decimal numbers: toDouble would also take "inf", "nan" and "1e9".
        for (const char c : value) {
            if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+' && c != ' ')
                return std::nullopt;
        }
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !(std::fabs(number) <= kMaxTwips)) return std::nullopt;
        return int(std::lround(number));
    }

private:
    QString m_path;
    bool m_usable;
};

// The section key of history slot `slot` (1 to 10): slot 10 is stored under "0".
QByteArray historyKey(int slot)
{
    return QByteArray::number(slot % kSearchHistorySlots);
}

// A line break inside a value would end the line and start a key of its own.
QByteArray oneLine(QByteArray text)
{
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

QByteArray optionalNumber(const std::optional<int>& value)
{
    return value ? QByteArray::number(*value) : QByteArray();
}

class IniWriter
{
public:
    void section(const char* name)
    {
        if (!m_bytes.isEmpty()) m_bytes += "\r\n";
        m_bytes += '[';
        m_bytes += name;
        m_bytes += "]\r\n";
    }
    void line(const QByteArray& key, const QByteArray& value)
    {
        m_bytes += key;
        m_bytes += '=';
        m_bytes += oneLine(value);
        m_bytes += "\r\n";
    }
    void line(const QByteArray& key, bool checked) { line(key, QByteArray(checked ? "1" : "0")); }
    void line(const QByteArray& key, int number) { line(key, QByteArray::number(number)); }

    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace

QByteArray DefaultSavePath()
{
    return QDir::toNativeSeparators(DefaultDownloadFolder()).toLatin1();
}

QByteArray DefaultVersionString()
{
    return QByteArrayLiteral("TRW v") + kBuildVersion + " b" + kBuildNumber;
}

QString ConfigStore::filePath(const QString& appdir)
{
    return QDir(appdir).filePath(QStringLiteral("TRW.ini"));
}

ConfigValues ConfigStore::defaults()
{
    ConfigValues values;
    values.savepath = DefaultSavePath();
    return values;
}

ConfigValues ConfigStore::load(const QString& appdir)
{
    const QString path = filePath(appdir);
    const QFileInfo info(path);
    // Every key is one pass over the file; a file far beyond our own size is skipped.
    const IniReader ini(path, info.isFile() && info.size() <= kMaxFileBytes);
    const ConfigValues def = defaults();
    ConfigValues v;

    v.closedlwind = ini.checkBox("closedlwind", def.closedlwind);
    v.savepath = ini.text(kCfg, "savepath", def.savepath);
    v.tname = ini.text(kCfg, "tname", def.tname);
    v.tpass = ini.text(kCfg, "tpass", def.tpass);
    v.dlname = ini.text(kCfg, "dlname", def.dlname);
    v.dlpass = ini.text(kCfg, "dlpass", def.dlpass);
    v.sameuser = ini.checkBox("sameuser", def.sameuser);
    v.filesizeinbyte = ini.checkBox("filesizeinbyte", def.filesizeinbyte);
    v.useproxy = ini.checkBox("useproxy", def.useproxy);
    v.socksproxy = ini.checkBox("socksproxy", def.socksproxy);
    v.ontop = ini.checkBox("ontop", def.ontop);
    v.ontop2 = ini.checkBox("ontop2", def.ontop2);
    v.mindltotray = ini.checkBox("mindltotray", def.mindltotray);
    v.queryreconnect = ini.checkBox("queryreconnect", def.queryreconnect);
    v.proxyserver = ini.text(kCfg, "proxyserver", def.proxyserver);
    v.proxyport = ini.text(kCfg, "proxyport", def.proxyport);
    v.verstring = ini.text(kCfg, "verstring", def.verstring);
    // The ignore words grow with every "+"; cut at the classic value length, the last
    // word would come back as a fragment that ignores far more than the user chose.
    v.globalignore = ini.text(kCfg, "globalignore", def.globalignore, ConfigStore::kMaxFileBytes);
    v.nomotd = ini.checkBox("nomotd", def.nomotd);
    // Compared exactly; any other text (also "TRUE") leaves the box clear, as designed.
    v.autowrap = ini.text(kCfg, "autowrap", QByteArrayLiteral("true")) == "true";
    v.lasttab = ini.position(kCfg, "LastTAB", kTabCount, def.lasttab);
    v.directoryhost = ini.text(kCfg, "directoryhost", def.directoryhost);
    v.directoryport = ini.text(kCfg, "directoryport", def.directoryport);
    v.bannerhost = ini.text(kCfg, "bannerhost", def.bannerhost);

    for (int slot = 1; slot <= kSearchHistorySlots; ++slot)
        v.searchhistory[slot - 1] = ini.text(kHistory, historyKey(slot), {});

    for (int column = 1; column <= kResultColumns; ++column) {
        const std::optional<int> width = ini.twips(kColumns, QByteArray::number(column));
        if (width && *width >= 0) v.columnwidths[column - 1] = *width;
    }

    v.maxresult =
        ini.position(kOptions, "maxresult", SearchOptions::maxresult().size(), def.maxresult);
    v.compare1 = ini.position(kOptions, "compare1", SearchOptions::compare().size(), def.compare1);
    v.compare2 = ini.position(kOptions, "compare2", SearchOptions::compare().size(), def.compare2);
    v.compare3 = ini.position(kOptions, "compare3", SearchOptions::compare().size(), def.compare3);
    v.speed = ini.position(kOptions, "speed", SearchOptions::speed().size(), def.speed);
    v.br = ini.position(kOptions, "br", SearchOptions::bitrate().size(), def.br);
    v.fre = ini.position(kOptions, "fre", SearchOptions::frequency().size(), def.fre);

    v.left = ini.twips(kWindow, "left");
    v.top = ini.twips(kWindow, "top");
    v.width = ini.twips(kWindow, "width");
    v.height = ini.twips(kWindow, "height");
    if (v.width && *v.width < 1) v.width.reset();
    if (v.height && *v.height < 1) v.height.reset();
    return v;
}

QByteArray ConfigStore::serialize(const ConfigValues& v, int screenHeight)
{
    IniWriter out;
    out.section(kCfg);
    out.line("closedlwind", v.closedlwind);
    out.line("savepath", v.savepath);
    out.line("tname", v.tname);
    out.line("tpass", v.tpass);
    out.line("dlname", v.dlname);
    out.line("dlpass", v.dlpass);
    out.line("sameuser", v.sameuser);
    out.line("filesizeinbyte", v.filesizeinbyte);
    out.line("useproxy", v.useproxy);
    out.line("socksproxy", v.socksproxy);
    out.line("ontop", v.ontop);
    out.line("ontop2", v.ontop2);
    out.line("mindltotray", v.mindltotray);
    out.line("queryreconnect", v.queryreconnect);
    out.line("proxyserver", v.proxyserver);
    out.line("proxyport", v.proxyport);
    out.line("verstring", v.verstring);
    out.line("globalignore", v.globalignore);
    out.line("nomotd", v.nomotd);
    out.line("autowrap", QByteArray(v.autowrap ? "true" : "false"));
    out.line("LastTAB", v.lasttab);
    out.line("directoryhost", v.directoryhost);
    out.line("directoryport", v.directoryport);
    out.line("bannerhost", v.bannerhost);

    out.section(kHistory);
    for (int slot = 1; slot <= kSearchHistorySlots; ++slot)
        out.line(historyKey(slot), v.searchhistory[slot - 1]);

    out.section(kColumns);
    for (int column = 1; column <= kResultColumns; ++column)
        out.line(QByteArray::number(column), v.columnwidths[column - 1]);

    out.section(kOptions);
    out.line("maxresult", v.maxresult);
    out.line("compare1", v.compare1);
    out.line("compare2", v.compare2);
    out.line("compare3", v.compare3);
    out.line("speed", v.speed);
    out.line("br", v.br);
    out.line("fre", v.fre);

    // A window dragged off the screen would come back there; such edges are stored as 0.
    // An unknown value stays empty, so the next start keeps the window's own geometry.
    std::optional<int> left = v.left;
    if (left && *left < -60) left = 0;
    std::optional<int> top = v.top;
    if (top && (*top < -60 || *top >= qint64(screenHeight) - 1000)) top = 0;
    out.section(kWindow);
    out.line("left", optionalNumber(left));
    out.line("top", optionalNumber(top));
    out.line("width", optionalNumber(v.width));
    out.line("height", optionalNumber(v.height));
    return out.bytes();
}

QString ConfigStore::save(const QString& appdir, const ConfigValues& values, int screenHeight)
{
    // The file holds passwords: owner-only before it replaces the old one.
    return writeFileAtomically(filePath(appdir), serialize(values, screenHeight),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
