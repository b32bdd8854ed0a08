// SPDX-License-Identifier: GPL-3.0-or-later

// The search driver's form and refusals without a walk, and the per-server counters and
// word-list turns over real connections to scriptable servers on 127.0.0.1.
#include "client/settings/clientsettings.h"
#include "client/settings/searchoptions.h"
#include "walkrig.h"

#include <QSignalSpy>

namespace {

// The search box and the advanced options as the Search tab would show them.
QByteArray describeForm(const SearchForm& f)
{
    // Flags go through the same int conversion as the positions, so true reads as 1 and false as 0
    // in the expected strings. "fixed" is the inverse of bitrateFrequencyEnabled: fixed:1 means
    // the bitrate and frequency boxes are locked.
    const auto n = [](int v) { return QByteArray::number(v); };
    return "box:[" + f.searchText + "] on:" + n(f.searchBoxEnabled) + " max:" + n(f.maxresult) +
           " ls:" + n(f.compare1) + ',' + n(f.speed) + " bf:" + n(f.compare2) + ',' + n(f.br) +
           ',' + n(f.compare3) + ',' + n(f.fre) + " fixed:" + n(!f.bitrateFrequencyEnabled);
}

// The options a search sends, and those [Options] keeps.
QByteArray describeOptions(const SearchForm& f, const ConfigValues& kept)
{
    // The text puts two sources side by side: what the driver's form would send and what the
    // settings object holds. A preset shows up as a difference between the two halves.
    const auto n = [](int v) { return QByteArray::number(v); };
    const auto positions = [&n](const SearchOptionPositions& p) {
        // A comma joins the numbers within a group, and a blank separates the first three from the
        // last four. The defaults with br set to 5 read "6,0,0 0,5,0,0".
        return n(p.maxresult) + ',' + n(p.compare1) + ',' + n(p.speed) + ' ' + n(p.compare2) + ',' +
               n(p.br) + ',' + n(p.compare3) + ',' + n(p.fre);
    };
    return "sends:" + positions(f.positions()) + " fixed:" + n(!f.bitrateFrequencyEnabled) +
           " at once:" + n(f.parallel) + " names:" + n(f.encoding) +
           " kept:" + positions(kept.searchOptions()) + " at once:" + n(kept.parallel) +
           " names:" + n(kept.encoding);
}

// Parses a comma-separated list by position: "13,1,8" gives 13, 1, 8. A part that is no number
// becomes 0 instead of failing, and an empty text yields a single 0, so the length of the list is
// the only sign of a malformed step.
QList<int> numbers(const QByteArray& text)
{
    QList<int> values;
    for (const QByteArray& part : text.split(','))
        values << part.toInt();
    return values;
}

} // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name plus
// "_data", calling the test once per row. The two form tests use a bare driver built from null
// pointers. The others go through a Rig with listening servers, so they need the event loop and
// take real time.
class TestDriverStates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void methodSwitchKeepsTheFreeText_data();
    void methodSwitchKeepsTheFreeText();
    void refusedStartsTouchNothing_data();
    void refusedStartsTouchNothing();
    void countsOfAFailedServerDoNotCarryOver_data();
    void countsOfAFailedServerDoNotCarryOver();
    void wordListEntriesOneAfterAnother_data();
    void wordListEntriesOneAfterAnother();
    void resumedWordListStartsTheServerOver();
    void followedSettingsHoldTheOptions_data();
    void followedSettingsHoldTheOptions();
};

