// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/wrapster/unwrapster.h"

#include "common/nametext.h"
#include "download/transfer/localname.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace {

// Unpacks an archive as a small state machine driven by a single-shot timer. tunwrapster() opens
// the archive and reads its header; after that each step() either reads one entry header or copies
// one chunk of that entry's data, as m_copying tells. Both advance m_position, the shared read
// position, while m_filesLeft counts the headers still to read. Success and failure alike end in
// finish(), which closes both files before it emits finished().
constexpr qint64 kSignatureAt = 10;
constexpr qint64 kSignatureSize = 10;
constexpr qint64 kVersionAt = 20;
constexpr qint64 kVersionSize = 8;
constexpr qint64 kCountAt = 28;
constexpr qint64 kFirstEntryAt = 32;
constexpr qint64 kNameSize = 256;
// Counted from the start of the entry, not of the archive: the first entry has its size at 32 +
// 292 = 324 and its data from 32 + 296 = 328.
constexpr qint64 kDataSizeAt = 292;
constexpr qint64 kEntryHeaderSize = 296;
constexpr qsizetype kSuffixLength = 4;

// Does no range check: the caller must supply four bytes from `at` on, which readAt() ensures by
// padding.
quint32 u32At(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

} // namespace

Unwrapster::Unwrapster(QObject* parent) : QObject(parent)
{
    // Each start gives one step once control is back in the event loop. step() has to start the
    // timer again itself, so nothing more runs after finish().
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &Unwrapster::step);
}

Unwrapster::~Unwrapster() = default;

QByteArray Unwrapster::fieldText(QByteArrayView field)
{
    const qsizetype nul = field.indexOf('\0');
    return nul < 0 ? QByteArray() : field.first(nul).toByteArray();
}

QString Unwrapster::outputFolder(const QString& saveFolder, const QString& archivePath)
{
    const QString name = QFileInfo(archivePath).fileName();
    if (name.size() < kSuffixLength) return {};
    const QString base = name.first(name.size() - kSuffixLength);
    // The output must be a real subfolder: "abcd" (empty base), ".abcd" or "..abcd" would
    // expand into the save folder itself or above it, over other downloads' files.
    const QString parent = QDir::cleanPath(saveFolder);
    // cleanPath() works on the text alone, so the test holds before the folder exists. "/dl" with
    // "music.mp3" gives "/dl/music", whose parent is "/dl" again, so it passes.
    const QString folder = QDir::cleanPath(folderWithSeparator(saveFolder) + base);
    if (base.isEmpty() || base.contains(u'/') || QFileInfo(folder).dir().path() != parent ||
        folder == parent)
        return {};
    // The closing separator matters: readEntryHeader() appends the entry's name directly.
    return folderWithSeparator(folderWithSeparator(saveFolder) + base);
}

QByteArray Unwrapster::readAt(qint64 position, qint64 length)
{
    // Bytes beyond the end read as zero, so a short header gives empty fields.
    QByteArray bytes;
    // The result has the full `length` even after a failed seek, so callers can slice at fixed
    // offsets. A 20-byte file gets 12 zero bytes in its 32-byte header, and its file count reads
    // as 0.
    if (position < m_length && m_archive.seek(position)) bytes = m_archive.read(length);
    if (bytes.size() < length) bytes.append(length - bytes.size(), '\0');
    return bytes;
}

bool Unwrapster::tunwrapster(const QString& archivePath, const QString& saveFolder)
{
    if (m_running) return false;
    m_running = true;
    m_copying = false;
    m_folder = outputFolder(saveFolder, archivePath);
    m_archive.setFileName(archivePath);
    if (m_folder.isEmpty() || !m_archive.open(QIODevice::ReadOnly)) {
        // Reported from the event loop like every other end, so callers see one path.
        m_filesLeft = 0;
        m_length = 0;
        m_turn.start();
        return true;
    }
    m_length = m_archive.size();
    const QByteArray header = readAt(0, kFirstEntryAt);
    const QByteArray signature =
        fieldText(QByteArrayView(header).sliced(kSignatureAt, kSignatureSize));
    const QByteArray version = fieldText(QByteArrayView(header).sliced(kVersionAt, kVersionSize));
    // Only an upper limit: with too high a count, the first header past the end reads as zeros,
    // and its empty name ends the expansion.
    m_filesLeft = u32At(header, kCountAt);
    m_position = kFirstEntryAt;

    Q_EMIT captionChanged(QStringLiteral("Expanding: ") + QFileInfo(archivePath).fileName() +
                          QStringLiteral(" - ") + QString::fromLatin1(signature) + u' ' +
                          QString::fromLatin1(version));
    Q_EMIT allProgress(0, m_length);
    m_turn.start();
    return true;
}

