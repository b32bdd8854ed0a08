// SPDX-License-Identifier: GPL-3.0-or-later

// A search walk behind a SOCKS5 proxy that wants a login, with the servers given by name:
// the login of TRW.ini reaches the proxy, each name goes to the proxy unresolved, and
// every turn (also those of several servers at once) gets its results through it.
#include "client/app/clientcore.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "napserver.h"
#include "socksproxy.h"
#include "testfiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Both data rows expect the same end state, so a walk with one turn at a time and one with two
// turns at once must leave equal traces at the proxy and the servers.
class TstProxySearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walkThroughTheProxy_data();
    void walkThroughTheProxy();
};

void TstProxySearch::walkThroughTheProxy_data()
{
    QTest::addColumn<int>("parallel");
    QTest::newRow("one server after another") << 1;
    QTest::newRow("two at once") << 2;
}

void TstProxySearch::walkThroughTheProxy()
{
    QFETCH(int, parallel);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    NapServer a;
    NapServer b;
    for (NapServer* server : {&a, &b}) {
        NapServer::SharedFile file;
        file.nick = "sharer";
        file.path = "C:\\mp3\\Proxy Song.mp3";
        // The path is the same on both servers, and a result's key is path plus size. Equal sizes
        // would merge the two answers into one row and break the count of 2 below.
        file.size = server == &a ? 1000 : 2000;
        server->files << file;
        QVERIFY(server->listen());
    }
    SocksProxy proxy;
    proxy.loginUser = "puser";
    proxy.loginPassword = "ppass";
    proxy.names.insert("a.napster.test", "127.0.0.1");
    proxy.names.insert("b.napster.test", "127.0.0.1");
    QVERIFY(proxy.listen());
    // Written after listen(), because the port is known only then, and before load(), which needs
    // the file in place.
    writeFixture(home.filePath(QStringLiteral("TRW.ini")),
                 "[CFG]\r\ntname=me\r\ntpass=pw\r\nuseproxy=1\r\nsocksproxy=1\r\n"
                 "proxyserver=127.0.0.1\r\nproxyport=" +
                     QByteArray::number(proxy.port()) +
                     "\r\nsocks5user=puser\r\nsocks5passwd=ppass\r\n[Options]\r\nparallel=" +
                     QByteArray::number(parallel) + "\r\n");
    writeFixture(home.filePath(QStringLiteral("servers.ini")),
                 "a.napster.test:" + QByteArray::number(a.port()) +
                     "|Net\r\nb.napster.test:" + QByteArray::number(b.port()) + "|Net\r\n");

    ClientCore core(home.path());
    core.load();
    core.Apply();
    SearchDriver& driver = core.driver();
    // The spy must exist before start(), or an early signal would be lost and the wait would run
    // out its 15 seconds.
    QSignalSpy complete(&driver, &SearchDriver::searchComplete);
    driver.setSearchText("song");
    QVERIFY(driver.start());
    QVERIFY(complete.wait(15000));

    QCOMPARE(core.results().rowCount(), 2);
    QCOMPARE(proxy.connectionCount(), 2);
    // A set, because two turns at once may reach the proxy in either order.
    QSet<QByteArray> names;
    for (int c = 1; c <= 2; ++c) {
        QCOMPARE(proxy.loginUserSent(c), QByteArray("puser"));
        QCOMPARE(proxy.loginPasswordSent(c), QByteArray("ppass"));
        // Type 3 is a domain name in SOCKS5. Type 1 would be an IPv4 address, meaning the name had
        // been resolved on this side.
        QCOMPARE(proxy.requestedAddressType(c), 3);
        names.insert(proxy.requestedHost(c));
    }
    QCOMPARE(names, (QSet<QByteArray>{"a.napster.test", "b.napster.test"}));
    QCOMPARE(a.receivedOfType(200).size(), 1);
    QCOMPARE(b.receivedOfType(200).size(), 1);
}

QTEST_GUILESS_MAIN(TstProxySearch)
#include "tst_proxysearch.moc"
