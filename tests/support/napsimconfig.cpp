// SPDX-License-Identifier: GPL-3.0-or-later

#include "napsimconfig.h"

#include "napserver.h"

#include <limits>
#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

// Turns configuration text into settings on a NapServer. load reads a file of bounded size and
// hands its bytes to apply, which walks the lines, splits each at its first '=' and passes key and
// value to applySetting. That stores simple settings itself and leaves file, content and sharer
// lines to helpers that work on server.files. An empty optional means a value did not read; an
// empty QString means success, any other text is the problem, to which apply adds the line number.
// Order matters: content and sharer lines act on file lines already applied.
QString NapsimConfigError::toString() const
{
    if (line <= 0) return message;
    return QStringLiteral("line %1: %2").arg(line).arg(message);
}

namespace {

// Latin-1 gives one character for each byte, so any input can be quoted; a UTF-8 letter of two
// bytes shows up as two characters.
QString quotedText(const QByteArray& text)
{
    return u'\'' + QString::fromLatin1(text) + u'\'';
}

// Word and number values may carry a trailing comment; text values may not.
QByteArray withoutComment(const QByteArray& value)
{
    // There is no escape for '#': "on # note" and "on#note" both give "on", and a value that
    // starts with '#' becomes empty.
    const qsizetype hash = value.indexOf('#');
    return (hash < 0 ? value : value.left(hash)).trimmed();
}

// Cuts at blank-bar-blank and trims each field. The result has at least one field, even for an
// empty value. Since a separator uses up its blanks, an empty field in the middle needs two blanks
// between the bars: "a |  | b" gives three fields, "a | | b" gives "a" and "| b".
QList<QByteArray> splitFields(const QByteArray& value)
{
    QList<QByteArray> fields;
    qsizetype from = 0;
    for (;;) {
        const qsizetype bar = value.indexOf(" | ", from);
        // A length of -1 makes mid take everything up to the end, which is the last field.
        fields.append(value.mid(from, bar < 0 ? -1 : bar - from).trimmed());
        if (bar < 0) return fields;
        from = bar + 3;
    }
}

// Both bounds are inclusive. Text that is empty, not decimal or too large for 64 bits clears ok
// and gives no value, the same as a number out of range. Callers pass a max that fits the target
// type, so their later narrowing casts lose nothing.
std::optional<qint64> number(const QByteArray& text, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < min || value > max) return std::nullopt;
    return value;
}

std::optional<bool> onOff(const QByteArray& text)
{
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

// Shared by download and alt-download, so both keys accept the same words. Matching is exact,
// including case.
std::optional<NapServer::DownloadMode> downloadMode(const QByteArray& text)
{
    using M = NapServer::DownloadMode;
    if (text == "ack") return M::Ack;
    if (text == "offline") return M::Offline;
    if (text == "queuelimit") return M::QueueLimit;
    if (text == "silent") return M::Silent;
    return std::nullopt;
}

std::optional<NapServer::BrowseMode> browseMode(const QByteArray& text)
{
    using M = NapServer::BrowseMode;
    if (text == "answer") return M::Answer;
    if (text == "noend") return M::NoEnd;
    if (text == "close") return M::Close;
    if (text == "silent") return M::Silent;
    if (text == "flood") return M::Flood;
    return std::nullopt;
}

// Shared by search and utf8-search. "404" is compared as a word here, not as a number.
std::optional<NapServer::SearchMode> searchMode(const QByteArray& text)
{
    using M = NapServer::SearchMode;
    if (text == "answer") return M::Answer;
    if (text == "silent") return M::Silent;
    if (text == "close") return M::Close;
    if (text == "404") return M::Error404;
    if (text == "404end") return M::Error404End;
    if (text == "trickle") return M::Trickle;
    if (text == "flood") return M::Flood;
    return std::nullopt;
}

// The protocol's address number: the four bytes of the address read little-endian.
std::optional<quint32> addressNumber(const QByteArray& text)
{
    if (!text.contains('.')) {
        const auto n = number(text, 0, 0xffffffffLL);
        return n ? std::optional<quint32>(quint32(*n)) : std::nullopt;
    }
    const QList<QByteArray> parts = text.split('.');
    // split keeps empty parts, so "1..2.3" does have four parts; number then rejects the empty
    // one.
    if (parts.size() != 4) return std::nullopt;
    quint32 result = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto part = number(parts[i], 0, 255);
        // The test for a blank keeps out "127. 0.0.1" even where the number conversion tolerates
        // blanks around the digits.
        if (!part || parts[i].contains(' ')) return std::nullopt;
        result |= quint32(*part) << (8 * i);
    }
    return result;
}

