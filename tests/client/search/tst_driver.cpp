// SPDX-License-Identifier: GPL-3.0-or-later

// The search walk over real connections: the driver and its protocol client against
// scriptable servers on 127.0.0.1, the message log captured line by line.
#include "client/app/clientcore.h"
#include "walkrig.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

// The log lines that open a turn once the search has gone out, up to the point where the replies
// begin. The number in braces is a place in the row list handed to expand(), so the same template
// works with ports that are known only when the servers listen.
const QByteArrayList kTurnStart = {"<STAT>Connecting: {1}", "<STAT>Connected!",
                                   "<STAT>Searching for: song"};
// The second server answers normally and the walk ends after it, counting the servers
// that answered before the last connection closes.
QByteArrayList secondTurn(int answered)
{
    // The lines show that a turn ended by the end of its results writes no "Disconnected!" when
    // the walk moves on. The one at the very end comes after the answer count and belongs to the
    // walk's own disconnect.
    return {"<STAT>Connecting: {2}",
            "<STAT>Connected!",
            "<STAT>Searching for: song",
            "<STAT>Finished. 1 Files Recieved!",
            "<STAT>" + QByteArray::number(answered) + " of 2 servers answered",
            "<STAT>Disconnected!"};
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot with the suffix _data
// first, to fill the table its partner is run with row by row. Every test builds its own servers
// and its own driver, so none depends on what another left behind. The servers are declared before
// the Rig or core that talks to them; locals are destroyed in reverse order, so the client side
// goes first.
class TestDriver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void turnEndsOnceAndMovesOn_data();
    void turnEndsOnceAndMovesOn();
    void timeoutFiresOnTheTickAfterTheCountdown_data();
    void timeoutFiresOnTheTickAfterTheCountdown();
    void everyServerGetsExactlyOneTurn_data();
    void everyServerGetsExactlyOneTurn();
    void stopEndsTheWalkWhereItIs();
    void pauseAndResumeRevisitTheInterruptedServer();
    void nextServerOnTheLastServerCompletes();
    void unusableRowIsNamedAndSkipped();
    void nextServerTwiceSkipsOneServer();
    void startWhileRunningBeginsAgain();
    void searchPayloadPerServer_data();
    void searchPayloadPerServer();
    void finishedLineCountsPerServer_data();
    void finishedLineCountsPerServer();
    void progressLabelNamesTheServer_data();
    void progressLabelNamesTheServer();
    void controlStatesFollowTheWalk();
    void wordListSearchesEveryEntryOnEveryServer_data();
    void wordListSearchesEveryEntryOnEveryServer();
    void coreCarriesSavedSettingsIntoTheWalk();
    void repeatedLoginAcknowledgementSendsNoSecondSearch();
    void answersBeforeTheFirstWordPassTheGlobalIgnoreWords_data();
    void answersBeforeTheFirstWordPassTheGlobalIgnoreWords();
};

// Server 1 ends its turn in one of the ways a turn can end (or carries on through
// notices); server 2 answers normally. Each must be visited exactly once, with the log
// lines of server 1's turn exactly as listed.
void TestDriver::turnEndsOnceAndMovesOn_data()
{
    // Lines of the message of the day. They reach the client after its search went out, which is
    // why a refusal placed here still follows the "Searching for" line.
    QTest::addColumn<QByteArrayList>("motd");
    QTest::addColumn<bool>("nomotd");
    // An empty script means that the server stays silent after the search, so the turn can end
    // only through something else: a refusal, the timeout or the button.
    QTest::addColumn<QByteArrayList>("script"); // server 1's reply to the search
    QTest::addColumn<bool>("pressNext");        // "Next Server" once the search arrived
    QTest::addColumn<QByteArrayList>("turn");   // server 1's lines after "Searching for"
    // Server 1 answered the search: a result or the end of the results reached us.
    QTest::addColumn<bool>("answered");

    const QByteArrayList none;
    // The text between the two quotes is what the log must show; the words before the first quote
    // and after the second are dropped.
    const QByteArray refusal = "TRW NOT ALLOWED \"clients like yours are not welcome\" bye";

    QTest::newRow("end of results")
        << none << false << QByteArrayList{"result song one.mp3", "end"} << false
        << QByteArrayList{"<STAT>Finished. 1 Files Recieved!"} << true;
    QTest::newRow("server closes") << none << false << QByteArrayList{"close"} << false
                                   << QByteArrayList{"<STAT>Disconnected!"} << false;
    // The result counts the server as having answered and stays in the list, but an error text
    // ends the turn without a "Finished" line. A timeout after a result, further down, does write
    // one.
    QTest::newRow("server error text")
        << none << false << QByteArrayList{"result song one.mp3", "0 you are banned"} << false
        << QByteArrayList{"<ERR>you are banned", "<STAT>Disconnected!"} << true;
    QTest::newRow("refusal with quoted reason")
        << QByteArrayList{"Welcome aboard", refusal} << false << none << false
        << QByteArrayList{"<MoTD>Welcome aboard", "<STAT>clients like yours are not welcome",
                          "<STAT>Disconnected!"}
        << false;
    // The nomotd setting hides the ordinary line "Welcome aboard", yet the refusal beside it still
    // has to be logged and still ends the turn.
    QTest::newRow("refusal shown despite nomotd")
        << QByteArrayList{"Welcome aboard", refusal} << true << none << false
        << QByteArrayList{"<STAT>clients like yours are not welcome", "<STAT>Disconnected!"}
        << false;
    // With no quote there is no reason to cut out, so the status line carries its tag and no text.
    // The turn ends all the same.
    QTest::newRow("refusal without quote")
        << QByteArrayList{"TRW NOT ALLOWED here"} << false << none << false
        << QByteArrayList{"<STAT>", "<STAT>Disconnected!"} << false;
    QTest::newRow("refusal without quote, nomotd")
        << QByteArrayList{"TRW NOT ALLOWED here"} << true << none << false
        << QByteArrayList{"<STAT>", "<STAT>Disconnected!"} << false;
    // An unclosed quote takes everything up to the end of the line as the reason.
    QTest::newRow("refusal with one quote")
        << QByteArrayList{"TRW NOT ALLOWED \"the rest of it"} << false << none << false
        << QByteArrayList{"<STAT>the rest of it", "<STAT>Disconnected!"} << false;
    QTest::newRow("timeout after login")
        << none << false << none << false
        << QByteArrayList{"<STAT>Timeout reached. Switching to next Server.", "<STAT>Disconnected!"}
        << false;
    // On a timeout the count of received files is written after the disconnect, whereas a turn
    // with a proper end of results writes only the count.
    QTest::newRow("timeout after a result")
        << none << false << QByteArrayList{"result song one.mp3"} << false
        << QByteArrayList{"<STAT>Timeout reached. Switching to next Server.", "<STAT>Disconnected!",
                          "<STAT>Finished. 1 Files Recieved!"}
        << true;
    QTest::newRow("next server") << none << false << none << true
                                 << QByteArrayList{"<STAT>Disconnected!"} << false;

    // Notices that must leave the turn alone.
    QTest::newRow("404 then end of results (unparsable search)")
        << none << false << QByteArrayList{"404 invalid search request", "end"} << false
        << QByteArrayList{"<ERR>invalid search request"} << true;
    // Message 214 leaves no line, 621 is logged as a message of the day and 404 as an error. None
    // of them ends the turn or touches the count, so the two results around them give "2 Files".
    QTest::newRow("stats, MOTD and 404 between results")
        << none << false << QByteArrayList{"result song one.mp3",     "214 3 42 17",
                                           "621 maintenance tonight", "404 user bob is not online",
                                           "result song three.mp3",   "end"}
        << false
        << QByteArrayList{"<MoTD>maintenance tonight", "<ERR>user bob is not online",
                          "<STAT>Finished. 2 Files Recieved!"}
        << true;
    // A 404 is no answer: the server is not counted, and the countdown goes on to end the turn. In
    // the row before the last it is the "end" after the 404 that makes the server count.
    QTest::newRow("404 alone, then silence")
        << none << false << QByteArrayList{"404 invalid search request"} << false
        << QByteArrayList{"<ERR>invalid search request",
                          "<STAT>Timeout reached. Switching to next Server.", "<STAT>Disconnected!"}
        << false;
    QTest::newRow("404 and the server closes")
        << none << false << QByteArrayList{"404 shutting down", "close"} << false
        << QByteArrayList{"<ERR>shutting down", "<STAT>Disconnected!"} << false;
}