// Steps: "set KEY VALUE" (into the settings, from elsewhere), "options a,b,c,d,e,f,g",
// "method N", "parallel N", "encoding N" (on the driver). After each step the options
// must read as the next entry of `states`.
void TestDriverStates::followedSettingsHoldTheOptions_data()
{
    QTest::addColumn<QByteArrayList>("steps");
    QTest::addColumn<QByteArrayList>("states");

    // One changed key must show on both sides at once: after "set parallel 4" the driver sends 4
    // and the settings keep 4, while the br of 5 from the step before stays.
    QTest::newRow("the settings' change is sent")
        << QByteArrayList{"set br 5", "set parallel 4", "set encoding 1"}
        << QByteArrayList{"sends:6,0,0 0,5,0,0 fixed:0 at once:1 names:0 kept:6,0,0 0,5,0,0 "
                          "at once:1 names:0",
                          "sends:6,0,0 0,5,0,0 fixed:0 at once:4 names:0 kept:6,0,0 0,5,0,0 "
                          "at once:4 names:0",
                          "sends:6,0,0 0,5,0,0 fixed:0 at once:4 names:1 kept:6,0,0 0,5,0,0 "
                          "at once:4 names:1"};
    // Values outside a key's range are not all treated alike. A maxresult of 17 leaves the earlier
    // 13 in place while the compare1 of 2 from the same call is taken. A parallel of 40 is cut to
    // 32. An encoding of 3 leaves 0, and the following 2 is accepted.
    QTest::newRow("the driver's change is kept, as far as a key holds it")
        << QByteArrayList{"options 13,1,8,2,5,3,2", "options 17,2,8,2,5,3,2", "parallel 40",
                          "encoding 3", "encoding 2"}
        << QByteArrayList{"sends:13,1,8 2,5,3,2 fixed:0 at once:1 names:0 kept:13,1,8 2,5,3,2 "
                          "at once:1 names:0",
                          "sends:13,2,8 2,5,3,2 fixed:0 at once:1 names:0 kept:13,2,8 2,5,3,2 "
                          "at once:1 names:0",
                          "sends:13,2,8 2,5,3,2 fixed:0 at once:32 names:0 kept:13,2,8 2,5,3,2 "
                          "at once:32 names:0",
                          "sends:13,2,8 2,5,3,2 fixed:0 at once:32 names:0 kept:13,2,8 2,5,3,2 "
                          "at once:32 names:0",
                          "sends:13,2,8 2,5,3,2 fixed:0 at once:32 names:2 kept:13,2,8 2,5,3,2 "
                          "at once:32 names:2"};
    // A preset is sent but never kept; what comes meanwhile is the user's own.
    QTest::newRow("presets over the kept options")
        << QByteArrayList{"set br 5", "method 2", "set br 7", "options 9,1,0,1,1,1,1",
                          "method 3", "method 0"}
        << QByteArrayList{"sends:6,0,0 0,5,0,0 fixed:0 at once:1 names:0 kept:6,0,0 0,5,0,0 "
                          "at once:1 names:0",
                          "sends:6,0,0 3,12,3,3 fixed:1 at once:1 names:0 kept:6,0,0 0,5,0,0 "
                          "at once:1 names:0",
                          "sends:6,0,0 3,12,3,3 fixed:1 at once:1 names:0 kept:6,0,0 0,7,0,0 "
                          "at once:1 names:0",
                          "sends:9,1,0 3,12,3,3 fixed:1 at once:1 names:0 kept:9,1,0 0,7,0,0 "
                          "at once:1 names:0",
                          "sends:9,1,0 3,13,3,6 fixed:1 at once:1 names:0 kept:9,1,0 0,7,0,0 "
                          "at once:1 names:0",
                          "sends:9,1,0 0,0,0,0 fixed:0 at once:1 names:0 kept:9,1,0 0,0,0,0 "
                          "at once:1 names:0"};
}

// Drives one settings object and one following driver through the row's steps. Both live for the
// whole row, so every state builds on the steps before it.
void TestDriverStates::followedSettingsHoldTheOptions()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(QByteArrayList, states);

    ClientSettings settings;
    // The steps only touch the form and its options and never start a search, so the driver gets
    // no collaborators here.
    SearchDriver driver(nullptr, nullptr, nullptr, nullptr, nullptr);
    driver.followSettings(settings);
    QByteArrayList seen;
    for (const QByteArray& step : steps) {
        const QByteArrayList words = step.split(' ');
        const QByteArray& verb = words.first();
        if (verb == "set") {
            // The words after "set" must name a key of the Options section and a value the
            // settings accept. Otherwise the row stops here instead of comparing a state that
            // never changed.
            const SettingsKeys::Key* key = SettingsKeys::find("Options", words.at(1));
            QVERIFY(key);
            QVERIFY(settings.set(key->id, words.at(2)));
        } else if (verb == "options") {
            const QList<int> o = numbers(words.at(1));
            // An "options" step must carry seven numbers, because they are taken by position in
            // the order maxresult, compare1, speed, compare2, br, compare3, fre.
            driver.setOptions({o[0], o[1], o[2], o[3], o[4], o[5], o[6]});
        } else if (verb == "method") {
            driver.setMethod(words.at(1).toInt());
        } else if (verb == "parallel") {
            driver.setParallel(words.at(1).toInt());
        } else if (verb == "encoding") {
            driver.setEncoding(words.at(1).toInt());
        } else {
            QFAIL(step.constData());
        }
        // Recorded after every step, whatever its verb, so a row needs exactly as many states as
        // steps.
        seen << describeOptions(driver.form(), settings.values());
    }
    QCOMPARE(seen, states);
}

