// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

class QFile;
class QIODevice;

// The one way both programs read the files they are given (settings, server list, word
// lists, queue, information files): a regular file only, since a pipe, device or folder
// of that name would stall the reader or feed it without end; a bounded number of
// bytes; CR, LF and CR LF end lines alike.

// Opens `path` read-only when it is a regular file. Returns an empty text on success,
// otherwise why not ("is not a regular file", or the system's reason).
QString OpenRegularFile(QFile& file, const QString& path);

struct RegularFileRead
{
    enum Status
    {
        Ok,
        Unusable, // missing, not a regular file, or unreadable: `reason` says which
        TooLarge, // larger than the bound: nothing of it is taken
    };
    Status status = Unusable;
    // Unusable because nothing of that name is there, not even a link to nothing: for
    // most callers a first start that needs no word.
    bool missing = false;
    QByteArray bytes;
    QString reason;
};

// The whole file, when it is a regular file of at most `maxBytes` that reads without
// error and does not change size meanwhile.
RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes);

// Hands each line of `in`, without its end, to `onLine` until it returns false, the
// device ends or `maxBytes` have been read. CR LF, LF and a lone CR each end one line;
// bytes after the last end form a last line; an empty input has no lines. At most
// `maxLine` bytes of a line are passed, the rest of it is dropped.
void ForEachLine(QIODevice& in, qsizetype maxLine, qint64 maxBytes,
                 const std::function<bool(QByteArrayView)>& onLine);