// Runs one row of the table as a walk over two servers and compares the whole log, not single
// lines, so a doubled, missing or misplaced line in either turn fails the row.
void TestDriver::turnEndsOnceAndMovesOn()
{
    QFETCH(QByteArrayList, motd);
    QFETCH(bool, nomotd);
    QFETCH(QByteArrayList, script);
    QFETCH(bool, pressNext);
    QFETCH(QByteArrayList, turn);
    QFETCH(bool, answered);

    Server first;
    Server second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    first.nap.motdLines = motd;
    // One script answers one search, so this covers the single search that the first server gets.
    // The second server has no script and answers from its file list.
    first.scripts = {script};
    second.nap.files = {shared("song two.mp3")};

    Rig rig;
    rig.driver.setNoMotd(nomotd);
    rig.add(first);
    rig.add(second);
    QVERIFY(rig.search("song"));
    if (pressNext) {
        // The press waits until the server has the search. Pressed earlier, the turn could end
        // before "Searching for: song" is logged, and the expected start of the turn would not
        // match.
        QTRY_COMPARE(first.searches, 1);
        rig.driver.next();
    }
    QVERIFY(rig.waitForCompletion());

    const QByteArrayList rows{first.row(), second.row()};
    // The second server always answers, so the count line reads "2 of 2" when the first one
    // answered too and "1 of 2" otherwise.
    QCOMPARE(rig.lines, expand(kTurnStart + turn + secondTurn(answered ? 2 : 1), rows));
    QCOMPARE(rig.driver.serversAnswered(), answered ? 2 : 1);
    QCOMPARE(rig.driver.serversAsked(), 2);
    // One connection each shows that the end of a turn neither reconnects to the same server nor
    // visits the next one twice, even where a timeout or a button press is followed by a
    // disconnect.
    QCOMPARE(first.nap.connectionCount(), 1);
    QCOMPARE(second.nap.connectionCount(), 1);
    QCOMPARE(second.searches, 1);
    QCOMPARE(rig.completions, 1);
    // The index counts servers from 1 and stands one past the last when the walk is complete: 3
    // for two servers.
    QCOMPARE(rig.driver.serverindex(), 3);
    QVERIFY(!rig.driver.searching());
    QCOMPARE(rig.driver.status1(), QByteArray("Search Complete!"));
    // Whatever server 1 delivered before its turn ended is in the list.
    const int fromFirst =
        int(std::count_if(script.cbegin(), script.cend(),
                          [](const QByteArray& step) { return step.startsWith("result "); }));
    // The extra one is the second server's file. The row with stats and notices between results
    // has two "result" steps, so it expects three rows and "3 Files found!".
    QCOMPARE(rig.results.rowCount(), fromFirst + 1);
    QCOMPARE(rig.driver.status2(), QByteArray::number(fromFirst + 1) + " Files found!");
}

void TestDriver::timeoutFiresOnTheTickAfterTheCountdown_data()
{
    QTest::addColumn<QByteArrayList>("script");
    // The timeout comes on the tick after the countdown has run out, so the number is one more
    // than the countdown: 21 for the 20 ticks allowed after login, 11 for the 10 allowed after a
    // result.
    QTest::addColumn<int>("ticks"); // from the last reset of the countdown to the timeout

    QTest::newRow("after login") << QByteArrayList{} << 21;
    QTest::newRow("after a result") << QByteArrayList{"result song one.mp3"} << 11;
    // Each result sets the countdown anew instead of adding to what is left. The second one
    // therefore gives 11 ticks again, not more.
    QTest::newRow("after the second result")
        << QByteArrayList{"result song one.mp3", "result song two.mp3"} << 11;
}

// Measures the timeout in ticks instead of milliseconds, so a slow machine does not change the
// outcome. The counter goes back to zero at the login and at each result, the same moments at
// which the driver resets its countdown.
void TestDriver::timeoutFiresOnTheTickAfterTheCountdown()
{
    QFETCH(QByteArrayList, script);
    QFETCH(int, ticks);

    Server server;
    QVERIFY(server.listen());
    server.scripts = {script};
    Rig rig;
    rig.add(server);

    TickCounter counter;
    // Stays at -1 if no timeout line is ever logged, a value no row of the table expects.
    int ticksAtTimeout = -1;
    // Connected after the driver's own handlers, so these run once the countdown was set.
    QObject::connect(&rig.client, &trw::NapsterConnected, [&counter] { counter.ticks = 0; });
    QObject::connect(&rig.client, &trw::NapsterSearchRespond, [&counter] { counter.ticks = 0; });
    // The count is taken while the line is being logged. Reading it after the walk would include
    // the ticks that pass until completion.
    QObject::connect(&rig.log, &MessageLog::lineAdded, [&](const MessageLog::Line& line) {
        if (line.text == "<STAT>Timeout reached. Switching to next Server.")
            ticksAtTimeout = counter.ticks;
    });

    QVERIFY(rig.search("song"));
    QVERIFY(rig.waitForCompletion());
    QCOMPARE(ticksAtTimeout, ticks);
    QCOMPARE(rig.linesStartingWith("<STAT>Timeout").size(), 1);
}

