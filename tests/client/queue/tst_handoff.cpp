// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/queue/downloadhandoff.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

// Checks how DownloadHandoff writes the information file for a download, starts the engine and
// reports what went wrong. A shell script made once in initTestCase stands in for the engine and
// leaves a record of its call, so a record on disk means that an engine ran. The tests of
// startdownload each work in a folder under one temporary root, compare the file's bytes and the
// HandoffResult, and then look for the record or its absence. The record's path is shared, so init
// clears it before each test function and data row. The search for the engine is tested apart, in
// a temporary folder of its own with a changed PATH.
class TstHandoff : public QObject
{
    Q_OBJECT

private:
    // Holds the script, the record and the download folders; QTemporaryDir deletes them all when
    // the test object goes.
    QTemporaryDir m_root;
    QString m_appdir;
    QString m_engine;
    QString m_record;
    // Numbers the download folders, so that no test finds files left by an earlier one.
    int m_runs = 0;

    // A file that can't be opened reads as "<missing>", which keeps it apart from an empty file
    // and shows up plainly in a failed comparison.
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Makes a new object on each call with the script as its engine. Tests that need another
    // engine take a copy and set enginePath before they call startdownload.
    DownloadHandoff handoff() const
    {
        DownloadHandoff h(m_appdir);
        h.enginePath = m_engine;
        return h;
    }

