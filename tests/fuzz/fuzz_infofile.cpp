// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the fields of an information file from arbitrary bytes (separated by 0x1F,
// three per source, up to 16 sources), once through the checked writer and once as raw
// lines the way an unchecked writer would, and reads both back. The checked writer
// refuses exactly the fields with CR, LF or NUL, and what it writes reads back as
// written, every source in its place. From the raw file no value of a written source may
// come from a line that another field's line break added: the reader refuses the file,
// or every such value is the one its own field's first line gives. (A break in the last
// field can append whole lines of a further source; only the checked writer rules that
// out, so further sources are only allowed when some field broke its line.)
#include "common/downloadinfo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

bool breaksLine(QByteArrayView field)
{
    return field.contains('\r') || field.contains('\n') || field.contains('\0');
}

// The field as far as a reader can see it on the field's own line.
QByteArrayView firstLine(QByteArrayView field)
{
    qsizetype end = 0;
    while (end < field.size() && field[end] != '\r' && field[end] != '\n')
        ++end;
    return field.first(end);
}

bool isIniWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// A value the INI reader hands back unchanged: not empty, within its 254 characters,
// no white space at either end, not wrapped in double quotes.
bool readsUnchanged(QByteArrayView field)
{
    if (field.isEmpty() || field.size() > 254) return false;
    if (isIniWhite(field.front()) || isIniWhite(field.back())) return false;
    return !(field.size() >= 2 && field.front() == '"' && field.back() == '"');
}

bool comesFrom(const QByteArray& value, QByteArrayView field)
{
    return value == kDownloadInfoDefault || firstLine(field).contains(value);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    return file.readAll();
}

// Each input goes through three synced writes; in a memory folder they cost far less
// than on disk.
QString scratchTemplate()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    return (memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath()) +
           QStringLiteral("/fuzz_infofile-XXXXXX");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QTemporaryDir scratch(scratchTemplate()); // removed when the run ends
    if (!scratch.isValid()) std::abort();
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QList<QByteArray> fields;
    for (qsizetype from = 0;;) {
        const qsizetype sep =
            fields.size() + 1 < 3 * kMaxDownloadSources ? data.indexOf('\x1f', from) : -1;
        fields.append(data.mid(from, sep < 0 ? -1 : sep - from));
        if (sep < 0) break;
        from = sep + 1;
    }
    while (fields.size() % 3 != 0)
        fields.append(QByteArray());
    DownloadInfo info;
    info.fileKey = fields[0];
    info.username = fields[1];
    info.server = fields[2];
    for (qsizetype f = 3; f < fields.size(); f += 3)
        info.moreSources.append(DownloadSource::of(fields[f], fields[f + 1], fields[f + 2]));
    bool breaks = false;
    for (const QByteArray& field : fields)
        breaks = breaks || breaksLine(field);
    const bool tooLarge = downloadInfoBytes(info).size() > kMaxDownloadInfoBytes;

    const QString checked = scratch.filePath(QStringLiteral("checked.TRW"));
    QFile::remove(checked);
    QString error;
    const bool written = writeDownloadInfo(checked, info, &error);
    if (written != (!breaks && !tooLarge) || breaks == downloadInfoFieldError(info).isEmpty())
        std::abort();
    if (written) {
        if (readAll(checked) != downloadInfoBytes(info)) std::abort();
        QString refusal;
        const auto read = readDownloadInfo(checked, &refusal);
        if (!read || !refusal.isEmpty()) std::abort();
        const QList<DownloadSource> got = read->sources();
        const QList<DownloadSource> sent = info.sources();
        if (got.size() != sent.size()) std::abort();
        for (qsizetype n = 0; n < sent.size(); ++n) {
            const std::array<std::pair<const QByteArray*, const QByteArray*>, 3> pairs = {
                {{&got[n].fileKey, &sent[n].fileKey},
                 {&got[n].username, &sent[n].username},
                 {&got[n].server, &sent[n].server}}};
            for (const auto& [value, field] : pairs) {
                if (readsUnchanged(*field) ? *value != *field : !comesFrom(*value, *field))
                    std::abort();
            }
        }
    } else if (QFile::exists(checked) || error.isEmpty()) {
        std::abort();
    }

    const QString raw = scratch.filePath(QStringLiteral("raw.TRW"));
    {
        QFile file(raw);
        const QByteArray content = downloadInfoBytes(info);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(content) != content.size())
            std::abort();
    }
    QString refusal;
    const auto read = readDownloadInfo(raw, &refusal);
    if (read.has_value() == !refusal.isEmpty()) std::abort();
    if (!read && !breaks && !tooLarge) std::abort(); // a clean file is never refused
    if (!read) return 0;
    // Read as far as it is, the file gives each key what a file holding only the first
    // line of each field gives, or the default where an added header ended the section.
    DownloadInfo firstLines;
    firstLines.fileKey = firstLine(info.fileKey).toByteArray();
    firstLines.username = firstLine(info.username).toByteArray();
    firstLines.server = firstLine(info.server).toByteArray();
    for (const DownloadSource& s : info.moreSources)
        firstLines.moreSources.append(DownloadSource::of(firstLine(s.fileKey).toByteArray(),
                                                         firstLine(s.username).toByteArray(),
                                                         firstLine(s.server).toByteArray()));
    const QString reference = scratch.filePath(QStringLiteral("reference.TRW"));
    if (!writeDownloadInfo(reference, firstLines)) std::abort();
    const auto expected = readDownloadInfo(reference);
    if (!expected) std::abort();
    const auto same = [](const QByteArray& value, const QByteArray& wanted) {
        return value == wanted || value == kDownloadInfoDefault;
    };
    const QList<DownloadSource> got = read->sources();
    const QList<DownloadSource> want = expected->sources();
    // A source can only be lost by a refusal, and only gained from an added line.
    if (got.size() < want.size() || (got.size() > want.size() && !breaks)) std::abort();
    for (qsizetype n = 0; n < want.size(); ++n) {
        if (!same(got[n].fileKey, want[n].fileKey) || !same(got[n].username, want[n].username) ||
            !same(got[n].server, want[n].server))
            std::abort();
    }
    return 0;
}