// One letter per server: A answers the search, D has nothing listening on its port,
// R refuses the login with an error text, S accepts the connection and says nothing,
// C closes the connection at the login.
void TestDriver::everyServerGetsExactlyOneTurn_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::newRow("unreachable in the middle") << QByteArray("ADA");
    QTest::newRow("two unreachable in a row") << QByteArray("DDA");
    // The walk has to complete even when its last server never connects, because no later turn is
    // there to carry it on.
    QTest::newRow("unreachable last") << QByteArray("AAD");
    QTest::newRow("alternating") << QByteArray("DADAD");
    QTest::newRow("none reachable") << QByteArray("DDDD");
    QTest::newRow("login refused in the middle") << QByteArray("ARA");
    QTest::newRow("login refused twice, then unreachable") << QByteArray("RRD");
    QTest::newRow("silent from the start") << QByteArray("ASA");
    QTest::newRow("closed at login") << QByteArray("CAC");
    // All five kinds in one walk. Only the last server gets as far as the search, so the count
    // line reads "1 of 5 servers answered".
    QTest::newRow("every way of failing") << QByteArray("DRSCA");
}

// Builds the servers and the log they should produce side by side from the pattern, runs one walk
// over them and compares. A server that is skipped or visited twice shows up in the log as well as
// in the connection counts.
void TestDriver::everyServerGetsExactlyOneTurn()
{
    QFETCH(QByteArray, pattern);

    // Held by pointer so that each Server keeps its address while the vector grows. The handlers
    // installed below keep a plain pointer into their server and would dangle if it moved.
    std::vector<std::unique_ptr<Server>> live;
    QByteArrayList rows;
    QByteArrayList expected;
    Rig rig;
    for (int i = 0; i < pattern.size(); ++i) {
        const char kind = pattern.at(i);
        const QByteArray n = QByteArray::number(i + 1);
        // The row itself is not known yet, so the line holds a placeholder, which expand() fills
        // in once all rows are collected.
        expected << "<STAT>Connecting: {" + n + "}";
        QByteArray row;
        if (kind == 'D') {
            row = deadRow();
            QVERIFY(!row.isEmpty());
            // The error text of a failed connection differs between systems, so only the bare tag
            // is expected here. The loop after the walk cuts the logged line down to the same
            // form.
            expected << "<ERR>"
                     << "<STAT>Disconnected!";
        } else {
            live.push_back(std::make_unique<Server>());
            Server& server = *live.back();
            QVERIFY(server.listen());
            server.nap.files = {shared("song " + n + ".mp3")};
            row = server.row();
            expected << "<STAT>Connected!";
            if (kind == 'A') {
                expected << "<STAT>Searching for: song"
                         << "<STAT>Finished. 1 Files Recieved!";
            } else if (kind == 'R') {
                // The refusal comes in place of the login acknowledgement, so no search goes out
                // and no "Searching for" line is expected.
                server.nap.loginRefusal = "Access denied";
                expected << "<ERR>Access denied"
                         << "<STAT>Disconnected!";
            } else if (kind == 'S' || kind == 'C') {
                NapServer* nap = &server.nap;
                // Takes the place of the server's normal replies: returning true marks the message
                // as dealt with, so the login gets no answer. Type 2 is the login message, on
                // which kind C also closes the connection. Both captures are copies, because the
                // handler outlives this pass of the loop and its variables.
                nap->handler = [nap, kind](int connection, int type, const QByteArray&) {
                    if (type == 2 && kind == 'C') nap->closeConnection(connection);
                    return true;
                };
                // A silent server is left through the timeout, while one that closed the
                // connection itself shows only the disconnect that both have in common.
                if (kind == 'S') expected << "<STAT>Timeout reached. Switching to next Server.";
                expected << "<STAT>Disconnected!";
            }
        }
        rows << row;
        rig.add(row);
    }
    // Every server had its turn; only those that got the search counted as answering.
    expected << "<STAT>" + QByteArray::number(pattern.count('A')) + " of " +
                    QByteArray::number(pattern.size()) + " servers answered";
    // For "AAD" the log thus ends with two disconnects, one from the dead server's turn and this
    // one, with the count line "2 of 3 servers answered" between them.
    expected << "<STAT>Disconnected!"; // the walk's own disconnect at the end

    QVERIFY(rig.search("song"));
    QVERIFY(rig.waitForCompletion());

    // The wording of a refused connection is the system's; and whether the connector
    // reports it before or after the turn's start, the start line is then left out.
    QByteArrayList seen;
    // Brings the log into a form that does not depend on the system. For a dead server,
    // "Connected!" followed by an error text of the system becomes the single entry "<ERR>". Lines
    // with "denied" are kept whole, since that wording is the test's own and has to match exactly.
    for (int i = 0; i < rig.lines.size(); ++i) {
        const QByteArray& line = rig.lines.at(i);
        // The bounds test comes first because the last line of the log has no successor to look
        // at.
        const bool nextIsError =
            i + 1 < rig.lines.size() && rig.lines.at(i + 1).startsWith("<ERR>");
        if (line == "<STAT>Connected!" && nextIsError && !rig.lines.at(i + 1).contains("denied"))
            continue;
        seen << (line.startsWith("<ERR>") && !line.contains("denied") ? QByteArray("<ERR>") : line);
    }
    QCOMPARE(seen, expand(expected, rows));
    // Two counters are needed because dead servers have no entry in `live`. For "DADAD", positions
    // 1 and 3 of the pattern are entries 0 and 1 of the vector.
    for (int i = 0, s = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == 'D') continue;
        const Server& server = *live.at(size_t(s++));
        QCOMPARE(server.nap.connectionCount(), 1);
        // Kinds R, S and C never accept the login, so a search reaching one of them would mean
        // that it was sent without an acknowledgement.
        QCOMPARE(server.searches, pattern.at(i) == 'A' ? 1 : 0);
    }
    QCOMPARE(rig.completions, 1);
    QCOMPARE(rig.driver.serverindex(), int(pattern.size()) + 1);
    QCOMPARE(rig.results.rowCount(), int(pattern.count('A')));
}

void TestDriver::stopEndsTheWalkWhereItIs()
{
    Server first;
    Server second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    // The script has no "end", so the turn is still open when the stop comes.
    first.scripts = {{"result song one.mp3"}};
    Rig rig;
    rig.add(first);
    rig.add(second);
    // Created before the walk starts, so that the server's side of the disconnect cannot be
    // missed.
    QSignalSpy gone(&first.nap, &NapServer::clientDisconnected);

    QVERIFY(rig.search("song"));
    QTRY_COMPARE(rig.driver.status1(), QByteArray("Getting search results..."));
    // The checks that follow run without returning to the event loop, so the status, the log line
    // and the flushed result all have to be in place when stop() returns.
    rig.driver.stop();
    QCOMPARE(rig.driver.status1(), QByteArray("Search Stopped!"));
    QVERIFY(!rig.driver.searching());
    QCOMPARE(rig.lines.last(), QByteArray("<STAT>Disconnected!"));
    // The stop flushed what had come in.
    QCOMPARE(rig.results.rowCount(), 1);
    // This wait lets the event loop run until the server has seen the disconnect. A walk that
    // wrongly carried on would get its chance here, which gives the checks below their meaning: no
    // second "Connecting" line and no connection to the second server.
    QVERIFY(gone.wait(kWalkTimeoutMs));

    QCOMPARE(rig.linesStartingWith("<STAT>Connecting: "),
             QByteArrayList{"<STAT>Connecting: " + first.row()});
    QVERIFY(rig.linesStartingWith("<STAT>Finished.").isEmpty());
    QCOMPARE(second.nap.connectionCount(), 0);
    QCOMPARE(rig.completions, 0);
    // After a stop the controls are those of a driver that never ran: start and the method choice
    // are free again, and pause is off because there is nothing to resume.
    QCOMPARE(describe(rig.driver.controls()),
             QByteArray("wordlist:0 start:1 stop:0 next:0 pause:0 method:1 paused:0"));
}

