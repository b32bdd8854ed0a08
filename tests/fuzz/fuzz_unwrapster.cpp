// SPDX-License-Identifier: GPL-3.0-or-later

// Expands arbitrary archives and checks what the unpacker promises: nothing is created
// outside the archive's own output folder, nothing there is a link, and no more bytes
// come out than the archive holds.
#include "download/wrapster/unwrapster.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_unwrapster";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    if (size == 0) return 0;
    // The first byte names the archive: a usual name, or one whose folder part is empty
    // or made of dots, which must expand nothing at all.
    static const char* const names[] = {"Album.mp3", "abcd", ".abcd", "..abcd"};
    const QString archiveName = QString::fromLatin1(names[data[0] % 4]);
    const bool expands = data[0] % 4 == 0;
    ++data;
    --size;

    QTemporaryDir dir;
    if (!dir.isValid()) std::abort();
    const QString saveFolder = dir.filePath(QStringLiteral("save"));
    if (!QDir().mkpath(saveFolder)) std::abort();
    const QString archive = saveFolder + u'/' + archiveName;
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }

    Unwrapster unpacker;
    unpacker.chunkSize = 64;
    if (!unpacker.tunwrapster(archive, saveFolder)) std::abort();
    for (int i = 0; i < 100000 && unpacker.isRunning(); ++i)
        QCoreApplication::processEvents();
    if (unpacker.isRunning()) std::abort();

    const QString output = QDir::cleanPath(saveFolder + QStringLiteral("/Album"));
    qint64 written = 0;
    QDirIterator it(dir.path(),
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString path = QDir::cleanPath(entry.filePath());
        if (path == QDir::cleanPath(saveFolder) || path == QDir::cleanPath(archive) ||
            (expands && path == output))
            continue;
        if (!expands || !path.startsWith(output + u'/') || entry.isSymLink() || entry.isDir())
            std::abort();
        written += entry.size();
    }
    if (written > qint64(size) || QFileInfo(archive).size() != qint64(size)) std::abort();
    return 0;
}
