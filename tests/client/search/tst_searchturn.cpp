// SPDX-License-Identifier: GPL-3.0-or-later

// One search turn driven against a walk of the test's own: what the turn asks of its
// walk and reports to it, without the search driver.
#include "client/search/searchform.h"
#include "client/search/searchturn.h"
#include "client/search/searchwalk.h"
#include "client/settings/searchoptions.h"
#include "protocol/searchrespond.h"
#include "protocol/trw.h"
#include "walkrig.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A walk that records what its turn tells it and lets every answer through.
class FakeWalk : public SearchWalk
{
public:
    // A test clears this in mid-turn to play a walk that was stopped, since searching() reports it
    // as it stands.
    bool walking = true;
    SearchForm searchForm;
    QByteArrayList words;
    // The single word of a plain search; a word list search sends the entries of words instead.
    QByteArray word = "song"_ba;
    QByteArray ignore;
    SearchTiming times{20, 10, 120, kTickMs};

    QByteArrayList statuses;
    QByteArrayList logs;
    QByteArrayList taken; // the file names the turn handed over
    QList<bool> endings;  // connectionGone of every turnEnded
    int starts = 0;
    int flushes = 0;
    int halts = 0;
    int outside = 0;

    bool searching() const override { return walking; }
    bool noMotd() const override { return false; }
    SearchTiming timing() const override { return times; }
    const SearchForm& form() const override { return searchForm; }
    const QByteArrayList& wordList() const override { return words; }
    QByteArray searchword() const override { return word; }
    QByteArray ignorewords() const override { return ignore; }
    // Passes its argument back unchanged and leaves the ignore field out of it.
    QByteArray joinIgnore(const QByteArray& ignoreOnly) const override { return ignoreOnly; }
    void setStatus1(const QByteArray& text) override { statuses.append(text); }
    void turnLog(const SearchTurn&, int, const QByteArray& text) override { logs.append(text); }
    void turnStarted(const SearchTurn&) override { ++starts; }
    void turnEnded(SearchTurn&, bool connectionGone) override { endings.append(connectionGone); }
    void answersEndedOutsideTurn(SearchTurn&) override { ++outside; }
    void haltWalk() override { ++halts; }
    // Keeps the index inside the list: with three words, 3 comes back as 2. The cast gives
    // std::clamp three arguments of one type.
    int showWord(int index) override { return std::clamp(index, 0, int(words.size()) - 1); }
    // Returns true when a result is set aside and false when it is kept. Only a kept result is
    // recorded and raises rowsOfSearch.
    bool takeResult(const SearchRespond& result, const QByteArray& ignorewords, const QByteArray&,
                    int& rowsOfSearch) override
    {
        // The ignore words are matched as one piece of text, not split into words. The empty check
        // has to come first, because contains() finds an empty needle in every name and would set
        // every result aside.
        if (!ignorewords.isEmpty() && result.filename.contains(ignorewords)) return true;
        taken.append(result.filename.toByteArray());
        ++rowsOfSearch;
        return false;
    }
    void flushResults() override { ++flushes; }
};

struct TurnRig
{
    trw client;
    FakeWalk walk;
    // Declared last because it is built from the two members above; it is therefore also destroyed
    // before them.
    SearchTurn turn{walk, &client};

    TurnRig()
    {
        client.setNapsterUsername("tester");
        client.setNapsterPassword("secret");
    }
};

} // namespace

// The first four tests run a real turn through the event loop, each with a rig of its own. The
// last one only checks the table of state moves.
class tst_SearchTurn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aTurnSearchesAndEndsOnceAtTheEndOfTheAnswers();
    void aWordListSendsEveryWordOnOneLogin();
    void aServerThatIsNotThereFailsTheTurnOnce();
    void answersAfterTheWalkStoppedEndNoTurn();
    void movesOfATurn_data();
    void movesOfATurn();
};

void tst_SearchTurn::aTurnSearchesAndEndsOnceAtTheEndOfTheAnswers()
{
    Server server;
    // Each inner list answers one search, so this single search gets two results and then the end
    // of the answers.
    server.scripts = {{"result music\\song one.mp3", "result music\\song two.mp3", "end"}};
    QVERIFY(server.listen());
    TurnRig r;
    // Set before begin(), so that the whole turn runs with it.
    r.walk.ignore = "two";
    r.turn.begin(3, server.row(), 1, false);
    QCOMPARE(r.turn.serverindex(), 3);

    // begin() returns before the turn is over; this wait runs the event loop until the turn
    // reports its end or the time is up.
    QTRY_COMPARE_WITH_TIMEOUT(r.walk.endings.size(), 1, kWalkTimeoutMs);
    QCOMPARE(r.walk.endings.first(), false); // the answers ended, the connection is up
    QCOMPARE(r.turn.state(), SearchTurn::State::Finished);
    QCOMPARE(r.walk.starts, 1);
    // The turn's ignore words are the walk's: "two" is set aside, "one" handed over.
    QCOMPARE(r.walk.taken, QByteArrayList{"music\\song one.mp3"});
    QVERIFY(r.walk.logs.contains("Connecting: " + server.row()));
    QVERIFY(r.walk.logs.contains("Searching for: song"));
    // The first number counts the ignored files too: two results arrived, and the one with "two"
    // in its name is the one ignored.
    QVERIFY(r.walk.logs.contains(
        "Finished. 2 Files Recieved! From this files 1 Files has been ignored"));
    QVERIFY(r.walk.flushes >= 1);
    QCOMPARE(server.searchPayloads().size(), 1);
    QVERIFY(server.searchPayloads().first().startsWith("FILENAME CONTAINS \"song\""));

    // The turn ended once: the disconnection the walk would make ends nothing more.
    r.client.Napster_DisConnect();
    QCOMPARE(r.walk.endings.size(), 1);
    QCOMPARE(r.walk.halts, 0);
}