// "nick | behaviour" for every file of that nick listed so far.
QString applySharer(const QByteArray& value, NapServer& server)
{
    using Sharer = NapServer::SharedFile::Sharer;
    const QList<QByteArray> f = splitFields(value);
    static const QHash<QByteArray, Sharer> kinds = {{"serves", Sharer::Serves},
                                                    {"queue-full", Sharer::QueueFull},
                                                    {"not-shared", Sharer::NotShared},
                                                    {"invalid", Sharer::InvalidRequest},
                                                    {"other-bytes", Sharer::OtherBytes}};
    // The size is tested first, so f[1] is read only when it exists.
    if (f.size() != 2 || !kinds.contains(f[1]))
        return QStringLiteral("sharer needs nick | serves, queue-full, not-shared, invalid or "
                              "other-bytes");
    // A nick may have several files and all of them change. The count catches a misspelt nick or a
    // sharer line placed above its files; files listed after this line keep the default, Serves.
    int matched = 0;
    for (NapServer::SharedFile& file : server.files) {
        if (file.nick != f[0]) continue;
        file.sharer = kinds.value(f[1]);
        ++matched;
    }
    if (matched == 0) return QStringLiteral("sharer: no file of %1 above").arg(quotedText(f[0]));
    return QString();
}

// Returns an empty text when the line was applied, else what is wrong with it.
QString applyFile(const QByteArray& value, NapServer& server)
{
    const QList<QByteArray> f = splitFields(value);
    if (f.size() != 8 && f.size() != 9)
        return QStringLiteral("file needs nick | path | size | bitrate | freq | length | speed | "
                              "port [| ip], fields separated by \" | \"");
    if (f[0].isEmpty() || f[0].contains(' '))
        return QStringLiteral("file: bad nick %1").arg(quotedText(f[0]));
    if (f[1].isEmpty() || f[1].contains('"'))
        return QStringLiteral("file: bad path %1").arg(quotedText(f[1]));

    // Filled in locally and appended only after all fields have passed, so a bad line adds no
    // half-filled file.
    NapServer::SharedFile file;
    file.nick = f[0];
    file.path = f[1];
    const auto size = number(f[2], 0, std::numeric_limits<qint64>::max());
    const auto bitrate = number(f[3], 0, 100000);
    const auto freq = number(f[4], 0, 1000000);
    const auto length = number(f[5], 0, 1000000000);
    const auto speed = number(f[6], 0, 10);
    const auto port = number(f[7], 0, 65535);
    // Names the first failing field in the order of the line. A null pointer means all six numbers
    // were read, which the dereferences below rely on.
    const char* bad = !size      ? "size"
                      : !bitrate ? "bitrate"
                      : !freq    ? "freq"
                      : !length  ? "length"
                      : !speed   ? "speed (0-10)"
                      : !port    ? "port"
                                 : nullptr;
    if (bad) return QStringLiteral("file: bad %1").arg(QLatin1StringView(bad));
    file.size = *size;
    file.bitrate = int(*bitrate);
    file.freq = int(*freq);
    file.length = int(*length);
    file.speed = int(*speed);
    file.dataPort = int(*port);
    if (f.size() == 9) {
        const auto ip = addressNumber(f[8]);
        if (!ip) return QStringLiteral("file: bad ip %1").arg(quotedText(f[8]));
        file.ip = *ip;
    }
    server.files.append(file);
    return QString();
}