void TestDriver::pauseAndResumeRevisitTheInterruptedServer()
{
    Server servers[3];
    Rig rig;
    for (Server& s : servers) {
        QVERIFY(s.listen());
        // The server's own row goes into the file name so that the three servers share different
        // files.
        s.nap.files = {shared("song " + s.row() + ".mp3")};
        rig.add(s);
    }
    // The third server delivers one result and then keeps quiet until it is asked again.
    servers[2].scripts = {{"result song early.mp3"}};

    QVERIFY(rig.search("song"));
    // Paused once the third server's result has reached the driver.
    QTRY_VERIFY_WITH_TIMEOUT(rig.driver.serverindex() == 3 &&
                                 rig.driver.status1() == "Getting search results...",
                             kWalkTimeoutMs);
    // The result has reached the driver but is still in its buffer, so the list holds only what
    // the earlier turns delivered.
    const int before = rig.results.rowCount();
    rig.driver.pause();

    QCOMPARE(rig.driver.status1(), QByteArray("Search Paused"));
    QVERIFY(!rig.driver.searching());
    QVERIFY(rig.driver.searchinpause());
    QCOMPARE(rig.driver.serverindex(), 3);
    QCOMPARE(rig.lines.last(), QByteArray("<STAT>Disconnected!"));
    QCOMPARE(rig.results.rowCount(), before + 1); // the pause moved the buffered result in
    QCOMPARE(describe(rig.driver.controls()),
             QByteArray("wordlist:0 start:1 stop:0 next:0 pause:1 method:1 paused:1"));
    QCOMPARE(rig.completions, 0);

    // The same call pauses and resumes. No event loop runs between it and the check of the last
    // two log lines, so both must be written before it returns.
    rig.driver.pause(); // resume
    QVERIFY(!rig.driver.searchinpause());
    QCOMPARE(rig.lines.mid(rig.lines.size() - 2),
             (QByteArrayList{"<STAT>Connecting: " + servers[2].row(), "<STAT>Connected!"}));
    QVERIFY(rig.waitForCompletion());

    QCOMPARE(servers[0].nap.connectionCount(), 1);
    QCOMPARE(servers[1].nap.connectionCount(), 1);
    // The interrupted server is asked again from the start, over a new connection and with a
    // second search. The two servers before it keep their single connection, since a resume does
    // not restart the walk.
    QCOMPARE(servers[2].nap.connectionCount(), 2);
    QCOMPARE(servers[2].searches, 2);
    QCOMPARE(rig.linesStartingWith("<STAT>Connecting: "),
             expand({"<STAT>Connecting: {1}", "<STAT>Connecting: {2}", "<STAT>Connecting: {3}",
                     "<STAT>Connecting: {3}"},
                    {servers[0].row(), servers[1].row(), servers[2].row()}));
    // One file from each of the first two servers, the early result from before the pause, and the
    // file the third server finds on the repeated search, its script being used up. Results from
    // before a pause are kept.
    QCOMPARE(rig.results.rowCount(), 4);
    QCOMPARE(rig.driver.status1(), QByteArray("Search Complete!"));
}

void TestDriver::nextServerOnTheLastServerCompletes()
{
    Server server;
    QVERIFY(server.listen());
    // One empty script: the search is taken and gets no reply, which keeps the turn open until the
    // button is pressed.
    server.scripts = {{}};
    Rig rig;
    rig.add(server);

    // Not searching: it only reports completion.
    rig.driver.next();
    QCOMPARE(rig.driver.status1(), QByteArray("Search Complete!"));
    QCOMPARE(rig.driver.status2(), QByteArray("0 Files found!"));
    QCOMPARE(server.nap.connectionCount(), 0);

    QVERIFY(rig.search("song"));
    QTRY_COMPARE(server.searches, 1);
    QCOMPARE(rig.driver.status1(), "Searching: " + server.row());
    rig.driver.next();
    QVERIFY(rig.waitForCompletion());
    QCOMPARE(rig.driver.status1(), QByteArray("Search Complete!"));
    QCOMPARE(rig.completions, 1);
    QCOMPARE(server.nap.connectionCount(), 1);
    // Shows that it was the press that completed the walk and not the countdown, which would have
    // ended the silent server's turn a little later.
    QVERIFY(rig.linesStartingWith("<STAT>Timeout").isEmpty());
}

// A row that is no address fails at once; the log names the row and what is wrong with
// it rather than the connector's "Type mismatch", and the walk goes on.
void TestDriver::unusableRowIsNamedAndSkipped()
{
    Server server;
    QVERIFY(server.listen());
    server.nap.files = {shared("song one.mp3")};
    Rig rig;
    // The port holds a letter, so no connection can be tried. The walk must still start, although
    // the unusable row is the first one.
    rig.add("127.0.0.1:88x8");
    rig.add(server);
    QVERIFY(rig.search("song"));
    QVERIFY(rig.waitForCompletion());
    QCOMPARE(server.searches, 1);
    QCOMPARE(rig.results.rowCount(), 1);
    // The error gives the row's place in the list, counted from 1, and quotes both the faulty part
    // and the row as entered.
    QCOMPARE(rig.linesStartingWith("<ERR>"),
             QByteArrayList{"<ERR>Server 1 of the server list: the port \"88x8\" of "
                            "\"127.0.0.1:88x8\" is not a number"});
}

// A second press before the next server is reached must not cost that server its turn.
void TestDriver::nextServerTwiceSkipsOneServer()
{
    Server servers[3];
    Rig rig;
    for (Server& s : servers) {
        QVERIFY(s.listen());
        s.nap.files = {shared("song " + s.row() + ".mp3")};
        rig.add(s);
    }
    servers[0].scripts = {{}};

    QVERIFY(rig.search("song"));
    QTRY_COMPARE(servers[0].searches, 1);
    rig.driver.next();
    // No event loop runs between the two presses, so the second one arrives while the driver is
    // still on its way to the next server. If it counted as a skip of its own, the second server
    // would get no search and only one "Finished" line would remain.
    rig.driver.next();
    QVERIFY(rig.waitForCompletion());

    QCOMPARE(servers[1].nap.connectionCount(), 1);
    QCOMPARE(servers[1].searches, 1);
    QCOMPARE(servers[2].searches, 1);
    QCOMPARE(
        rig.linesStartingWith("<STAT>Finished."),
        (QByteArrayList{"<STAT>Finished. 1 Files Recieved!", "<STAT>Finished. 1 Files Recieved!"}));
    QCOMPARE(rig.results.rowCount(), 2);
}