// Steps: "type TEXT", "method N", "options a,b,c,d,e,f,g" (maxresult, compare1, speed,
// compare2, br, compare3, fre), "list A|B" (a loaded word list). After every "method" step
// the form must read as the next entry of `forms`.
void TestDriverStates::methodSwitchKeepsTheFreeText_data()
{
    QTest::addColumn<QByteArrayList>("steps");
    QTest::addColumn<QByteArrayList>("forms");

    // The endings shared by most rows. The preset differs from the free state only in the bitrate
    // and frequency group and its lock; max:6 and ls:0,0 are the values of a driver on which no
    // options were set.
    const QByteArray wrapster = " max:6 ls:0,0 bf:3,12,3,3 fixed:1";
    const QByteArray free = " max:6 ls:0,0 bf:0,0,0,0 fixed:0";
    const QByteArray hint = "box:[Wordlist: < You must load a TWL File first > ] on:0";

    QTest::newRow("wrapster and back")
        << QByteArrayList{"type abc", "method 2", "method 0"}
        << QByteArrayList{"box:[abc] on:1" + wrapster, "box:[abc] on:1" + free};
    // The text is saved when normal search is left. What is typed under method 2 does not replace
    // it, so "abc" returns and "xyz" is dropped.
    QTest::newRow("back to the text of the first switch")
        << QByteArrayList{"type abc", "method 2", "type xyz", "method 0"}
        << QByteArrayList{"box:[abc] on:1" + wrapster, "box:[abc] on:1" + free};
    // The picked 1,5,2,2 for bitrate and frequency does not survive the preset: method 3 replaces
    // it with 3,13,3,6, and the return to method 0 gives 0,0,0,0. The maximum of 13 and the line
    // speed of 1,8 pass through both switches.
    QTest::newRow("video presets over picked options, line speed stays")
        << QByteArrayList{"options 13,1,8,1,5,2,2", "type clip", "method 3", "method 0"}
        << QByteArrayList{"box:[clip] on:1 max:13 ls:1,8 bf:3,13,3,6 fixed:1",
                          "box:[clip] on:1 max:13 ls:1,8 bf:0,0,0,0 fixed:0"};
    QTest::newRow("word list without a file")
        << QByteArrayList{"type abc", "method 1", "method 0"}
        << QByteArrayList{hint + free, "box:[abc] on:1" + free};
    // The word-list text is no search text: it must not come back as one.
    QTest::newRow("empty box through the word list")
        << QByteArrayList{"method 1", "method 0", "method 2"}
        << QByteArrayList{hint + free, "box:[] on:1" + free, "box:[] on:1" + wrapster};
    // The second switch to method 1 finds the hint in the box. Saving it as the user's text would
    // lose "abc", which the last step must bring back.
    QTest::newRow("word list to word list")
        << QByteArrayList{"type abc", "method 1", "method 1", "method 0"}
        << QByteArrayList{hint + free, hint + free, "box:[abc] on:1" + free};
    QTest::newRow("loaded list, then wrapster")
        << QByteArrayList{"list alpha|beta", "type abc", "method 1", "method 2"}
        << QByteArrayList{"box:[Wordlist: < alpha > ] on:0" + free, "box:[abc] on:1" + wrapster};
    // Unlike the return from wrapster to normal search, entering the word list saves what the box
    // holds at that moment, so "xyz" replaces the "abc" saved earlier.
    QTest::newRow("the word list takes the text typed under wrapster")
        << QByteArrayList{"type abc", "method 2", "type xyz", "method 1", "method 0"}
        << QByteArrayList{"box:[abc] on:1" + wrapster, hint + free, "box:[xyz] on:1" + free};
}

