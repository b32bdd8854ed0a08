// SPDX-License-Identifier: GPL-3.0-or-later

// The built `trwdownload --headless` on files shared under names in UTF-8, in
// Windows-1252 and in broken UTF-8: the server and the peer are asked for the very bytes
// the information file holds, and the local file is named with the decoded text.
#include "napserver.h"
#include "sharingpeer.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_EngineNamesE2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesInAnyEncoding_data();
    void namesInAnyEncoding();
};

void tst_EngineNamesE2e::namesInAnyEncoding_data()
{
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<QString>("localName");
    QTest::newRow("UTF-8") << "C:\\MP3\\Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga.mp3"_ba
                           << "J\xC3\xB6rg"_ba << u"Björk – Jóga.mp3"_s;
    QTest::newRow("Windows-1252") << "C:\\MP3\\Bj\xF6rk \x96 J\xF3ga.mp3"_ba
                                  << "J\xF6rg"_ba << u"Björk – Jóga.mp3"_s;
    QTest::newRow("broken UTF-8") << "C:\\MP3\\Bj\xC3\xB6rk \xE2\x80.mp3"_ba
                                  << "x\xC3"_ba << u"BjÃ¶rk â€.mp3"_s;
    // The disguised extension is undone on the bytes, then the name is decoded.
    QTest::newRow("disguised Windows-1252") << "D:\\Caf\xE9|wav.mp3"_ba
                                            << "n"_ba << u"Café.wav"_s;
}

void tst_EngineNamesE2e::namesInAnyEncoding()
{
    QFETCH(QByteArray, remote);
    QFETCH(QByteArray, nick);
    QFETCH(QString, localName);
    const qint64 size = 3000;
    SharingPeer peer;
    peer.patternSize = size;
    QVERIFY(peer.listen());
    NapServer server;
    NapServer::SharedFile file;
    file.nick = nick;
    file.path = remote;
    file.size = size;
    file.dataPort = peer.port();
    server.files << file;
    QVERIFY(server.listen());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(u"home"_s);
    const QString save = dir.filePath(u"save"_s);
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(save));
    QVERIFY(writeFile(QDir(home).filePath(u"TRW.ini"_s),
                      "[CFG]\r\ntname=me\r\ntpass=secret\r\nsavepath=" + save.toUtf8() + "\r\n"));
    const QString info = dir.filePath(u"names.TRW"_s);
    QVERIFY(writeFile(info, "[TRW Download]\r\nfilename=\"" + remote + "\" " +
                                QByteArray::number(size) + "\r\nuser=" + nick +
                                "\r\nserver=127.0.0.1:" + QByteArray::number(server.port()) +
                                "\r\n"));

    QProcess engine;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"C"_s); // the names do not depend on the locale
    engine.setProcessEnvironment(env);
    engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    engine.start(
        qEnvironmentVariable("TRW_DOWNLOAD_BIN"),
        {u"--home"_s, home, u"--time-scale"_s, u"0.01"_s, u"--headless"_s, u'"' + info + u'"'});
    QVERIFY(engine.waitForStarted(5000));
    // The server and the peer answer from this event loop.
    QTRY_VERIFY_WITH_TIMEOUT(engine.state() == QProcess::NotRunning, 60000);
    const QByteArray out = engine.readAllStandardOutput();
    QVERIFY2(engine.exitCode() == 0, out.constData());
    QVERIFY2(out.contains("Download Complete"), out.constData());

    QCOMPARE(server.receivedOfType(203).size(), 1);
    QCOMPARE(server.receivedOfType(203).first().payload, nick + " \"" + remote + '"');
    QCOMPARE(peer.received(1), "GETme \"" + remote + "\" 0");
    // One file, named with the decoded text in UTF-8, holding the peer's bytes.
    QCOMPARE(QDir(save).entryList(QDir::Files), QStringList{localName});
    QCOMPARE(QFile::encodeName(QDir(save).entryList(QDir::Files).first()), localName.toUtf8());
    QCOMPARE(readFile(QDir(save).filePath(localName)).size(), size);
    // Its log is valid UTF-8.
    QCOMPARE(QString::fromUtf8(out).toUtf8(), out);
}

QTEST_GUILESS_MAIN(tst_EngineNamesE2e)
#include "tst_engine_names_e2e.moc"