void Unwrapster::step()
{
    if (!m_running) return;
    if (m_copying) {
        // True also comes back when an entry is complete; m_copying is then false and the next
        // turn reads a header.
        if (copyChunk()) {
            m_turn.start();
            return;
        }
        finish();
        return;
    }
    // The zero test must stand before readEntryHeader(), which decrements the unsigned count; from
    // 0 it would wrap to 4294967295.
    if (!m_archive.isOpen() || m_filesLeft == 0 || !readEntryHeader()) {
        finish();
        return;
    }
    m_turn.start();
}

bool Unwrapster::readEntryHeader()
{
    --m_filesLeft;
    const QByteArray header = readAt(m_position, kEntryHeaderSize);
    const QByteArray name = fieldText(QByteArrayView(header).first(kNameSize));
    m_dataSize = u32At(header, kDataSizeAt);
    m_position += kEntryHeaderSize;

    Q_EMIT currentFileChanged(QStringLiteral("Current File: ") + decodeName(name));
    // Empty for a header past the end, a field that starts with NUL, or 256 bytes without any NUL.
    if (name.isEmpty()) return false;

    QDir().mkpath(m_folder); // an existing folder is fine
    if (!isPlainFileName(name)) {
        Q_EMIT logLine(QStringLiteral("Wrapster: refusing \"%1\", it is not a plain file name")
                           .arg(decodeName(name)));
        return false;
    }
    const QString outputPath = m_folder + decodeName(name);
    // With a four-letter archive name the folder is the save folder itself, and an entry
    // of the archive's own name would truncate the file being read.
    if (QFileInfo(outputPath) == QFileInfo(m_archive.fileName())) return false;
    m_output.setFileName(outputPath);
    // Replaces an existing file of that name, including one written by an earlier entry of this
    // archive.
    if (!m_output.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;

    m_remaining = m_dataSize;
    m_copying = true;
    Q_EMIT currentProgress(0, m_dataSize);
    return true;
}

bool Unwrapster::copyChunk()
{
    // Returns true while this entry has more to copy; false ends the expansion (error).
    if (m_remaining <= 0 || m_position >= m_length) {
        m_output.close();
        m_copying = false;
        return true;
    }
    const qint64 chunk = m_remaining > chunkSize ? chunkSize : m_remaining;
    // Reported before the chunk is copied: an entry of 5000 bytes in chunks of 2000 reports 0,
    // 2000 and 4000.
    Q_EMIT currentProgress(m_dataSize - m_remaining, m_dataSize);
    Q_EMIT allProgress(m_position, m_length);

    const qint64 available = qMin(chunk, m_length - m_position);
    if (!m_archive.seek(m_position)) return false;
    const QByteArray data = m_archive.read(available);
    // The output stays open here; finish() closes it, and the part written so far remains.
    if (data.size() != available || m_output.write(data) != data.size()) return false;

    // Advances by the whole chunk even if the archive held less, which takes m_position past
    // m_length. The test below then closes the shortened file, and the next header reads as empty.
    m_position += chunk;
    m_remaining -= chunk;
    if (m_remaining <= 0 || m_position >= m_length) {
        m_output.close();
        m_copying = false;
    }
    return true;
}

void Unwrapster::finish()
{
    m_output.close();
    m_archive.close();
    m_copying = false;
    // Cleared before the signal, so a receiver may close the window or start the next expansion at
    // once.
    m_running = false;
    Q_EMIT finished();
}
