// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/headless/headlesshuntcommands.h"

#include "client/headless/headlessoutput.h"
#include "client/hunts/huntbook.h"
#include "client/hunts/huntrecord.h"
#include "common/outsidetext.h"

#include <QDateTime>
#include <QFile>

namespace {

// Edits and lists the hunts file for a single command. Each command loads a fresh HuntBook; the
// two that change it save it before they delete the hunt's separate record file, so a failed save
// leaves the record alone. A book that cannot be read ends the command with status 1, while a
// record that cannot be read costs the listing only a line on `err`.
constexpr qint64 kMinuteMs = 60 * 1000;

// The book of `appdir`, or null with the reason on `err`.
bool loadBook(HuntBook& book, const QString& appdir, std::FILE* err)
{
    const QString problem = book.load(appdir);
    if (problem.isEmpty()) return true;
    writeHeadlessLine(err, QFile::encodeName(HuntBook::filePath(appdir)) + " was not read, it " +
                               problem.toLocal8Bit() + ".");
    return false;
}

// An empty text from save() means success and becomes 0; any other text is printed with the path
// and becomes 1, which the callers return as their own exit status.
int saveBook(const HuntBook& book, const QString& appdir, std::FILE* err)
{
    const QString error = book.save();
    if (error.isEmpty()) return 0;
    writeHeadlessLine(err, "Could not write " + QFile::encodeName(HuntBook::filePath(appdir)) +
                               ": " + error.toLocal8Bit());
    return 1;
}

// Seconds are cut, not rounded: 08:15:59 prints as 08:15. Zero or less counts as never.
QByteArray timeText(qint64 ms)
{
    if (ms <= 0) return {};
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
        .toLatin1();
}

// A raw tab inside a name would start a new column and a line break a new row, so text with
// control characters is escaped first.
QByteArray field(const QByteArray& text)
{
    return hasControls(text) ? escapeControls(text) : text;
}

} // namespace

namespace HeadlessHuntCommands {

// The index is the method number, so the order of the table matters. Numbers outside 0 to 3 give
// an empty name instead of reading past it.
QByteArray methodName(int method)
{
    static const char* const kNames[] = {"normal", "wordlist", "wrapster", "video"};
    return method >= 0 && method < 4 ? QByteArray(kNames[method]) : QByteArray();
}

int add(const QString& appdir, const Hunt& hunt, std::FILE* err)
{
    HuntBook book;
    if (!loadBook(book, appdir, err)) return 1;
    // A text from put() is the reason for refusing the hunt; the call ends before anything is
    // written.
    if (const QByteArray problem = book.put(hunt, false); !problem.isEmpty()) {
        writeHeadlessLine(err, problem);
        return 1;
    }
    if (const int status = saveBook(book, appdir, err); status != 0) return status;
    // A hunt of this name removed earlier may have left what it reported.
    QFile::remove(HuntRecord::filePath(appdir, hunt.name));
    return 0;
}

int remove(const QString& appdir, const QByteArray& name, std::FILE* err)
{
    HuntBook book;
    if (!loadBook(book, appdir, err)) return 1;
    if (!book.remove(name)) {
        writeHeadlessLine(err, "There is no hunt named " + name + ".");
        return 1;
    }
    // The record goes only after the save has succeeded. Whether there was a record to delete does
    // not affect the status.
    if (const int status = saveBook(book, appdir, err); status != 0) return status;
    QFile::remove(HuntRecord::filePath(appdir, name));
    return 0;
}

int list(const QString& appdir, std::FILE* out, std::FILE* err)
{
    HuntBook book;
    if (!loadBook(book, appdir, err)) return 1;
    for (const QByteArray& note : book.notes())
        writeHeadlessLine(err, note);
    writeHeadlessLine(out, "Name\tSearch\tMethod\tEvery\tOn\tCategory\tWord list\tLast run\t"
                           "Next run\tNew files");
    for (const Hunt& h : book.hunts()) {
        // A new record for each hunt, so the times of the previous one cannot show up in this row.
        HuntRecord record;
        const HuntRecord::Load read = record.load(HuntRecord::filePath(appdir, h.name));
        if (!read.usable)
            writeHeadlessLine(err, "The record of hunt " + h.name + " was not read, it " +
                                       read.reason.toLocal8Bit() + ".");
        QByteArray next;
        // `kMinuteMs` is 64 bits wide, and so is the product: 50000 minutes make 3000000000 ms,
        // more than a 32-bit int holds. A hunt that is off or whose record was not read keeps an
        // empty column.
        if (h.on && read.usable)
            next = record.lastRun > 0 ? timeText(record.dueAt(h.every * kMinuteMs)) : "now";
        // The order must match the header line written above, column for column.
        const QByteArrayList fields = {field(h.name),
                                       field(h.text),
                                       methodName(h.method),
                                       QByteArray::number(h.every),
                                       h.on ? "1" : "0",
                                       field(h.category),
                                       field(h.wordlist),
                                       timeText(record.lastRun),
                                       next,
                                       QByteArray::number(record.newFiles)};
        writeHeadlessLine(out, fields.join('\t'));
    }
    return 0;
}

} // namespace HeadlessHuntCommands
