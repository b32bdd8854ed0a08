#include "common/names.h"

QByteArray FileNameOfPath(QByteArrayView path, bool keep)
{
    if (keep) return path.toByteArray();
    const qsizetype slash = path.lastIndexOf('\\');
    return (slash < 0 ? path : path.sliced(slash + 1)).toByteArray();
}

QByteArray RestoreFileName(QByteArrayView name)
{
    // base, '|', the real three-letter extension, then the four-character cover ".mp3".
    constexpr qsizetype kTail = 8;
    if (name.size() < kTail || name[name.size() - kTail] != '|') return name.toByteArray();
    const qsizetype bar = name.size() - kTail;
    QByteArray restored = name.first(bar).toByteArray();
    restored += '.';
    restored += name.sliced(bar + 1, 3);
    return restored;
}

QByteArray ReplaceBars(QByteArrayView text)
{
    QByteArray result = text.toByteArray();
    if (!text.startsWith('|')) result.replace('|', '_');
    return result;
}

QByteArray DisplayName(QByteArrayView remotePath)
{
    return ReplaceBars(RestoreFileName(FileNameOfPath(remotePath, false)));
}
