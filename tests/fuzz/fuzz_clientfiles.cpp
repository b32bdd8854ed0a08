// Feeds arbitrary bytes to every reader of the search client's own files and of the
// directory's answer, and checks what each promises: bounded output, no separators left
// inside a field, and a settings file that always loads.
#include "client/search/wordlist.h"
#include "client/servers/serverdirectory.h"
#include "client/servers/serverlist.h"
#include "client/settings/configstore.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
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
    for (const QByteArray& entry : read.entries)
        if (entry.contains('\n') || entry.size() > data.size() || entry.size() > kTwlMaxWordBytes)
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
    // Whatever was read must be writable again as a whole file.
    if (ConfigStore::serialize(values, 768).isEmpty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    checkWordList(data);
    checkServerList(data);
    checkSettings(data);
    return 0;
}
