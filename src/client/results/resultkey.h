// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The row key of a file: the remote path in double quotes, a blank and the size, both
// exactly as the server sent them (the user file browser keys its rows the same way).
QByteArray resultKey(QByteArrayView filename, QByteArrayView tsize);
// The remote path back out of a row key: without its quotes and the size (the size is one
// field of a packet, so it holds no blank), nor the server a download manager key adds.
// Empty for a text that is no key.
QByteArrayView pathOfResultKey(QByteArrayView key);

// "1234567" -> "1,234,567": groups of three from the right joined with ",", whatever
// the system's number format; three characters or fewer come back unchanged.
QByteArray makecomas(QByteArrayView digits);
