// SPDX-License-Identifier: GPL-3.0-or-later

// The walk with several server turns at once: the same rows as one server after another,
// each server exactly once, the controls over every running turn, and a flooding server
// that costs the other turns nothing.
#include "client/search/resultbuffer.h"
#include "client/settings/searchoptions.h"
#include "napsimprocess.h"
#include "walkrig.h"

#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// The lines of one server's turns, without the "[row] " that names it: "<STAT>[row] x"
// becomes "<STAT>x".
QByteArrayList linesOf(const Rig& rig, const QByteArray& row)
{
    const QByteArray tag = "[" + row + "] ";
    QByteArrayList found;
    for (const QByteArray& line : rig.lines) {
        const qsizetype close = line.indexOf('>');
        if (close < 0 || !line.mid(close + 1).startsWith(tag)) continue;
        found << line.left(close + 1) + line.mid(close + 1 + tag.size());
    }
    return found;
}

QByteArrayList containing(const QByteArrayList& lines, const QByteArray& text)
{
    QByteArrayList found;
    for (const QByteArray& line : lines)
        if (line.contains(text)) found << line;
    return found;
}

// Every row of the list but its server, by key; and the server that listed each key.
struct ListedRows
{
    QHash<QByteArray, QByteArray> withoutServer;
    QHash<QByteArray, QByteArray> server;
};

ListedRows listed(const ResultListModel& list)
{
    ListedRows rows;
    for (int r = 0; r < list.rowCount(); ++r) {
        QByteArray cells;
        for (int c = 0; c < ResultListModel::ColumnCount; ++c) {
            if (c != ResultListModel::OnServerColumn) cells += list.text(r, c) + '\t';
        }
        rows.withoutServer.insert(list.keyAt(r), cells);
        rows.server.insert(list.keyAt(r), list.text(r, ResultListModel::OnServerColumn));
    }
    return rows;
}

QByteArray napsimFile(const QByteArray& nick, const QByteArray& name, int size)
{
    return "file = " + nick + " | C:\\mp3\\" + name + " | " + QByteArray::number(size) +
           " | 128 | 44100 | 200 | 8 | 6699\n";
}

} // namespace

class TestParallel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameRowsOneAtATimeOrFourAtOnce();
    void everyServerGetsExactlyOneTurn_data();
    void everyServerGetsExactlyOneTurn();
    void stopEndsEveryRunningTurn();
    void nextServerEndsTheTurnThatStartedFirst();
    void pauseAndResumeGiveEachInterruptedServerItsTurnAgain();
    void wordListRunsInEveryTurn();
    void startWhileRunningBeginsAgainWithTheNewCount();
    void floodingServerCostsTheOtherTurnsNothing();
};

