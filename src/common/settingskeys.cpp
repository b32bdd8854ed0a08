// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/settingskeys.h"

#include "common/downloadinfo.h"
#include "common/ini.h"

#include <QDir>

namespace SettingsKeys {

namespace {

QList<Key> buildTable()
{
    using C = Conversion;
    const int both = Client | Engine;
    const QByteArray version = QByteArray(kDefaultVersionString);
    const auto cfg = [](const char* name, C conversion, const QByteArray& def, int readers) {
        Key k;
        k.name = name;
        k.conversion = conversion;
        k.defaultText = def;
        k.readers = readers;
        return k;
    };
    const auto option = [](const char* name, int entries, int def) {
        Key k;
        k.section = kOptions;
        k.name = name;
        k.conversion = C::Position;
        k.defaultText = QByteArray::number(def);
        k.entries = entries;
        return k;
    };

    QList<Key> t;
    t << cfg("closedlwind", C::CheckBox, "0", both);
    t << cfg("savepath", C::Folder, "c:\\", both);
    t << cfg("tname", C::Text, {}, both);
    t << cfg("tpass", C::Text, {}, both);
    t << cfg("dlname", C::Text, {}, both);
    t.last().engineFallback = "tname";
    t << cfg("dlpass", C::Text, {}, both);
    t.last().engineFallback = "tpass";
    t << cfg("sameuser", C::CheckBox, "1", both);
    t << cfg("filesizeinbyte", C::CheckBox, "0", Client);
    t << cfg("useproxy", C::CheckBox, "0", both);
    t << cfg("socksproxy", C::CheckBox, "0", both);
    t << cfg("ontop", C::CheckBox, "0", both);
    t << cfg("ontop2", C::CheckBox, "0", both);
    t << cfg("mindltotray", C::CheckBox, "0", both);
    t << cfg("queryreconnect", C::CheckBox, "0", both);
    t << cfg("proxyserver", C::Text, "127.0.0.1", both);
    t << cfg("proxyport", C::Text, "1080", both);
    t << cfg("verstring", C::Text, version, both);
    t.last().engineDefault = "TRW Download";
    t << cfg("globalignore", C::Text, {}, Client);
    t.last().whole = true;
    t << cfg("nomotd", C::CheckBox, "0", Client);
    t << cfg("autowrap", C::TrueFalse, "true", both);
    t << cfg("LastTAB", C::Position, "2", Client);
    t.last().entries = 3;
    // Our own keys, after the system's. An empty host means "not configured".
    t << cfg("directoryhost", C::Text, {}, Client);
    t << cfg("directoryport", C::Text, "80", Client);
    t << cfg("bannerhost", C::Text, {}, Client);
    // The SOCKS5 proxy's login; without a user name none is offered.
    t << cfg("socks5user", C::Text, {}, both);
    t << cfg("socks5passwd", C::Text, {}, both);

    t << option("maxresult", 17, 6);
    t << option("compare1", 4, 0);
    t << option("compare2", 4, 0);
    t << option("compare3", 4, 0);
    t << option("speed", 12, 0);
    t << option("br", 15, 0);
    t << option("fre", 10, 0);
    // Our own [Options] key: how many servers the walk searches at once.
    t << option("parallel", kMaxParallel, 1);
    t.last().conversion = C::Count;
    // And how many downloads the queue runs at once.
    t << option("downloads", kMaxDownloads, 3);
    t.last().conversion = C::Count;
    // Our own [Options] key: the encoding searches go out in (0 Automatic, 1 Latin-1,
    // 2 UTF-8).
    t << option("encoding", 3, 0);
    return t;
}

} // namespace

QByteArray Key::bounded(const QByteArray& value) const
{
    const qsizetype area = valueArea();
    if (value.size() <= area) return value;
    if (!whole) return value.first(area);
    // Up to the last blank that still fits: whole words only.
    const qsizetype blank = value.lastIndexOf(' ', area);
    return blank < 0 ? QByteArray() : value.first(blank);
}

const QList<Key>& table()
{
    static const QList<Key> rows = buildTable();
    return rows;
}

const Key* find(QByteArrayView section, QByteArrayView name)
{
    for (const Key& key : table()) {
        if (section == key.section && name == key.name) return &key;
    }
    return nullptr;
}

QByteArray clientDefault(const Key& key)
{
    if (key.conversion == Conversion::Folder)
        return QDir::toNativeSeparators(DefaultDownloadFolder()).toLatin1();
    return key.defaultText;
}

QByteArray clientValue(const Key& key, const QByteArray& raw)
{
    switch (key.conversion) {
    case Conversion::Text:
    case Conversion::Folder:
        return raw.isEmpty() ? clientDefault(key) : raw;
    case Conversion::CheckBox:
        return raw == "0" || raw == "1" ? raw : key.defaultText;
    case Conversion::TrueFalse:
        if (raw.isEmpty()) return key.defaultText;
        return raw == "true" ? raw : QByteArrayLiteral("false");
    case Conversion::Position:
    case Conversion::Count: {
        bool ok = false;
        const int value = raw.toInt(&ok);
        const int low = key.conversion == Conversion::Count ? 1 : 0;
        const int high = key.conversion == Conversion::Count ? key.entries : key.entries - 1;
        return ok && value >= low && value <= high ? QByteArray::number(value) : key.defaultText;
    }
    }
    return key.defaultText;
}

QByteArray readForEngine(const IniDocument& ini, QByteArrayView name)
{
    const Key* key = find(kCfg, name);
    Q_ASSERT(key && (key->readers & Engine));
    if (!key) return {};
    QByteArray def = key->engineDefault ? QByteArray(key->engineDefault) : key->defaultText;
    if (key->engineFallback) def = readForEngine(ini, key->engineFallback);
    // As in the client, an empty text stands for the default, also one that is empty only
    // after its NUL cut: otherwise a NUL-first value would give the engine another proxy
    // or account than the client shows.
    const QByteArray value = ini.value(kCfg, key->name, {});
    return value.isEmpty() ? def : value;
}

} // namespace SettingsKeys
