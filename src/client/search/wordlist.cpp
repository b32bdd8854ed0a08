// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/search/wordlist.h"

#include "client/messages/messagelog.h"
#include "common/nametext.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool isSeparator(char c)
{
    return c == ',' || c == '\r' || c == '\n';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Position after the separator at `at` (CR LF counts as one), or `at` at the end.
qsizetype skipSeparator(QByteArrayView bytes, qsizetype at)
{
    if (at >= bytes.size()) return at;
    if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') return at + 2;
    return at + 1;
}

qsizetype nextSeparator(QByteArrayView bytes, qsizetype from)
{
    while (from < bytes.size() && !isSeparator(bytes[from]))
        ++from;
    return from;
}

// Reads the field that starts at `pos` and moves `pos` past its separator.
QByteArray takeField(QByteArrayView bytes, qsizetype& pos)
{
    qsizetype p = pos;
    while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == '\t'))
        ++p;
    QByteArray field;
    qsizetype end;
    if (p < bytes.size() && bytes[p] == '"') {
        qsizetype close = p + 1;
        while (close < bytes.size() && bytes[close] != '"' && !isLineEnd(bytes[close]))
            ++close;
        field = bytes.sliced(p + 1, close - p - 1).toByteArray();
        end = nextSeparator(bytes, close < bytes.size() && bytes[close] == '"' ? close + 1 : close);
    } else {
        end = nextSeparator(bytes, pos);
        field = bytes.sliced(pos, end - pos).toByteArray();
    }
    pos = skipSeparator(bytes, end);
    return field;
}

QByteArray pathText(const QString& path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

} // namespace

TwlReadResult parseTwl(QByteArrayView bytes)
{
    TwlReadResult result;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    if (bytes.isEmpty()) return result;
    // The words are kept as UTF-8: a file that is valid UTF-8 as it is, any other one
    // read as Windows-1252. The search sends them in the encodings it is set to.
    const QByteArray utf8 = decodeNameUtf8(bytes);
    bytes = utf8;

    qsizetype pos = 0;
    if (takeField(bytes, pos) != QByteArrayView(kTwlHeader)) {
        result.status = TwlReadResult::NotTwl;
        return result;
    }
    // A field never spans lines, so the line of each one is the line ends counted before it.
    qsizetype line = 1;
    qsizetype counted = 0;
    const auto countLinesUpTo = [&](qsizetype to) {
        for (; counted < to; ++counted) {
            const char c = bytes[counted];
            if (c == '\n' ||
                (c == '\r' && (counted + 1 >= bytes.size() || bytes[counted + 1] != '\n')))
                ++line;
        }
    };
    // A separator at the very end of the file starts no further field.
    while (pos < bytes.size()) {
        if (result.entries.size() >= kTwlMaxEntries) {
            result.entries.clear();
            result.refusedLines.clear();
            result.status = TwlReadResult::TooLarge;
            return result;
        }
        countLinesUpTo(pos);
        QByteArray entry = takeField(bytes, pos);
        if (entry.size() > kTwlMaxWordBytes)
            result.refusedLines.append(line);
        else
            result.entries.append(std::move(entry));
    }
    result.status = TwlReadResult::Ok;
    return result;
}

TwlReadResult readTwl(const QString& path)
{
    const RegularFileRead file = ReadRegularFile(path, kTwlMaxFileBytes);
    if (file.status == RegularFileRead::TooLarge) {
        TwlReadResult tooLarge;
        tooLarge.status = TwlReadResult::TooLarge;
        return tooLarge;
    }
    if (file.status != RegularFileRead::Ok) return {};
    return parseTwl(file.bytes);
}

bool loadTwl(const QString& path, MessageLog& log, QByteArrayList& wl, QByteArray* messageBoxText)
{
    if (messageBoxText) messageBoxText->clear();
    TwlReadResult result = readTwl(path);
    switch (result.status) {
    case TwlReadResult::Ok:
        log.addtomsgs(MessageLog::Status, "Reading TWL File (" + pathText(path) + ")");
        for (const qsizetype line : result.refusedLines)
            log.addtomsgs(MessageLog::Error, pathText(path) + ": the entry in line " +
                                                 QByteArray::number(line) + " is longer than " +
                                                 QByteArray::number(kTwlMaxWordBytes) +
                                                 " bytes and cannot be searched; it is left out.");
        wl = std::move(result.entries);
        log.addtomsgs(MessageLog::Status,
                      "TWL File: " + QByteArray::number(wl.size()) + " Entrys found!");
        return true;
    case TwlReadResult::NotTwl:
        // The second line tells what the file lacks.
        if (messageBoxText)
            *messageBoxText = QByteArrayLiteral("Thats no TWL FILE!\nA TWL File begins with the "
                                                "line \"") +
                              kTwlHeader + '"';
        log.addtomsgs(MessageLog::Error, pathText(path) + " is no TWL File!");
        return false;
    case TwlReadResult::TooLarge:
        log.addtomsgs(MessageLog::Error, pathText(path) + " is too large for a TWL File!");
        return false;
    case TwlReadResult::Unreadable:
        break;
    }
    return false;
}