// Replays a row on a fresh driver. "type", "options" and "list" steps record nothing themselves;
// their effect is seen in the form after the next "method" step.
void TestDriverStates::methodSwitchKeepsTheFreeText()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(QByteArrayList, forms);

    SearchDriver driver(nullptr, nullptr, nullptr, nullptr, nullptr);
    QByteArrayList seen;
    for (const QByteArray& step : steps) {
        // Only the first blank separates verb and argument, so a typed text or a list entry may
        // contain blanks of its own.
        const qsizetype blank = step.indexOf(' ');
        const QByteArray verb = step.left(blank);
        const QByteArray arg = blank < 0 ? QByteArray() : step.mid(blank + 1);
        if (verb == "type") {
            driver.setSearchText(arg);
        } else if (verb == "options") {
            const QList<int> o = numbers(arg);
            // Checked before the list is indexed, so a miscounted row fails with its length.
            QCOMPARE(o.size(), 7);
            driver.setOptions({o[0], o[1], o[2], o[3], o[4], o[5], o[6]});
        } else if (verb == "list") {
            driver.setWordList(arg.split('|'));
            driver.refreshWordDisplay();
        } else if (verb == "method") {
            driver.setMethod(arg.toInt());
            // The form must report the new method at once, before the rest of it is compared as
            // text.
            QCOMPARE(driver.form().method, arg.toInt());
            seen << describeForm(driver.form());
        } else {
            QFAIL(step.constData());
        }
    }
    QCOMPARE(seen, forms);
}

// A start or "Go" that is refused connects nothing, changes no state and keeps no history;
// only missing account data says so.
void TestDriverStates::refusedStartsTouchNothing_data()
{
    QTest::addColumn<bool>("go");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("words");
    QTest::addColumn<bool>("withServer");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("box");  // the search box afterwards
    QTest::addColumn<bool>("accountBox"); // "Error no Username or Password Configurated!"

    const QByteArrayList words{"alpha"};
    QTest::newRow("empty box") << false << QByteArray() << words << true << QByteArray("tester")
                               << QByteArray("secret") << QByteArray() << false;
    // A text of nothing but a line end counts as empty: the start is refused, and the box is
    // expected to be empty afterwards, not to hold the "\r\n".
    QTest::newRow("line end only")
        << false << QByteArray("\r\n") << words << true << QByteArray("tester")
        << QByteArray("secret") << QByteArray() << false;
    QTest::newRow("no servers") << false << QByteArray("song") << words << false
                                << QByteArray("tester") << QByteArray("secret")
                                << QByteArray("song") << false;
    QTest::newRow("no user") << false << QByteArray("song") << words << true << QByteArray()
                             << QByteArray("secret") << QByteArray("song") << true;
    QTest::newRow("no password") << false << QByteArray("song") << words << true
                                 << QByteArray("tester") << QByteArray() << QByteArray("song")
                                 << true;
    // The "go" rows repeat the refusals for the word list. Here the entries are missing; the text
    // in the box does not stand in for them, and it must still be there afterwards.
    QTest::newRow("go without entries")
        << true << QByteArray("song") << QByteArrayList{} << true << QByteArray("tester")
        << QByteArray("secret") << QByteArray("song") << false;
    QTest::newRow("go without servers")
        << true << QByteArray("song") << words << false << QByteArray("tester")
        << QByteArray("secret") << QByteArray("song") << false;
    QTest::newRow("go without account")
        << true << QByteArray("song") << words << true << QByteArray("tester") << QByteArray()
        << QByteArray("song") << true;
}

// Sets up everything a search needs except what the row leaves out, then checks that the refused
// call left no trace in signals, lines, status, form or buttons.
void TestDriverStates::refusedStartsTouchNothing()
{
    QFETCH(bool, go);
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, words);
    QFETCH(bool, withServer);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, box);
    QFETCH(bool, accountBox);

    Server server;
    QVERIFY(server.listen());
    Rig rig;
    rig.client.setNapsterUsername(user);
    rig.client.setNapsterPassword(password);
    // The server listens in every row but is only made known to the driver when the row asks for
    // it, so "no servers" means an empty server list, not an unreachable server.
    if (withServer) rig.add(server);
    rig.driver.setWordList(words);
    // The spies have to exist before the call under test, since a QSignalSpy records only signals
    // emitted after its construction.
    QSignalSpy missing(&rig.driver, &SearchDriver::accountMissing);
    QSignalSpy used(&rig.driver, &SearchDriver::searchTextUsed);
    QSignalSpy connecting(&rig.client, &trw::NapsterConnecting);

    rig.driver.setSearchText(text);
    QVERIFY(!(go ? rig.driver.go() : rig.driver.start()));

    QCOMPARE(missing.size(), accountBox ? 1 : 0);
    // The notice is read only where one is expected, because first() on an empty spy is not
    // allowed. The inner first() is the signal's first argument.
    if (accountBox)
        QCOMPARE(missing.first().first().toByteArray(),
                 QByteArray("Error no Username or Password Configurated!"));
    QCOMPARE(connecting.size(), 0);
    QCOMPARE(used.size(), 0);
    QCOMPARE(rig.lines, QByteArrayList{});
    QCOMPARE(rig.driver.status1(), QByteArray());
    QVERIFY(!rig.driver.searching());
    QCOMPARE(rig.driver.form().searchText, box);
    // A refused "Go" leaves the method as it was.
    QCOMPARE(rig.driver.form().method, int(SearchOptions::NormalSearch));
    // The buttons of an idle driver: start and the method choice are available, everything that
    // belongs to a running search is off.
    QCOMPARE(describe(rig.driver.controls()),
             QByteArray("wordlist:0 start:1 stop:0 next:0 pause:0 method:1 paused:0"));
}

