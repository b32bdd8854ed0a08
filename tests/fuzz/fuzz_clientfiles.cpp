// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary bytes to every reader of the search client's own files and of the
// directory's answer, and checks what each promises: bounded output, no separators left
// inside a field, a settings file that always loads (to values every key holds), also
// once the client rewrote it, a queue file that loads what it can and is replaced by a
// clean one at the next save, the queue run's file of started entries, and the hunts file
// and a hunt's record, which read back as they were written.
#include "client/hunts/huntbook.h"
#include "client/hunts/huntrecord.h"
#include "client/messages/messagelog.h"
#include "client/queue/downloadqueue.h"
#include "client/queue/queuerunfile.h"
#include "client/search/wordlist.h"
#include "client/servers/serverdirectory.h"
#include "client/servers/serverlist.h"
#include "client/settings/configstore.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void checkWordList(QByteArrayView data)
{
    const TwlReadResult read = parseTwl(data);
    if (read.status != TwlReadResult::Ok) {
        if (!read.entries.isEmpty()) std::abort();
        return;
    }
    if (read.entries.size() > kTwlMaxEntries) std::abort();
    // A file that is not UTF-8 is read as Windows-1252 and kept as UTF-8: each byte
    // becomes at most three ("\x80" is the euro sign).
    for (const QByteArray& entry : read.entries)
        if (entry.contains('\n') || entry.size() > 3 * data.size() ||
            entry.size() > kTwlMaxWordBytes)
            std::abort();
}

void checkRows(const QList<ServerRow>& rows, qsizetype inputSize)
{
    if (rows.size() > ServerList::kMaxRows) std::abort();
    for (const ServerRow& row : rows)
        if (row.address.contains('\n') || row.address.contains('|') || row.network.contains('\n') ||
            row.address.size() + row.network.size() > inputSize)
            std::abort();
}

void checkServerList(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer device(&copy);
    if (!device.open(QIODevice::ReadOnly)) std::abort();
    checkRows(ServerList::readServerList(device), bytes.size());
    checkRows(ServerDirectory::parseDirectoryResponse(bytes), bytes.size());
}

