// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/transfer/sourcerecord.h"

#include <QFile>
#include <QList>

#include "common/atomicwrite.h"
#include "common/textfile.h"

namespace {

const QByteArray kMagic = QByteArrayLiteral("TRW source");
// Three fields of the information file's size at most, with room to spare.
constexpr qint64 kMaxRecordBytes = 4096;

} // namespace

QString SourceRecord::pathFor(const QString& localFile)
{
    return localFile + QStringLiteral(".trwsrc");
}

std::optional<SourceRecord> SourceRecord::read(const QString& localFile)
{
    const RegularFileRead file = ReadRegularFile(pathFor(localFile), kMaxRecordBytes);
    if (file.status != RegularFileRead::Ok) return std::nullopt;
    const QList<QByteArray> lines = file.bytes.split('\n');
    // The magic line, three fields and the empty rest after the last line end.
    if (lines.size() != 5 || lines[0] != kMagic || !lines[4].isEmpty()) return std::nullopt;
    return SourceRecord{lines[1], lines[2], lines[3]};
}

QString SourceRecord::write(const QString& localFile) const
{
    for (const QByteArray* field : {&username, &server, &filename})
        if (field->contains('\n')) return QStringLiteral("a field holds a line break");
    return writeFileAtomically(pathFor(localFile),
                               kMagic + '\n' + username + '\n' + server + '\n' + filename + '\n');
}

void SourceRecord::remove(const QString& localFile)
{
    QFile::remove(pathFor(localFile));
}
