// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/formatting.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

QByteArray& separatorStore()
{
    static QByteArray separator;
    return separator;
}

// Whole seconds as a count; values that cannot be counted (negative, NaN, beyond any
// real duration) count as 0.
qint64 wholeSeconds(double seconds)
{
    if (!(seconds >= 0) || seconds >= 9.0e18) return 0;
    return qint64(std::floor(seconds));
}

QByteArray twoDigits(qint64 value)
{
    QByteArray text = QByteArray::number(value);
    if (text.size() < 2) text.prepend('0');
    return text;
}

// A decimal number: optional sign, digits with an optional fraction after '.', blanks
// around it allowed. Exponents, hexadecimal, "inf" and the like are not numbers here.
bool parseDecimal(QByteArrayView text, double* value)
{
    const QByteArrayView number = text.trimmed();
    qsizetype i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    if (digits == 0) return false;
    bool ok = false;
    *value = number.toByteArray().toDouble(&ok);
    return ok;
}

} // namespace

QByteArray DecimalSeparator()
{
    return separatorStore();
}

void SetDecimalSeparator(QByteArrayView separator)
{
    separatorStore() = separator.toByteArray();
}

void ProbeDecimalSeparator()
{
    const QString probe = QLocale::system().toString(0.6);
    const QChar second = probe.size() >= 2 ? probe.at(1) : QChar(u'.');
    SetDecimalSeparator(QByteArray(1, second.unicode() <= 0xFF ? char(second.unicode()) : '.'));
}

QByteArray SizeText(double bytes)
{
    return SizeText(bytes, DecimalSeparator());
}

QByteArray SizeText(double bytes, QByteArrayView separator)
{
    const char* unit = " bytes";
    double n = bytes;
    if (n > 1024) {
        n /= 1024;
        unit = " kb";
        if (n > 1000) {
            n /= 1000;
            unit = " mb";
        }
    }
    // Fifteen significant digits and an upper-case exponent, as the classic number
    // text of a double reads; the C locale gives '.', which is swapped afterwards.
    QByteArray text = QByteArray::number(n, 'g', 15).toUpper();
    // Only the digits after the point are cut; an exponent ("9.765625E+17" for a size of
    // 25 digits) stays whole, or the number would read 1e17 times too small.
    const qsizetype exponent = text.indexOf('E');
    const QByteArray tail = exponent < 0 ? QByteArray() : text.sliced(exponent);
    if (exponent >= 0) text.truncate(exponent);
    const qsizetype point = text.indexOf('.');
    if (point >= 0) {
        text.truncate(std::min(text.size(), point + 3));
        text.replace(point, 1, separator.isEmpty() ? QByteArrayView(".") : separator);
    }
    return text + tail + unit;
}

QByteArray TimeText(double seconds, bool worded)
{
    qint64 s = wholeSeconds(seconds);
    qint64 m = s / 60;
    s -= 60 * m;
    qint64 h = m / 60;
    m -= 60 * h;
    const qint64 d = h / 24;
    h -= 24 * d;

    if (worded) {
        QByteArray text = s > 0 ? twoDigits(s) + " sec." : QByteArray("00 sec.");
        if (m > 0) text = twoDigits(m) + " min. " + text;
        if (h > 0) text = twoDigits(h) + " h " + text;
        if (d > 0) text = twoDigits(d) + " days " + text;
        return text;
    }

    // The highest unit present decides the fields; every lower one is written, even as
    // "00", so "01:00:05" never collapses into "0105".
    QByteArray text = twoDigits(s);
    text.prepend(d > 0 || h > 0 || m > 0 ? twoDigits(m) + ':' : QByteArray("00:"));
    if (d > 0 || h > 0) text.prepend(twoDigits(h) + ':');
    if (d > 0) text.prepend(twoDigits(d) + ':');
    return text;
}

QByteArray TimeText(QByteArrayView seconds, bool worded)
{
    double value = 0;
    if (!parseDecimal(seconds, &value)) value = 0;
    return TimeText(value, worded);
}

QByteArray LinkSpeedText(int code)
{
    static constexpr const char* kTexts[] = {"??",  "14.4",  "28.8", "33.6", "56.7", "64",
                                             "128", "Cable", "DSL",  "T1",   "T3"};
    if (code < 0 || code >= int(std::size(kTexts))) return {};
    return QByteArray(kTexts[code]);
}

QByteArray LinkSpeedText(QByteArrayView code)
{
    bool ok = false;
    const int value = code.toInt(&ok, 10);
    return ok ? LinkSpeedText(value) : QByteArray();
}

QByteArray LimitBytesText(qint64 bytes)
{
    if (bytes > 0 && bytes % (1024 * 1024) == 0) return QByteArray::number(bytes >> 20) + " MiB";
    return QByteArray::number(bytes) + " bytes";
}
