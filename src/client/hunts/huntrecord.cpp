// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/hunts/huntrecord.h"

#include "common/atomicwrite.h"
#include "common/textfields.h"
#include "common/textfile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>

#include <algorithm>
#include <vector>

namespace {

// Keeps a hunt's memory and its text form: a header line, one "run" line, then "server" and "key"
// lines. The reported digests are held twice, in m_order by age and in m_digests for quick lookup,
// and addDigest() keeps the two in step. serialize() writes the keys oldest first and parse() adds
// them in file order, so their age survives a restart. load() replaces the whole record, whether
// or not the file could be used.
constexpr QByteArrayView kHeader = "TRW hunt record v1";
// The extra 64 bytes hold what precedes a server's row: "server ", two numbers of up to 18 digits
// and two spaces make 45.
constexpr qsizetype kMaxLine = HuntRecord::kMaxRowBytes + 64;

// The longest file the writer makes stays within what the reader takes.
static_assert(HuntRecord::kMaxKeys * (4 + 2 * HuntRecord::kDigestBytes + 2) +
                  HuntRecord::kMaxServers * (kMaxLine + 2) + 256 <=
              HuntRecord::kMaxFileBytes);

// A decimal number of at most 18 digits (so it fits), or nothing.
std::optional<qint64> millis(QByteArrayView text)
{
    // The digit check also refuses signs and blanks, which toLongLong() would accept.
    if (text.isEmpty() || text.size() > 18 || !IsDecimalDigits(text)) return std::nullopt;
    return text.toLongLong();
}

} // namespace

QString HuntRecord::filePath(const QString& appdir, const QByteArray& huntName)
{
    // The name becomes 32 hex digits whatever its length or characters. A renamed hunt therefore
    // has another file.
    const QByteArray hex = digest(huntName).toHex();
    return QDir(appdir).filePath(QStringLiteral("hunt-%1.rec").arg(QLatin1String(hex)));
}

QByteArray HuntRecord::digest(QByteArrayView key)
{
    // Stored keys and file names both depend on this cut of the hash to 16 bytes; with another
    // hash or length, existing records would no longer be found or matched.
    return QCryptographicHash::hash(key, QCryptographicHash::Sha256).first(kDigestBytes);
}

bool HuntRecord::reported(QByteArrayView key) const
{
    return m_digests.contains(digest(key));
}

bool HuntRecord::markReported(QByteArrayView key)
{
    const QByteArray d = digest(key);
    if (m_digests.contains(d)) return false;
    addDigest(d);
    return true;
}

void HuntRecord::addDigest(const QByteArray& d)
{
    // The digest must not be present yet. Were it in m_order twice, dropping the older copy would
    // take it out of m_digests while the newer one remained.
    m_order.push_back(d);
    m_digests.insert(d);
    while (qsizetype(m_order.size()) > kMaxKeys) {
        m_digests.remove(m_order.front());
        m_order.pop_front();
    }
}

qint64 HuntRecord::lastSearched() const
{
    qint64 latest = 0;
    for (const Server& s : servers)
        latest = std::max(latest, s.searched);
    return latest;
}

void HuntRecord::keepServers(const QSet<QByteArray>& rows)
{
    servers.removeIf([&](const auto& entry) { return !rows.contains(entry.key()); });
    if (servers.size() <= kMaxServers) return;
    std::vector<std::pair<qint64, QByteArray>> byAge;
    // A server still waiting after a refusal counts as recent even if it was never searched, so
    // its wait is not the first to be forgotten.
    for (auto it = servers.cbegin(); it != servers.cend(); ++it)
        byAge.emplace_back(std::max(it->searched, it->waitUntil), it.key());
    std::sort(byAge.begin(), byAge.end());
    // The oldest come first after sorting, and only the surplus goes: with 10003 servers the
    // entries 0, 1 and 2. Adding on the left avoids an unsigned subtraction.
    for (size_t i = 0; i + size_t(kMaxServers) < byAge.size(); ++i)
        servers.remove(byAge[i].second);
}

