// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Names come off the network as bytes in whatever encoding the sharer used: today's
// clients send UTF-8, older ones their Windows code page. The bytes are kept as they came
// (keys, requests, files); these helpers turn them into text only where a person reads
// them, always by the same rule.

// True for valid UTF-8 holding at least one multi-byte sequence. Plain ASCII is false:
// it reads the same either way.
bool isUtf8Name(QByteArrayView bytes);

// The text of a name: UTF-8 when isUtf8Name(), otherwise Windows-1252 (Latin-1 with the
// printable characters of 0x80 to 0x9F; its five unused bytes stay U+0081 and so on).
QString decodeName(QByteArrayView bytes);
// The same text as UTF-8 bytes; valid UTF-8 and ASCII come back unchanged.
QByteArray decodeNameUtf8(QByteArrayView bytes);

// A name, or a line holding names, for a terminal or a tab-separated line: decoded as
// UTF-8, with every control character (C0, DEL and C1) written "\xNN" per byte, so a
// sender can start no lines of its own nor steer the terminal.
QByteArray nameForTerminal(QByteArrayView bytes);

// The case fold names are compared and sorted with, on decoded text.
QString foldName(QStringView text);
// decodeName() then foldName(), as UTF-8 bytes: memcmp order is code point order.
QByteArray foldedNameUtf8(QByteArrayView bytes);

// Whether `bytes` decoded and folded is `folded` (a foldedNameUtf8() result); plain
// ASCII is compared in place.
bool sameFoldedName(QByteArrayView bytes, QByteArrayView folded);

// Text in Windows-1252; a character it cannot hold becomes '?' and clears `*lossless`.
QByteArray encodeWindows1252(QStringView text, bool* lossless = nullptr);

// A key written where text is expected (the TSV of the windowless forms), reversibly:
// '%', control characters (C0, DEL and C1) and every byte that is not part of a valid
// UTF-8 sequence become "%XX" (two capital hex digits); everything else stays, so a
// UTF-8 key reads as itself. The result is valid UTF-8 without tabs or line breaks.
QByteArray percentKeyForm(QByteArrayView key);
// The key's bytes back: "%XX" is the byte XX, every other byte itself. Empty when a '%'
// is not followed by two hex digits, which percentKeyForm() never writes.
std::optional<QByteArray> keyFromPercentForm(QByteArrayView text);
