// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whole-file helpers for tests: a fixture file written in one go, a result read back.
#include <QByteArray>
#include <QFile>
#include <QString>

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// For fixtures: a file the test cannot write ends the run, since every later check would read
// the wrong bytes. Hands the path back so a fixture can be named where it is used.
inline QString writeFixture(const QString& path, const QByteArray& bytes)
{
    if (!writeFile(path, bytes)) qFatal("cannot write the test file %s", qPrintable(path));
    return path;
}

// The file's bytes, or empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