HuntRecord HuntRecord::parse(QByteArrayView bytes, bool* ok)
{
    HuntRecord record;
    // The buffer reads from this copy without owning it, so the copy has to outlive it.
    QByteArray copy = bytes.toByteArray();
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    bool first = true;
    bool header = false;
    ForEachLine(in, kMaxLine, kMaxFileBytes, [&](QByteArrayView line) {
        if (first) {
            first = false;
            // Without the right first line nothing after it is used, and the result is an empty
            // record. An empty file ends the same way, as header stays false.
            header = line == kHeader;
            return header;
        }
        QByteArrayView rest = line;
        const QByteArrayView tag = TakeField(rest, ' ');
        if (tag == "run") {
            const auto when = millis(TakeField(rest, ' '));
            const auto count = millis(rest);
            // Both numbers are taken or neither. The bound on the count also keeps the conversion
            // to int in range.
            if (when && count && *count <= kMaxKeys) {
                record.lastRun = *when;
                record.newFiles = int(*count);
            }
        } else if (tag == "server") {
            const auto searched = millis(TakeField(rest, ' '));
            const auto wait = millis(TakeField(rest, ' '));
            // The row is all that follows the two numbers, so it may contain spaces itself. When
            // the table is full, a line for a server already in it still replaces the earlier
            // values.
            if (searched && wait && !rest.isEmpty() && rest.size() <= kMaxRowBytes &&
                (record.servers.size() < kMaxServers ||
                 record.servers.contains(rest.toByteArray())))
                record.servers.insert(rest.toByteArray(), {*searched, *wait});
        } else if (tag == "key") {
            const QByteArray d = QByteArray::fromHex(rest.toByteArray());
            // fromHex skips what is no hex digit: only a whole digest in plain hex counts.
            if (rest.size() == 2 * kDigestBytes && d.size() == kDigestBytes &&
                d.toHex() == rest.toByteArray().toLower() && !record.m_digests.contains(d))
                record.addDigest(d);
        }
        return true;
    });
    if (ok) *ok = header;
    return header ? record : HuntRecord();
}

QByteArray HuntRecord::serialize() const
{
    QByteArray out;
    out.reserve(64 + qsizetype(m_order.size()) * (6 + 2 * kDigestBytes) + servers.size() * 64);
    out += kHeader;
    out += "\r\nrun " + QByteArray::number(lastRun) + ' ' + QByteArray::number(newFiles) + "\r\n";
    // The hash has no fixed order, so equal records may be written with their server lines in a
    // different order.
    for (auto it = servers.cbegin(); it != servers.cend(); ++it) {
        // A row that could not come back whole, or that holds a line break, is not kept.
        const QByteArray& row = it.key();
        if (row.isEmpty() || row.size() > kMaxRowBytes || row.contains('\r') || row.contains('\n'))
            continue;
        out += "server " + QByteArray::number(it->searched) + ' ' +
               QByteArray::number(it->waitUntil) + ' ' + row + "\r\n";
    }
    for (const QByteArray& d : m_order)
        out += "key " + d.toHex() + "\r\n";
    return out;
}

HuntRecord::Load HuntRecord::load(const QString& path)
{
    Load result;
    const RegularFileRead read = ReadRegularFile(path, kMaxFileBytes);
    if (read.status != RegularFileRead::Ok) {
        *this = HuntRecord();
        // A missing file is usable with an empty record; any other failure leaves the record just
        // as empty but not usable.
        result.usable = read.missing;
        result.reason = read.reason;
        return result;
    }
    bool ok = false;
    *this = parse(read.bytes, &ok);
    result.usable = ok;
    if (!ok)
        result.reason = QStringLiteral("does not start with \"%1\"").arg(QLatin1String(kHeader));
    return result;
}

QString HuntRecord::save(const QString& path) const
{
    return writeFileAtomically(path, serialize());
}
