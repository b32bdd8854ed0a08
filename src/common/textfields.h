// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Positions are 1-based, as the system counts them.

// The count of characters before the first `delimiter` (for a one-character
// delimiter): the 1-based position where it begins minus its length, never below 0.
// Without the delimiter: the length of `text`. An empty text gives 0.
qsizetype FieldEnd(QByteArrayView text, QByteArrayView delimiter);

// Takes the field at the front of `rest`: the characters before the first `delimiter`.
// `rest` then begins after that delimiter, or is empty when there was none, so two
// delimiters in a row give an empty field and a missing field reads as empty.
QByteArrayView TakeField(QByteArrayView& rest, char delimiter);

// The host of a "host:port" text: the characters before the first ':'; the whole
// text when there is none.
QByteArray TextBeforeColon(QByteArrayView text);

// The port of a "host:port" text: the characters after the last ':'; the whole text
// when there is none.
QByteArray TextAfterColon(QByteArrayView text);

// True when the text holds exactly three '.' characters, whatever else it holds.
bool IsDottedQuad(QByteArrayView text);

// True when the text is one or more of the characters '0' to '9' and nothing else.
bool IsDecimalDigits(QByteArrayView text);
