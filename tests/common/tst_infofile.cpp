// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/downloadinfo.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

} // namespace

// Checks how download information files are written, read, refused, named and finally deleted,
// together with the helpers for file keys and command lines. Tests get a file through
// writeDownloadInfo or, for content the writer would not produce, through writeRaw, and then judge
// it by its exact bytes or by what readDownloadInfo returns. Slots ending in _data supply the rows
// that the slot of the same name fetches. The whole class shares one temporary folder, so tests
// pick distinct file names or take a numbered one, and no order among the tests is needed beyond
// initTestCase coming first.
class TstInfoFile : public QObject
{
    Q_OBJECT

private:
    // Removed with all its content when the test object goes, so tests leave their files lying in
    // it.
    QTemporaryDir m_dir;
    // Raised before each use, which gives every writeRaw call a path of its own: raw1.TRW,
    // raw2.TRW and so on. A data row therefore can't see what an earlier row left.
    int m_files = 0;

    // Stores the bytes as they are and returns the path. The file is opened without text mode, so
    // CR, LF and NUL reach the reader unchanged. A failure ends the run through qFatal, because
    // QVERIFY returns without a value and can't be used in a function that returns one.
    QString writeRaw(const QByteArray& content)
    {
        const QString path = m_dir.filePath(QStringLiteral("raw%1.TRW").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write the test file");
        return path;
    }

    // The marker keeps a file that can't be opened from comparing equal to an empty one.
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Sets just the three fields that end up in the file; filename and filesize stay unset, so a
    // test that finds them in a read result knows the reader derived them from the key. The path
    // holds blanks and a bar to show that neither ends it.
    static DownloadInfo sample()
    {
        DownloadInfo info;
        info.fileKey = R"("C:\My Music\a b|wav.mp3" 4096)"_ba;
        info.username = "nick"_ba;
        info.server = "host:8888"_ba;
        return info;
    }

private Q_SLOTS:
    // When this fails, Qt Test runs none of the other tests, which would otherwise report a
    // missing folder as faults in reading and writing.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void writesExactlyFourLines()
    {
        const QString path = m_dir.filePath(u"exact.TRW"_s);
        // A longer older file must be replaced whole, not overwritten in front.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 500 bytes are far more than the 86 the sample takes, so a write that didn't shorten the
        // file would leave a tail of x behind.
        old.write(QByteArray(500, 'x'));
        old.close();

        QString error;
        QVERIFY(writeDownloadInfo(path, sample(), &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(readAll(path), "[TRW Download]\r\n"
                                "filename=\"C:\\My Music\\a b|wav.mp3\" 4096\r\n"
                                "user=nick\r\n"
                                "server=host:8888\r\n"_ba);
        // Nothing else is left in the folder (no temporary file of the atomic write).
        QCOMPARE(QDir(m_dir.path()).entryList({u"exact*"_s}, QDir::Files | QDir::Hidden),
                 QStringList{u"exact.TRW"_s});
    }

    void writtenFileReadsBack()
    {
        const QString path = m_dir.filePath(u"roundtrip.TRW"_s);
        DownloadInfo info = sample();
        // The third field must survive in fileKey and yet stay out of filesize, which is still
        // 4096 below.
        info.fileKey += " host:8888"; // a download manager key carries the server as well
        QVERIFY(writeDownloadInfo(path, info));
        const auto read = readDownloadInfo(path);
        QVERIFY(read.has_value());
        QCOMPARE(read->fileKey, info.fileKey);
        QCOMPARE(read->filename, R"(C:\My Music\a b|wav.mp3)"_ba);
        QCOMPARE(read->filesize, "4096"_ba);
        QCOMPARE(read->username, "nick"_ba);
        QCOMPARE(read->server, "host:8888"_ba);
    }

    void failedWriteKeepsOldFileAndSaysWhy()
    {
        // A folder that is really a file: the write cannot even start.
        const QString notAFolder = writeRaw("plain file");
        QString error;
        QVERIFY(!writeDownloadInfo(notAFolder + u"/x.TRW"_s, sample(), &error));
        QVERIFY(!error.isEmpty());

        // An existing information file that cannot be replaced (it is a folder) stays.
        const QString blocked = m_dir.filePath(u"blocked.TRW"_s);
        // The inner folder keeps the target from being empty, so it can't be dropped like an empty
        // folder to make room, and it serves as the witness at the end that nothing was removed.
        QVERIFY(QDir().mkpath(blocked + u"/inner"_s));
        // Without this the message of the first failure would satisfy the check after the second.
        error.clear();
        QVERIFY(!writeDownloadInfo(blocked, sample(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(blocked + u"/inner"_s).isDir());
    }

    void writeCutShortKeepsOldFile()
    {
        // The disk fills up (here: the file size limit) halfway through the new file. The
        // write must fail, and the complete old file must stay in place of a cut one.
        const QString path = m_dir.filePath(u"cut.TRW"_s);
        QVERIFY(writeDownloadInfo(path, sample()));
        const QByteArray oldBytes = readAll(path);

        DownloadInfo next = sample();
        // Over 3000 bytes for the key alone, so the new file must run into the limit of 256, while
        // the old one with its 86 bytes lies well below it.
        next.fileKey = "\"" + QByteArray(3000, 'n') + "\" 1";
        // Starts as true so that only the call itself can make the check below pass. Both results
        // live outside the block because they are judged after the limit has ended.
        bool written = true;
        QString error;
        {
            // Bound to this block: the limit must be gone before the same write is repeated at the
            // end and expected to succeed.
            FileSizeLimit limit(256);
            QVERIFY(limit.ok());
            written = writeDownloadInfo(path, next, &error);
        }
        QVERIFY(!written);
        QVERIFY2(!error.isEmpty(), "a failed write must say why");
        QCOMPARE(readAll(path), oldBytes);
        // A temporary file left over from the failed write would show up here, hidden ones
        // included.
        QCOMPARE(QDir(m_dir.path()).entryList({u"cut*"_s}, QDir::Files | QDir::Hidden),
                 QStringList{u"cut.TRW"_s});

        // With room again the same write goes through.
        QVERIFY(writeDownloadInfo(path, next));
        // The file is now the complete new content, which also ties the writer's output to
        // downloadInfoBytes byte for byte.
        QCOMPARE(readAll(path), downloadInfoBytes(next));
    }

    // Content the reader accepts, with the values it must give. A key that is absent or empty
    // doesn't lead to a refusal: its value reads as "error".
    void reads_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("fileKey");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("server");

        QTest::newRow("as written")
            << "[TRW Download]\r\nfilename=\"a\" 1\r\nuser=u\r\nserver=s:1\r\n"_ba
            << "\"a\" 1"_ba
            << "u"_ba
            << "s:1"_ba;
        // Section and key names match in any letter case, and the three keys may come in any
        // order.
        QTest::newRow("letter case and order")
            << "[trw download]\r\nSERVER=s:1\r\nUser=u\r\nFileName=\"a\" 1\r\n"_ba
            << "\"a\" 1"_ba
            << "u"_ba
            << "s:1"_ba;
        // Neither the unknown key inside the section nor the keys of the sections around it may
        // change a value or cause a refusal.
        QTest::newRow("other sections and keys ignored")
            << "[Other]\r\nnick=wrong\r\n[TRW Download]\r\nextra=1\r\nfilename=\"a\" 1\r\n"
               "user=u\r\nserver=s:1\r\n[More]\r\nhost=wrong\r\n"_ba
            << "\"a\" 1"_ba
            << "u"_ba
            << "s:1"_ba;
        QTest::newRow("missing user") << "[TRW Download]\r\nfilename=\"a\" 1\r\nserver=s:1\r\n"_ba
                                      << "\"a\" 1"_ba
                                      << "error"_ba
                                      << "s:1"_ba;
        // The keys are there, if without values, and that is enough for the file to count as
        // download information. Compare the row without its keys in readerRefusesSpliced_data.
        QTest::newRow("empty values") << "[TRW Download]\r\nfilename=\r\nuser=\r\nserver=\r\n"_ba
                                      << "error"_ba
                                      << "error"_ba
                                      << "error"_ba;
        // LF alone ends a line as well as CR LF does, and the three blanks after the size don't
        // become part of the key.
        QTest::newRow("LF lines, trailing blanks")
            << "[TRW Download]\nfilename=\"a\" 1   \nuser=u\nserver=s:1\n"_ba
            << "\"a\" 1"_ba
            << "u"_ba
            << "s:1"_ba;
        // Keys that only look like the three: a header holding one, or another name.
        QTest::newRow("look-alike keys")
            << "[TRW Download]\r\nfilename=\"a\" 1\r\nuser=u\r\nserver=s:1\r\n"
               "[server=x]\r\nservers=x\r\nus er=x\r\n"_ba
            << "\"a\" 1"_ba
            << "u"_ba
            << "s:1"_ba;
    }

    // An accepted file leaves the refusal empty, and one with a single source gives no further
    // sources.
    void reads()
    {
        QFETCH(QByteArray, content);
        QString refusal;
        const auto info = readDownloadInfo(writeRaw(content), &refusal);
        QVERIFY2(info.has_value(), qPrintable(refusal));
        QVERIFY(refusal.isEmpty());
        QTEST(info->fileKey, "fileKey");
        QTEST(info->username, "user");
        QTEST(info->server, "server");
        QVERIFY(info->moreSources.isEmpty());
    }

    // A CR LF inside a field from the network (a shared file's name, a nick) would add a
    // line of its own; the writer refuses the field, names it, and writes nothing.
    void writerRefusesFieldsThatBreakTheirLine_data()
    {
        QTest::addColumn<QByteArray>("fileKey");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QString>("reason");
        const QByteArray key = R"("C:\a.mp3" 5)"_ba;

        // Written as it stands, this name would put a server line of its own ahead of the real
        // one.
        QTest::newRow("CR LF server in the file name")
            << "\"C:\\a.mp3\r\nserver=evil:8888\r\n\" 5"_ba
            << "nick"_ba
            << "host:1"_ba << u"The file key holds a line break"_s;
        QTest::newRow("CR LF after the size")
            << key + "\r\nuser=other"
            << "nick"_ba
            << "host:1"_ba << u"The file key holds a line break"_s;
        // Either half of a CR LF is refused alone too, here the LF and in the next row the CR.
        QTest::newRow("LF alone in the nick")
            << key << "nick\nserver=evil:8888"_ba
            << "host:1"_ba << u"The user name holds a line break"_s;
        QTest::newRow("CR alone in the nick")
            << key << "nick\rserver=evil:8888"_ba
            << "host:1"_ba << u"The user name holds a line break"_s;
        QTest::newRow("CR LF in the server")
            << key << "nick"_ba
            << "host:1\r\nuser=x"_ba << u"The server address holds a line break"_s;
        // The length is given because a byte array made from a plain C string would end at the
        // NUL, and the row would test the nick "ni" instead.
        QTest::newRow("NUL in the nick") << key << QByteArray("ni\0ck", 5) << "host:1"_ba
                                         << u"The user name holds a NUL character"_s;
        QTest::newRow("NUL in the server") << key << "nick"_ba << QByteArray("host\0:1", 7)
                                           << u"The server address holds a NUL character"_s;
    }

    void writerRefusesFieldsThatBreakTheirLine()
    {
        QFETCH(QByteArray, fileKey);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, server);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(u"injected.TRW"_s);
        // Every row starts from a good file, so the comparison of the bytes afterwards shows that
        // a refused write didn't touch it.
        QVERIFY(writeDownloadInfo(path, sample()));
        const QByteArray before = readAll(path);

        DownloadInfo info;
        info.fileKey = fileKey;
        info.username = user;
        info.server = server;
        // The check can be asked on its own, and the writer must report the very same text.
        QCOMPARE(downloadInfoFieldError(info), reason);
        QString error;
        QVERIFY(!writeDownloadInfo(path, info, &error));
        QCOMPARE(error, reason);
        QCOMPARE(readAll(path), before);
        // The counterpart: ordinary fields pass, so the check doesn't simply refuse everything.
        QVERIFY(downloadInfoFieldError(sample()).isEmpty());
    }

    // What an injected field leaves in a file written without the check, and files
    // edited by hand the same way: nothing of them is read.
    void readerRefusesSpliced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        const QByteArray head = "[TRW Download]\r\nfilename=\"a\" 1\r\n"_ba;

        QTest::newRow("server added by the file key")
            << head + "server=evil:1\r\nuser=u\r\nserver=s:1\r\n"
            << u"key \"server\" appears twice (lines 3 and 5)"_s;
        QTest::newRow("user added, other letter case and blanks")
            << head + "  USER = evil\r\nuser=u\r\nserver=s:1\r\n"
            << u"key \"user\" appears twice (lines 3 and 4)"_s;
        QTest::newRow("added line ended by LF alone")
            << "[TRW Download]\r\nfilename=\"a\" 1\nserver=evil:1\r\nuser=u\r\nserver=s:1\r\n"_ba
            << u"key \"server\" appears twice (lines 3 and 5)"_s;
        // The real line pushed into a section of its own: the first section alone holds
        // one server, the file as a whole two.
        QTest::newRow("real server moved to another section")
            << head + "user=u\r\nserver=evil:1\r\n[junk]\r\nserver=s:1\r\n"
            << u"key \"server\" appears twice (lines 4 and 6)"_s;
        QTest::newRow("filename twice") << head + "filename=\"b\" 2\r\nuser=u\r\nserver=s:1\r\n"
                                        << u"key \"filename\" appears twice (lines 2 and 3)"_s;
        QTest::newRow("lone CR inside a line") << head + "user=u\rserver=evil:1\r\nserver=s:1\r\n"
                                               << u"line 3 holds a lone CR"_s;
        // The first CR is followed by another CR and not by LF, so it is lone although a proper
        // line end comes right after.
        QTest::newRow("lone CR before another CR") << head + "user=u\r\r\nserver=s:1\r\n"
                                                   << u"line 3 holds a lone CR"_s;
        // Nothing follows this CR, which is the edge case for a check that looks one byte ahead.
        QTest::newRow("CR at the very end")
            << head + "user=u\r\nserver=s:1\r" << u"line 4 holds a lone CR"_s;
        QTest::newRow("NUL inside a value")
            << head + QByteArray("user=u\0junk\r\nserver=s:1\r\n", 24)
            << u"line 3 holds a NUL character"_s;
        QTest::newRow("NUL in another section")
            << head + QByteArray("user=u\r\nserver=s:1\r\n[x]\r\n\0", 27)
            << u"line 6 holds a NUL character"_s;
        QTest::newRow("binary") << QByteArray("\xff\0\x01[[[==\r\r\n]\0", 13)
                                << u"line 1 holds a NUL character"_s;

        // Files that are no download at all are told so, instead of reading as "error".
        const QString notOne = QString::fromLatin1(kNotAnInfoFile);
        // No NUL and no lone CR here, so the bytes pass and the file is refused for lacking the
        // section.
        QTest::newRow("garbage") << "\xff\x01[[[==\r\n\n]\r\n"_ba << notOne;
        QTest::newRow("empty file") << QByteArray() << notOne;
        QTest::newRow("keys without the section")
            << "filename=\"a\" 1\r\nuser=u\r\nserver=s:1\r\n"_ba << notOne;
        // A server in another section doesn't make the file a download, though it does count when
        // repeated keys are looked for, as the row with the [junk] section shows.
        QTest::newRow("the section without its keys")
            << "[TRW Download]\r\nfile=x\r\n[Other]\r\nserver=s:1\r\n"_ba << notOne;
    }

    void readerRefusesSpliced()
    {
        QFETCH(QByteArray, content);
        // Filled beforehand to prove that the reader replaces whatever text the caller passes in.
        QString refusal = u"stale"_s;
        const auto info = readDownloadInfo(writeRaw(content), &refusal);
        QVERIFY(!info.has_value());
        QTEST(refusal, "reason");
    }

    void readerFindsRepeatsInLargeFiles()
    {
        // A repeated key far into a large file, and one behind a line longer than the
        // INI reader holds, are still found.
        const QByteArray head = "[TRW Download]\r\nfilename=\"a\" 1\r\nuser=u\r\nserver=s:1\r\n"_ba;
        const QByteArray filler = "[pad]\r\n" + QByteArray(100000, 'x') + "\r\n";
        QString refusal;
        QVERIFY(!readDownloadInfo(writeRaw(head + filler + "server=evil:1\r\n"), &refusal));
        QCOMPARE(refusal, u"key \"server\" appears twice (lines 4 and 7)"_s);
        // The same file without the repeat is accepted, so neither the size nor the long line was
        // the reason for the refusal. The old text must be cleared as well.
        QVERIFY(readDownloadInfo(writeRaw(head + filler), &refusal).has_value());
        QVERIFY(refusal.isEmpty());
    }

    // Source 2 gets nick2 and host2:88, source 3 gets nick3 and host3:88; the file key is the same
    // for all, so nick and server tell them apart. Though it stands among the slots, Qt Test
    // doesn't run it as a test, since it takes a parameter and returns a value.
    static DownloadSource source(int n)
    {
        const QByteArray digits = QByteArray::number(n);
        return DownloadSource::of(R"("C:\share\a b.mp3" 4096)"_ba, "nick" + digits,
                                  "host" + digits + ":88");
    }

    // The chosen source keeps its three lines; the others follow numbered, in order.
    void writesFurtherSourcesNumbered()
    {
        DownloadInfo info = sample();
        // The number in the file is the list index plus 2, because the first source is kept in the
        // fields of DownloadInfo itself and its keys carry no number.
        info.moreSources = {source(2), source(3)};
        const QString path = m_dir.filePath(u"three.TRW"_s);
        QVERIFY(writeDownloadInfo(path, info));
        QCOMPARE(readAll(path), "[TRW Download]\r\n"
                                "filename=\"C:\\My Music\\a b|wav.mp3\" 4096\r\n"
                                "user=nick\r\n"
                                "server=host:8888\r\n"
                                "filename2=\"C:\\share\\a b.mp3\" 4096\r\n"
                                "user2=nick2\r\n"
                                "server2=host2:88\r\n"
                                "filename3=\"C:\\share\\a b.mp3\" 4096\r\n"
                                "user3=nick3\r\n"
                                "server3=host3:88\r\n"_ba);
    }

    void sourcesReadBack_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        // The largest count the writer takes; writerRefusesBadSources covers one more.
        QTest::newRow("16") << 16;
    }

    void sourcesReadBack()
    {
        QFETCH(int, count);
        DownloadInfo info = sample();
        for (int n = 2; n <= count; ++n)
            info.moreSources.append(source(n));
        const QString path = m_dir.filePath(u"sources.TRW"_s);
        QVERIFY(writeDownloadInfo(path, info));
        QString refusal;
        const auto read = readDownloadInfo(path, &refusal);
        QVERIFY2(read.has_value(), qPrintable(refusal));
        // Puts the first source in front of the further ones, so source n is found at index n - 1.
        const QList<DownloadSource> sources = read->sources();
        QCOMPARE(sources.size(), count);
        QCOMPARE(sources.front().username, "nick"_ba);
        QCOMPARE(sources.front().filename, R"(C:\My Music\a b|wav.mp3)"_ba);
        for (int n = 2; n <= count; ++n) {
            const DownloadSource& s = sources[n - 1];
            QCOMPARE(s.fileKey, source(n).fileKey);
            QCOMPARE(s.username, source(n).username);
            QCOMPARE(s.server, source(n).server);
            QCOMPARE(s.filename, R"(C:\share\a b.mp3)"_ba);
            QCOMPARE(s.filesize, "4096"_ba);
        }
    }

    void writerRefusesBadSources()
    {
        const QString path = m_dir.filePath(u"badsources.TRW"_s);
        QVERIFY(writeDownloadInfo(path, sample()));
        const QByteArray before = readAll(path);

        DownloadInfo broken = sample();
        broken.moreSources = {source(2), source(3)};
        // Index 1 is source 3, the number the message must give.
        broken.moreSources[1].username = "nick\r\nserver=evil:1";
        QString error;
        QVERIFY(!writeDownloadInfo(path, broken, &error));
        QCOMPARE(error, u"The user name of source 3 holds a line break"_s);
        // Source 3 is made good again, so the next refusal can only come from source 2.
        broken.moreSources[1] = source(3);
        broken.moreSources[0].server = QByteArray("h\0:1", 4);
        QVERIFY(!writeDownloadInfo(path, broken, &error));
        QCOMPARE(error, u"The server address of source 2 holds a NUL character"_s);

        // The sample is the first source and the loop adds numbers 2 to 17, sixteen more, which
        // makes 17 in all.
        DownloadInfo seventeen = sample();
        for (int n = 2; n <= 17; ++n)
            seventeen.moreSources.append(source(n));
        QVERIFY(!writeDownloadInfo(path, seventeen, &error));
        QCOMPARE(error, u"More than 16 sources"_s);
        // Checked once for all three refused writes: had any of them written, the bytes would
        // differ.
        QCOMPARE(readAll(path), before);
    }

    // A further source is whole, once, and in its place; anything else cannot come from
    // the writer and is refused like the first source's repeats.
    void readerRefusesBrokenSources_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("reason");
        const QByteArray two = "filename2=\"b\" 1\r\nuser2=v\r\nserver2=t:2\r\n"_ba;

        QTest::newRow("server2 missing")
            << "filename2=\"b\" 1\r\nuser2=v\r\n"_ba << u"source 2 has no key \"server2\""_s;
        // A single key is enough to make the reader expect a whole source. The missing filename5
        // is reported here, not the gap left by sources 3 and 4.
        QTest::newRow("only user5") << two + "user5=w\r\n"
                                    << u"source 5 has no key \"filename5\""_s;
        QTest::newRow("user2 twice") << two + "USER2 = evil\r\n"
                                     << u"key \"user2\" appears twice (lines 6 and 8)"_s;
        QTest::newRow("server16 twice") << "server16=a:1\r\n[other]\r\nserver16=b:1\r\n"_ba
                                        << u"key \"server16\" appears twice (lines 5 and 7)"_s;
        // Source 3 is complete in itself, so the gap before it is the only thing to refuse.
        QTest::newRow("gap before source 3") << "filename3=\"b\" 1\r\nuser3=v\r\nserver3=t:2\r\n"_ba
                                             << u"source 3 follows no source 2"_s;
    }