// The first server delivers two results, one of them ignored, and then its turn ends in
// one of several ways; the second server delivers one result that nothing ignores. Its
// "Finished." line must count its own results only.
void TestDriverStates::countsOfAFailedServerDoNotCarryOver_data()
{
    QTest::addColumn<QByteArrayList>("script");
    QTest::addColumn<QByteArrayList>("finished");

    // With the search "love -live" the first file hits the ignore word and the second passes,
    // which gives the 2 received and 1 ignored of ownLine.
    const QByteArrayList results{"result love live.mp3", "result love a.mp3"};
    const QByteArray ownLine =
        "<STAT>Finished. 2 Files Recieved! From this files 1 Files has been ignored";
    // No ignored part at the end: the second server has nothing to ignore. Counts carried over
    // from the first would raise the 1 or add that part.
    const QByteArray secondLine = "<STAT>Finished. 1 Files Recieved!";

    // A failing connection discards the server's counts, the ignored ones included.
    QTest::newRow("server error") << results + QByteArrayList{"0 you are banned"}
                                  << QByteArrayList{secondLine};
    QTest::newRow("server closes")
        << results + QByteArrayList{"close"} << QByteArrayList{ownLine, secondLine};
    // The script stops after the results without ending the search, so the turn lasts until the
    // driver gives up on the server. Its counts are still reported, as for a closed connection.
    QTest::newRow("timeout") << results << QByteArrayList{ownLine, secondLine};
    QTest::newRow("refusal") << results + QByteArrayList{"621 TRW NOT ALLOWED \"go away\""}
                             << QByteArrayList{ownLine, secondLine};
}

// Runs one search over both servers and compares all "Finished." lines in order, the first
// server's line, if it has one, before the second's.
void TestDriverStates::countsOfAFailedServerDoNotCarryOver()
{
    QFETCH(QByteArrayList, script);
    QFETCH(QByteArrayList, finished);

    Server first;
    Server second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    first.scripts = {script};
    // The second server gets no script and answers from its shared files instead. "love b.mp3"
    // matches the search and holds no ignored word.
    second.nap.files = {shared("love b.mp3")};
    Rig rig;
    rig.add(first);
    rig.add(second);
    QVERIFY(rig.search("love -live"));
    QVERIFY(rig.waitForCompletion());

    QCOMPARE(rig.linesStartingWith("<STAT>Finished."), finished);
    QCOMPARE(second.searches, 1);
    // Both results that passed the ignore test are listed, whatever ended the first turn.
    QCOMPARE(rig.results.rowCount(), 2);
}

void TestDriverStates::wordListEntriesOneAfterAnother_data()
{
    QTest::addColumn<QByteArrayList>("entries");
    QTest::addColumn<QByteArrayList>("searched"); // the words sent, in order

    QTest::newRow("one entry") << QByteArrayList{"solo"} << QByteArrayList{"solo"};
    // An empty entry neither ends the list nor is skipped: it goes out as FILENAME CONTAINS ""
    // between the other two.
    QTest::newRow("an empty entry is searched too")
        << QByteArrayList{"alpha", "", "gamma"} << QByteArrayList{"alpha", "", "gamma"};
    // "love -live" and "hate -x" are sent without their ignore part, while "a -b" goes out whole.
    QTest::newRow("each entry its own ignore words")
        << QByteArrayList{"love -live", "a -b", "hate -x"}
        << QByteArrayList{"love", "a -b", "hate"};
}

