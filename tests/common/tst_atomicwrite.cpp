// SPDX-License-Identifier: GPL-3.0-or-later

// The one writer of the programs' files: whole or not at all, and never over something
// that is not a regular file, even through a link.
#include "common/atomicwrite.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

class tst_AtomicWrite : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void writesWholeFiles()
    {
        const QString path = m_dir.filePath(u"new.ini"_s);
        QCOMPARE(
            writeFileAtomically(path, "first"_ba, QFileDevice::ReadOwner | QFileDevice::WriteOwner),
            QString());
        QCOMPARE(readFile(path), "first"_ba);
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QCOMPARE(writeFileAtomically(path, "second, longer"_ba), QString());
        QCOMPARE(readFile(path), "second, longer"_ba);

        // A link to a regular file (a settings file kept elsewhere) stays a link.
        const QString real = m_dir.filePath(u"real.ini"_s);
        const QString link = m_dir.filePath(u"link.ini"_s);
        QVERIFY(writeFile(real, "old"_ba));
        QVERIFY(QFile::link(real, link));
        QCOMPARE(writeFileAtomically(link, "through the link"_ba), QString());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(real), "through the link"_ba);
    }

    // A folder, a pipe, or a link to a pipe is left exactly as it was.
    void refusesWhatIsNoRegularFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(u"folder"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString fifo = dir.filePath(u"pipe"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString link = dir.filePath(u"pipe-link"_s);
        QVERIFY(QFile::link(fifo, link));
        for (const QString& path : {folder, fifo, link}) {
            QCOMPARE(writeFileAtomically(path, "data"_ba), u"is not a regular file"_s);
        }
        QVERIFY(QFileInfo(folder).isDir());
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{u"pipe"_s, u"pipe-link"_s}));
    }
};

QTEST_GUILESS_MAIN(tst_AtomicWrite)
#include "tst_atomicwrite.moc"