void TestDriver::startWhileRunningBeginsAgain()
{
    Server first;
    Server second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    // The script serves the first walk's search only. The search of the second walk finds it used
    // up and is answered from the file list.
    first.scripts = {{"result song one.mp3"}}; // then silence: the first walk is still on it
    first.nap.files = {shared("other one.mp3")};
    // The file "song two.mp3" fits only the abandoned search. Were the old text sent to this
    // server, its payload would differ from the one expected below.
    second.nap.files = {shared("other two.mp3"), shared("song two.mp3")};
    Rig rig;
    rig.add(first);
    rig.add(second);

    QVERIFY(rig.search("song"));
    QTRY_COMPARE(rig.driver.status1(), QByteArray("Getting search results..."));
    // Starting again does not wait for the running walk to end. The index is back at 1 as soon as
    // the call returns.
    QVERIFY(rig.search("other"));
    QCOMPARE(rig.driver.serverindex(), 1);
    QVERIFY(rig.waitForCompletion());

    QCOMPARE(first.nap.connectionCount(), 2);
    QCOMPARE(first.searchPayloads(),
             (QByteArrayList{"FILENAME CONTAINS \"song\" MAX_RESULTS 100",
                             "FILENAME CONTAINS \"other\" MAX_RESULTS 100"}));
    QCOMPARE(second.searchPayloads(),
             QByteArrayList{"FILENAME CONTAINS \"other\" MAX_RESULTS 100"});
    // The abandoned walk does not report completion, so anyone waiting for the signal hears it
    // once, for the walk that ran to its end.
    QCOMPARE(rig.completions, 1);
    QVERIFY(rig.linesStartingWith("<STAT>Timeout").isEmpty());
    // The new walk counts only its own answers; the first walk's result is still listed.
    QCOMPARE(
        rig.linesStartingWith("<STAT>Finished."),
        (QByteArrayList{"<STAT>Finished. 1 Files Recieved!", "<STAT>Finished. 1 Files Recieved!"}));
    // One result from the abandoned walk and one from each server for the new text. Starting again
    // does not clear the list.
    QCOMPARE(rig.results.rowCount(), 3);
}

void TestDriver::searchPayloadPerServer_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("method");
    // maxresult, compare1, speed, compare2, br, compare3, fre
    QTest::addColumn<QList<int>>("options");
    QTest::addColumn<QByteArray>("payload");

    // These numbers are positions in lists of choices, not the values sent: position 6 of the
    // first gives 100 results, 0 gives 10, 13 gives 1000 and 16 gives 4000. A comparison at 0
    // leaves its clause out.
    const QList<int> plain{6, 0, 0, 0, 0, 0, 0};
    QTest::newRow("ignore words split off")
        << QByteArray("love -live") << 0 << plain
        << QByteArray("FILENAME CONTAINS \"love\" MAX_RESULTS 100");
    QTest::newRow("five characters split")
        << QByteArray("ab -c") << 0 << plain
        << QByteArray("FILENAME CONTAINS \"ab\" MAX_RESULTS 100");
    // The pair of rows marks the limit: ignore words are split off from five characters on. "ab
    // -c" has five and loses its "-c", while "a -b" has four and goes out with the dash in it.
    QTest::newRow("four characters sent whole")
        << QByteArray("a -b") << 0 << plain
        << QByteArray("FILENAME CONTAINS \"a -b\" MAX_RESULTS 100");
    QTest::newRow("dash followed by blank")
        << QByteArray("love - live") << 0 << plain
        << QByteArray("FILENAME CONTAINS \"love - live\" MAX_RESULTS 100");
    // Everything from the first dash on is taken as ignore words, so neither "three" nor "four"
    // reaches the server.
    QTest::newRow("first dash splits")
        << QByteArray("one two -three -four") << 0 << plain
        << QByteArray("FILENAME CONTAINS \"one two\" MAX_RESULTS 100");
    // The speed sent is one less than its position, so 8 becomes 7 and, in the next row, 1 becomes
    // 0. Bitrates are looked up instead: position 5 stands for 128.
    QTest::newRow("speed and bitrate")
        << QByteArray("two words") << 0 << QList<int>{6, 1, 8, 1, 5, 0, 0}
        << QByteArray("FILENAME CONTAINS \"two words\" MAX_RESULTS 100 LINESPEED \"AT LEAST\" 7 "
                      "BITRATE \"AT LEAST\" \"128\"");
    QTest::newRow("every clause")
        << QByteArray("song") << 0 << QList<int>{16, 3, 1, 2, 14, 3, 9}
        << QByteArray("FILENAME CONTAINS \"song\" MAX_RESULTS 4000 LINESPEED \"EQUAL TO\" 0 "
                      "BITRATE \"AT BEST\" \"20\" FREQ \"EQUAL TO\" \"8000\"");
    // A clause needs both its comparison and its value. Here speed and frequency have only the
    // comparison and bitrate has only the value, so just the result limit is sent.
    QTest::newRow("half-set options give no clause")
        << QByteArray("song") << 0 << QList<int>{0, 1, 0, 0, 5, 2, 0}
        << QByteArray("FILENAME CONTAINS \"song\" MAX_RESULTS 10");
    QTest::newRow("frequency only")
        << QByteArray("song") << 0 << QList<int>{13, 0, 0, 0, 0, 1, 2}
        << QByteArray("FILENAME CONTAINS \"song\" MAX_RESULTS 1000 FREQ \"AT LEAST\" \"44100\"");
    QTest::newRow("wrapster presets")
        << QByteArray("abc") << 2 << plain
        << QByteArray("FILENAME CONTAINS \"abc\" MAX_RESULTS 100 "
                      "BITRATE \"EQUAL TO\" \"32\" FREQ \"EQUAL TO\" \"32000\"");
    // The picked speed still goes out, as "AT BEST" 8 from position 9. Bitrate and frequency are
    // fixed by the method, and the choices made for them are ignored.
    QTest::newRow("wrapster keeps its presets over picked options")
        << QByteArray("abc") << 2 << QList<int>{6, 2, 9, 1, 1, 1, 1}
        << QByteArray("FILENAME CONTAINS \"abc\" MAX_RESULTS 100 LINESPEED \"AT BEST\" 8 "
                      "BITRATE \"EQUAL TO\" \"32\" FREQ \"EQUAL TO\" \"32000\"");
    // Splitting off ignore words works for this method as it does for the free search: "-cam" is
    // not sent.
    QTest::newRow("video presets")
        << QByteArray("clip -cam") << 3 << plain
        << QByteArray("FILENAME CONTAINS \"clip\" MAX_RESULTS 100 "
                      "BITRATE \"EQUAL TO\" \"24\" FREQ \"EQUAL TO\" \"16000\"");
}

