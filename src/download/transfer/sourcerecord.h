// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Which source wrote a partial local file, kept beside it as "NAME.trwsrc". Only bytes
// from that source may be appended after the usual ten-byte check; any other source has
// to show it serves the same bytes first. A file without a record was written before
// records were kept and counts as the first source's, as it always did.
struct SourceRecord
{
    QByteArray username;
    QByteArray server;
    QByteArray filename; // the remote path at that user

    bool operator==(const SourceRecord&) const = default;

    // The record's path for a local file.
    static QString pathFor(const QString& localFile);
    // The record of `localFile`; nothing when there is none or it does not read as one.
    static std::optional<SourceRecord> read(const QString& localFile);
    // Written whole and atomically; the reason when that failed, else an empty text.
    QString write(const QString& localFile) const;
    // The file is complete or gone: its record goes too.
    static void remove(const QString& localFile);
};
