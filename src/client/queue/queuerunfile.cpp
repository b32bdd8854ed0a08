// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/queue/queuerunfile.h"

#include "common/atomicwrite.h"
#include "common/setaside.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

// Keeps the keys of started downloads in a small text file from one session to the next. save()
// checks its limits, builds the text with serialize() and writes it; load() reads it back through
// parse(). m_keepUnloaded links the two: load() sets it when a file it cannot use also cannot be
// moved away, and save() then refuses to write. So load() has to come before the first save() for
// that protection to work.
QueueRunFile::QueueRunFile(const QString& appdir)
    : m_path(QDir(appdir).filePath(QStringLiteral("TRW.que.run")))
{
}

QByteArray QueueRunFile::serialize(const QByteArrayList& keys)
{
    QByteArray out = kMagic.toByteArray() + "\r\n";
    for (const QByteArray& key : keys)
        out += key + "\r\n";
    return out;
}

std::optional<QByteArrayList> QueueRunFile::parse(QByteArrayView bytes)
{
    QByteArrayList keys;
    QSet<QByteArray> seen;
    bool first = true;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        QByteArrayView line = end < 0 ? bytes : bytes.first(end);
        // Moved on before the line is looked at, so each `continue` below goes on with the next
        // line.
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        if (line.endsWith('\r')) line.chop(1);
        if (first) {
            // A wrong first line rejects the whole file, and load() then treats it as unusable.
            if (line != kMagic) return std::nullopt;
            first = false;
            continue;
        }
        // A key never holds a line end or NUL; one that does was not written here.
        if (line.isEmpty() || line.contains('\0') || line.contains('\r')) continue;
        if (keys.size() >= kMaxKeys) break;
        const QByteArray key = line.toByteArray();
        if (seen.contains(key)) continue;
        seen.insert(key);
        keys.append(key);
    }
    // Still set only when there was no line at all, so an empty file is rejected, while the magic
    // line alone is a valid empty list.
    if (first) return std::nullopt;
    return keys;
}

QueueRunFile::Loaded QueueRunFile::load()
{
    m_keepUnloaded = false;
    const RegularFileRead read = ReadRegularFile(m_path, kMaxFileBytes);
    QString why;
    if (read.status == RegularFileRead::Ok) {
        if (std::optional<QByteArrayList> keys = parse(read.bytes)) return {std::move(*keys), {}};
        why = QStringLiteral("is not a list of started downloads");
    } else if (read.missing) {
        return {};
    } else {
        why = read.reason;
    }
    const QByteArray text = "TRW.que.run was not loaded, it " + why.toLocal8Bit();
    // Whatever has that name but is not a file, a folder say, is not moved aside.
    if (!QFileInfo(m_path).isFile()) return {{}, text + "; the next save replaces it."};
    QString renameProblem;
    const QString aside = SetAsideUnloaded(m_path, &renameProblem);
    if (!aside.isEmpty())
        return {{},
                text + "; it was moved to " + QFile::encodeName(aside) +
                    " and no download of the last session is started again."};
    m_keepUnloaded = true;
    return {{},
            text + "; it could not be moved aside (" + renameProblem.toLocal8Bit() +
                "), so it is kept and not saved over."};
}

QByteArray QueueRunFile::save(const QByteArrayList& keys)
{
    if (m_keepUnloaded) return "the file there could not be loaded and is kept as it is";
    const QByteArray bytes = serialize(keys);
    // The same limits as for reading, so a file written here is not refused or cut short by the
    // next load().
    if (bytes.size() > kMaxFileBytes || keys.size() > kMaxKeys)
        return "it would be larger than it is read back";
    // Only a regular file is rewritten; any other kind of name is dropped first, a
    // folder stays and the write reports it.
    const QFileInfo info(m_path);
    if ((info.exists() || info.isSymLink()) && !info.isFile() && !info.isDir())
        QFile::remove(m_path);
    return writeFileAtomically(m_path, bytes).toLocal8Bit();
}
