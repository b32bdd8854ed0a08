// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The system's decimal separator, probed once at start-up; empty until then.
QByteArray DecimalSeparator();
// Formats 0.6 in the system's number format and keeps its second character.
void ProbeDecimalSeparator();
// For tests and for programs that must not depend on the user's locale.
void SetDecimalSeparator(QByteArrayView separator);

// "1024 bytes", "1.5 kb", "4.88 mb": divide by 1024 above 1024 bytes, then by 1000
// above 1000 kb; at most two digits after the separator, cut, not rounded. A number too
// large for plain digits keeps its exponent ("9.76E+17 mb").
QByteArray SizeText(double bytes);
// The same with the given decimal separator instead of the system's.
QByteArray SizeText(double bytes, QByteArrayView separator);

// Durations: worded "01 h 02 min. 05 sec." or short "01:02:05". A higher unit that is
// present brings every lower one into the short form ("01:00:05").
QByteArray TimeText(double seconds, bool worded);
// The text is read as a number; anything that is not a number formats as 0.
QByteArray TimeText(QByteArrayView seconds, bool worded);

// The protocol's link speed code 0..10 as a text ("??", "14.4", ... "T3"); other codes
// give an empty text.
QByteArray LinkSpeedText(int code);
QByteArray LinkSpeedText(QByteArrayView code);

// A limit as the log names it: "64 MiB" for whole MiB, else "1000 bytes".
QByteArray LimitBytesText(qint64 bytes);