    void readerRefusesBrokenSources()
    {
        QFETCH(QByteArray, tail);
        const QByteArray head = "[TRW Download]\r\nfilename=\"a\" 1\r\nuser=u\r\nserver=s:1\r\n"_ba;
        QString refusal;
        QVERIFY(!readDownloadInfo(writeRaw(head + tail), &refusal).has_value());
        QTEST(refusal, "reason");
    }

    // Further sources read by the first one's rules; keys past the sixteenth are no
    // source, as any key the engine does not know.
    void furtherSourceValuesReadAsTheFirst()
    {
        // The quotes around t:2 enclose the whole value and are dropped, while those in Filename2
        // stay because the size follows them. The empty user2 reads as "error", just as an empty
        // user does.
        const QByteArray content = "[TRW Download]\r\nfilename=\"a\" 1\r\nuser=u\r\nserver=s:1\r\n"
                                   "Filename2 = \"C:\\b c\" 77  \r\nuser2=\r\nserver2=\"t:2\"\r\n"
                                   "filename17=\"x\" 1\r\nuser17=x\r\nserver17=x:1\r\n"_ba;
        QString refusal;
        const auto read = readDownloadInfo(writeRaw(content), &refusal);
        QVERIFY2(read.has_value(), qPrintable(refusal));
        // Source 17 is neither read nor taken for a gap after source 2.
        QCOMPARE(read->moreSources.size(), 1);
        const DownloadSource& s = read->moreSources.front();
        QCOMPARE(s.fileKey, R"("C:\b c" 77)"_ba);
        QCOMPARE(s.filename, R"(C:\b c)"_ba);
        QCOMPARE(s.filesize, "77"_ba);
        QCOMPARE(s.username, "error"_ba);
        QCOMPARE(s.server, "t:2"_ba);
    }