void checkSettings(const QByteArray& bytes)
{
    static QTemporaryDir* home = [] {
        auto* created = new QTemporaryDir;
        if (!created->isValid()) std::abort();
        return created;
    }();
    QFile file(ConfigStore::filePath(home->path()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    const ConfigValues values = ConfigStore::load(home->path());
    // Whatever was read must be writable again as a whole file, within what is read back.
    const QByteArray written = ConfigStore::serialize(values, 768);
    if (written.isEmpty() || written.size() > ConfigStore::kMaxFileBytes) std::abort();
    if (ConfigStore::serialize(ConfigStore::parse(bytes), 768) != written) std::abort();
    // And what the client wrote loads back to the same values: saved again, the same bytes.
    if (ConfigStore::serialize(ConfigStore::parse(written), 768) != written) std::abort();
    // Every value a load gives is one the key holds, so a control showing it and handing
    // it back through set() is never refused.
    for (const SettingsKeys::Key& key : SettingsKeys::table())
        if (!SettingsKeys::holds(key, ConfigStore::text(values, key))) std::abort();
}

// Every entry in a category that exists, keys unique, no field that would break a line.
void checkQueueTable(const QueueModel& all)
{
    QSet<QByteArray> keys;
    for (const QueueEntry& e : all.entries()) {
        if (e.category < 1 || e.category > all.categoryCount()) std::abort();
        if (keys.contains(e.key)) std::abort();
        keys.insert(e.key);
        for (const QByteArray* field : {&e.key, &e.filename, &e.user, &e.server})
            if (field->contains('\r') || field->contains('\n') || field->contains('\0'))
                std::abort();
    }
    for (const QByteArray& name : all.categories())
        if (name.isEmpty() || name.contains('\r') || name.contains('\n')) std::abort();
}

void checkQueue(const QByteArray& bytes)
{
    static QTemporaryDir home; // removed when the run ends
    if (!home.isValid()) std::abort();
    static MessageLog log;
    DownloadQueue queue(home.path(), log);
    QFile file(queue.filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    queue.lQuery_Click();
    const QueueModel& all = queue.all();
    checkQueueTable(all);
    const int categories = all.categoryCount();
    const int entries = all.rowCount();

    // The save writes one header per category after the names, CR LF after every line,
    // and nothing a later load reads as more than was saved.
    if (!queue.sQuery_Click()) std::abort();
    QFile saved(queue.filePath());
    if (!saved.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray out = saved.readAll();
    if (!out.startsWith("[QUERYNAMES]\r\n") || !out.endsWith("\r\n")) std::abort();
    if (out.count('\n') != out.count("\r\n")) std::abort();
    if (out.count("\r\n[") != categories) std::abort();
    queue.lQuery_Click();
    checkQueueTable(all);
    if (all.categoryCount() > categories || all.rowCount() > entries) std::abort();
}

// An entry as a search result or browse answer makes it (a path of any length and bytes
// but line ends, NUL and quotes, a nick without blanks) is written and read back exactly,
// however long its line.
void checkQueueRoundTrip(const QByteArray& bytes)
{
    static QTemporaryDir home;
    if (!home.isValid()) std::abort();
    static MessageLog log;
    QByteArray path;
    QByteArray user;
    for (const char c : bytes) {
        if (c == '\r' || c == '\n' || c == '\0' || c == '"') continue;
        path.append(c);
        if (quint8(c) > ' ' && user.size() < 64) user.append(c);
    }
    path = path.left(8 * 1024);
    const QByteArray server = "127.0.0.1:" + QByteArray::number(bytes.size());
    const QByteArray key = '"' + path + "\" " + QByteArray::number(bytes.size()) + ' ' + server;
    DownloadQueue queue(home.path(), log);
    QueueModel& all = queue.all();
    all.addCategory("c");
    if (all.addEntry(1, key, path, user, server) != QueueModel::AddResult::Added) std::abort();
    if (!queue.sQuery_Click()) std::abort();
    queue.lQuery_Click();
    const std::vector<QueueEntry> back = all.entriesOf(1);
    if (back.size() != 1 || back[0].key != key || back[0].user != user || back[0].server != server)
        std::abort();
}

// The started entries of a queue run: what is read has no empty, doubled or broken key
// and keeps its bounds, and what is written of it reads back as the same keys; with the
// magic line in front, any bytes are a file of ours.
void checkQueueRunFile(const QByteArray& bytes)
{
    const std::optional<QByteArrayList> asGiven = QueueRunFile::parse(bytes);
    const std::optional<QByteArrayList> ours =
        QueueRunFile::parse(QueueRunFile::kMagic.toByteArray() + '\n' + bytes);
    if (!ours) std::abort();
    for (const std::optional<QByteArrayList>* parsed : {&asGiven, &ours}) {
        if (!parsed->has_value()) continue;
        const QByteArrayList& keys = **parsed;
        if (keys.size() > QueueRunFile::kMaxKeys) std::abort();
        QSet<QByteArray> seen;
        for (const QByteArray& key : keys) {
            if (key.isEmpty() || key.contains('\r') || key.contains('\n') || key.contains('\0') ||
                key.size() > bytes.size() || seen.contains(key))
                std::abort();
            seen.insert(key);
        }
        if (QueueRunFile::parse(QueueRunFile::serialize(keys)) != keys) std::abort();
    }
    // As a file: a load takes what the parse takes, or sets the file aside.
    static QTemporaryDir home;
    if (!home.isValid()) std::abort();
    QueueRunFile file(home.path());
    QFile::remove(file.filePath() + QStringLiteral(".unloaded"));
    QFile out(file.filePath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        std::abort();
    out.close();
    const QueueRunFile::Loaded loaded = file.load();
    if (asGiven ? (loaded.keys != *asGiven || !loaded.problem.isEmpty())
                : (!loaded.keys.isEmpty() || loaded.problem.isEmpty()))
        std::abort();
}

// Every hunt read is one the client could have written, and what is written reads back
// as the same hunts, in the same bytes once written again.
void checkHunts(const QByteArray& bytes)
{
    const HuntBook::Parsed parsed = HuntBook::parse(bytes);
    if (parsed.hunts.size() > HuntBook::kMaxHunts) std::abort();
    for (const Hunt& hunt : parsed.hunts)
        if (!hunt.problem().isEmpty() || hunt.every < Hunt::kMinEvery ||
            hunt.every > Hunt::kMaxEvery)
            std::abort();
    const QByteArray written = HuntBook::serialize(parsed.hunts);
    if (written.size() > HuntBook::kMaxFileBytes) std::abort();
    const HuntBook::Parsed again = HuntBook::parse(written);
    if (again.hunts != parsed.hunts || !again.notes.isEmpty()) std::abort();
    if (HuntBook::serialize(again.hunts) != written) std::abort();
}

// A record keeps its bounds, and what it writes reads back as the same record.
void checkHuntRecord(const QByteArray& bytes)
{
    bool ok = false;
    const HuntRecord record = HuntRecord::parse(bytes, &ok);
    if (!ok && !(record == HuntRecord())) std::abort();
    if (record.keyCount() > HuntRecord::kMaxKeys || record.servers.size() > HuntRecord::kMaxServers)
        std::abort();
    const QByteArray written = record.serialize();
    bool again = false;
    if (!(HuntRecord::parse(written, &again) == record) || !again) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    checkWordList(data);
    checkServerList(data);
    checkSettings(data);
    checkQueue(data);
    checkQueueRoundTrip(data);
    checkQueueRunFile(data);
    checkHunts(data);
    checkHuntRecord(data);
    return 0;
}