// napsim processes, one server listed twice, one unreachable and one silent: the walk of
// four at once lists the same rows as the walk of one at a time, and visits each row of
// the server list once.
void TestParallel::sameRowsOneAtATimeOrFourAtOnce()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray common = napsimFile("sharer", "Harbour Song.mp3", 4000000);
    NapsimProcess a, b, silent, c;
    QVERIFY(a.start(home.path(), QStringLiteral("a"),
                    "login-ack = a@napsim\n" + common + napsimFile("al", "Song A1.mp3", 11) +
                        napsimFile("al", "Song A2.mp3", 12)));
    QVERIFY(b.start(home.path(), QStringLiteral("b"),
                    "login-ack = b@napsim\n" + napsimFile("bo", "Song B.mp3", 21) +
                        napsimFile("bo", "Song B ignored live.mp3", 22)));
    QVERIFY(silent.start(home.path(), QStringLiteral("silent"), "search = silent\n" + common));
    QVERIFY(c.start(home.path(), QStringLiteral("c"),
                    "login-ack = c@napsim\n" + common + napsimFile("cy", "Song C.mp3", 31)));
    const QByteArray gone = deadRow();
    QVERIFY(!gone.isEmpty());
    const QByteArrayList rows{a.address(),      gone,        b.address(),
                              silent.address(), c.address(), b.address()};

    ListedRows expected;
    for (const int servers : {1, 4}) {
        Rig rig;
        rig.driver.setParallel(servers);
        rig.driver.turnTicks = 40; // the silent server's turn outlasts the others' at once
        for (const QByteArray& row : rows)
            rig.add(row);
        QVERIFY(rig.search("song -live"));
        QVERIFY(rig.waitForCompletion());

        const ListedRows got = listed(rig.results);
        QCOMPARE(got.withoutServer.size(), 5);
        if (servers == 1) {
            expected = got;
            // One after another, the first server that has a file lists it.
            QCOMPARE(got.server.value("\"C:\\mp3\\Harbour Song.mp3\" 4000000"), a.address());
            QCOMPARE(rig.linesStartingWith("<STAT>Connecting: ").size(), rows.size());
            continue;
        }
        QCOMPARE(got.withoutServer, expected.withoutServer);
        // At once, whichever answer reached the list first: one of the servers that has it.
        for (auto it = got.server.cbegin(); it != got.server.cend(); ++it) {
            if (it.key().contains("Harbour")) {
                QVERIFY2(it.value() == a.address() || it.value() == c.address(),
                         it.value().constData());
            } else {
                QCOMPARE(it.value(), expected.server.value(it.key()));
            }
        }
        // Each row one turn, its lines named by its server; the silent server's turn ran
        // while the others came and went.
        for (const QByteArray& row : rows) {
            QCOMPARE(linesOf(rig, row).count("<STAT>Connecting: " + row),
                     row == b.address() ? 2 : 1);
        }
        QCOMPARE(rig.driver.turnsEnded(), int(rows.size()));
        const qsizetype timeout = rig.lines.indexOf("<STAT>[" + silent.address() +
                                                    "] Timeout reached. Switching to next Server.");
        QVERIFY(timeout > 0);
        QVERIFY(rig.lines.indexOf("<STAT>[" + c.address() + "] Finished. 2 Files Recieved!") <
                timeout);
        QCOMPARE(rig.linesStartingWith("<STAT>[" + b.address() +
                                       "] Finished. 2 Files Recieved! From this files 1 Files "
                                       "has been ignored")
                     .size(),
                 2);
    }
    // Both walks logged in once per row.
    for (NapsimProcess* server : {&a, &silent, &c})
        QCOMPARE(server->receivedOfType(2).size(), 2);
    QCOMPARE(b.receivedOfType(2).size(), 4);
}

// One letter per server, as in the walk of one at a time: A answers the search, D has
// nothing listening on its port, R refuses the login with an error text, S accepts the
// connection and says nothing, C closes the connection at the login. Three at once.
void TestParallel::everyServerGetsExactlyOneTurn_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::newRow("unreachable in the middle") << QByteArray("ADA");
    QTest::newRow("none reachable") << QByteArray("DDDDD");
    QTest::newRow("more silent servers than turns") << QByteArray("SSSSA");
    QTest::newRow("every way of failing") << QByteArray("DRSCA");
    QTest::newRow("failures after answers") << QByteArray("AAAAACRDS");
}

