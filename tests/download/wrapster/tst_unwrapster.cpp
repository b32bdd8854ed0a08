// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/wrapster/unwrapster.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Entry
{
    QByteArray nameField; // padded to 256 bytes with zeros unless it is that long already
    QByteArray data;
    qint64 announcedSize = -1; // -1: the data's real length
};

QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray padded(QByteArray text, qsizetype size)
{
    text.append(size - text.size(), '\0');
    return text;
}

QByteArray archive(const QList<Entry>& entries, qint64 announcedFiles = -1,
                   const QByteArray& signature = "wrapster"_ba,
                   const QByteArray& version = "2.0"_ba)
{
    // The bytes the unpacker does not read are filled with a pattern, so reading them by
    // mistake shows up in names or sizes.
    QByteArray bytes(10, '\x5a');
    bytes += padded(signature, 10);
    bytes += padded(version, 8);
    bytes += u32(quint32(announcedFiles < 0 ? entries.size() : announcedFiles));
    for (const Entry& e : entries) {
        bytes += padded(e.nameField, 256);
        bytes += QByteArray(36, '\x7e');
        bytes += u32(quint32(e.announcedSize < 0 ? e.data.size() : e.announcedSize));
        bytes += e.data;
    }
    return bytes;
}

QByteArray pattern(qsizetype size, char seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 % 251);
    return bytes;
}

} // namespace