void TestDriver::searchPayloadPerServer()
{
    QFETCH(QByteArray, text);
    QFETCH(int, method);
    QFETCH(QList<int>, options);
    QFETCH(QByteArray, payload);
    // The options are taken by position below, so a table row with too few entries has to stop
    // here before it is read past its end.
    QCOMPARE(options.size(), 7);

    Server first;
    Server second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    Rig rig;
    rig.add(first);
    rig.add(second);
    rig.driver.setSearchText(text);
    rig.driver.setMethod(method);
    rig.driver.setOptions(
        {options[0], options[1], options[2], options[3], options[4], options[5], options[6]});
    QVERIFY(rig.driver.start());
    QVERIFY(rig.waitForCompletion());

    // Comparing whole lists also checks the number of searches: each server gets the payload
    // exactly once.
    QCOMPARE(first.searchPayloads(), QByteArrayList{payload});
    QCOMPARE(second.searchPayloads(), QByteArrayList{payload});
}

// Each server's results, and the ignore test's verdicts, are counted for that server only.
void TestDriver::finishedLineCountsPerServer_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("glignoreword");
    QTest::addColumn<QByteArrayList>("firstFiles");
    QTest::addColumn<QByteArrayList>("secondFiles");
    QTest::addColumn<QByteArrayList>("finished");
    QTest::addColumn<int>("rows");

    // Ten names without the ignore word and two with it, once in small and once in capital
    // letters. All twelve contain "love" and are received; both spellings of "live" must be
    // ignored, which leaves ten rows.
    QByteArrayList twelve;
    for (int i = 1; i <= 10; ++i)
        twelve << "love " + QByteArray::number(i) + ".mp3";
    twelve << "love live 1.mp3"
           << "Love LIVE 2.mp3";

    QTest::newRow("12 received, 2 ignored")
        << QByteArray("love -live") << QByteArray() << twelve << QByteArrayList{}
        << QByteArrayList{"<STAT>Finished. 12 Files Recieved! From this files 2 Files has been "
                          "ignored"}
        << 10;
    QTest::newRow("global ignore words")
        << QByteArray("love") << QByteArray("demo") << QByteArrayList{"love a.mp3", "love demo.mp3"}
        << QByteArrayList{"love b.mp3"}
        << QByteArrayList{"<STAT>Finished. 2 Files Recieved! From this files 1 Files has been "
                          "ignored",
                          "<STAT>Finished. 1 Files Recieved!"}
        << 2;
    // The first server sends three files, of which the search's own word drops one and the global
    // word another. The second server's only file is dropped too, and its line starts again at 1
    // instead of adding to the first server's counts.
    QTest::newRow("own and global ignore words")
        << QByteArray("love -live") << QByteArray("demo")
        << QByteArrayList{"love a.mp3", "love live.mp3", "love demo.mp3"}
        << QByteArrayList{"love live b.mp3"}
        << QByteArrayList{"<STAT>Finished. 3 Files Recieved! From this files 2 Files has been "
                          "ignored",
                          "<STAT>Finished. 1 Files Recieved! From this files 1 Files has been "
                          "ignored"}
        << 1;
    // A server that delivers nothing ends its turn without a "Finished" line, so the list holds
    // one entry for two servers.
    QTest::newRow("nothing from a server, no line")
        << QByteArray("love") << QByteArray() << QByteArrayList{}
        << QByteArrayList{"love b.mp3", "love c.mp3"}
        << QByteArrayList{"<STAT>Finished. 2 Files Recieved!"} << 2;
}

void TestDriver::finishedLineCountsPerServer()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, glignoreword);
    QFETCH(QByteArrayList, firstFiles);
    QFETCH(QByteArrayList, secondFiles);
    QFETCH(QByteArrayList, finished);
    QFETCH(int, rows);

    Server first;
    Server second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    first.nap.files = sharedFiles(firstFiles);
    second.nap.files = sharedFiles(secondFiles);
    Rig rig;
    rig.driver.setGlobalIgnore(glignoreword);
    rig.add(first);
    rig.add(second);
    QVERIFY(rig.search(text));
    QVERIFY(rig.waitForCompletion());

    // The lines give what was received, ignored files included, while the result list holds only
    // what passed the ignore test. That is why both are checked.
    QCOMPARE(rig.linesStartingWith("<STAT>Finished."), finished);
    QCOMPARE(rig.results.rowCount(), rows);
    QCOMPARE(rig.driver.status2(), QByteArray::number(rows) + " Files found!");
}

void TestDriver::progressLabelNamesTheServer_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArrayList>("labels");
    QTest::newRow("one") << 1 << QByteArrayList{"100 % ( Server 1 of 1 )"};
    // The percentage is cut off, not rounded: server 2 of 3 is 200 / 3 and shows as 66. With
    // twelve servers the fifth shows 41, from 500 / 12.
    QTest::newRow("three") << 3
                           << QByteArrayList{"33 % ( Server 1 of 3 )", "66 % ( Server 2 of 3 )",
                                             "100 % ( Server 3 of 3 )"};
    QByteArrayList twelve;
    // The label is built before it is appended, so size() + 1 is the number of the server it
    // names: "8" goes with server 1 and "100" with server 12.
    for (const char* percent :
         {"8", "16", "25", "33", "41", "50", "58", "66", "75", "83", "91", "100"})
        twelve << QByteArray(percent) + " % ( Server " + QByteArray::number(twelve.size() + 1) +
                      " of 12 )";
    QTest::newRow("twelve") << 12 << twelve;
}

void TestDriver::progressLabelNamesTheServer()
{
    QFETCH(int, count);
    QFETCH(QByteArrayList, labels);

    // One server listed several times is visited once per row.
    Server server;
    QVERIFY(server.listen());
    server.nap.files = {shared("song.mp3")};
    Rig rig;
    for (int i = 0; i < count; ++i)
        rig.add(server);
    QByteArrayList seen;
    QList<int> values;
    // The values are only collected here and compared after the walk, so that a label sent twice,
    // left out or out of order fails the test as well as a wrong one.
    QObject::connect(&rig.driver, &SearchDriver::progressChanged,
                     [&](const QByteArray& label, int value, int maximum) {
                         seen << label;
                         values << value;
                         QCOMPARE(maximum, count);
                     });
    QVERIFY(rig.search("song"));
    QVERIFY(rig.waitForCompletion());

    QCOMPARE(seen, labels);
    QList<int> expectedValues;
    for (int i = 1; i <= count; ++i)
        expectedValues << i;
    QCOMPARE(values, expectedValues);
    // Identical rows are not merged: each one has a turn and a connection of its own.
    QCOMPARE(server.nap.connectionCount(), count);
}