void TestParallel::everyServerGetsExactlyOneTurn()
{
    QFETCH(QByteArray, pattern);

    std::vector<std::unique_ptr<Server>> live;
    QList<const Server*> serverOf;
    QByteArrayList rows;
    Rig rig;
    rig.driver.setParallel(3);
    for (const char kind : pattern) {
        QByteArray row;
        Server* server = nullptr;
        if (kind == 'D') {
            row = deadRow();
            QVERIFY(!row.isEmpty());
        } else {
            live.push_back(std::make_unique<Server>());
            server = live.back().get();
            QVERIFY(server->listen());
            server->nap.files = {shared("song " + QByteArray::number(live.size()) + ".mp3")};
            row = server->row();
            if (kind == 'R') server->nap.loginRefusal = "Access denied";
            if (kind == 'S' || kind == 'C') {
                NapServer* nap = &server->nap;
                nap->handler = [nap, kind](int connection, int type, const QByteArray&) {
                    if (type == 2 && kind == 'C') nap->closeConnection(connection);
                    return true;
                };
            }
        }
        serverOf << server;
        rows << row;
        rig.add(row);
    }
    QVERIFY(rig.search("song"));
    QVERIFY(rig.waitForCompletion());

    int extraDisconnects = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const char kind = pattern.at(i);
        // A failed connect may report before its turn's start: no "Connected!" then.
        QByteArrayList want{"<STAT>Connecting: " + rows.at(i)};
        if (kind != 'D') want << "<STAT>Connected!";
        if (kind == 'A')
            want << "<STAT>Searching for: song"
                 << "<STAT>Finished. 1 Files Recieved!";
        if (kind == 'D')
            want << "<ERR>"
                 << "<STAT>Disconnected!";
        if (kind == 'R')
            want << "<ERR>Access denied"
                 << "<STAT>Disconnected!";
        if (kind == 'S') want << "<STAT>Timeout reached. Switching to next Server.";
        if (kind == 'S' || kind == 'C') want << "<STAT>Disconnected!";

        // As one at a time: the connector's own wording for a refused connection, and
        // whether it comes before or after the turn's start, are not this walk's.
        QByteArrayList seen;
        const QByteArrayList lines = linesOf(rig, rows.at(i));
        for (int l = 0; l < lines.size(); ++l) {
            const QByteArray& line = lines.at(l);
            const bool foreignError = line.startsWith("<ERR>") && !line.contains("denied");
            if (line == "<STAT>Connected!" && l + 1 < lines.size() &&
                lines.at(l + 1).startsWith("<ERR>") && !lines.at(l + 1).contains("denied"))
                continue;
            seen << (foreignError ? QByteArray("<ERR>") : line);
        }
        // The last server of each turn hears the turn's own disconnect once more.
        if (seen.size() == want.size() + 1 && seen.last() == "<STAT>Disconnected!") {
            seen.removeLast();
            ++extraDisconnects;
        }
        QCOMPARE(seen, want);
        if (const Server* server = serverOf.at(i)) {
            QCOMPARE(server->nap.connectionCount(), 1);
            QCOMPARE(server->searches, kind == 'A' ? 1 : 0);
        }
    }
    QCOMPARE(extraDisconnects, 3);
    QCOMPARE(rig.completions, 1);
    QCOMPARE(rig.driver.turnsEnded(), int(pattern.size()));
    QCOMPARE(rig.driver.serverindex(), int(pattern.size()) + 1);
    QCOMPARE(rig.results.rowCount(), int(pattern.count('A')));
    QVERIFY(rig.linesStartingWith("<STAT>Connecting: ").isEmpty()); // every line named
}

// Stop ends every running turn at once; no further server is taken.
void TestParallel::stopEndsEveryRunningTurn()
{
    Server servers[4];
    Rig rig;
    rig.driver.setParallel(3);
    std::vector<std::unique_ptr<QSignalSpy>> gone;
    for (Server& s : servers) {
        QVERIFY(s.listen());
        s.scripts = {{"result song " + s.row() + ".mp3"}}; // then silence
        gone.push_back(std::make_unique<QSignalSpy>(&s.nap, &NapServer::clientDisconnected));
        rig.add(s);
    }
    QVERIFY(rig.search("song"));
    QTRY_VERIFY_WITH_TIMEOUT(servers[0].searches == 1 && servers[1].searches == 1 &&
                                 servers[2].searches == 1,
                             kWalkTimeoutMs);
    rig.driver.stop();

    QCOMPARE(rig.driver.status1(), QByteArray("Search Stopped!"));
    QVERIFY(!rig.driver.searching());
    for (int i = 0; i < 3; ++i)
        QTRY_COMPARE(gone[size_t(i)]->size(), 1);
    QCOMPARE(servers[3].nap.connectionCount(), 0);
    QVERIFY(rig.linesStartingWith("<STAT>[" + servers[3].row()).isEmpty());
    QCOMPARE(rig.completions, 0);
    QCOMPARE(rig.driver.turnsEnded(), 0);
    QVERIFY(containing(rig.lines, "Finished.").isEmpty());
    QVERIFY(containing(rig.lines, "Timeout").isEmpty());
    QCOMPARE(describe(rig.driver.controls()),
             QByteArray("wordlist:0 start:1 stop:0 next:0 pause:0 method:1 paused:0"));
}