    // What the writer takes, the reader reads; a larger file is refused by both, so no
    // repeat can hide past the part that is checked.
    void sizeBoundHoldsForWriterAndReader()
    {
        DownloadInfo info = sample();
        // Fills the file exactly to the bound: the sample takes 86 bytes, which leaves 1048490 of
        // 1048576 for the key.
        const qsizetype room = kMaxDownloadInfoBytes - downloadInfoBytes(info).size();
        info.fileKey += QByteArray(room, 'k');
        const QString path = m_dir.filePath(u"largest.TRW"_s);
        QString error;
        QVERIFY2(writeDownloadInfo(path, info, &error), qPrintable(error));
        QString refusal;
        const auto read = readDownloadInfo(path, &refusal);
        QVERIFY2(read.has_value(), qPrintable(refusal));
        // The user name is compared and not the file key, since a key this long is cut when read;
        // see longValueLosesItsSize.
        QCOMPARE(read->username, info.username);

        // One byte more is the smallest step over the bound.
        info.fileKey += 'k';
        QVERIFY(!writeDownloadInfo(path, info, &error));
        QCOMPARE(error, u"The information is larger than 1048576 bytes"_s);
        QCOMPARE(QFileInfo(path).size(), kMaxDownloadInfoBytes); // the older file stays
        // The writer won't make such a file, so its bytes are built by downloadInfoBytes and
        // stored directly.
        QVERIFY(!readDownloadInfo(writeRaw(downloadInfoBytes(info)), &refusal).has_value());
        QCOMPARE(refusal, u"the file is larger than 1048576 bytes"_s);
    }