    // A fresh download folder whose name holds a blank.
    QString newFolder()
    {
        // The counter goes up before use, so the first folder is "my downloads 1". The blank makes
        // the tests cover paths that would fall apart if they were split at blanks.
        const QString folder = m_root.filePath(u"my downloads %1"_s.arg(++m_runs));
        // QVERIFY returns without a value and so can't stand in a function that returns a QString;
        // qFatal ends the run instead.
        if (!QDir().mkpath(folder)) qFatal("cannot create the folder");
        return folder;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_appdir = m_root.filePath(u"app home"_s);
        QVERIFY(QDir().mkpath(m_appdir));
        m_record = m_root.filePath(u"argv.txt"_s);
        // The stand-in engine writes its argument count, each argument on a line of its
        // own and the data folder it was given, then renames the record into place so the
        // test never reads a half-written one.
        m_engine = m_root.filePath(u"trwdownload"_s);
        // The count comes first because a path split at its blanks would raise it: "my downloads
        // 1/a b.mp3.TRW" has three blanks and would arrive as four arguments. The single quotes
        // around the record's path keep the shell from splitting that one.
        writeFixture(
            m_engine,
            "#!/bin/sh\n"
            "out='" +
                m_record.toLocal8Bit() +
                "'\n"
                "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done;"
                " echo \"home=$TRW_HOME\"; } > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
        // Without the owner's execute right the start would fail, which is the case
        // engineThatCannotRun sets up on purpose.
        QVERIFY(QFile::setPermissions(m_engine,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Qt Test calls this before each test function and each data row. A record left by an earlier
    // start would otherwise satisfy the wait for the engine or fail the checks that none ran.
    void init() { QFile::remove(m_record); }

    void writesTheFileAndStartsTheEngine()
    {
        const QString folder = newFolder();
        // The key carries its own double quotes and the size after them, and is expected in the
        // filename line byte for byte, backslashes included.
        const HandoffResult r = handoff().startdownload(HandoffCaller::ResultList, "a b.mp3"_ba,
                                                        R"("C:\My Music\a b.mp3" 4096)"_ba,
                                                        "nick"_ba, "host:8888"_ba, folder);
        // On failure this prints the title and text of the box, which say more than the bare flag.
        QVERIFY2(!r.showMessage, qPrintable(r.title + u": "_s + r.text));
        QVERIFY(r.infoFileWritten);
        QVERIFY(r.engineStarted);
        const QString infoPath = folder + u"/a b.mp3.TRW"_s;
        QCOMPARE(r.infoFilePath, infoPath);
        QCOMPARE(readAll(infoPath), "[TRW Download]\r\n"
                                    "filename=\"C:\\My Music\\a b.mp3\" 4096\r\n"
                                    "user=nick\r\n"
                                    "server=host:8888\r\n"_ba);

        // The engine saves beside the information file, whose path comes in double quotes,
        // blanks and all; the data folder is passed on.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_record), 10000);
        // Two arguments are expected, the option and the path. No shell stands between client and
        // engine, so the double quotes are part of the second argument and show up in the record.
        // The last line proves that TRW_HOME was set to the data folder for the engine.
        QCOMPARE(readAll(m_record), "2\n--save-beside\n\"" + infoPath.toLocal8Bit() +
                                        "\"\nhome=" + m_appdir.toLocal8Bit() + "\n");
        // The client leaves the file to the engine.
        QVERIFY(QFile::exists(infoPath));
    }

    // Two downloads shown under one name share one information file, and the later one wins. The
    // first key is much longer than the second, so a file overwritten without being cut short
    // would keep a tail of the old text and fail the comparison.
    void sameDisplayNameReplacesTheFirstFile()
    {
        const QString folder = newFolder();
        DownloadHandoff h = handoff();
        h.enginePath = m_root.filePath(u"absent"_s); // only the files matter here
        const HandoffResult first = h.startdownload(HandoffCaller::DownloadManager, "x.mp3"_ba,
                                                    "\"C:\\long\\first\\x.mp3\" 123456789 s:1"_ba,
                                                    "first"_ba, "s:1"_ba, folder);
        const HandoffResult second =
            h.startdownload(HandoffCaller::DownloadManager, "x.mp3"_ba, "\"D:\\x.mp3\" 1"_ba,
                            "u2"_ba, "t:2"_ba, folder + u'/');
        // The second call passes the folder with a slash at its end; the path must come out the
        // same, without a doubled slash.
        QCOMPARE(second.infoFilePath, first.infoFilePath);
        QCOMPARE(readAll(second.infoFilePath),
                 "[TRW Download]\r\nfilename=\"D:\\x.mp3\" 1\r\nuser=u2\r\nserver=t:2\r\n"_ba);
    }

    // The information file is named after the name as shown, in UTF-8 on disk, and holds
    // the bytes the sharer announced, whatever their encoding.
    void namesInAnyEncodingKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("displayName");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("nick");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("UTF-8") << "Bj\xC3\xB6rk.mp3"_ba
                               << "\"C:\\Bj\xC3\xB6rk.mp3\" 10"_ba
                               << "J\xC3\xB6rg"_ba << u"Björk.mp3.TRW"_s;
        // A lone F6 byte is not valid UTF-8, so the name is read as Windows-1252, where F6 is ö
        // and 96 is an en dash.
        QTest::newRow("Windows-1252") << "Bj\xF6rk \x96 x.mp3"_ba
                                      << "\"C:\\Bj\xF6rk \x96 x.mp3\" 10"_ba
                                      << "J\xF6rg"_ba << u"Björk – x.mp3.TRW"_s;
        // One stray E2 makes the name as a whole invalid UTF-8, so even the good pair C3 B6 is
        // read byte by byte as Windows-1252: C3 gives Ã, B6 gives ¶ and E2 gives â.
        QTest::newRow("broken UTF-8") << "Bj\xC3\xB6rk\xE2.mp3"_ba
                                      << "\"C:\\Bj\xC3\xB6rk\xE2.mp3\" 10"_ba
                                      << "x\xC3"_ba << u"BjÃ¶rkâ.mp3.TRW"_s;
    }
    void namesInAnyEncodingKeepTheirBytes()
    {
        QFETCH(QByteArray, displayName);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, nick);
        QFETCH(QString, fileName);
        const QString folder = newFolder();
        DownloadHandoff h = handoff();
        h.enginePath = m_root.filePath(u"absent"_s); // only the file matters here
        const HandoffResult r = h.startdownload(HandoffCaller::ResultList, displayName, key, nick,
                                                "host:8888"_ba, folder);
        QVERIFY(r.infoFileWritten);
        // The list must hold this one name, so a second file under another spelling would fail the
        // test too.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{fileName});
        QCOMPARE(QFile::encodeName(r.infoFilePath), QFile::encodeName(folder + u'/' + fileName));
        // Compared as raw bytes: key and nick must reach the file unconverted, although the file's
        // name was decoded.
        QCOMPARE(readAll(r.infoFilePath), "[TRW Download]\r\nfilename=" + key + "\r\nuser=" + nick +
                                              "\r\nserver=host:8888\r\n");
    }

    // The caller travels as an int and is cast back in the test. An empty text means that the
    // wording is left open and only has to be there.
    void missingEngine_data()
    {
        QTest::addColumn<int>("caller");
        QTest::addColumn<QString>("text");
        const QString missing =
            u"Could not find 'trwdownload' please copy the download-engine file to your trw dir."_s;
        QTest::newRow("result list") << int(HandoffCaller::ResultList) << missing;
        QTest::newRow("download manager") << int(HandoffCaller::DownloadManager) << missing;
        QTest::newRow("user file browser") << int(HandoffCaller::FileBrowser) << QString();
    }

    void missingEngine()
    {
        QFETCH(int, caller);
        QFETCH(QString, text);
        const QString folder = newFolder();
        DownloadHandoff h = handoff();
        h.enginePath = m_root.filePath(u"no such engine"_s);
        // The information file is written before the engine is started, so this call succeeds in
        // its first half and fails in its second; the result reports the two apart.
        const HandoffResult r = h.startdownload(HandoffCaller(caller), "m.mp3"_ba, "\"m\" 1"_ba,
                                                "u"_ba, "s:1"_ba, folder);
        QVERIFY(r.infoFileWritten);
        QVERIFY(!r.engineStarted);
        QVERIFY(r.showMessage);
        QCOMPARE(r.title, u"Error"_s);
        if (!text.isEmpty())
            QCOMPARE(r.text, text);
        else
            QVERIFY(!r.text.isEmpty());
        // The information file stays for a later start.
        QVERIFY(QFile::exists(folder + u"/m.mp3.TRW"_s));
    }

    // Here the engine exists but lacks the execute right, so the system refuses the start with
    // EACCES. The result list gets that number in the title, "Error-13" on Linux, while the file
    // browser gets a plain "Error".
    void engineThatCannotRun()
    {
        const QString folder = newFolder();
        const QString notRunnable = m_root.filePath(u"not runnable"_s);
        writeFixture(notRunnable, "#!/bin/sh\necho never\n");
        QVERIFY(QFile::setPermissions(notRunnable, QFile::ReadOwner | QFile::WriteOwner));
        DownloadHandoff h = handoff();
        h.enginePath = notRunnable;

        HandoffResult r = h.startdownload(HandoffCaller::ResultList, "n.mp3"_ba, "\"n\" 1"_ba,
                                          "u"_ba, "s:1"_ba, folder);
        QVERIFY(r.infoFileWritten);
        QVERIFY(!r.engineStarted);
        QVERIFY(r.showMessage);
        QVERIFY2(r.title.startsWith(u"Error-"_s), qPrintable(r.title));
        // The system's number and text for a file without the right to run it.
        QCOMPARE(r.title, u"Error-%1"_s.arg(EACCES));
        QVERIFY2(r.text.contains(QString::fromLocal8Bit(strerror(EACCES))), qPrintable(r.text));

        // Same name and folder as before, so this call also writes over the information file left
        // by the first one.
        r = h.startdownload(HandoffCaller::FileBrowser, "n.mp3"_ba, "\"n\" 1"_ba, "u"_ba, "s:1"_ba,
                            folder);
        QVERIFY(r.showMessage);
        QCOMPARE(r.title, u"Error"_s);
        QVERIFY(!r.text.isEmpty());
    }

    void unwritableFolder_data()
    {
        QTest::addColumn<int>("caller");
        QTest::addColumn<QString>("folderKind");
        QTest::newRow("missing folder, result list")
            << int(HandoffCaller::ResultList) << u"missing"_s;
        QTest::newRow("file as folder, manager")
            << int(HandoffCaller::DownloadManager) << u"file"_s;
        QTest::newRow("missing folder, browser") << int(HandoffCaller::FileBrowser) << u"missing"_s;
    }

    // The outcome depends on caller and cause. The file browser gets no box, a missing folder is
    // handed back in missingFolder without a box, and a plain file in the folder's place gives an
    // error box.
    void unwritableFolder()
    {
        QFETCH(int, caller);
        QFETCH(QString, folderKind);
        // Neither "nowhere" nor "deeper" exists, and the check further down makes sure that the
        // call didn't create the path.
        QString folder = m_root.filePath(u"nowhere/deeper"_s);
        if (folderKind == u"file"_s) {
            folder = m_root.filePath(u"plain file"_s);
            writeFixture(folder, "x");
        }
        const HandoffResult r = handoff().startdownload(HandoffCaller(caller), "u.mp3"_ba,
                                                        "\"u\" 1"_ba, "u"_ba, "s:1"_ba, folder);
        QVERIFY(!r.infoFileWritten);
        QVERIFY(!r.engineStarted);
        if (HandoffCaller(caller) == HandoffCaller::FileBrowser) {
            QVERIFY(!r.showMessage);
        } else if (folderKind == u"missing"_s) {
            // Named, so the window can offer to create it; nothing is made unasked.
            QCOMPARE(r.missingFolder, folder);
            QVERIFY(!r.showMessage);
            QVERIFY(!QFileInfo::exists(folder));
        } else {
            QVERIFY(r.missingFolder.isEmpty());
            QVERIFY(r.showMessage);
            QCOMPARE(r.title, u"Error creating Download-Information File"_s);
            const QString prefix =
                u"Error while creating the TRW Download info file. 'u.mp3.TRW' \rThis error appears: "_s;
            QVERIFY2(r.text.startsWith(prefix), qPrintable(r.text));
            // The reason after the prefix is left open; it only must not be empty.
            QVERIFY(r.text.size() > prefix.size());
        }
        QVERIFY(!QFile::exists(m_record));
    }

    // A line break in a field from the network would add a line (another server, where
    // the engine would log in with the download account): refused before anything is
    // written or started, and an older file of that name stays as it was.
    void fieldWithLineBreakIsRefused_data()
    {
        QTest::addColumn<int>("caller");
        QTest::addColumn<QByteArray>("fileKey");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QString>("reason"); // empty: no box

        QTest::newRow("shared name, result list")
            << int(HandoffCaller::ResultList) << "\"C:\\x.mp3\" 1\r\nserver=evil:8888"_ba
            << "u"_ba
            << "s:1"_ba << u"The file key holds a line break"_s;
        QTest::newRow("nick, download manager")
            << int(HandoffCaller::DownloadManager) << "\"C:\\x.mp3\" 1 s:1"_ba
            << "u\nserver=evil:8888"_ba
            << "s:1"_ba << u"The user name holds a line break"_s;
        // The length is given because a plain C string would end at the NUL and leave just "u".
        QTest::newRow("nick with NUL, result list")
            << int(HandoffCaller::ResultList) << "\"C:\\x.mp3\" 1"_ba << QByteArray("u\0v", 3)
            << "s:1"_ba << u"The user name holds a NUL character"_s;
        QTest::newRow("nick, user file browser")
            << int(HandoffCaller::FileBrowser) << "\"C:\\x.mp3\" 1"_ba
            << "u\r\nserver=evil:8888"_ba
            << "s:1"_ba << QString();
    }

    void fieldWithLineBreakIsRefused()
    {
        QFETCH(int, caller);
        QFETCH(QByteArray, fileKey);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, server);
        QFETCH(QString, reason);
        const QString folder = newFolder();
        const QString infoPath = folder + u"/x.mp3.TRW"_s;
        const QByteArray older =
            "[TRW Download]\r\nfilename=\"old\" 1\r\nuser=o\r\nserver=o:1\r\n"_ba;
        // With an older file in place, a refusal that came after opening the file for writing
        // would show as lost or changed content.
        writeFile(infoPath, older);

        const HandoffResult r = handoff().startdownload(HandoffCaller(caller), "x.mp3"_ba, fileKey,
                                                        user, server, folder);
        QVERIFY(!r.infoFileWritten);
        QVERIFY(!r.engineStarted);
        // A box appears exactly when the row names a reason; the file browser's row has none and
        // is refused silently.
        QCOMPARE(r.showMessage, !reason.isEmpty());
        if (r.showMessage) {
            QCOMPARE(r.title, u"Error creating Download-Information File"_s);
            QCOMPARE(
                r.text,
                u"Error while creating the TRW Download info file. 'x.mp3.TRW' \rThis error appears: "_s +
                    reason);
        }
        QCOMPARE(readAll(infoPath), older);
        // Hidden files are listed as well, so a leftover temporary file with a leading dot would
        // be noticed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"x.mp3.TRW"_s});
        QVERIFY(!QFile::exists(m_record));
    }

    // Names from a peer that would put the file outside the download folder, or leave
    // only a hidden ".TRW" behind, are refused before anything is written or started.
    void displayNameCannotLeaveTheFolder_data()
    {
        QTest::addColumn<QByteArray>("displayName");
        QTest::addColumn<QString>("outside"); // where an unchecked name would land
        // The download folder lies directly under the root, so "../escape" would end up as
        // escape.TRW in the root itself.
        QTest::newRow("parent folder") << "../escape"_ba << u"escape.TRW"_s;
        QTest::newRow("sub folder") << "sub/inner"_ba << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void displayNameCannotLeaveTheFolder()
    {
        QFETCH(QByteArray, displayName);
        QFETCH(QString, outside);
        const QString folder = newFolder();
        // The folder "sub" has to exist, or "sub/inner" could fail merely for want of a folder and
        // prove nothing about the check of the name.
        QVERIFY(QDir(folder).mkdir(u"sub"_s));
        const HandoffResult r = handoff().startdownload(HandoffCaller::ResultList, displayName,
                                                        "\"x\" 1"_ba, "u"_ba, "s:1"_ba, folder);
        QVERIFY(!r.infoFileWritten);
        QVERIFY(!r.engineStarted);
        QVERIFY(r.showMessage);
        QCOMPARE(r.title, u"Error creating Download-Information File"_s);
        const QString prefix = u"Error while creating the TRW Download info file. '"_s +
                               QString::fromLatin1(displayName) + u".TRW' \rThis error appears: "_s;
        QVERIFY2(r.text.startsWith(prefix) && r.text.size() > prefix.size(), qPrintable(r.text));
        if (!outside.isEmpty()) QVERIFY(!QFile::exists(m_root.filePath(outside)));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        // QDir lists one level only, so the sub folder needs a look of its own.
        QCOMPARE(QDir(folder + u"/sub"_s).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!QFile::exists(m_record));
    }

    // The engine beside the program wins; PATH is asked only when nothing is beside it.
    void locateEngine_data()
    {
        QTest::addColumn<QString>("beside"); // "", "engine", "not runnable" or "folder"
        QTest::addColumn<bool>("onPath");
        QTest::addColumn<QString>("expected"); // "beside" or "path"
        QTest::newRow("beside and on PATH") << u"engine"_s << true << u"beside"_s;
        QTest::newRow("only on PATH") << QString() << true << u"path"_s;
        // With no engine found at all, the path beside the program is still returned, not an empty
        // string.
        QTest::newRow("nowhere") << QString() << false << u"beside"_s;
        // A file beside the program wins even without the execute right. A start then fails with
        // the system's error instead of quietly using the engine on PATH.
        QTest::newRow("beside but not runnable") << u"not runnable"_s << true << u"beside"_s;
        // A folder can't be an engine, so it doesn't count as found and the search goes on to
        // PATH.
        QTest::newRow("a folder of that name beside") << u"folder"_s << true << u"path"_s;
    }

    void locateEngine()
    {
        QFETCH(QString, beside);
        QFETCH(bool, onPath);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(u"program"_s);
        const QString pathFolder = dir.filePath(u"on path"_s);
        QVERIFY(QDir().mkpath(program) && QDir().mkpath(pathFolder));
        const QString besidePath = program + u"/trwdownload"_s;
        const QString pathEngine = pathFolder + u"/trwdownload"_s;
        const auto runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (beside == u"folder"_s) {
            QVERIFY(QDir().mkpath(besidePath));
        } else if (!beside.isEmpty()) {
            writeFixture(besidePath, "#!/bin/sh\n");
            QVERIFY(QFile::setPermissions(besidePath, beside == u"engine"_s
                                                          ? runnable
                                                          : QFile::ReadOwner | QFile::WriteOwner));
        }
        if (onPath) {
            writeFixture(pathEngine, "#!/bin/sh\n");
            QVERIFY(QFile::setPermissions(pathEngine, runnable));
        }

        const QByteArray savedPath = qgetenv("PATH");
        // The first entry, "empty", is never created, so the search has to pass over a folder that
        // doesn't exist before it reaches the engine.
        qputenv("PATH", QFile::encodeName(dir.filePath(u"empty"_s) + u':' + pathFolder));
        const QString found = DownloadHandoff::locateEngine(program);
        qputenv("PATH", savedPath);
        QCOMPARE(found, expected == u"path"_s ? pathEngine : besidePath);
    }
};

// No window is needed, since error boxes come back only as title and text in the result.
QTEST_GUILESS_MAIN(TstHandoff)
#include "tst_handoff.moc"
