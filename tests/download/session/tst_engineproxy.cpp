// SPDX-License-Identifier: GPL-3.0-or-later

// The engine behind a SOCKS5 proxy that wants a login: the user name and password of
// TRW.ini reach the proxy, the server session runs through it, and the password shows in
// no log line.
#include "download/session/enginedisplay.h"
#include "download/session/enginesession.h"
#include "napserver.h"
#include "socksproxy.h"
#include "testfiles.h"
#include "transport/socks5.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class TstEngineProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loginReachesTheProxy();
};

void TstEngineProxy::loginReachesTheProxy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    NapServer server;
    server.downloadMode = NapServer::DownloadMode::Silent;
    QVERIFY(server.listen());
    SocksProxy proxy;
    proxy.loginUser = "proxy user";
    proxy.loginPassword = "pr0xy-secret";
    QVERIFY(proxy.listen());

    const QString save = dir.filePath(QStringLiteral("save"));
    QVERIFY(QDir().mkpath(save));
    writeFixture(dir.filePath(QStringLiteral("TRW.ini")),
                 "[CFG]\nsavepath=" + save.toLocal8Bit() +
                     "\ntname=me\ntpass=pw\nuseproxy=1\nsocksproxy=1\nproxyserver=127.0.0.1\n"
                     "proxyport=" +
                     QByteArray::number(proxy.port()) +
                     "\nsocks5user=proxy user\nsocks5passwd=pr0xy-secret\n");
    const QString info = writeFixture(dir.filePath(QStringLiteral("Song.mp3.TRW")),
                                      "[TRW Download]\r\nfilename=\"C:\\MP3\\Song.mp3\" 5000\r\n"
                                      "user=sharer\r\nserver=127.0.0.1:" +
                                          QByteArray::number(server.port()) + "\r\n");

    EngineSession session;
    session.restartDelayFirst = 20ms;
    session.restartDelayMax = 80ms;
    QByteArrayList lines;
    connect(&session.display(), &EngineDisplay::logLine, this,
            [&lines](const QByteArray& line) { lines << line; });
    session.setAppDir(dir.path());
    session.setCommandLine(QLatin1Char('"') + info + QLatin1Char('"'));
    session.start();

    // The login went through and the proxy relayed the session to the server.
    QTRY_COMPARE_WITH_TIMEOUT(server.receivedOfType(2).size(), 1, 10000);
    QCOMPARE(proxy.loginUserSent(1), QByteArray("proxy user"));
    QCOMPARE(proxy.loginPasswordSent(1), QByteArray("pr0xy-secret"));
    // The peer connector has the same login for a firewalled transfer.
    QCOMPARE(session.tcp()->SocksUser(), QByteArray("proxy user"));
    QCOMPARE(session.tcp()->SocksPassword(), QByteArray("pr0xy-secret"));
    for (const QByteArray& line : std::as_const(lines))
        QVERIFY2(!line.contains("pr0xy-secret"), line.constData());
}

QTEST_GUILESS_MAIN(TstEngineProxy)
#include "tst_engineproxy.moc"