    // A file that cannot be read gives no values to connect with, not the defaults.
    void unreadableFileIsRefused()
    {
        const QString path = writeRaw(downloadInfoBytes(sample()));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // A user with full rights, such as root, can open the file in spite of its permissions.
        // The refusal can't be provoked then, so the test is skipped instead of failing.
        if (QFile file(path); file.open(QIODevice::ReadOnly))
            QSKIP("permissions do not bind this user");
        QString refusal;
        QVERIFY(!readDownloadInfo(path, &refusal).has_value());
        QCOMPARE(refusal, u"the file cannot be read (Permission denied)"_s);
    }

    void missingKeyParsesAsTheSystemDoes()
    {
        // The default "error" goes through the key parser: path "rror", no size.
        const auto info = readDownloadInfo(writeRaw("[TRW Download]\r\nuser=u\r\n"_ba));
        QVERIFY(info.has_value());
        QCOMPARE(info->filename, "rror"_ba);
        QCOMPARE(info->filesize, QByteArray());
    }

    void longValueLosesItsSize()
    {
        // The path has 263 characters. The value is cut to 254, which leaves the opening quote and
        // 253 characters of the path; the closing quote and the size are lost, so all that follows
        // the first character is taken as the path.
        const QByteArray path = "C:\\" + QByteArray(260, 'p');
        const auto info = readDownloadInfo(
            writeRaw("[TRW Download]\r\nfilename=\"" + path + "\" 4096\r\nuser=u\r\n"));
        QVERIFY(info.has_value());
        QCOMPARE(info->fileKey.size(), 254);
        QCOMPARE(info->filename, info->fileKey.mid(1));
        QCOMPARE(info->filesize, QByteArray());
    }

