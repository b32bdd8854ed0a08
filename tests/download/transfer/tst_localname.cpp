// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/transfer/localname.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks how a remote path, given as raw bytes, becomes a local path in a given folder, and which
// bare names count as plain. QTest runs each _data slot first, then calls the slot of the same
// name once per row to compare. The rows keep two rules: what follows the last separator of either
// kind is the name, and a name with nothing usable left is refused with an empty path.
class TstLocalName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localNames_data()
    {
        QTest::addColumn<QByteArray>("remote");
        QTest::addColumn<QString>("path"); // empty: refused

        QTest::newRow("windows path") << R"(C:\My Music\a b.mp3)"_ba << u"/save/a b.mp3"_s;
        // The bar is treated in two ways: song|wav.mp3 becomes song.wav, while a|b.mp3 merely gets
        // an underscore.
        QTest::newRow("disguised extension") << R"(C:\x\song|wav.mp3)"_ba << u"/save/song.wav"_s;
        QTest::newRow("bars replaced") << R"(C:\x\a|b.mp3)"_ba << u"/save/a_b.mp3"_s;
        QTest::newRow("no folder") << "plain.mp3"_ba << u"/save/plain.mp3"_s;
        QTest::newRow("slash cut as well") << R"(C:\x\../../etc/passwd)"_ba << u"/save/passwd"_s;
        QTest::newRow("unix path") << "/home/u/shared/t.ogg"_ba << u"/save/t.ogg"_s;
        QTest::newRow("mixed, slash last") << R"(a/b\c/d.mp3)"_ba << u"/save/d.mp3"_s;
        QTest::newRow("latin-1") << "C:\\\xe9t\xe9.mp3"_ba << u"/save/\u00e9t\u00e9.mp3"_s;
        QTest::newRow("dot dot") << R"(C:\x\..)"_ba << QString();
        QTest::newRow("dot") << R"(C:\x\.)"_ba << QString();
        QTest::newRow("trailing backslash") << R"(C:\x\)"_ba << QString();
        QTest::newRow("trailing slash") << "C:\\x/"_ba << QString();
        QTest::newRow("dot dot after slash") << "a/.."_ba << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        // The explicit length keeps the bytes behind the NUL: 6 for ok.mp3, 1 for the NUL and 5
        // for /../x make 12.
        QTest::newRow("nul cuts") << QByteArray("ok.mp3\0/../x", 12) << u"/save/ok.mp3"_s;
        QTest::newRow("leading nul") << QByteArray("\0abc", 4) << QString();
    }

    void localNames()
    {
        QFETCH(QByteArray, remote);
        QFETCH(QString, path);
        QString error;
        QCOMPARE(localFilePath(u"/save"_s, remote, &error), path);
        // An error text must come exactly when the path is refused.
        QCOMPARE(error.isEmpty(), !path.isEmpty());
        // The same with a folder that already ends with its separator.
        QCOMPARE(localFilePath(u"/save/"_s, remote), path);
    }

    void plainFileNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("simple") << "a.txt"_ba << true;
        QTest::newRow("dots inside") << "a..b"_ba << true;
        QTest::newRow("leading dot") << ".profile"_ba << true;
        QTest::newRow("colon later") << "ab:c"_ba << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("dot") << "."_ba << false;
        QTest::newRow("dot dot") << ".."_ba << false;
        QTest::newRow("slash") << "a/b"_ba << false;
        QTest::newRow("backslash") << "a\\b"_ba << false;
        // A colon is refused as the second character, yet ab:c passes.
        QTest::newRow("drive") << "c:b"_ba << false;
        QTest::newRow("nul") << QByteArray("a\0b", 3) << false;
    }

    void plainFileNames()
    {
        QFETCH(QByteArray, name);
        QTEST(isPlainFileName(name), "plain");
    }
};

QTEST_GUILESS_MAIN(TstLocalName)
#include "tst_localname.moc"
