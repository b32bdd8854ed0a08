// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/hunts/hunt.h"
#include "common/settingskeys.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

// The hunts the user keeps, and "hunts.ini" in the data folder that holds them: a
// [Hunts] section naming them as 1=NAME, 2=NAME ... (up to the first missing or empty
// name), then one section [Hunt N] per name with its search. The file is read once with
// the bounds of the other files and written whole and atomically; a file that is there
// but could not be read is never overwritten.
class HuntBook
{
public:
    // As for "TRW.ini": a file written by us stays far below this.
    static constexpr qint64 kMaxFileBytes = SettingsKeys::kMaxFileBytes;
    static constexpr int kMaxHunts = 200;
    // A word list's path may be longer than the classic value length.
    static constexpr qsizetype kPathArea = 4096;

    static QString filePath(const QString& appdir);

    struct Parsed
    {
        QList<Hunt> hunts;
        QByteArrayList notes; // the entries left out, and why
    };
    // The hunts of a file's bytes. An entry whose name or search is unusable, or whose
    // name came before, is left out with a note; numbers outside their range take their
    // defaults, an interval below the least is the least.
    static Parsed parse(QByteArrayView bytes);
    // The whole file for `hunts`: single-byte text, CR LF line ends.
    static QByteArray serialize(const QList<Hunt>& hunts);

    // Reads the file of `appdir`. A missing file is an empty book. Returns why a file that
    // is there could not be used (the book is then empty and save() refuses); else empty.
    QString load(const QString& appdir);
    // The notes of the last load (entries left out).
    const QByteArrayList& notes() const { return m_notes; }
    bool loaded() const { return m_loaded; }
    // Writes the file; an empty text on success, else why not.
    QString save() const;

    const QList<Hunt>& hunts() const { return m_hunts; }
    // The hunt of that exact name, or null.
    const Hunt* find(const QByteArray& name) const;
    // Adds a hunt, or replaces the one of the same name when `replace`; returns what kept
    // it out (its problem, a name taken, the book full), else empty. Not saved yet.
    QByteArray put(const Hunt& hunt, bool replace);
    bool remove(const QByteArray& name);

private:
    QString m_path;
    QList<Hunt> m_hunts;
    QByteArrayList m_notes;
    bool m_loaded = false;
};
