// SPDX-License-Identifier: GPL-3.0-or-later

// "TRW.que.run", the started entries of the queue run: what a save writes, what a load
// takes back, and what a damaged or unwritable file does.
#include "client/queue/queuerunfile.h"
#include "filesizelimit.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TstQueueRunFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseTakesWhatASaveWrites_data();
    void parseTakesWhatASaveWrites();
    void saveAndLoadRoundTrip();
    void anUnloadableFileIsSetAsideAndNeverWrittenOver();
    void aFailedWriteKeepsTheOldFile();
};

void TstQueueRunFile::parseTakesWhatASaveWrites_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArrayList>("keys");
    // The path has a blank in it, and a key is the whole line, so nothing may be split at blanks.
    const QByteArray a = "\"C:\\MP3\\a b.mp3\" 100 127.0.0.1:8888";
    const QByteArray b = "\"C:\\MP3\\b.mp3\" 5 host:1";
    QTest::newRow("written") << QueueRunFile::serialize({a, b}) << true << QByteArrayList{a, b};
    // An empty list still gets its first line, and that tells it from an empty file, which is
    // refused further down.
    QTest::newRow("none started") << QueueRunFile::serialize({}) << true << QByteArrayList{};
    QTest::newRow("LF only, no last line end")
        << "TRW queue run 1\n" + a + "\n" + b << true << QByteArrayList{a, b};
    // Empty lines are skipped, a repeated key is taken once, and the line with a NUL is dropped
    // whole. The _ba literal keeps that NUL because it carries its own length.
    QTest::newRow("empty lines, a twice, a NUL")
        << "TRW queue run 1\r\n\r\n" + a + "\r\n" + a + "\r\nx\0y\r\n"_ba + b + "\r\n"
        << true << QByteArrayList{a, b};
    QTest::newRow("empty file") << QByteArray() << false << QByteArrayList{};
    QTest::newRow("another file") << "[QUERYNAMES]\r\n1=Music\r\n"_ba << false << QByteArrayList{};
    // The first line has to match exactly. One blank at its end makes the file foreign, and the
    // good key behind it is not taken.
    QTest::newRow("magic with more on its line")
        << "TRW queue run 1 \r\n" + a << false << QByteArrayList{};
}

void TstQueueRunFile::parseTakesWhatASaveWrites()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QByteArrayList, keys);
    const std::optional<QByteArrayList> parsed = QueueRunFile::parse(bytes);
    // No value means that the file is not one of ours; an empty list means that it is and that
    // nothing was started.
    QCOMPARE(parsed.has_value(), ok);
    if (ok) QCOMPARE(*parsed, keys);
}

void TstQueueRunFile::saveAndLoadRoundTrip()
{
    QTemporaryDir dir;
    QueueRunFile file(dir.path());
    QCOMPARE(file.filePath(), QDir(dir.path()).filePath(u"TRW.que.run"_s));
    // No file: an empty run, and nothing to say.
    QueueRunFile::Loaded none = file.load();
    QVERIFY(none.keys.isEmpty() && none.problem.isEmpty());
    const QByteArrayList keys{"\"x\" 1 h:1", "\"y\" 2 h:1"};
    // save() gives back the problem as text, so an empty answer stands for success.
    QCOMPARE(file.save(keys), QByteArray());
    QCOMPARE(readFile(file.filePath()), "TRW queue run 1\r\n\"x\" 1 h:1\r\n\"y\" 2 h:1\r\n"_ba);
    // A second object on the same folder does the loading, so the keys come from the disk and not
    // from anything the first one remembers.
    const QueueRunFile::Loaded back = QueueRunFile(dir.path()).load();
    QCOMPARE(back.keys, keys);
    QVERIFY(back.problem.isEmpty());
}

void TstQueueRunFile::anUnloadableFileIsSetAsideAndNeverWrittenOver()
{
    // The first case can be read but lacks the first line; the second is one byte over the size
    // limit. Both must end the same way: no keys, a reason, and the file moved aside unchanged.
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {"not ours", "garbage", "is not a list of started downloads"},
        {"too large", QByteArray(QueueRunFile::kMaxFileBytes + 1, 'x'),
         "TRW.que.run was not loaded"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        QueueRunFile file(dir.path());
        QVERIFY(writeFile(file.filePath(), c.bytes));
        const QueueRunFile::Loaded loaded = file.load();
        QVERIFY2(loaded.keys.isEmpty(), c.name);
        QVERIFY2(loaded.problem.contains(c.why), loaded.problem.constData());
        QVERIFY2(loaded.problem.contains("moved to"), loaded.problem.constData());
        QCOMPARE(readFile(file.filePath() + u".unloaded"_s), c.bytes);
        // Moving the file away has freed its name, so this save may write.
        QCOMPARE(file.save({"\"x\" 1 h:1"}), QByteArray());
    }
    // Where it cannot be moved aside, it stays and no save replaces it.
    QTemporaryDir dir;
    QueueRunFile file(dir.path());
    QVERIFY(writeFile(file.filePath(), "garbage"));
    // Folders take up the first name and the numbers 2 to 100, which are all the names that are
    // tried.
    QVERIFY(QDir(dir.path()).mkdir(u"TRW.que.run.unloaded"_s));
    for (int n = 2; n <= 100; ++n)
        QVERIFY(QDir(dir.path()).mkdir(u"TRW.que.run.unloaded.%1"_s.arg(n)));
    const QueueRunFile::Loaded kept = file.load();
    QVERIFY2(kept.problem.contains("kept"), kept.problem.constData());
    // The same object that failed to load now refuses to save and gives a reason, and the file
    // keeps its bytes.
    QVERIFY(!file.save({"\"x\" 1 h:1"}).isEmpty());
    QCOMPARE(readFile(file.filePath()), "garbage"_ba);
}

void TstQueueRunFile::aFailedWriteKeepsTheOldFile()
{
    QTemporaryDir dir;
    QueueRunFile file(dir.path());
    QCOMPARE(file.save({"\"x\" 1 h:1"}), QByteArray());
    const QByteArray before = readFile(file.filePath());
    {
        // The first line alone has 15 characters, so with 8 bytes no save can finish.
        FileSizeLimit limit(8);
        QVERIFY(limit.ok());
        QVERIFY(!file.save({"\"a long key\" 1 h:1", "\"another\" 2 h:1"}).isEmpty());
    }
    QCOMPARE(readFile(file.filePath()), before);
}

QTEST_GUILESS_MAIN(TstQueueRunFile)
#include "tst_queuerunfile.moc"
