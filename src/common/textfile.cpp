// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/textfile.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kChunk = 64 * 1024;

QString notRegular()
{
    return QStringLiteral("is not a regular file");
}

} // namespace

QString OpenRegularFile(QFile& file, const QString& path)
{
    if (path.isEmpty()) return QStringLiteral("has no name");
    // Opened without blocking and checked on the open handle: checking the name first
    // and opening after would still hang on a pipe put there in between.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular();
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        QString reason = file.errorString();
        ::close(fd);
        return reason;
    }
    return {};
}

RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes)
{
    RegularFileRead result;
    QFile file;
    result.reason = OpenRegularFile(file, path);
    if (!result.reason.isEmpty()) {
        struct stat entry = {};
        if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
            result.missing = true;
        return result;
    }
    const qint64 size = file.size();
    if (size > maxBytes) {
        result.status = RegularFileRead::TooLarge;
        result.reason = QStringLiteral("is larger than %1 bytes").arg(maxBytes);
        return result;
    }
    QByteArray bytes = file.read(size);
    // A file that changed size while being read is not taken half.
    if (file.error() != QFileDevice::NoError || bytes.size() != size || !file.read(1).isEmpty()) {
        result.reason = file.error() != QFileDevice::NoError
                            ? file.errorString()
                            : QStringLiteral("changed while it was read");
        return result;
    }
    result.status = RegularFileRead::Ok;
    result.bytes = std::move(bytes);
    return result;
}

void ForEachLine(QIODevice& in, qsizetype maxLine, qint64 maxBytes,
                 const std::function<bool(QByteArrayView)>& onLine)
{
    QByteArray chunk(kChunk, Qt::Uninitialized);
    QByteArray line;
    bool lineOpen = false; // bytes of a line without its end have been seen
    bool afterCr = false;  // the last chunk ended with a CR, so a leading LF belongs to it
    qint64 total = 0;
    while (total < maxBytes) {
        const qint64 got = in.read(chunk.data(), std::min(kChunk, maxBytes - total));
        if (got <= 0) break;
        total += got;
        const char* const data = chunk.constData();
        qsizetype at = 0;
        if (afterCr && data[0] == '\n') at = 1;
        afterCr = false;
        while (at < got) {
            qsizetype end = at;
            while (end < got && data[end] != '\n' && data[end] != '\r')
                ++end;
            if (end > at) {
                lineOpen = true;
                const qsizetype room = std::max<qsizetype>(0, maxLine - line.size());
                line.append(data + at, std::min(room, end - at));
            }
            if (end == got) break; // the line goes on in the next chunk
            if (!onLine(QByteArrayView(line))) return;
            line.clear();
            lineOpen = false;
            if (data[end] == '\r') {
                if (end + 1 < got) {
                    if (data[end + 1] == '\n') ++end;
                } else {
                    afterCr = true;
                }
            }
            at = end + 1;
        }
    }
    if (lineOpen) onLine(QByteArrayView(line));
}