// The window mirrors the controls only on controlsChanged, so every state the walk passes
// through must be announced as well as reported.
void TestDriver::controlStatesFollowTheWalk()
{
    Server server;
    QVERIFY(server.listen());
    // Two empty scripts, because the resume after the pause sends a second search, and that one
    // must stay unanswered too for the turn to remain open.
    server.scripts = {{}, {}};
    Rig rig;
    rig.add(server);
    // Stands in for the window: after this first reading it changes only when the signal arrives.
    SearchControls shown = rig.driver.controls();
    QObject::connect(&rig.driver, &SearchDriver::controlsChanged,
                     [&] { shown = rig.driver.controls(); });
    // Compares the driver's present state and the copy made at the last signal with the same text.
    // A state that changes without an announcement passes the first comparison and fails the
    // second.
    const auto check = [&](const char* expected) {
        QCOMPARE(describe(rig.driver.controls()), QByteArray(expected));
        QCOMPARE(describe(shown), QByteArray(expected));
    };

    check("wordlist:0 start:1 stop:0 next:0 pause:0 method:1 paused:0");
    rig.driver.setMethod(1); // the word list owns the box
    check("wordlist:1 start:0 stop:0 next:0 pause:0 method:1 paused:0");
    rig.driver.setMethod(0);
    check("wordlist:0 start:1 stop:0 next:0 pause:0 method:1 paused:0");

    QVERIFY(rig.search("song"));
    // Start stays available during a walk, because pressing it begins again. The method cannot be
    // changed until the walk pauses or ends.
    check("wordlist:0 start:1 stop:1 next:1 pause:1 method:0 paused:0");
    QTRY_COMPARE(server.searches, 1);
    rig.driver.pause();
    // While paused, the pause button remains usable because it also resumes. Stop and next are
    // off, since no turn is running.
    check("wordlist:0 start:1 stop:0 next:0 pause:1 method:1 paused:1");
    rig.driver.pause();
    check("wordlist:0 start:1 stop:1 next:1 pause:1 method:0 paused:0");
    QTRY_COMPARE(server.searches, 2);
    rig.driver.next();
    QVERIFY(rig.waitForCompletion());
    check("wordlist:0 start:1 stop:0 next:0 pause:0 method:1 paused:0");
}

void TestDriver::wordListSearchesEveryEntryOnEveryServer_data()
{
    // server 1's reply to its second entry; the second server always answers everything.
    QTest::addColumn<QByteArrayList>("secondEntry");
    QTest::addColumn<QByteArrayList>("firstTurn"); // server 1's lines after its second search

    // The count runs over both entries of a server and is logged once, at the end of its turn: one
    // result for "alpha" and two for "beta". The file "beta x.mp3" meets the entry's own ignore
    // word.
    QTest::newRow("both entries answered")
        << QByteArrayList{"result beta one.mp3", "result beta x.mp3", "end"}
        << QByteArrayList{"<STAT>Finished. 3 Files Recieved! From this files 1 Files has been "
                          "ignored"};
    // A turn lost during the second entry still reports the one file of the first. The server is
    // not asked again for the entry it failed on.
    QTest::newRow("timeout in the second entry")
        << QByteArrayList{}
        << QByteArrayList{"<STAT>Timeout reached. Switching to next Server.", "<STAT>Disconnected!",
                          "<STAT>Finished. 1 Files Recieved!"};
    QTest::newRow("server closes in the second entry")
        << QByteArrayList{"close"}
        << QByteArrayList{"<STAT>Disconnected!", "<STAT>Finished. 1 Files Recieved!"};
    // The 404 only adds its line. The "end" after it finishes the entry, and as that was the last
    // one the turn ends without a disconnect line.
    QTest::newRow("second entry unparsable")
        << QByteArrayList{"404 invalid search request", "end"}
        << QByteArrayList{"<ERR>invalid search request", "<STAT>Finished. 1 Files Recieved!"};
}

void TestDriver::wordListSearchesEveryEntryOnEveryServer()
{
    QFETCH(QByteArrayList, secondEntry);
    QFETCH(QByteArrayList, firstTurn);

    Server first;
    Server second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    // The scripts are used up in the order of the searches, the first for "alpha" and the second
    // for "beta".
    first.scripts = {{"result alpha one.mp3", "end"}, secondEntry};
    second.nap.files = sharedFiles({"alpha two.mp3", "beta two.mp3"});
    Rig rig;
    rig.add(first);
    rig.add(second);
    rig.driver.setMethod(1);
    rig.driver.setWordList({"alpha", "beta -x"});
    QVERIFY(rig.driver.go());
    // Checked before any reply can have come in: go() itself sets the first entry as the current
    // word and puts it into the text box in this wrapping.
    QCOMPARE(rig.driver.form().searchText, QByteArray("Wordlist: < alpha >"));
    QCOMPARE(rig.driver.nextword(), QByteArray("beta -x"));
    QVERIFY(rig.waitForCompletion());

    const QByteArrayList firstEntries = {
        "<STAT>Connecting: {1}", "<STAT>Connected!", "<STAT>Searching for: alpha",
        "<STAT>Switching to next Word in Wordlist...", "<STAT>Searching for: beta"};
    // The first entry is answered in every row of the table, so both servers count as having
    // answered however the first server's second entry goes.
    const QByteArrayList secondTurn = {
        "<STAT>Connecting: {2}",         "<STAT>Connected!",
        "<STAT>Searching for: alpha",    "<STAT>Switching to next Word in Wordlist...",
        "<STAT>Searching for: beta",     "<STAT>Finished. 2 Files Recieved!",
        "<STAT>2 of 2 servers answered", "<STAT>Disconnected!"};
    QCOMPARE(rig.lines, expand(firstEntries + firstTurn + secondTurn, {first.row(), second.row()}));

    // Both entries went over the one connection of each server.
    const QByteArrayList payloads = {"FILENAME CONTAINS \"alpha\" MAX_RESULTS 100",
                                     "FILENAME CONTAINS \"beta\" MAX_RESULTS 100"};
    // The payload for "beta -x" holds only "beta": each entry of the list is split like a text
    // typed into the box, and its ignore word is applied to the results on this side.
    QCOMPARE(first.searchPayloads(), payloads);
    QCOMPARE(second.searchPayloads(), payloads);
    QCOMPARE(first.nap.connectionCount(), 1);
    QCOMPARE(second.nap.connectionCount(), 1);
    QCOMPARE(rig.completions, 1);
    QCOMPARE(rig.driver.curword(), QByteArray("beta -x"));
    QCOMPARE(rig.driver.nextword(), QByteArray());
}