class TstUnwrapster : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_save;
    int m_runs = 0;

    QString writeArchive(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_save + u'/' + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the archive");
        return path;
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Runs one expansion to its end; false when finished() did not come in time.
    static bool run(Unwrapster& u, const QString& archivePath, const QString& saveFolder)
    {
        QSignalSpy done(&u, &Unwrapster::finished);
        if (!u.tunwrapster(archivePath, saveFolder)) return false;
        return done.count() == 1 || (done.wait(10000) && done.count() == 1);
    }

    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_root.isValid()); }

    void init()
    {
        // Each case gets a fresh save folder.
        m_save = m_root.filePath(u"save%1"_s.arg(++m_runs));
        QVERIFY(QDir().mkpath(m_save));
    }

    // The demo shares this archive: it expands whole into the folder named after it,
    // two pictures and a note.
    void theDemosArchiveExpands()
    {
        const QString source = QStringLiteral(TRW_SAMPLES_DIR "/holiday-pictures.wrp");
        const QString path = m_save + u"/Holiday Pictures|wav.mp3"_s;
        QVERIFY(QFile::copy(source, path));
        Unwrapster u;
        QSignalSpy caption(&u, &Unwrapster::captionChanged);
        QVERIFY(run(u, path, m_save));
        QCOMPARE(caption.first().first().toString(),
                 u"Expanding: Holiday Pictures|wav.mp3 - wrapster 2.0"_s);
        const QString folder = m_save + u"/Holiday Pictures|wav"_s;
        QCOMPARE(filesIn(folder), (QStringList{u"beach.png"_s, u"harbour.png"_s, u"notes.txt"_s}));
        qint64 total = 0;
        for (const QString& name : filesIn(folder)) {
            const QByteArray bytes = readAll(folder + u'/' + name);
            total += bytes.size();
            if (name.endsWith(u".png"_s))
                QVERIFY2(bytes.startsWith("\x89PNG\r\n\x1a\n"), qPrintable(name));
        }
        QVERIFY(readAll(folder + u"/notes.txt"_s).startsWith("Holiday Pictures"));
        // Every byte after the headers belongs to a file.
        QCOMPARE(total, QFileInfo(source).size() - 32 - 3 * 296);
    }

    void expandsTwoEntriesInChunks()
    {
        const QByteArray first = pattern(3000, 'a');
        const QByteArray second = pattern(10, 'b');
        const QString path =
            writeArchive(u"song.wrp"_s, archive({{"one.txt"_ba, first}, {"two.bin"_ba, second}}));

        Unwrapster u;
        QSignalSpy caption(&u, &Unwrapster::captionChanged);
        QSignalSpy current(&u, &Unwrapster::currentFileChanged);
        QSignalSpy all(&u, &Unwrapster::allProgress);
        QSignalSpy done(&u, &Unwrapster::finished);
        QVERIFY(u.tunwrapster(path, m_save));
        // The copy runs from the event loop; the call itself returns at once.
        QCOMPARE(done.count(), 0);
        QVERIFY(u.isRunning());
        QVERIFY(!u.tunwrapster(path, m_save));
        QVERIFY(done.wait(10000));
        QCOMPARE(done.count(), 1);
        QVERIFY(!u.isRunning());

        const QString out = m_save + u"/song/"_s;
        QCOMPARE(filesIn(out), (QStringList{u"one.txt"_s, u"two.bin"_s}));
        QCOMPARE(readAll(out + u"one.txt"_s), first);
        QCOMPARE(readAll(out + u"two.bin"_s), second);

        QCOMPARE(caption.count(), 1);
        QCOMPARE(caption.at(0).at(0).toString(), u"Expanding: song.wrp - wrapster 2.0"_s);
        QCOMPARE(current.count(), 2);
        QCOMPARE(current.at(0).at(0).toString(), u"Current File: one.txt"_s);
        QCOMPARE(current.at(1).at(0).toString(), u"Current File: two.bin"_s);

        // `all` follows the read position before each chunk: the first entry's data at
        // 328 in chunks of 2000 and 1000, the second entry's data right after its header.
        const qint64 length = QFileInfo(path).size();
        QList<qint64> positions;
        for (const auto& args : all) {
            QCOMPARE(args.at(1).toLongLong(), length);
            positions << args.at(0).toLongLong();
        }
        QCOMPARE(positions, (QList<qint64>{0, 328, 2328, 3624}));
    }

    void chunkSizeIsAMember()
    {
        const QByteArray data = pattern(10, 'c');
        const QString path = writeArchive(u"tiny.wrp"_s, archive({{"t"_ba, data}}));
        Unwrapster u;
        u.chunkSize = 3;
        QSignalSpy ak(&u, &Unwrapster::currentProgress);
        QVERIFY(run(u, path, m_save));
        QCOMPARE(readAll(m_save + u"/tiny/t"_s), data);
        QList<qint64> copied;
        for (const auto& args : ak)
            copied << args.at(0).toLongLong();
        // The header's reset, then the bytes copied before each of the chunks 3, 3, 3, 1.
        QCOMPARE(copied, (QList<qint64>{0, 0, 3, 6, 9}));
    }

    void endsAtEmptyOrUnterminatedName_data()
    {
        // Every archive holds "first" and then something that must end the expansion
        // before a later, valid entry is reached.
        QTest::addColumn<QByteArray>("bytes");
        const Entry first{"first"_ba, "1111"_ba};
        const Entry third{"third"_ba, "3333"_ba};
        QTest::newRow("name without any zero byte")
            << archive({first, {QByteArray(256, 'x'), "2222"_ba}, third});
        QTest::newRow("empty name") << archive({first, {QByteArray(), "2222"_ba}, third});
        QTest::newRow("more files announced than held") << archive({first}, 9);
    }

    void endsAtEmptyOrUnterminatedName()
    {
        QFETCH(QByteArray, bytes);
        const QString path = writeArchive(u"mix.wrp"_s, bytes);
        Unwrapster u;
        QSignalSpy current(&u, &Unwrapster::currentFileChanged);
        QVERIFY(run(u, path, m_save));
        QCOMPARE(filesIn(m_save + u"/mix"_s), QStringList{u"first"_s});
        QCOMPARE(readAll(m_save + u"/mix/first"_s), "1111"_ba);
        QCOMPARE(current.count(), 2);
        QCOMPARE(current.at(1).at(0).toString(), u"Current File: "_s);
    }

    void usesExistingFolderAndReplacesFiles()
    {
        QVERIFY(QDir().mkpath(m_save + u"/pack"_s));
        QFile old(m_save + u"/pack/a.txt"_s);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'o'));
        old.close();
        const QString path = writeArchive(u"pack.wrp"_s, archive({{"a.txt"_ba, "new"_ba}}));
        Unwrapster u;
        QVERIFY(run(u, path, m_save));
        QCOMPARE(readAll(m_save + u"/pack/a.txt"_s), "new"_ba);
    }

    void emptyEntriesAndNoFiles()
    {
        // A data size of 0 gives an empty file, and the next entry still follows.
        QString path =
            writeArchive(u"zero.wrp"_s, archive({{"empty"_ba, QByteArray()}, {"b"_ba, "bb"_ba}}));
        Unwrapster u;
        QVERIFY(run(u, path, m_save));
        QCOMPARE(readAll(m_save + u"/zero/empty"_s), QByteArray());
        QCOMPARE(readAll(m_save + u"/zero/b"_s), "bb"_ba);

        // No files announced: nothing written, not even the folder, and the end comes.
        path = writeArchive(u"none.wrp"_s, archive({{"ignored"_ba, "x"_ba}}, 0));
        QSignalSpy current(&u, &Unwrapster::currentFileChanged);
        QVERIFY(run(u, path, m_save));
        QCOMPARE(current.count(), 0);
        QVERIFY(!QFileInfo::exists(m_save + u"/none"_s));
    }

    void archiveNameDecidesTheFolder()
    {
        QCOMPARE(Unwrapster::outputFolder(u"/s"_s, u"/dl/song.wrp"_s), u"/s/song/"_s);
        QCOMPARE(Unwrapster::outputFolder(u"/s/"_s, u"/dl/song.wrp"_s), u"/s/song/"_s);
        QCOMPARE(Unwrapster::outputFolder(u"/s"_s, u"/dl/...abcd"_s), u"/s/.../"_s);
        QCOMPARE(Unwrapster::outputFolder(u"/s"_s, u"/dl/.xabcd"_s), u"/s/.x/"_s);
        // No real subfolder: the save folder itself or above it.
        for (const QString& name : {u"abc"_s, u"abcd"_s, u".abcd"_s, u"..abcd"_s})
            QCOMPARE(Unwrapster::outputFolder(u"/s"_s, u"/dl/"_s + name), QString());
    }

    void noSubfolderMeansNoOutput_data()
    {
        QTest::addColumn<QString>("archiveName");
        QTest::newRow("three characters") << u"abc"_s;
        QTest::newRow("four characters") << u"abcd"_s;
        QTest::newRow("dot folder") << u".abcd"_s;
        QTest::newRow("dot dot folder") << u"..abcd"_s;
    }

    void noSubfolderMeansNoOutput()
    {
        // Another download's partial file and information file lie in the save folder; an
        // archive without a folder of its own must leave them as they are.
        QFETCH(QString, archiveName);
        QFile other(m_save + u"/other.mp3"_s);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("partial");
        other.close();
        const QString path = writeArchive(
            archiveName, archive({{"other.mp3"_ba, "replaced"_ba}, {"other.mp3.TRW"_ba, "x"_ba}}));
        Unwrapster u;
        QSignalSpy current(&u, &Unwrapster::currentFileChanged);
        QVERIFY(run(u, path, m_save));
        QCOMPARE(current.count(), 0);
        QCOMPARE(readAll(m_save + u"/other.mp3"_s), "partial"_ba);
        QStringList expected{archiveName, u"other.mp3"_s};
        expected.sort();
        QCOMPARE(filesIn(m_save), expected);
    }

    void neverOverwritesTheArchiveItself()
    {
        // "abcd" expands into the save folder itself, where the archive lies.
        const QByteArray bytes = archive({{"abcd"_ba, "evil"_ba}});
        const QString path = writeArchive(u"abcd"_s, bytes);
        Unwrapster u;
        QVERIFY(run(u, path, m_save));
        QCOMPARE(readAll(path), bytes);
    }

    void refusesNamesOutsideTheFolder_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("parent") << "../evil.txt"_ba;
        QTest::newRow("dot dot") << ".."_ba;
        QTest::newRow("dot") << "."_ba;
        QTest::newRow("folder part") << "sub/evil.txt"_ba;
        QTest::newRow("backslash folder") << "sub\\evil.txt"_ba;
        QTest::newRow("absolute") << "/tmp/evil.txt"_ba;
        QTest::newRow("drive") << "c:evil.txt"_ba;
    }

    void refusesNamesOutsideTheFolder()
    {
        QFETCH(QByteArray, name);
        const QString path = writeArchive(
            u"bad.wrp"_s, archive({{"good"_ba, "ok"_ba}, {name, "evil"_ba}, {"late"_ba, "no"_ba}}));
        Unwrapster u;
        QSignalSpy log(&u, &Unwrapster::logLine);
        QVERIFY(run(u, path, m_save));
        QCOMPARE(log.count(), 1);
        QVERIFY(log.at(0).at(0).toString().contains(QString::fromLatin1(name)));
        // The file already written stays; nothing lands anywhere else.
        QCOMPARE(filesIn(m_save + u"/bad"_s), QStringList{u"good"_s});
        QCOMPARE(readAll(m_save + u"/bad/good"_s), "ok"_ba);
        QCOMPARE(filesIn(m_save), QStringList{u"bad.wrp"_s});
        QCOMPARE(QDir(m_save + u"/bad"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{u"good"_s});
        QVERIFY(!QFileInfo::exists(m_root.filePath(u"evil.txt"_s)));
    }

    void truncatedArchives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected"); // content of "f", or "<missing>"

        const QByteArray full = archive({{"f"_ba, pattern(5000, 'd')}, {"g"_ba, "gg"_ba}});
        QTest::newRow("data cut") << full.first(328 + 2500) << pattern(2500, 'd');
        QTest::newRow("huge size") << archive({{"f"_ba, "tiny"_ba, 0xFFFFFFFFLL}}) << "tiny"_ba;
        // The name is there, the size is not: it reads as 0.
        QTest::newRow("entry header cut") << full.first(32 + 100) << QByteArray();
        QTest::newRow("archive header cut") << full.first(20) << "<missing>"_ba;
        QTest::newRow("empty file") << QByteArray() << "<missing>"_ba;
    }

    void truncatedArchives()
    {
        QFETCH(QByteArray, bytes);
        const QString path = writeArchive(u"cut.wrp"_s, bytes);
        Unwrapster u;
        QVERIFY(run(u, path, m_save));
        QTEST(readAll(m_save + u"/cut/f"_s), "expected");
        QVERIFY(!QFileInfo::exists(m_save + u"/cut/g"_s));
    }

    void unreadableArchiveEndsQuietly()
    {
        Unwrapster u;
        QSignalSpy caption(&u, &Unwrapster::captionChanged);
        QVERIFY(run(u, m_save + u"/absent.wrp"_s, m_save));
        QCOMPARE(caption.count(), 0);
        QCOMPARE(filesIn(m_save), QStringList());
        // The same object runs again afterwards.
        const QString path = writeArchive(u"again.wrp"_s, archive({{"a"_ba, "1"_ba}}));
        QVERIFY(run(u, path, m_save));
        QCOMPARE(readAll(m_save + u"/again/a"_s), "1"_ba);
    }

    void textFields()
    {
        QCOMPARE(Unwrapster::fieldText(QByteArrayView("wrapster\0\0", 10)), "wrapster"_ba);
        QCOMPARE(Unwrapster::fieldText(QByteArrayView("wrapsterXY", 10)), QByteArray());
        QCOMPARE(Unwrapster::fieldText(QByteArrayView("\0abc", 4)), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TstUnwrapster)
#include "tst_unwrapster.moc"
