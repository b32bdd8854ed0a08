// SPDX-License-Identifier: GPL-3.0-or-later

// The one file reader of both programs: only regular files, bounded, and CR, LF and
// CR LF as line ends wherever a read happens to cut the bytes.
#include "common/textfile.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Collects what ForEachLine hands out from memory. The default bounds, 1 MiB a line and 2^40 bytes
// in all, lie far above the test data, so a test meets a bound only by passing its own.
QByteArrayList lines(const QByteArray& bytes, qsizetype maxLine = 1 << 20,
                     qint64 maxBytes = qint64(1) << 40)
{
    // QBuffer wants a pointer to a non-const array, which the parameter cannot give.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QByteArrayList out;
    ForEachLine(buffer, maxLine, maxBytes, [&out](QByteArrayView line) {
        // The view owns no bytes, so the line is copied before the callback returns.
        out.append(line.toByteArray());
        return true;
    });
    return out;
}

} // namespace

// Drives the line splitter over in-memory buffers and the file readers over real paths in a
// temporary directory. The line tests compare whole lists of lines, so a lost, doubled or wrongly
// cut line shows up. The path test makes a file, a pipe and a folder under m_dir, which is removed
// with its contents when the test object goes.
class tst_TextFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Qt Test runs this first and skips the other tests if it fails, so they can rely on the
    // directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::newRow("empty") << QByteArray() << QByteArrayList{};
        QTest::newRow("CR LF") << "a\r\nb\r\n"_ba << QByteArrayList{"a", "b"};
        QTest::newRow("LF") << "a\nb\n"_ba << QByteArrayList{"a", "b"};
        QTest::newRow("CR alone") << "a\rb\r"_ba << QByteArrayList{"a", "b"};
        QTest::newRow("mixed") << "a\rb\nc\r\nd"_ba << QByteArrayList{"a", "b", "c", "d"};
        // Splits as CR LF, LF, CR: three ends, so three empty lines.
        QTest::newRow("empty lines kept") << "\r\n\n\r"_ba << QByteArrayList{"", "", ""};
        QTest::newRow("LF CR is two ends") << "a\n\rb"_ba << QByteArrayList{"a", "", "b"};
        QTest::newRow("last line without end") << "a\r\nlast"_ba << QByteArrayList{"a", "last"};
        // The explicit length is needed because the data starts with a zero byte, where a plain C
        // string would end.
        QTest::newRow("odd bytes are data")
            << QByteArray("\0x\xff\r\n", 5) << QByteArrayList{QByteArray("\0x\xff", 3)};
    }
    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArrayList, expected);
        QCOMPARE(lines(bytes), expected);
    }

    // A CR LF split by the reader's chunks still ends one line, not two.
    void lineEndAcrossChunks()
    {
        // The range straddles 65536: at 65535 the CR is the last byte of the first 64 KiB and the
        // LF the first of the next.
        for (qsizetype at = 65530; at <= 65540; ++at) {
            const QByteArray bytes = QByteArray(at, 'x') + "\r\nnext\r\n";
            const QByteArrayList got = lines(bytes);
            QCOMPARE(got.size(), 2);
            // The exact length also shows that no CR was left on the line.
            QCOMPARE(got.at(0).size(), at);
            QCOMPARE(got.at(1), "next"_ba);
        }
    }

    // In the byte-bound case, 6 bytes cover "one", its LF and "tw", and that cut rest is still
    // handed out as a line.
    void bounds()
    {
        // A long line is cut, the next one is whole.
        QCOMPARE(lines(QByteArray(100, 'y') + "\nok\n", 10),
                 (QByteArrayList{QByteArray(10, 'y'), "ok"}));
        // Nothing beyond the byte bound is read.
        QCOMPARE(lines("one\ntwo\nthree\n"_ba, 100, 6), (QByteArrayList{"one", "tw"}));
        // The receiver stops the reading.
        QByteArray bytes = "a\nb\nc\n"_ba;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QByteArrayList seen;
        // Called directly because the callback in lines() never asks to stop.
        ForEachLine(buffer, 100, 100, [&seen](QByteArrayView line) {
            seen.append(line.toByteArray());
            // False comes after b is stored, so b is kept and c is never delivered.
            return seen.size() < 2;
        });
        QCOMPARE(seen, (QByteArrayList{"a", "b"}));
    }

    // Nothing but a regular file is read; a pipe with no writer must not stall the reader.
    void onlyRegularFiles()
    {
        const QString regular = m_dir.filePath(u"plain.txt"_s);
        QVERIFY(writeFile(regular, "content\r\n"_ba));
        const QString fifo = m_dir.filePath(u"pipe"_s);
        // The native call takes a byte path, hence encodeName.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString folder = m_dir.filePath(u"folder"_s);
        QVERIFY(QDir().mkpath(folder));

        RegularFileRead ok = ReadRegularFile(regular, 100);
        QCOMPARE(ok.status, RegularFileRead::Ok);
        QCOMPARE(ok.bytes, "content\r\n"_ba);
        QVERIFY(ok.reason.isEmpty());

        // /dev/zero opens and reads without error but never ends, so a failed read cannot be what
        // refuses it.
        for (const QString& path : {fifo, folder, u"/dev/zero"_s}) {
            const RegularFileRead refused = ReadRegularFile(path, 100);
            QCOMPARE(refused.status, RegularFileRead::Unusable);
            QCOMPARE(refused.reason, u"is not a regular file"_s);
            // Unusable covers both a wrong kind of file and an absent one; this flag tells them
            // apart.
            QVERIFY(!refused.missing);
            QFile file;
            QCOMPARE(OpenRegularFile(file, path), u"is not a regular file"_s);
            QVERIFY(!file.isOpen());
        }
        const RegularFileRead missing = ReadRegularFile(m_dir.filePath(u"absent"_s), 100);
        QCOMPARE(missing.status, RegularFileRead::Unusable);
        QVERIFY(!missing.reason.isEmpty());
        QVERIFY(missing.missing);

        // The file holds 9 bytes, one over the limit, and the result carries no bytes rather than
        // the first 8.
        const RegularFileRead large = ReadRegularFile(regular, 8);
        QCOMPARE(large.status, RegularFileRead::TooLarge);
        QVERIFY(large.bytes.isEmpty());
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include below supplies the
// meta-object code for a Q_OBJECT class declared in a .cpp.
QTEST_GUILESS_MAIN(tst_TextFile)
#include "tst_textfile.moc"
