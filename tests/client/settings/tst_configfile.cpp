// SPDX-License-Identifier: GPL-3.0-or-later

// "TRW.ini" as a file on disk: whatever the client writes must load again at the next
// start, and a file that is there but cannot be used is named in the log with the reason.
#include "client/app/clientcore.h"
#include "client/messages/messagelog.h"
#include "client/settings/clientsettings.h"
#include "client/settings/configstore.h"
#include "client/settings/configvalues.h"
#include "common/settingskeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTallScreen = 1000000;
// A text box holds at most this many characters, so no edit gives a longer text.
constexpr qsizetype kLineEditMax = 32767;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "w0 w1 w2 ...", at least `bytes` long.
QByteArray wordsOf(qsizetype bytes)
{
    QByteArray words;
    for (int i = 0; words.size() < bytes; ++i)
        words += (words.isEmpty() ? "w" : " w") + QByteArray::number(i);
    return words;
}

// Every text the user can edit at its longest.
ConfigValues longestEdits(const QByteArray& ignoreWords)
{
    ConfigValues v;
    const QByteArray text(kLineEditMax, 'x');
    for (QByteArray* field :
         {&v.savepath, &v.tname, &v.tpass, &v.dlname, &v.dlpass, &v.proxyserver, &v.proxyport,
          &v.verstring, &v.directoryhost, &v.directoryport, &v.bannerhost})
        *field = text;
    for (QByteArray& slot : v.searchhistory)
        slot = text;
    v.globalignore = ignoreWords;
    return v;
}

} // namespace

class TstConfigFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    int m_dirs = 0;

    QString newAppDir()
    {
        const QString dir = m_root.filePath(QStringLiteral("home%1").arg(++m_dirs));
        if (!QDir().mkpath(dir)) qFatal("cannot create %s", qPrintable(dir));
        return dir;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_root.isValid()); }

    // The file holds what the next start reads back, however long the texts in memory
    // are: the account survives, the ignore list comes back as whole words, a second
    // save writes the same bytes as the first.
    void writtenFileLoadsAgain_data()
    {
        QTest::addColumn<qsizetype>("ignoreBytes");
        QTest::addColumn<bool>("longTexts");
        QTest::newRow("ignore list within a line") << qsizetype(20000) << false;
        QTest::newRow("ignore list past a line") << qsizetype(200 * 1024) << false;
        QTest::newRow("ignore list past the file bound") << qsizetype(2 * 1024 * 1024) << false;
        QTest::newRow("every text at its longest") << qsizetype(2 * 1024 * 1024) << true;
    }
    void writtenFileLoadsAgain()
    {
        QFETCH(qsizetype, ignoreBytes);
        QFETCH(bool, longTexts);
        const QString appdir = newAppDir();
        const QByteArray words = wordsOf(ignoreBytes);
        ConfigValues v = longTexts ? longestEdits(words) : ConfigValues();
        v.globalignore = words;
        if (!longTexts) {
            v.tname = "alice"_ba;
            v.tpass = "pw"_ba;
        }
        QCOMPARE(ConfigStore::save(appdir, v, kTallScreen), QString());
        const QString path = ConfigStore::filePath(appdir);
        QVERIFY(QFileInfo(path).size() <= ConfigStore::kMaxFileBytes);

        QString problem = u"untouched"_s;
        const ConfigValues read = ConfigStore::load(appdir, &problem);
        QCOMPARE(problem, QString());
        QCOMPARE(read.tname, v.tname.first(std::min<qsizetype>(254, v.tname.size())));
        QCOMPARE(read.tpass, v.tpass.first(std::min<qsizetype>(254, v.tpass.size())));
        QCOMPARE(read.searchhistory.back(), v.searchhistory.back().left(254));

        // A prefix of the list that ends between two words, as long as the file keeps.
        QVERIFY(!read.globalignore.isEmpty());
        QVERIFY(read.globalignore.size() <= SettingsKeys::kMaxWordListBytes);
        QVERIFY(words.startsWith(read.globalignore));
        if (read.globalignore.size() < words.size())
            QCOMPARE(words.at(read.globalignore.size()), ' ');
        if (words.size() <= SettingsKeys::kMaxWordListBytes)
            QCOMPARE(read.globalignore, words);
        else
            QVERIFY(read.globalignore.size() > SettingsKeys::kMaxWordListBytes - 16);

        const QByteArray first = readAll(path);
        QCOMPARE(ConfigStore::save(appdir, read, kTallScreen), QString());
        QCOMPARE(readAll(path), first);
    }

    // The reader trims white space off a value's ends and takes a pair of quotes off it:
    // a text with either comes back as it was, however often it is saved and loaded.
    void outerBlanksAndQuotesComeBack_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("blank first") << " alice"_ba;
        QTest::newRow("tab last") << "alice\t"_ba;
        QTest::newRow("in quotes") << "\"alice\""_ba;
        QTest::newRow("in two pairs of quotes") << "\"\"pw\"\""_ba;
        QTest::newRow("quote first only") << "\"alice"_ba;
        QTest::newRow("blank inside") << "al ice"_ba;
    }
    void outerBlanksAndQuotesComeBack()
    {
        QFETCH(QByteArray, text);
        const QString appdir = newAppDir();
        ConfigValues v;
        v.tname = text;
        v.tpass = text;
        v.searchhistory.front() = text;
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(ConfigStore::save(appdir, v, kTallScreen), QString());
            v = ConfigStore::load(appdir);
            QCOMPARE(v.tname, text);
            QCOMPARE(v.tpass, text);
            QCOMPARE(v.searchhistory.front(), text);
        }
    }

    // A hand-made file with an ignore line longer than the reader holds gives whole
    // words only, never the fragment the line was cut in.
    void overlongIgnoreLineGivesWholeWords()
    {
        const QString appdir = newAppDir();
        const QByteArray words = wordsOf(kIniMaxLine + 5000);
        QVERIFY(writeAll(ConfigStore::filePath(appdir),
                         "[CFG]\r\ntname=bob\r\nglobalignore=" + words + "\r\n"_ba));
        const ConfigValues read = ConfigStore::load(appdir);
        QCOMPARE(read.tname, "bob"_ba);
        QVERIFY(words.startsWith(read.globalignore));
        QCOMPARE(words.at(read.globalignore.size()), ' ');
        QVERIFY(read.globalignore.size() <= SettingsKeys::kMaxWordListBytes);
    }

    // A file that is there but cannot be used: every default, and one error line that
    // names the file and the reason. A missing file is a first start and says nothing.
    void unusableFileIsNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: no line at all
        QTest::newRow("missing") << u"missing"_s << QString();
        QTest::newRow("folder") << u"folder"_s << u"is not a regular file"_s;
        QTest::newRow("pipe") << u"fifo"_s << u"is not a regular file"_s;
        QTest::newRow("symbolic link loop") << u"loop"_s << QString::fromLocal8Bit(strerror(ELOOP));
        QTest::newRow("no read permission")
            << u"mode000"_s << QString::fromLocal8Bit(strerror(EACCES));
        QTest::newRow("larger than any file we write")
            << u"large"_s
            << QStringLiteral("is larger than %1 bytes").arg(ConfigStore::kMaxFileBytes);
    }
    void unusableFileIsNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString appdir = newAppDir();
        const QString path = ConfigStore::filePath(appdir);
        const QByteArray native = QFile::encodeName(path);
        const QByteArray account = "[CFG]\r\ntname=alice\r\ntpass=pw\r\n"_ba;
        if (kind == "folder"_L1) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "fifo"_L1) {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == "loop"_L1) {
            QVERIFY(QFile::link(path, path));
        } else if (kind == "mode000"_L1) {
            if (::geteuid() == 0) QSKIP("root reads a file without read permission");
            QVERIFY(writeAll(path, account));
            QVERIFY(QFile::setPermissions(path, {}));
        } else if (kind == "large"_L1) {
            QVERIFY(writeAll(path, account + QByteArray(ConfigStore::kMaxFileBytes, ' ')));
        }

        ClientCore core(appdir);
        QSignalSpy spy(&core.log(), &MessageLog::lineAdded);
        core.load();
        QCOMPARE(core.config().tname, QByteArray());
        if (reason.isEmpty()) {
            QCOMPARE(spy.size(), 0);
            return;
        }
        QCOMPARE(spy.size(), 1);
        const auto line = spy.at(0).at(0).value<MessageLog::Line>();
        QCOMPARE(line.kind, int(MessageLog::Error));
        // A plain file is moved out of the way of the next save.
        const QByteArray moved = kind == "large"_L1 || kind == "mode000"_L1
                                     ? " The file was moved to " + native + ".unloaded."
                                     : QByteArray();
        QCOMPARE(line.text, "<ERR>Could not read " + native + ": " + reason.toLocal8Bit() +
                                "; every setting has its default." + moved);
    }

    // The next save would put defaults over every setting of a file that did not load:
    // the file is moved aside, or where it cannot be, never written over.
    void aFileThatDidNotLoadIsNeverSavedOver_data()
    {
        QTest::addColumn<bool>("namesTaken");
        QTest::newRow("moved aside") << false;
        QTest::newRow("every name taken") << true;
    }
    void aFileThatDidNotLoadIsNeverSavedOver()
    {
        QFETCH(bool, namesTaken);
        const QString appdir = newAppDir();
        const QString path = ConfigStore::filePath(appdir);
        const QByteArray big =
            "[CFG]\r\ntname=alice\r\ntpass=pw\r\n"_ba + QByteArray(ConfigStore::kMaxFileBytes, ' ');
        QVERIFY(writeAll(path, big));
        for (int n = 1; namesTaken && n <= 100; ++n)
            QVERIFY(
                writeAll(path + ".unloaded"_L1 + (n == 1 ? QString() : u".%1"_s.arg(n)), "taken"));
        ClientCore core(appdir);
        QSignalSpy spy(&core.log(), &MessageLog::lineAdded);
        core.load();
        ConfigValues values = core.config();
        values.tname = "fresh";
        const bool saved = core.savealltoini(values, 1000000);
        const auto text = [&spy](qsizetype i) {
            return spy.at(i).at(0).value<MessageLog::Line>().text;
        };
        if (namesTaken) {
            QVERIFY(!saved);
            QVERIFY(readAll(path) == big);
            QCOMPARE(spy.size(), 2);
            QVERIFY2(text(0).endsWith("), so it is kept and not saved over."), text(0).constData());
            QCOMPARE(text(1), "<ERR>TRW.ini is not saved: the file there could not be loaded and "
                              "is kept as it is.");
            return;
        }
        QVERIFY(saved);
        QVERIFY(readAll(path + ".unloaded"_L1) == big);
        QCOMPARE(ConfigStore::load(appdir).tname, "fresh"_ba);
        QCOMPARE(spy.size(), 1);
    }

    // A search taken in the window is in the file at once; every other value there stays
    // as the file had it, even one edited in memory and not saved, and a file that could
    // not be read is not replaced by defaults. The windowless search writes nothing.
    void searchHistoryIsWrittenAsItChanges()
    {
        const QString appdir = newAppDir();
        const QString path = ConfigStore::filePath(appdir);
        QVERIFY(writeAll(path, "[CFG]\r\ntname=alice\r\ntpass=pw\r\n[SearchHistory]\r\n1=old\r\n"));
        {
            ClientCore windowless(appdir);
            windowless.load();
            windowless.setsearchhistory("headless");
            QVERIFY(!readAll(path).contains("headless"));
        }
        ClientCore core(appdir);
        core.setWritesHistory(true);
        core.load();
        ConfigValues unsaved = core.config();
        unsaved.tname = "bob";
        core.settings().setValues(unsaved);
        core.setsearchhistory("first song");
        core.setsearchhistory("second song");
        const ConfigValues onDisk = ConfigStore::load(appdir);
        QCOMPARE(onDisk.searchhistory[0], "second song"_ba);
        QCOMPARE(onDisk.searchhistory[1], "first song"_ba);
        QCOMPARE(onDisk.searchhistory[2], "old"_ba);
        QCOMPARE(onDisk.tname, "alice"_ba);
        QCOMPARE(onDisk.tpass, "pw"_ba);
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);

        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        QSignalSpy spy(&core.log(), &MessageLog::lineAdded);
        core.setsearchhistory("third song");
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(spy.size(), 1);
        QVERIFY(spy.at(0).at(0).value<MessageLog::Line>().text.startsWith(
            "<ERR>Could not save the search history into TRW.ini: "));
    }
};

QTEST_GUILESS_MAIN(TstConfigFile)
#include "tst_configfile.moc"
