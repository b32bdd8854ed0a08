// SPDX-License-Identifier: GPL-3.0-or-later

// The engine's command-line path: whatever path the search client quotes comes back
// whole, however the command line was split into arguments, and unquoting only ever
// takes a quote off each end.
#include "common/downloadinfo.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& text : {QString::fromLatin1(bytes), QString::fromUtf8(bytes)}) {
        const QString quoted = quoteCommandLinePath(text);
        if (unquoteCommandLinePath(quoted) != text) std::abort();
        if (commandLinePath(quoted.split(u' ')) != text) std::abort();
        if (commandLinePath({quoted}) != text) std::abort();

        const QString unquoted = unquoteCommandLinePath(text);
        if (unquoted.size() < text.size() - 2 || !text.contains(unquoted)) std::abort();
        if (!text.startsWith(u'"') && !text.endsWith(u'"') && unquoted != text) std::abort();
    }
    return 0;
}