// "Next Server" ends the turn that started first and leaves the others running; the
// freed turn takes the next server.
void TestParallel::nextServerEndsTheTurnThatStartedFirst()
{
    Server servers[3];
    Rig rig;
    rig.driver.setParallel(2);
    rig.driver.turnTicks = 60; // the second server stays quiet long enough to be seen
    for (Server& s : servers) {
        QVERIFY(s.listen());
        s.nap.files = {shared("song " + s.row() + ".mp3")};
        rig.add(s);
    }
    servers[0].scripts = {{}};
    servers[1].scripts = {{}};
    QSignalSpy secondGone(&servers[1].nap, &NapServer::clientDisconnected);

    QVERIFY(rig.search("song"));
    QTRY_VERIFY_WITH_TIMEOUT(servers[0].searches == 1 && servers[1].searches == 1, kWalkTimeoutMs);
    rig.driver.next();
    QTRY_COMPARE(servers[2].searches, 1);
    QCOMPARE(secondGone.size(), 0);
    QVERIFY(rig.waitForCompletion());

    const QByteArrayList first = linesOf(rig, servers[0].row());
    QVERIFY(first.contains("<STAT>Disconnected!"));
    QVERIFY(!first.contains("<STAT>Timeout reached. Switching to next Server."));
    QVERIFY(linesOf(rig, servers[1].row())
                .contains("<STAT>Timeout reached. Switching to next Server."));
    QVERIFY(linesOf(rig, servers[2].row()).contains("<STAT>Finished. 1 Files Recieved!"));
    for (const Server& s : servers)
        QCOMPARE(s.nap.connectionCount(), 1);
    QCOMPARE(rig.results.rowCount(), 1);
}

