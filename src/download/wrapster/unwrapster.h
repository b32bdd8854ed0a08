// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

// Expands a Wrapster archive into a folder beside it. Only these fields are read:
// the signature (10 bytes at 10), the version (8 bytes at 20), the file count (u32 LE at
// 28), then per entry the name (256 bytes), the data size (u32 LE at +292) and the data
// (from +296). The copy runs in chunks, one chunk per event-loop turn, so the window
// stays live without a nested loop; finished() comes at the end, whatever happened.
// Every failure ends the expansion quietly and keeps the files already written.
class Unwrapster : public QObject
{
    Q_OBJECT

public:
    explicit Unwrapster(QObject* parent = nullptr);
    ~Unwrapster() override;

    // Bytes copied per turn of the event loop.
    qint64 chunkSize = 2000;

    // Starts expanding `archivePath` into its output folder under `saveFolder` and
    // returns at once. False (and nothing emitted) while an expansion is running.
    bool tunwrapster(const QString& archivePath, const QString& saveFolder);

    bool isRunning() const { return m_running; }

    // The output folder: the save folder, a separator, the archive's file name without
    // its last four characters, a separator. Empty when that is not a real subfolder of
    // the save folder: a name of fewer than five characters, or one whose folder part is
    // "." or "..".
    static QString outputFolder(const QString& saveFolder, const QString& archivePath);

    // A text field: everything before its first NUL; a field without any NUL is empty.
    static QByteArray fieldText(QByteArrayView field);

Q_SIGNALS:
    // "Expanding: <archive name> - <signature> <version>".
    void captionChanged(const QString& caption);
    // "Current File: <name>" for each entry read.
    void currentFileChanged(const QString& text);
    // Progress within the current file (`ak`): bytes copied so far of its data size.
    void currentProgress(qint64 value, qint64 maximum);
    // Progress through the archive (`all`): the read position of its length.
    void allProgress(qint64 value, qint64 maximum);
    // Why an entry was refused (a name that would leave the output folder).
    void logLine(const QString& line);
    void finished();

private:
    void step();
    bool readEntryHeader();
    bool copyChunk();
    void finish();
    QByteArray readAt(qint64 position, qint64 length);

    QTimer m_turn;
    QFile m_archive;
    QFile m_output;
    QString m_folder;
    bool m_running = false;
    bool m_copying = false;
    qint64 m_length = 0;
    qint64 m_position = 0;
    quint32 m_filesLeft = 0;
    qint64 m_dataSize = 0;
    qint64 m_remaining = 0;
};