// "content = FILE": the bytes of FILE, in `folder`, for the file line before.
QString applyContent(const QByteArray& value, NapServer& server, const QString& folder)
{
    if (server.files.isEmpty()) return QStringLiteral("content needs a file line before it");
    const QString name = QString::fromLocal8Bit(value);
    // filePath returns an absolute name unchanged, so folder matters only for relative names.
    QFile source(QDir(folder).filePath(name));
    if (name.isEmpty() || !source.open(QIODevice::ReadOnly))
        return QStringLiteral("content: cannot read %1").arg(quotedText(value));
    // Reading one byte past the limit shows that a file is too large without loading all of it.
    const QByteArray bytes = source.read(NapsimConfig::MaxContentSize + 1);
    if (bytes.size() > NapsimConfig::MaxContentSize)
        return QStringLiteral("content: %1 is larger than %2 bytes")
            .arg(quotedText(value))
            .arg(NapsimConfig::MaxContentSize);
    server.files.last().content = bytes;
    // The announced size must match the bytes served: a file line that said 5000 becomes 1200 when
    // its content has 1200 bytes.
    server.files.last().size = bytes.size();
    return QString();
}

// Returns an empty text when the setting was applied. Text keys use value as it stands, word and
// number keys use word, which has lost its comment. Repeating a key overwrites the earlier
// setting, except that motd and file append and whois replaces only the entry of the same nick.
QString applySetting(const QByteArray& key, const QByteArray& value, NapServer& server,
                     const QString& folder)
{
    const QByteArray word = withoutComment(value);
    const auto badValue = [&] {
        return QStringLiteral("bad value %1 for %2").arg(quotedText(word), quotedText(key));
    };

    if (key == "login-ack") {
        server.loginAckPayload = value;
    } else if (key == "refuse-login") {
        // An empty loginRefusal means that logins are accepted, so an empty text here would refuse
        // nothing.
        if (value.isEmpty()) return QStringLiteral("refuse-login needs a text");
        server.loginRefusal = value;
    } else if (key == "motd") {
        server.motdLines.append(value);
    } else if (key == "stats") {
        // Compared with the full value, as stats is a text key: "off # note" is not "off" but
        // becomes the payload.
        server.sendStats = value != "off";
        if (server.sendStats) server.statsPayload = value;
    } else if (key == "error404") {
        server.error404Text = value;
    } else if (key == "search") {
        const auto mode = searchMode(word);
        if (!mode) return badValue();
        server.searchMode = *mode;
    } else if (key == "utf8-search") {
        const auto mode = searchMode(word);
        if (!mode) return badValue();
        // Setting the optional at all is what separates UTF-8 searches from others, even when the
        // mode equals searchMode.
        server.utf8SearchMode = *mode;
    } else if (key == "filter") {
        const auto on = onOff(word);
        if (!on) return badValue();
        server.filterResults = *on;
    } else if (key == "max-results") {
        const auto on = onOff(word);
        if (!on) return badValue();
        server.honourMaxResults = *on;
    } else if (key == "download" || key == "alt-download") {
        const auto mode = downloadMode(word);
        if (!mode) return badValue();
        (key == "download" ? server.downloadMode : server.altDownloadMode) = *mode;
    } else if (key == "queue-limit") {
        const auto n = number(word, 0, 1000000);
        if (!n) return badValue();
        server.queueLimit = int(*n);
    } else if (key == "ping") {
        const auto on = onOff(word);
        if (!on) return badValue();
        server.answerPings = *on;
    } else if (key == "ping-delay") {
        const auto n = number(word, 0, 600000);
        if (!n) return badValue();
        server.pingDelayMs = int(*n);
    } else if (key == "browse") {
        const auto mode = browseMode(word);
        if (!mode) return badValue();
        server.browseMode = *mode;
    } else if (key == "chunk") {
        const auto n = number(word, 0, 65536);
        if (!n) return badValue();
        server.chunkSize = int(*n);
    } else if (key == "reply-delay") {
        const auto n = number(word, 0, 600000);
        if (!n) return badValue();
        server.replyDelayMs = int(*n);
    } else if (key == "trickle-bytes" || key == "trickle-ms") {
        // The minimum is 1, unlike the other numbers: a step of 0 bytes would never advance
        // through the packet.
        const auto n = number(word, 1, 65536);
        if (!n) return badValue();
        (key == "trickle-ms" ? server.trickleMs : server.trickleBytes) = int(*n);
    } else if (key == "flood-count") {
        const auto n = number(word, 0, 1000000);
        if (!n) return badValue();
        server.floodCount = int(*n);
    } else if (key == "flood-payload") {
        const auto n = number(word, 0, 65535);
        if (!n) return badValue();
        server.floodPayload = int(*n);
    } else if (key == "ping-flood" || key == "ping-flood-payload") {
        const auto n = number(word, 0, key == "ping-flood" ? 100000000 : 32767);
        if (!n) return badValue();
        (key == "ping-flood" ? server.pingFloodCount : server.pingFloodPayload) = int(*n);
    } else if (key == "flood-tag") {
        server.floodTag = word;
    } else if (key == "whois") {
        // Split by hand at the first separator only, so that later bars stay part of the payload.
        // Without a separator the nick is left empty and the check below returns before bar + 3 is
        // used.
        const qsizetype bar = value.indexOf(" | ");
        const QByteArray nick = bar < 0 ? QByteArray() : value.left(bar).trimmed();
        if (nick.isEmpty() || nick.contains(' '))
            return QStringLiteral("whois needs nick | payload");
        server.whois.insert(nick, value.mid(bar + 3).trimmed());
    } else if (key == "file") {
        return applyFile(value, server);
    } else if (key == "content") {
        return applyContent(value, server, folder);
    } else if (key == "sharer") {
        return applySharer(value, server);
    } else {
        return QStringLiteral("unknown key %1").arg(quotedText(key));
    }
    return QString();
}

} // namespace