// The search client's core reads "TRW.ini" and "servers.ini" into the driver and the
// protocol client; a walk started on it uses the saved account, options, global ignore
// words and the nomotd box, and takes the text into the search history.
void TestDriver::coreCarriesSavedSettingsIntoTheWalk()
{
    Server server;
    QVERIFY(server.listen());
    server.nap.motdLines = {"Welcome aboard"};
    server.nap.files = sharedFiles({"love a.mp3", "love demo.mp3"});

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Returns false when the file cannot be opened or is written only in part. The file object is
    // gone when the lambda returns, so the bytes are on disk before the core loads them.
    const auto write = [&home](const char* name, const QByteArray& bytes) {
        QFile file(home.filePath(QLatin1String(name)));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // The options are stored as positions, just as the driver takes them: 13 gives 1000 results,
    // speed 8 is sent as 7 and br 5 as 128. The payload check below rests on these.
    QVERIFY(write("TRW.ini", "[CFG]\r\ntname=tester\r\ntpass=secret\r\nglobalignore=demo\r\n"
                             "nomotd=1\r\n[Options]\r\nmaxresult=13\r\ncompare1=1\r\nspeed=8\r\n"
                             "compare2=1\r\nbr=5\r\n"));
    QVERIFY(write("servers.ini", server.row() + "|TestNet\r\n"));

    ClientCore core(home.path());
    // The settings have to be loaded before Apply() can hand them on, and both calls come before
    // the walk, which runs on what they set.
    core.load();
    core.Apply();
    QByteArrayList lines;
    QObject::connect(&core.log(), &MessageLog::lineAdded,
                     [&lines](const MessageLog::Line& line) { lines.append(line.text); });
    // Both spies exist before start(), and the replies need the event loop, which first runs
    // inside wait(). The completion therefore cannot slip by before the wait begins.
    QSignalSpy complete(&core.driver(), &SearchDriver::searchComplete);
    QSignalSpy history(&core, &ClientCore::searchHistoryChanged);
    // Set by hand because this test uses a ClientCore in place of the Rig. It has to come before
    // start() for the walk to run at the test's pace.
    core.driver().tickMs = kTickMs;

    core.driver().setSearchText("love");
    QVERIFY(core.driver().start());
    QVERIFY(complete.wait(kWalkTimeoutMs));

    const QList<NapServer::Received> logins = server.nap.receivedOfType(2);
    QCOMPARE(logins.size(), 1);
    QVERIFY(logins.first().payload.startsWith("tester secret "));
    QCOMPARE(server.searchPayloads(),
             QByteArrayList{"FILENAME CONTAINS \"love\" MAX_RESULTS 1000 LINESPEED \"AT LEAST\" 7 "
                            "BITRATE \"AT LEAST\" \"128\""});
    // The server does send a message of the day. That no line for it appears is the proof that the
    // saved nomotd setting took effect.
    QCOMPARE(lines,
             expand({"<STAT>Connecting: {1}", "<STAT>Connected!", "<STAT>Searching for: love",
                     "<STAT>Finished. 2 Files Recieved! From this files 1 Files has been ignored",
                     "<STAT>1 of 1 servers answered", "<STAT>Disconnected!"},
                    {server.row()}));
    QCOMPARE(core.results().rowCount(), 1);
    QCOMPARE(history.size(), 1);
    QCOMPARE(core.searchHistoryEntries(), QByteArrayList{"love"});
}

// A server that acknowledges the login again and again gets one search, and its turn
// ends on the countdown of that one: a repeated acknowledgement is no new login.
void TestDriver::repeatedLoginAcknowledgementSendsNoSecondSearch()
{
    Server server;
    QVERIFY(server.listen());
    // The acknowledgements are the reply to the search, so they arrive when the login is already
    // done and a search is out. There is no "end", which leaves the countdown to close the turn.
    server.scripts = {{"3 anon@napsim", "3 anon@napsim", "3 anon@napsim"}};
    Rig rig;
    rig.add(server);
    QVERIFY(rig.search("song"));
    QVERIFY(rig.waitForCompletion());

    QCOMPARE(server.searches, 1);
    QCOMPARE(rig.linesStartingWith("<STAT>Searching for: ").size(), 1);
    // One timeout line shows that the repeated acknowledgements neither kept the turn open for
    // good nor started a second one.
    QCOMPARE(rig.linesStartingWith("<STAT>Timeout reached.").size(), 1);
}

// A server may answer before any search went out. In a word-list walk such answers meet
// the global ignore words, and no ignore words of an earlier free search.
void TestDriver::answersBeforeTheFirstWordPassTheGlobalIgnoreWords_data()
{
    QTest::addColumn<bool>("freeSearchFirst");
    QTest::newRow("first walk of the driver") << false;
    // The earlier search leaves the ignore word "q" behind in the driver. If it still applied, the
    // word-list walk would drop "q song.mp3" and the list would stay empty.
    QTest::newRow("after a free search with its own ignore word") << true;
}

void TestDriver::answersBeforeTheFirstWordPassTheGlobalIgnoreWords()
{
    QFETCH(bool, freeSearchFirst);
    Server server;
    QVERIFY(server.listen());
    server.scripts = {{"end"}, {"end"}};
    // Wraps the server's own handler. The capture copies the old one before the assignment
    // replaces it; reading server.nap.handler inside the body would make the new handler call
    // itself without end.
    server.nap.handler = [&server, inner = server.nap.handler](int connection, int type,
                                                               const QByteArray& payload) {
        // On the login the two results go out first, and only then does the inner handler answer
        // it. The client thus receives them before it has sent a search.
        if (type == 2)
            play(server.nap, connection, {"result C:\\glob song.mp3", "result C:\\q song.mp3"});
        return inner(connection, type, payload);
    };
    Rig rig;
    rig.add(server);
    rig.driver.setGlobalIgnore("glob");
    if (freeSearchFirst) {
        QVERIFY(rig.search("song -q"));
        QVERIFY(rig.waitForCompletion());
        // The free search drops both files, one through the global word "glob" and the other
        // through its own word "q".
        QCOMPARE(rig.results.rowCount(), 0);
        // The free search has already raised the count. Without the reset, the next wait could
        // take that completion for the one of the word-list walk.
        rig.completions = 0;
    }
    rig.driver.setWordList({"alpha"});
    QVERIFY(rig.driver.go());
    QVERIFY(rig.waitForCompletion());
    QCOMPARE(server.searchPayloads().size(), freeSearchFirst ? 2 : 1);
    // The file with "glob" is dropped in both cases. The other one passes, and its path "C:\q
    // song.mp3" is listed without the folder.
    QCOMPARE(rig.results.rowCount(), 1);
    QCOMPARE(rig.results.text(0, ResultListModel::FilenameColumn), QByteArray("q song.mp3"));
}

// Sockets, timers and the waits above need an event loop but no window, so the test runs on a
// plain QCoreApplication and works without a display.
QTEST_GUILESS_MAIN(TestDriver)
#include "tst_driver.moc"