// Pause ends the running turns and takes no new server; resume gives each interrupted
// server its turn again, the oldest first, before the rest of the list. The progress
// counts the turns that ended.
void TestParallel::pauseAndResumeGiveEachInterruptedServerItsTurnAgain()
{
    Server servers[4];
    Rig rig;
    rig.driver.setParallel(2);
    for (Server& s : servers) {
        QVERIFY(s.listen());
        s.nap.files = {shared("song " + s.row() + ".mp3")};
        rig.add(s);
    }
    // The first two answer only when they are asked again.
    servers[0].scripts = {{"result song early.mp3"}};
    servers[1].scripts = {{}};
    QSignalSpy firstGone(&servers[0].nap, &NapServer::clientDisconnected);
    QSignalSpy secondGone(&servers[1].nap, &NapServer::clientDisconnected);
    QByteArrayList labels;
    QList<int> values;
    QObject::connect(&rig.driver, &SearchDriver::progressChanged,
                     [&](const QByteArray& label, int value, int maximum) {
                         labels << label;
                         values << value;
                         QCOMPARE(maximum, 4);
                     });

    QVERIFY(rig.search("song"));
    QTRY_VERIFY_WITH_TIMEOUT(servers[0].searches == 1 && servers[1].searches == 1 &&
                                 rig.results.rowCount() + rig.buffer.count() == 1,
                             kWalkTimeoutMs);
    rig.driver.pause();

    QCOMPARE(rig.driver.status1(), QByteArray("Search Paused"));
    QVERIFY(rig.driver.searchinpause());
    QVERIFY(!rig.driver.searching());
    QCOMPARE(rig.driver.serverindex(), 1);
    QCOMPARE(rig.results.rowCount(), 1); // the pause moved the buffered result in
    QCOMPARE(rig.driver.turnsEnded(), 0);
    QCOMPARE(describe(rig.driver.controls()),
             QByteArray("wordlist:0 start:1 stop:0 next:0 pause:1 method:1 paused:1"));
    QTRY_COMPARE(firstGone.size(), 1);
    QTRY_COMPARE(secondGone.size(), 1);
    QCOMPARE(servers[2].nap.connectionCount(), 0);
    QCOMPARE(servers[3].nap.connectionCount(), 0);
    const int linesAtPause = int(rig.lines.size());

    rig.driver.pause(); // resume
    QVERIFY(rig.waitForCompletion());

    const QByteArrayList afterResume = rig.lines.mid(linesAtPause);
    QCOMPARE(containing(afterResume, "Connecting: ").mid(0, 2),
             (QByteArrayList{"<STAT>[" + servers[0].row() + "] Connecting: " + servers[0].row(),
                             "<STAT>[" + servers[1].row() + "] Connecting: " + servers[1].row()}));
    QCOMPARE(servers[0].nap.connectionCount(), 2);
    QCOMPARE(servers[1].nap.connectionCount(), 2);
    QCOMPARE(servers[2].nap.connectionCount(), 1);
    QCOMPARE(servers[3].nap.connectionCount(), 1);
    QCOMPARE(servers[0].searches, 2);
    QCOMPARE(servers[1].searches, 2);
    QCOMPARE(rig.results.rowCount(), 5);
    QCOMPARE(rig.driver.status1(), QByteArray("Search Complete!"));
    QCOMPARE(values, (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(labels.first(), QByteArray("0 % ( Server 0 of 4 )"));
    QCOMPARE(labels.last(), QByteArray("100 % ( Server 4 of 4 )"));
}

// Every turn searches every entry of the word list over its one connection.
void TestParallel::wordListRunsInEveryTurn()
{
    Server servers[3];
    Rig rig;
    rig.driver.setParallel(3);
    for (Server& s : servers) {
        QVERIFY(s.listen());
        s.nap.files = sharedFiles({"alpha " + s.row() + ".mp3", "beta " + s.row() + ".mp3"});
        rig.add(s);
    }
    rig.driver.setMethod(SearchOptions::WordlistSearch);
    rig.driver.setWordList({"alpha", "beta"});
    QVERIFY(rig.driver.go());
    QVERIFY(rig.waitForCompletion());

    for (const Server& s : servers) {
        QCOMPARE(s.searchPayloads(),
                 (QByteArrayList{"FILENAME CONTAINS \"alpha\" MAX_RESULTS 100",
                                 "FILENAME CONTAINS \"beta\" MAX_RESULTS 100"}));
        QCOMPARE(s.nap.connectionCount(), 1);
        const QByteArrayList lines = linesOf(rig, s.row());
        QCOMPARE(containing(lines, "Searching for: ").size(), 2);
        QCOMPARE(lines.count("<STAT>Switching to next Word in Wordlist..."), 1);
        QVERIFY(lines.contains("<STAT>Finished. 2 Files Recieved!"));
    }
    QCOMPARE(rig.results.rowCount(), 6);
}

// A server that sends more results than a turn may keep gets what a lone turn gets, and
// its flood takes no room from the other turn: that turn's answer, coming once the flood
// has filled the buffer, is listed, and its turn ends while the flooding one goes on.
void TestParallel::floodingServerCostsTheOtherTurnsNothing()
{
    constexpr int kFlood = int(ResultBuffer::Capacity) + 5000;
    Server flood;
    Server other;
    QVERIFY(flood.listen());
    QVERIFY(other.listen());
    QByteArrayList results;
    for (int i = 0; i < kFlood; ++i)
        results << "result song " + QByteArray::number(i) + ".mp3";
    flood.scripts = {results}; // then silence: the turn ends at its countdown
    Rig rig;
    rig.driver.setParallel(2);
    // The other server waits for the flood to fill the buffer, however long that takes.
    rig.driver.turnTicks = 600;
    rig.add(flood);
    rig.add(other);
    other.nap.handler = [&](int connection, int type, const QByteArray&) {
        if (type != 200) return false;
        auto* poll = new QTimer(&other.nap);
        QObject::connect(poll, &QTimer::timeout, &other.nap, [&, poll, connection] {
            if (rig.buffer.count() < ResultBuffer::Capacity) return;
            poll->deleteLater();
            play(other.nap, connection, {"result song other.mp3", "end"});
        });
        poll->start(2);
        return true;
    };

    QVERIFY(rig.search("song"));
    QVERIFY(rig.waitForCompletion());

    const ListedRows rows = listed(rig.results);
    QCOMPARE(rows.server.value("\"song other.mp3\" 1014"), other.row());
    int fromFlood = 0;
    for (const QByteArray& server : rows.server)
        fromFlood += server == flood.row() ? 1 : 0;
    QCOMPARE(fromFlood, int(ResultBuffer::Capacity));
    const QByteArray otherDone = "<STAT>[" + other.row() + "] Finished. 1 Files Recieved!";
    const QByteArray floodDone =
        "<STAT>[" + flood.row() + "] Timeout reached. Switching to next Server.";
    QVERIFY(rig.lines.contains(otherDone));
    QVERIFY(rig.lines.indexOf(otherDone) < rig.lines.indexOf(floodDone));
    QVERIFY(rig.lines.contains("<STAT>[" + flood.row() + "] Finished. " +
                               QByteArray::number(kFlood) + " Files Recieved!"));
}

// A start while turns run leaves them all, whatever the new count: every server of the
// new walk gets its turn, no connection of the old walk stays open.
void TestParallel::startWhileRunningBeginsAgainWithTheNewCount()
{
    Server servers[3];
    Rig rig;
    std::vector<std::unique_ptr<QSignalSpy>> gone;
    for (Server& s : servers) {
        QVERIFY(s.listen());
        s.scripts = {{}}; // the first walk's search gets no answer
        s.nap.files = {shared("other " + s.row() + ".mp3")};
        gone.push_back(std::make_unique<QSignalSpy>(&s.nap, &NapServer::clientDisconnected));
        rig.add(s);
    }
    rig.driver.setParallel(3);
    QVERIFY(rig.search("song"));
    QTRY_VERIFY_WITH_TIMEOUT(servers[0].searches == 1 && servers[1].searches == 1 &&
                                 servers[2].searches == 1,
                             kWalkTimeoutMs);
    rig.driver.setParallel(1);
    QVERIFY(rig.search("other"));
    QVERIFY(rig.waitForCompletion());

    for (int i = 0; i < 3; ++i) {
        QCOMPARE(servers[i].nap.connectionCount(), 2);
        QCOMPARE(servers[i].searchPayloads().last(),
                 QByteArray("FILENAME CONTAINS \"other\" MAX_RESULTS 100"));
        QTRY_COMPARE(gone[size_t(i)]->size(), 2);
    }
    QCOMPARE(rig.results.rowCount(), 3);
    QCOMPARE(rig.completions, 1);

    // And from one turn to more than there are servers.
    for (Server& s : servers) {
        s.scripts = {};
        s.searches = 0;
    }
    servers[0].scripts = {{}}; // holds the walk of one turn on its server
    rig.driver.setParallel(1);
    QVERIFY(rig.search("song"));
    QTRY_COMPARE(servers[0].searches, 1);
    rig.driver.setParallel(8);
    QVERIFY(rig.search("other"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.completions, 2, kWalkTimeoutMs);
    QCOMPARE(rig.driver.turnsEnded(), 3);
    QCOMPARE(rig.results.rowCount(), 3); // the same files again
    QVERIFY(containing(rig.lines, "Timeout").isEmpty());
    QCOMPARE(servers[0].nap.connectionCount(), 4);
    QCOMPARE(servers[1].nap.connectionCount(), 3);
    QCOMPARE(servers[2].nap.connectionCount(), 3);
}

QTEST_GUILESS_MAIN(TestParallel)
#include "tst_parallel.moc"