void tst_SearchTurn::aWordListSendsEveryWordOnOneLogin()
{
    Server server;
    // One script for each word, in list order. The middle one has no results, which shows that a
    // word without answers still leads on to the next.
    server.scripts = {{"result a\\red.mp3", "end"}, {"end"}, {"result b\\blue -x.mp3", "end"}};
    QVERIFY(server.listen());
    TurnRig r;
    r.walk.searchForm.method = SearchOptions::WordlistSearch;
    r.walk.words = {"red", "green", "blue"};
    r.turn.begin(1, server.row(), 1, false);

    QTRY_COMPARE_WITH_TIMEOUT(r.walk.endings.size(), 1, kWalkTimeoutMs);
    const QByteArrayList payloads = server.searchPayloads();
    QCOMPARE(payloads.size(), 3);
    QVERIFY(payloads.at(0).startsWith("FILENAME CONTAINS \"red\""));
    QVERIFY(payloads.at(1).startsWith("FILENAME CONTAINS \"green\""));
    QVERIFY(payloads.at(2).startsWith("FILENAME CONTAINS \"blue\""));
    QCOMPARE(server.nap.receivedOfType(2).size(), 1); // one login for the three words
    // Switches happen between words, so three words give two.
    QCOMPARE(r.walk.logs.count("Switching to next Word in Wordlist..."), 2);
    // The extra parentheses keep the macro from splitting the list at its comma.
    QCOMPARE(r.walk.taken, (QByteArrayList{"a\\red.mp3", "b\\blue -x.mp3"}));
}

void tst_SearchTurn::aServerThatIsNotThereFailsTheTurnOnce()
{
    TurnRig r;
    r.turn.begin(2, deadRow(), 1, false);
    QTRY_COMPARE_WITH_TIMEOUT(r.walk.endings.size(), 1, kWalkTimeoutMs);
    QCOMPARE(r.turn.state(), SearchTurn::State::Failed);
    QCOMPARE(r.walk.endings.first(), true);
    QVERIFY(r.walk.taken.isEmpty());
}

void tst_SearchTurn::answersAfterTheWalkStoppedEndNoTurn()
{
    Server server;
    server.scripts = {{}}; // the search gets no answer until the test sends one
    QVERIFY(server.listen());
    TurnRig r;
    r.turn.begin(1, server.row(), 1, false);
    // The search must have reached the server and the turn must be in Searching before the walk is
    // stopped, or the test would cover an earlier stage of the turn.
    QTRY_COMPARE_WITH_TIMEOUT(server.searchPayloads().size(), 1, kWalkTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(r.turn.state(), SearchTurn::State::Searching, kWalkTimeoutMs);

    r.walk.walking = false; // the user stopped the walk
    // Sent by hand in place of a scripted "end", so that the answers finish only after the walk
    // has stopped.
    server.nap.sendPacket(202, {});
    QTRY_COMPARE_WITH_TIMEOUT(r.walk.outside, 1, kWalkTimeoutMs);
    // Checked after the wait above, since before the answers had ended an empty list would prove
    // nothing.
    QVERIFY(r.walk.endings.isEmpty());
}

// Qt Test calls this before movesOfATurn, pairing them by the _data suffix, and then runs that
// test once for each row.
void tst_SearchTurn::movesOfATurn_data()
{
    using S = SearchTurn::State;
    QTest::addColumn<S>("from");
    QTest::addColumn<S>("to");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("a server is given") << S::Idle << S::Scheduled << true;
    QTest::newRow("the next server after an end") << S::Finished << S::Scheduled << true;
    QTest::newRow("the next server after a failure") << S::Failed << S::Scheduled << true;
    QTest::newRow("scheduled, then dialled") << S::Scheduled << S::Dialing << true;
    // Staying in the same state counts as a move here, and this one must be allowed.
    QTest::newRow("a word list's next word") << S::Searching << S::Searching << true;
    QTest::newRow("let go while searching") << S::Searching << S::Idle << true;
    QTest::newRow("a failed dial") << S::Dialing << S::Failed << true;
    QTest::newRow("no dial without a server") << S::Idle << S::Dialing << false;
    // Answers that end before the login acknowledgement move a word list on.
    QTest::newRow("next word before the login") << S::Connecting << S::Searching << true;
    QTest::newRow("no search before the connection") << S::Scheduled << S::Searching << false;
    QTest::newRow("an ended turn does not connect") << S::Finished << S::Connecting << false;
    QTest::newRow("no login without a connection") << S::Scheduled << S::LoggedIn << false;
}

void tst_SearchTurn::movesOfATurn()
{
    // QFETCH finds a column by the variable's name, so these names and types must match those
    // given to addColumn.
    QFETCH(SearchTurn::State, from);
    QFETCH(SearchTurn::State, to);
    QFETCH(bool, allowed);
    // moveAllowed is called on the class, so the table needs no turn, walk or server.
    QCOMPARE(SearchTurn::moveAllowed(from, to), allowed);
}

// Runs the tests under a QCoreApplication, which gives the waits their event loop without needing
// a display.
QTEST_GUILESS_MAIN(tst_SearchTurn)
#include "tst_searchturn.moc"
