// SPDX-License-Identifier: GPL-3.0-or-later

// The built `trw --search` against the demo's two servers as run.sh starts them: the song
// both share shows every user who has it in its Sources column.
#include "napsimprocess.h"
#include "testfiles.h"
#include "trwrun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDemoEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSharedSongCountsItsFourSources();
};

void TestDemoEndToEnd::theSharedSongCountsItsFourSources()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString samples = QStringLiteral(TRW_SAMPLES_DIR);
    // demo1 serves a Wrapster archive by name from its own folder.
    QVERIFY(QFile::copy(samples + "/holiday-pictures.wrp"_L1,
                        home.filePath(QStringLiteral("holiday-pictures.wrp"))));
    NapsimProcess demo1, demo2;
    for (auto [server, name] : {std::pair{&demo1, "demo1"}, std::pair{&demo2, "demo2"}}) {
        QFile config(samples + u'/' + QLatin1StringView(name) + ".cfg"_L1);
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(server->start(home.path(), QLatin1StringView(name), config.readAll()));
    }
    QVERIFY(writeFile(home.filePath(QStringLiteral("TRW.ini")),
                      "[CFG]\r\ntname=demo\r\ntpass=demo\r\n"));
    QVERIFY(writeFile(home.filePath(QStringLiteral("servers.ini")),
                      demo1.address() + "|Demo Net 1\r\n" + demo2.address() + "|Demo Net 2\r\n"));

    const TrwRun run = runTrw(home.path(), {QStringLiteral("--search"), QStringLiteral("song")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArrayList rows = outputLines(run.out);
    QVERIFY(!rows.isEmpty());
    const QByteArrayList header = rows.first().split('\t');
    const qsizetype name = header.indexOf("Filename");
    const qsizetype user = header.indexOf("User");
    const qsizetype sources = header.indexOf("Sources");
    QVERIFY2(name >= 0 && user >= 0 && sources >= 0, rows.first().constData());

    // rockfan and nightowl on the first server, tapedeck (in lower case) and radiokid on
    // the second share "Some Band - Song Title.mp3" of one size; the acoustic take of
    // another size and the other songs are files of their own.
    QByteArrayList songUsers;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QByteArrayList cells = rows.at(i).split('\t');
        QVERIFY2(cells.size() == header.size(), rows.at(i).constData());
        const bool song =
            cells.at(name).compare("Some Band - Song Title.mp3", Qt::CaseInsensitive) == 0;
        if (song) songUsers.append(cells.at(user));
        QCOMPARE(cells.at(sources), song ? "4"_ba : "1"_ba);
    }
    std::sort(songUsers.begin(), songUsers.end());
    QCOMPARE(songUsers, (QByteArrayList{"nightowl", "radiokid", "rockfan", "tapedeck"}));
}

QTEST_GUILESS_MAIN(TestDemoEndToEnd)
#include "tst_e2e_demo.moc"