    void onlyExistingFilesAreRead()
    {
        QString refusal = u"stale"_s;
        QVERIFY(!readDownloadInfo(m_dir.filePath(u"absent.TRW"_s), &refusal).has_value());
        // An empty refusal lets a caller tell a file that isn't there from one that was turned
        // down.
        QVERIFY(refusal.isEmpty()); // missing, not refused
        QVERIFY(!readDownloadInfo(m_dir.path()).has_value());
        QVERIFY(!readDownloadInfo(QString()).has_value());
        QVERIFY(!fileexists(m_dir.path()));
        // A name beginning with a dot is an ordinary file here.
        const QString dotted = m_dir.filePath(u".hidden.mp3.TRW"_s);
        QVERIFY(QFile::copy(writeRaw("[TRW Download]\r\nuser=u\r\n"), dotted));
        QVERIFY(fileexists(dotted));
        QCOMPARE(readDownloadInfo(dotted)->username, "u"_ba);
    }

    // The rows follow one rule: the first character is dropped, the path runs to the next quote,
    // one character after that quote is skipped, and the size runs to the next blank. Without a
    // quote the whole rest is the path and the size is empty.
    void parsesFileKey_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("filename");
        QTest::addColumn<QByteArray>("filesize");

        QTest::newRow("blanks in path") << R"("C:\My Music\a b.mp3" 4096)"_ba
                                        << R"(C:\My Music\a b.mp3)"_ba
                                        << "4096"_ba;
        QTest::newRow("third field") << R"("C:\My Music\a b.mp3" 4096 host:8888)"_ba
                                     << R"(C:\My Music\a b.mp3)"_ba
                                     << "4096"_ba;
        QTest::newRow("no quotes") << "abc 12"_ba
                                   << "bc 12"_ba << QByteArray();
        // After the x is dropped the very next character is a quote, so the path is empty. The y
        // is skipped as the separator, and the size is the quote that stands before the blank.
        QTest::newRow("first char dropped whatever") << "x\"y\" 5"_ba << QByteArray() << "\""_ba;
        QTest::newRow("no closing quote") << "\"C:\\a b 12"_ba
                                          << "C:\\a b 12"_ba << QByteArray();
        QTest::newRow("quoted, no size") << "\"a\""_ba
                                         << "a"_ba << QByteArray();
        QTest::newRow("quoted, blank, no size") << "\"a\" "_ba
                                                << "a"_ba << QByteArray();
        // The x is skipped where a blank is expected, and the size 12 ends at the blank before the
        // 3.
        QTest::newRow("no blank after quote") << "\"a\"x12 3"_ba
                                              << "a"_ba
                                              << "12"_ba;
        QTest::newRow("empty path") << "\"\" 7"_ba << QByteArray() << "7"_ba;
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("one quote") << "\""_ba << QByteArray() << QByteArray();
    }

    void parsesFileKey()
    {
        QFETCH(QByteArray, key);
        const FileKeyParts parts = parseFileKey(key);
        QTEST(parts.filename, "filename");
        QTEST(parts.filesize, "filesize");
    }

    // One quote is taken off each end, and each end is treated by itself, so a quote without its
    // partner goes as well.
    void unquotesCommandLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");

        QTest::newRow("quoted") << u"\"/d/a b.TRW\""_s << u"/d/a b.TRW"_s;
        QTest::newRow("bare") << u"/d/a b.TRW"_s << u"/d/a b.TRW"_s;
        QTest::newRow("lone leading quote") << u"\"/d/a b.TRW"_s << u"/d/a b.TRW"_s;
        QTest::newRow("lone trailing quote") << u"/d/a b.TRW\""_s << u"/d/a b.TRW"_s;
        QTest::newRow("only one quote pair removed") << u"\"\"x\"\""_s << u"\"x\""_s;
        QTest::newRow("empty quotes") << u"\"\""_s << QString();
        // This one character is both the first and the last, and it must be removed just once.
        QTest::newRow("single quote") << u"\""_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void unquotesCommandLine()
    {
        QFETCH(QString, text);
        QTEST(unquoteCommandLinePath(text), "path");
        // The quoting the client applies is undone exactly.
        QFETCH(QString, path);
        // A path that itself begins with a quote is left out of the round trip. That concerns one
        // row, whose path is "x" with its quotes.
        if (!path.startsWith(u'"'))
            QCOMPARE(unquoteCommandLinePath(quoteCommandLinePath(path)), path);
    }

    // The arguments are joined with one blank between them before the outer quotes come off, which
    // is why a quote may open in one argument and close in another.
    void commandLineFromSplitArguments()
    {
        // A shell that split an unquoted path at its blanks still gives the whole path.
        QCOMPARE(commandLinePath({u"\"/d/a"_s, u"b.TRW\""_s}), u"/d/a b.TRW"_s);
        QCOMPARE(commandLinePath({u"/d/a b.TRW"_s}), u"/d/a b.TRW"_s);
        QCOMPARE(commandLinePath({}), QString());
    }

    void loadfilenameTakesExactlyOne()
    {
        // Starts as true to show that a proper choice clears it. The flag is what tells an empty
        // result for no file from an empty result for too many.
        bool several = true;
        QCOMPARE(loadfilenameChoice({u"/a.trw"_s}, &several), u"/a.trw"_s);
        QVERIFY(!several);
        QCOMPARE(loadfilenameChoice({}, &several), QString());
        QVERIFY(!several);
        QCOMPARE(loadfilenameChoice({u"/a.trw"_s, u"/b.trw"_s}, &several), QString());
        QVERIFY(several);
    }

    // A slash is put between folder and name only if the folder doesn't already end in a slash or
    // a backslash; .TRW is then appended to the full name, its own extension included.
    void infoFilePath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("displayName");
        QTest::addColumn<QString>("path");

        QTest::newRow("no separator") << u"/dl"_s << "a b.mp3"_ba << u"/dl/a b.mp3.TRW"_s;
        QTest::newRow("trailing slash") << u"/dl/"_s << "a b.mp3"_ba << u"/dl/a b.mp3.TRW"_s;
        QTest::newRow("trailing backslash") << u"/dl\\"_s << "a.mp3"_ba << u"/dl\\a.mp3.TRW"_s;
        // The bar is kept, and the byte e9 of the name becomes the character U+00E9 in the path.
        QTest::newRow("name unchanged")
            << u"/dl"_s << "x|y_\xe9.mp3"_ba << u"/dl/x|y_\u00e9.mp3.TRW"_s;
        // With the suffix, ".." turns into "...TRW", an ordinary file name that no longer points
        // to the parent folder.
        QTest::newRow("dot names stay inside") << u"/dl"_s << ".."_ba << u"/dl/...TRW"_s;
    }

    void infoFilePath()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, displayName);
        QTEST(downloadInfoPath(folder, displayName), "path");
        QVERIFY(downloadInfoNameError(displayName).isEmpty());
    }

    void refusesNamesThatLeaveTheFolder()
    {
        QVERIFY(!downloadInfoNameError("../../x.mp3"_ba).isEmpty());
        QVERIFY(!downloadInfoNameError("a/b.mp3"_ba).isEmpty());
        QVERIFY(!downloadInfoNameError(QByteArray("a\0b", 3)).isEmpty());
        QVERIFY(downloadInfoNameError("C:\\x\\a.mp3"_ba).isEmpty());
    }

    // The file goes only when the download is complete and auto-close is on; in the other three
    // cases it stays.
    void lifeSpan_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("autoClose");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("complete, auto-close") << true << true << true;
        QTest::newRow("complete, box unchecked") << true << false << false;
        QTest::newRow("failed, auto-close") << false << true << false;
        QTest::newRow("failed") << false << false << false;
    }

    void lifeSpan()
    {
        QFETCH(bool, complete);
        QFETCH(bool, autoClose);
        QFETCH(bool, deleted);
        const QString path = writeRaw("[TRW Download]\r\n"_ba);
        // The return value reports whether the file was deleted, and the line after it checks that
        // claim on the disk.
        QCOMPARE(finishDownloadInfo(path, complete, autoClose), deleted);
        QCOMPARE(QFile::exists(path), !deleted);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstInfoFile)
#include "tst_infofile.moc"
