#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reads one value the way the classic Windows profile reader does: section and key
// are matched without regard to letter case, blanks around keys and values are
// dropped, a value that is enclosed in double quotes loses them, at most 254
// characters of a value are returned. A missing file, section or key, or an empty
// value, gives `def`. Bytes are taken as they stand (single-byte text).
QByteArray ReadIni(const QString& file, QByteArrayView section, QByteArrayView key,
                   const QByteArray& def);

// The text up to its first NUL character, or the whole text when it has none.
QByteArray CutAtNul(const QByteArray& text);