// One server answers each entry with its end of results: every entry goes out over the one
// connection, a switching line between two of them, and the display ends on the last.
void TestDriverStates::wordListEntriesOneAfterAnother()
{
    QFETCH(QByteArrayList, entries);
    QFETCH(QByteArrayList, searched);

    Server server;
    QVERIFY(server.listen());
    // Each search uses up one script, so there must be one per entry. "end" closes that entry's
    // results without any file.
    for (qsizetype i = 0; i < entries.size(); ++i)
        server.scripts.append(QByteArrayList{"end"});
    Rig rig;
    rig.add(server);
    rig.driver.setMethod(SearchOptions::WordlistSearch);
    rig.driver.setWordList(entries);
    QVERIFY(rig.driver.go());
    QVERIFY(rig.waitForCompletion());

    QByteArrayList expectedLines;
    QByteArrayList payloads;
    for (const QByteArray& word : searched) {
        // The switching line stands between entries only, so three entries give three searching
        // lines and two switching lines.
        if (!expectedLines.isEmpty())
            expectedLines << "<STAT>Switching to next Word in Wordlist...";
        expectedLines << "<STAT>Searching for: " + word;
        payloads << "FILENAME CONTAINS \"" + word + "\" MAX_RESULTS 100";
    }
    QByteArrayList turnLines;
    // Other status lines, such as the "Finished." ones, are left out, so the comparison covers
    // only the order of the turns.
    for (const QByteArray& line : rig.lines)
        if (line.startsWith("<STAT>Searching for: ") || line.startsWith("<STAT>Switching"))
            turnLines << line;
    QCOMPARE(turnLines, expectedLines);
    QCOMPARE(server.searchPayloads(), payloads);
    QCOMPARE(server.nap.connectionCount(), 1);
    // The display keeps the whole entry, ignore words included: after the third row it shows "hate
    // -x" although only "hate" was sent.
    QCOMPARE(rig.driver.curword(), entries.last());
    QCOMPARE(rig.driver.nextword(), QByteArray());
    QCOMPARE(rig.driver.form().searchText, "Wordlist: < " + entries.last() + " >");
}

// A word-list search paused during the second entry starts that server over with the first
// entry when resumed.
void TestDriverStates::resumedWordListStartsTheServerOver()
{
    Server server;
    QVERIFY(server.listen());
    server.scripts = {{"result alpha one.mp3", "end"}, {}}; // silent on the second entry
    // Used once both scripts are spent, that is after resuming. The file names differ from the
    // scripted "alpha one.mp3", so the results of the two passes can be told apart.
    server.nap.files = sharedFiles({"alpha two.mp3", "beta two.mp3"});
    Rig rig;
    rig.add(server);
    rig.driver.turnTicks = 600; // the silent second entry must not time out meanwhile
    rig.driver.setMethod(SearchOptions::WordlistSearch);
    rig.driver.setWordList({"alpha", "beta"});
    QVERIFY(rig.driver.go());
    // Waits until the server has seen the second search. Pausing earlier could catch the driver
    // still on "alpha" and would not show that the list starts over.
    QTRY_COMPARE_WITH_TIMEOUT(server.searches, 2, kWalkTimeoutMs);
    QCOMPARE(rig.driver.wordindex(), 1);

    rig.driver.pause();
    QVERIFY(rig.driver.searchinpause());
    QCOMPARE(rig.driver.serverindex(), 1);
    // The same call resumes a paused search.
    rig.driver.pause();
    QVERIFY(rig.waitForCompletion());

    // Both entries appear twice. Going on from the paused entry would have sent "beta" alone the
    // second time.
    QCOMPARE(server.searchPayloads(),
             (QByteArrayList{"FILENAME CONTAINS \"alpha\" MAX_RESULTS 100",
                             "FILENAME CONTAINS \"beta\" MAX_RESULTS 100",
                             "FILENAME CONTAINS \"alpha\" MAX_RESULTS 100",
                             "FILENAME CONTAINS \"beta\" MAX_RESULTS 100"}));
    // One connection before the pause and a new one after it; the paused connection is not used
    // again.
    QCOMPARE(server.nap.connectionCount(), 2);
    // "alpha one.mp3" from before the pause stays listed, and the second pass adds "alpha two.mp3"
    // and "beta two.mp3".
    QCOMPARE(rig.results.rowCount(), 3);
    QVERIFY(rig.linesStartingWith("<STAT>Timeout").isEmpty());
    // The pause must not count as the end of the search; completion is reported once, after the
    // resumed pass.
    QCOMPARE(rig.completions, 1);
}

// Builds a QCoreApplication, which supplies the event loop for sockets and timers without needing
// a display. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestDriverStates)
#include "tst_driverstates.moc"