namespace NapsimConfig {

bool apply(const QByteArray& text, NapServer& server, NapsimConfigError* error,
           const QString& folder)
{
    // Text that ends in a newline yields an empty last piece, which is skipped as a blank line.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#')) continue;

        QString problem;
        const qsizetype equals = trimmed.indexOf('=');
        // An '=' at position 0 means the key is missing. Only the first one splits, so "motd =
        // a=b" has the value "a=b".
        if (equals <= 0) {
            problem = QStringLiteral("expected \"key = value\"");
        } else {
            problem = applySetting(trimmed.left(equals).trimmed(),
                                   trimmed.mid(equals + 1).trimmed(), server, folder);
        }
        if (!problem.isEmpty()) {
            // The index counts from 0 and the reported line from 1. The caller may pass a null
            // error and use just the return value.
            if (error) *error = NapsimConfigError{int(i + 1), problem};
            return false;
        }
    }
    return true;
}

bool load(const QString& path, NapServer& server, NapsimConfigError* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = NapsimConfigError{
                0, QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
        return false;
    }
    // One byte more than allowed tells an oversized file from one of exactly the limit.
    const QByteArray text = file.read(MaxFileSize + 1);
    if (text.size() > MaxFileSize) {
        if (error)
            *error = NapsimConfigError{
                0, QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(MaxFileSize)};
        return false;
    }
    // The folder of the configuration file is passed on, so relative content names are found
    // beside it whatever the working directory is.
    return apply(text, server, error, QFileInfo(path).absolutePath());
}

} // namespace NapsimConfig
