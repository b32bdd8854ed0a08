// SPDX-License-Identifier: GPL-3.0-or-later

// A user's file list, whois record and ping, each over its own protocol client, against
// the scriptable server on 127.0.0.1.
#include "client/settings/configvalues.h"
#include "client/users/browselistmodel.h"
#include "client/users/filebrowser.h"
#include "client/users/usersession.h"
#include "client/users/whoisquery.h"
#include "closedport.h"
#include "common/formatting.h"
#include "napserver.h"
#include "protocol/trw.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The default length of 180 seconds serves the tests that do not look at the time column.
NapServer::SharedFile shared(const QByteArray& nick, const QByteArray& path, qint64 size,
                             int length = 180)
{
    NapServer::SharedFile file;
    file.nick = nick;
    file.path = path;
    file.size = size;
    file.length = length;
    return file;
}

// A direct session with no proxy set. The name and password reappear in the login payload that the
// server records.
UserSessionSettings account()
{
    UserSessionSettings s;
    s.username = "searcher";
    s.password = "secret";
    s.versionString = "TRW test";
    return s;
}

// The host:port text that FileBrowser and WhoisQuery take as their server. Call it after listen(),
// when the port is known.
QByteArray serverRow(const NapServer& server)
{
    return "127.0.0.1:" + QByteArray::number(server.port());
}

// A 212 payload as a server builds it.
QByteArray browseRow(const QByteArray& nick, const QByteArray& path, const QByteArray& size)
{
    // Nick, quoted path, a fixed filler, size, bitrate, frequency and length. The size is passed
    // as text, and the last three are the same for each row because the tests using this helper do
    // not compare them.
    return nick + " \"" + path + "\" 0123abcd " + size + " 128 44100 200";
}

// Collects the first argument of each emission in order, which suits signals that carry one text.
QList<QByteArray> texts(const QSignalSpy& spy)
{
    QList<QByteArray> out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toByteArray();
    return out;
}

// Reads the model's own texts, without going through a view or QVariant.
QList<QByteArray> column(const BrowseListModel& list, int column)
{
    QList<QByteArray> out;
    for (int row = 0; row < list.rowCount(); ++row)
        out << list.text(row, column);
    return out;
}

} // namespace

// The tests climb from the parts to the whole: settings and server address, then the list model
// alone, then the file browser and the whois query over real sockets. The numbers in the handlers
// are message types: 2 is the login, 211 asks for a file list, 212 is one file, 213 ends the list,
// 603 asks for a whois record and 751 for a ping. Spies are connected before start(), as the first
// signals may come at once.
class TestUsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before all the other tests. Sizes such as "1.5 kb" would otherwise
    // depend on the machine's decimal separator.
    void initTestCase() { SetDecimalSeparator("."); }

    void sessionSettingsUseTheSearchAccount_data();
    void sessionSettingsUseTheSearchAccount();
    void serverRowSplits_data();
    void serverRowSplits();

    void listKeepsOneRowPerKeyAndAppendsInBatches();
    void listRowLimitAndMissingFields();
    void headerClicksSortByValueAlternately();

    void browseTakesTheNickInAnyCaseAndReportsEachStep();
    void browseErrors_data();
    void browseErrors();
    void browseIgnoresFloodAndStopsAtTheRowLimit();
    void browseOfflineUserFails();
    void browseAnswerRules_data();
    void browseAnswerRules();

    void whoisFillsFieldsAndMeasuresThePing();
    void whoisPingLimitAndLateAnswer();
    void whoisErrors_data();
    void whoisErrors();
};

// The SOCKS setting takes effect only together with the firewall setting; the middle row holds the
// combination in which it is ignored.
void TestUsers::sessionSettingsUseTheSearchAccount_data()
{
    QTest::addColumn<bool>("firewall");
    QTest::addColumn<bool>("socks");
    QTest::addColumn<bool>("expectSocks");
    QTest::newRow("direct") << false << false << false;
    QTest::newRow("socks without firewall is off") << false << true << false;
    QTest::newRow("behind firewall, socks") << true << true << true;
}

void TestUsers::sessionSettingsUseTheSearchAccount()
{
    QFETCH(bool, firewall);
    QFETCH(bool, socks);
    QFETCH(bool, expectSocks);
    ConfigValues values;
    // The two accounts have different names and passwords, so picking the wrong pair cannot go
    // unnoticed.
    values.tname = "searcher";
    values.tpass = "pw1";
    values.dlname = "downloader";
    values.dlpass = "pw2";
    values.sameuser = false; // a separate download account must not matter here
    values.useproxy = firewall;
    values.socksproxy = socks;
    values.proxyserver = "10.1.2.3";
    // The blanks are deliberate: the stored text has to be trimmed to come out as port 1081.
    values.proxyport = " 1081 ";
    values.verstring = "TRW v9";

    trw client;
    // Goes the full way from the stored values into the protocol client, because what counts is
    // what the client will use.
    UserSessionSettings::fromConfig(values).applyTo(client);
    QCOMPARE(client.NapsterUsername(), "searcher"_ba);
    QCOMPARE(client.NapsterPassword(), "pw1"_ba);
    QCOMPARE(client.BehindaFirewall(), firewall);
    QCOMPARE(client.UseSocks5(), expectSocks);
    // Host and port are handed over in all three rows, also where SOCKS5 itself stays off.
    QCOMPARE(client.SocksHost(), "10.1.2.3"_ba);
    QCOMPARE(client.SocksPort(), 1081);
    QCOMPARE(client.NapsterVersionString(), "TRW v9"_ba);
}

void TestUsers::serverRowSplits_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<bool>("usable");
    QTest::newRow("host:port") << "server.example:8888"_ba
                               << "server.example"_ba
                               << "8888"_ba << true;
    // The host ends at the first colon and the port begins after the last, so the "b" between them
    // is dropped.
    QTest::newRow("two colons") << "a:b:7777"_ba
                                << "a"_ba
                                << "7777"_ba << true;
    // Without a colon both parts hold the whole text. The row is rejected because "hostonly" is no
    // port number.
    QTest::newRow("no port") << "hostonly"_ba
                             << "hostonly"_ba
                             << "hostonly"_ba << false;
    QTest::newRow("port zero") << "h:0"_ba
                               << "h"_ba
                               << "0"_ba << false;
    // 70000 lies above 65535, the highest TCP port.
    QTest::newRow("port too big") << "h:70000"_ba
                                  << "h"_ba
                                  << "70000"_ba << false;
}

void TestUsers::serverRowSplits()
{
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, port);
    QFETCH(bool, usable);
    // Splitting never fails by itself; the parts are filled for bad rows as well, and isUsable()
    // gives the verdict.
    const ServerAddress address = ServerAddress::fromRow(row);
    QCOMPARE(address.host, host);
    QCOMPARE(address.port, port);
    QCOMPARE(address.isUsable(), usable);
}

void TestUsers::listKeepsOneRowPerKeyAndAppendsInBatches()
{
    BrowseListModel list;
    // Counts insertions, not rows, which is how the batching is checked.
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    using R = BrowseListModel::AddResult;
    // The key is made of path and size. The next call repeats both with another bitrate, frequency
    // and length and is still a duplicate.
    QCOMPARE(list.addFile("C:\\mp3\\a|wav.mp3", "1536", "128", "44100", "245"), R::Added);
    QCOMPARE(list.addFile("C:\\mp3\\a|wav.mp3", "1536", "160", "48000", "1"), R::Duplicate);
    // Same path, other size: another file as far as the key goes.
    QCOMPARE(list.addFile("C:\\mp3\\a|wav.mp3", "2048", "128", "44100", "60"), R::Added);
    QCOMPARE(list.addFile("D:\\B.mp3", "5000000", "192", "22050", "3725"), R::Added);

    // Nothing reaches the view inside the burst; one insertion follows on the next turn.
    QCOMPARE(list.rowCount(), 0);
    // Accepted files are counted at once, before they become rows. A caller that needs the true
    // number in mid-burst must use this and not rowCount().
    QCOMPARE(list.acceptedCount(), 3);
    QTRY_COMPARE(list.rowCount(), 3);
    // Three files in one burst make one insertion, so a view is updated once per burst and not
    // once per file.
    QCOMPARE(inserted.size(), 1);
    // A key that is listed by now is still refused.
    QCOMPARE(list.addFile("D:\\B.mp3", "5000000", "1", "1", "1"), R::Duplicate);

    // The part after the bar replaces the extension: "a|wav.mp3" is shown as "a.wav". The key and
    // the tooltip keep the path as it was sent.
    QCOMPARE(list.text(0, BrowseListModel::FilenameColumn), "a.wav"_ba);
    // 1536 / 1024 = 1.5.
    QCOMPARE(list.text(0, BrowseListModel::FilesizeColumn), "1.5 kb"_ba);
    QCOMPARE(list.text(0, BrowseListModel::BitrateColumn), "128"_ba);
    QCOMPARE(list.text(0, BrowseListModel::FreqColumn), "44100"_ba);
    // 245 seconds are 4 minutes and 5 seconds; hours are left out when there are none.
    QCOMPARE(list.text(0, BrowseListModel::TimeColumn), "04:05"_ba);
    QCOMPARE(list.keyAt(0), "\"C:\\mp3\\a|wav.mp3\" 1536"_ba);
    // The whole path on hover over the name only.
    QCOMPARE(list.data(list.index(0, 0), Qt::ToolTipRole).toString(), u"C:\\mp3\\a|wav.mp3"_s);
    QVERIFY(!list.data(list.index(0, 1), Qt::ToolTipRole).isValid());
    // The third accepted file is row 2, since the refused duplicates took no row.
    QCOMPARE(list.rowOfKey("\"D:\\B.mp3\" 5000000"_ba), 2);
    QCOMPARE(list.tsvHeader(), "Filename\tFilesize\tBitrate\tFreq\tTime\tKey"_ba);
    // Each line carries the shown texts and ends with the key, which still holds the exact size.
    // 5000000 / 1024 / 1000 = 4.88, and 3725 seconds = 3600 + 120 + 5, so 01:02:05.
    QCOMPARE(list.tsvRow(2), "B.mp3\t4.88 mb\t192\t22050\t01:02:05\t\"D:\\B.mp3\" 5000000"_ba);
}

void TestUsers::listRowLimitAndMissingFields()
{
    BrowseListModel list;
    // Set before the first file, so it holds for the whole list. The nameless row below does not
    // count towards it, as two more files are still taken.
    list.rowLimit = 2;
    using R = BrowseListModel::AddResult;
    // A row with missing fields still lists its file; one without a name does not.
    QCOMPARE(list.addFile("", "100", "128", "44100", "1"), R::NoName);
    QCOMPARE(list.addFile("C:\\x.mp3", "", "", "", ""), R::Added);
    // "12ab" is no number. The file is listed all the same, and its size cell stays empty.
    QCOMPARE(list.addFile("C:\\y.mp3", "12ab", "128", "44100", "1"), R::Added);
    // Already full before the flush, so files still waiting to be shown count against the limit.
    QVERIFY(list.isFull());
    QCOMPARE(list.addFile("C:\\z.mp3", "1", "128", "44100", "1"), R::Full);
    // Moves the waiting files into the rows now, without a turn of the event loop.
    list.flush();
    QCOMPARE(list.rowCount(), 2);
    // With no size the key ends in the blank that comes before it, so such a file can still be
    // found by key.
    QCOMPARE(list.keyAt(0), "\"C:\\x.mp3\" "_ba);
    QCOMPARE(list.text(0, BrowseListModel::FilesizeColumn), QByteArray());
    // A missing length shows as 00:00, unlike a missing size, which shows nothing.
    QCOMPARE(list.text(0, BrowseListModel::TimeColumn), "00:00"_ba);
    QCOMPARE(list.text(1, BrowseListModel::FilesizeColumn), QByteArray());
    // A tab in a name must not break the line format.
    QCOMPARE(list.addFile("C:\\t\tab.mp3", "1", "1", "1", "1"), R::Full);
}

void TestUsers::headerClicksSortByValueAlternately()
{
    BrowseListModel list;
    // As numbers 999 < 1536 < 20480 < 5000000; as shown texts another order, in every
    // column but the name.
    list.addFile("C:\\b.mp3", "5000000", "128", "8000", "3600");
    list.addFile("C:\\A.mp3", "999", "64", "44100", "59");
    list.addFile("C:\\c.mp3", "1536", "320", "22050", "125");
    list.addFile("C:\\D.mp3", "20480", "96", "", "3601");
    list.flush();
    // A column has no sort key until its header is clicked.
    QCOMPARE(list.sortKey(BrowseListModel::FilesizeColumn), QByteArray());

    QCOMPARE(list.sortColumnClicked(BrowseListModel::FilesizeColumn), Qt::AscendingOrder);
    // The digit after the T is the direction, 0 for ascending and 1 for descending. The number
    // after the & is the column counted from one, so the size column with index 1 gives 2.
    QCOMPARE(list.sortKey(BrowseListModel::FilesizeColumn), "T0&2"_ba);
    QCOMPARE(column(list, BrowseListModel::FilesizeColumn),
             (QList<QByteArray>{"999 bytes", "1.5 kb", "20 kb", "4.88 mb"}));
    // A second click on the same header reverses the order; the first click on another header
    // starts ascending again.
    QCOMPARE(list.sortColumnClicked(BrowseListModel::FilesizeColumn), Qt::DescendingOrder);
    QCOMPARE(list.sortKey(BrowseListModel::FilesizeColumn), "T1&2"_ba);
    QCOMPARE(column(list, BrowseListModel::FilesizeColumn),
             (QList<QByteArray>{"4.88 mb", "20 kb", "1.5 kb", "999 bytes"}));
    // Bitrate, frequency (an empty one first) and time by their numbers.
    list.sortColumnClicked(BrowseListModel::BitrateColumn);
    // As texts, "128" would come before "64".
    QCOMPARE(column(list, BrowseListModel::BitrateColumn),
             (QList<QByteArray>{"64", "96", "128", "320"}));
    list.sortColumnClicked(BrowseListModel::FreqColumn);
    QCOMPARE(column(list, BrowseListModel::FreqColumn),
             (QList<QByteArray>{"", "8000", "22050", "44100"}));
    list.sortColumnClicked(BrowseListModel::TimeColumn);
    // By seconds 59 < 125 < 3600 < 3601. As texts, "01:00:00" would come before "02:05".
    QCOMPARE(column(list, BrowseListModel::TimeColumn),
             (QList<QByteArray>{"00:59", "02:05", "01:00:00", "01:00:01"}));
    QCOMPARE(list.sortColumnClicked(BrowseListModel::TimeColumn), Qt::DescendingOrder);
    QCOMPARE(column(list, BrowseListModel::TimeColumn),
             (QList<QByteArray>{"01:00:01", "01:00:00", "02:05", "00:59"}));
    // Each header keeps its own key; letter case does not decide the order.
    QCOMPARE(list.sortColumnClicked(BrowseListModel::FilenameColumn), Qt::AscendingOrder);
    QCOMPARE(list.sortKey(BrowseListModel::FilenameColumn), "T0&1"_ba);
    // Ordered by plain bytes, both capitals would come first: A, D, b, c.
    QCOMPARE(column(list, BrowseListModel::FilenameColumn),
             (QList<QByteArray>{"A.mp3", "b.mp3", "c.mp3", "D.mp3"}));
    // The key index follows the rows, and later rows are appended unsorted.
    QCOMPARE(list.rowOfKey("\"C:\\D.mp3\" 20480"_ba), 3);
    // "0.mp3" would sort to the top, yet it lands in row 4. Files that arrive after a click do not
    // move the rows already shown.
    list.addFile("C:\\0.mp3", "1", "1", "1", "1");
    list.flush();
    QCOMPARE(list.displayNameAt(4), "0.mp3"_ba);
}

void TestUsers::browseTakesTheNickInAnyCaseAndReportsEachStep()
{
    NapServer server;
    // The first and the last entry agree in path and size and so share one key. Two spellings of
    // the nick check that rows are matched without regard to case.
    server.files = {shared("Alice", "C:\\mp3\\one.mp3", 3000000),
                    shared("ALICE", "C:\\mp3\\upper case.mp3", 1000),
                    shared("Alice", "C:\\mp3\\two.mp3", 4000000, 3725),
                    shared("Alice", "C:\\mp3\\one.mp3", 3000000)};
    QVERIFY(server.listen());
    QSignalSpy gone(&server, &NapServer::clientDisconnected);

    FileBrowser browser("Alice", serverRow(server));
    // The title names the nick only after start().
    QCOMPARE(browser.title(), "Trawler"_ba);
    QSignalSpy status(&browser, &FileBrowser::statusChanged);
    QSignalSpy finished(&browser, &FileBrowser::finished);
    browser.start(account());
    QCOMPARE(browser.title(), "Hotlist - [Alice]"_ba);
    // Waits inside the event loop, where the session does its work, for at most five seconds.
    QVERIFY(finished.wait(5000));

    // The server matched the nick without regard to case, and so does the list; the file
    // reported twice is listed once.
    QCOMPARE(column(browser.list(), BrowseListModel::FilenameColumn),
             (QList<QByteArray>{"one.mp3", "upper case.mp3", "two.mp3"}));
    // 3725 seconds, the length given to "two.mp3".
    QCOMPARE(browser.list().text(2, BrowseListModel::TimeColumn), "01:02:05"_ba);
    const QList<QByteArray> seen = texts(status);
    // The first two steps and the last are fixed. How many progress texts come in between is left
    // open, so the loop below checks just the start of each one.
    QCOMPARE(seen.first(), "Connecting..."_ba);
    QCOMPARE(seen.at(1), "Requesting..."_ba);
    QCOMPARE(seen.last(), "Finished! (3 Files found)"_ba);
    // A file reported twice is dropped quietly and is not worth a notice.
    QVERIFY(browser.notices().isEmpty());
    for (qsizetype i = 2; i < seen.size() - 1; ++i)
        QVERIFY2(seen.at(i).startsWith("Reciving...("), seen.at(i).constData());
    QCOMPARE(browser.state(), FileBrowser::State::Finished);

    // The search account logged in, asked for exactly that nick, and let go at the end.
    QCOMPARE(server.receivedOfType(2).first().payload.left(16), "searcher secret "_ba);
    QCOMPARE(server.receivedOfType(211).size(), 1);
    // The nick is sent as it was given; case is ignored only when answers are compared.
    QCOMPARE(server.receivedOfType(211).first().payload, "Alice"_ba);
    QTRY_COMPARE(gone.size(), 1);
    // The disconnect after a finished list must neither empty it nor change the number of rows.
    QCOMPARE(browser.list().rowCount(), 3);
}

void TestUsers::browseErrors_data()
{
    // The rows differ in how far the session gets: to the login, not even to a connection, or into
    // the middle of the list. The number of rows sent is also the number expected to stay listed.
    QTest::addColumn<QByteArray>("refusal");
    QTest::addColumn<int>("rowsBeforeClose"); // -1: no server at all
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("login refused") << "Invalid Password"_ba << 0 << "Invalid Password"_ba;
    QTest::newRow("nobody listening") << QByteArray() << -1 << QByteArray();
    QTest::newRow("closed mid-list") << QByteArray() << 2 << "closed the connection"_ba;
}

void TestUsers::browseErrors()
{
    QFETCH(QByteArray, refusal);
    QFETCH(int, rowsBeforeClose);
    QFETCH(QByteArray, error);

    NapServer server;
    server.loginRefusal = refusal;
    // Takes over the browse request alone. Returning false for the other types leaves the login to
    // the server's usual answer.
    server.handler = [&](int connection, int type, const QByteArray&) {
        if (type != 211) return false;
        // Zero and -1 both send nothing. Each path has its own number, so no row is lost as a
        // duplicate.
        for (int i = 0; i < rowsBeforeClose; ++i)
            server.sendPacket(212, browseRow("bob", "C:\\f" + QByteArray::number(i), "10"),
                              connection);
        // The connection closes without the end message 213, so the browser must not take the list
        // for complete.
        server.closeConnection(connection);
        return true;
    };
    QVERIFY(server.listen());
    // In the -1 case the row names a port where nobody listens, and the running server is never
    // contacted.
    const QByteArray row =
        rowsBeforeClose < 0 ? "127.0.0.1:" + QByteArray::number(closedPort()) : serverRow(server);

    FileBrowser browser("bob", row);
    QSignalSpy failed(&browser, &FileBrowser::failed);
    QSignalSpy finished(&browser, &FileBrowser::finished);
    browser.start(account());
    QVERIFY(failed.wait(5000));
    QCOMPARE(browser.statusText(), "Error!"_ba);
    QCOMPARE(browser.state(), FileBrowser::State::Failed);
    // contains() holds for an empty expected text, so for the case that gives none the check on
    // the next line is the one that counts. The wording of a failed connection comes from the
    // system and is not pinned down.
    QVERIFY2(browser.errorText().contains(error), browser.errorText().constData());
    QVERIFY(!browser.errorText().isEmpty());
    // What arrived before the close stays listed.
    QCOMPARE(browser.list().rowCount(), qMax(rowsBeforeClose, 0));
    // One failure, one signal: a refused login followed by a lost connection must not be reported
    // twice.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(finished.size(), 0);
}

void TestUsers::browseIgnoresFloodAndStopsAtTheRowLimit()
{
    NapServer server;
    // The list never gets its end message, so the row limit is the only thing that can finish it.
    server.handler = [&](int connection, int type, const QByteArray&) {
        if (type != 211) return false;
        // Rows for another nick, a row without a file name, then more rows than the
        // window keeps; the list never ends.
        for (int i = 0; i < 2000; ++i)
            server.sendPacket(212, browseRow("mallory", "C:\\x" + QByteArray::number(i), "1"),
                              connection);
        // A nick with nothing after it has no file name. It must be skipped without taking one of
        // the 20 rows.
        server.sendPacket(212, "carol", connection);
        for (int i = 0; i < 50; ++i)
            server.sendPacket(212, browseRow("carol", "C:\\c" + QByteArray::number(i), "7"),
                              connection);
        return true;
    };
    QVERIFY(server.listen());
    QSignalSpy gone(&server, &NapServer::clientDisconnected);

    FileBrowser browser("carol", serverRow(server));
    // Set before start(), so it is in force when the first answer arrives.
    browser.list().rowLimit = 20;
    QSignalSpy finished(&browser, &FileBrowser::finished);
    browser.start(account());
    // Twice the usual time, as more than 2000 messages have to pass first.
    QVERIFY(finished.wait(10000));
    QVERIFY(browser.limitReached());
    // The 2000 foreign rows came first; had they counted, none of carol's files would be here.
    QCOMPARE(browser.list().rowCount(), 20);
    // mid(3) cuts the drive prefix and leaves "c0", the first of carol's files.
    QCOMPARE(browser.list().displayNameAt(0), "C:\\c0"_ba.mid(3));
    QCOMPARE(browser.statusText(), "Finished! (20 Files found, list limit reached)"_ba);
    // The server keeps its side open, so this disconnect comes from the browser, which lets go
    // once it is full.
    QTRY_COMPARE(gone.size(), 1);
}

// The server's sign-off notice before the end of the list: the nick is not there, which
// is no empty list of its.
void TestUsers::browseOfflineUserFails()
{
    NapServer server;
    // Someone else shares a file, so the server is not empty; it just does not know the nick asked
    // for.
    server.files = {shared("someone", "C:\\a.mp3", 1)};
    QVERIFY(server.listen());
    FileBrowser browser("Ghost", serverRow(server));
    QSignalSpy finished(&browser, &FileBrowser::finished);
    QSignalSpy failed(&browser, &FileBrowser::failed);
    browser.start(account());
    QVERIFY(failed.wait(5000));
    // The text names both the nick and the server, so it makes sense without the window around it.
    QCOMPARE(failed.first().first().toByteArray(),
             "Ghost is not online on " + serverRow(server) + ".");
    QCOMPARE(browser.statusText(), "Error!"_ba);
    QCOMPARE(browser.state(), FileBrowser::State::Failed);
    // Must not end as finished with 0 files: the user is absent, which differs from a user who
    // shares nothing.
    QCOMPARE(finished.size(), 0);
    QCOMPARE(browser.list().rowCount(), 0);
}

namespace {
// A browse answer of `bytes` bytes for `nick`, its path padded.
QByteArray answerOfSize(const QByteArray& nick, int n, qsizetype bytes)
{
    // The number makes each path, and so each key, different. Without it, answers of equal size
    // would be refused as duplicates.
    QByteArray path = "C:\\f" + QByteArray::number(n) + ' ';
    // The bytes still missing once the unpadded row is counted. For "dave", number 1, the bare row
    // has 39 bytes, so an answer of 100 gets 61 letters of padding. A target below the bare size
    // leaves the row as it is.
    const qsizetype room = bytes - browseRow(nick, path, "10").size();
    if (room > 0) path.append(room, 'p');
    return browseRow(nick, path, "10");
}
} // namespace

// The size rules of the result list hold for browse answers, and a list whose answers
// were all set aside does not end as a success.
void TestUsers::browseAnswerRules_data()
{
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<qsizetype>("textCap"); // 0: the default
    QTest::addColumn<int>("rows");          // -1: the browse fails
    QTest::addColumn<QByteArrayList>("notices");
    // The notice quotes the limits in force: the row limit is left alone, while the text limit is
    // the 1000 set for the last case.
    const QByteArray full = "The file list is full (100000 rows or 1000 bytes of text): further "
                            "files are not taken.";
    // Exactly 2048 bytes is still taken; the next two cases use 2049 as the first size that is
    // not.
    QTest::newRow("largest answer taken") << QList<QByteArray>{answerOfSize("dave", 1, 2048)}
                                          << qsizetype(0) << 1 << QByteArrayList{};
    // The two oversized answers are reported in a single notice with their number, and the good
    // ones around them are kept.
    QTest::newRow("oversized among good ones")
        << QList<QByteArray>{answerOfSize("dave", 1, 2049), answerOfSize("dave", 2, 100),
                             answerOfSize("dave", 3, 60000), answerOfSize("dave", 4, 100)}
        << qsizetype(0) << 2 << QByteArrayList{"Dropped 2 browse answers larger than 2048 bytes."};
    QTest::newRow("all oversized")
        << QList<QByteArray>{answerOfSize("dave", 1, 2049), answerOfSize("dave", 2, 30000)}
        << qsizetype(0) << -1 << QByteArrayList{"Dropped 2 browse answers larger than 2048 bytes."};
    // "davey" begins with the nick asked for but is another user, so the whole word must match.
    // Answers for others are dropped without a notice.
    QTest::newRow("all for another nick")
        << QList<QByteArray>{answerOfSize("mallory", 1, 100), answerOfSize("davey", 2, 100)}
        << qsizetype(0) << -1 << QByteArrayList{};
    QTest::newRow("all without a name")
        << QList<QByteArray>{"dave", "dave "} << qsizetype(0) << -1 << QByteArrayList{};
    // 1,000 bytes of text cap: the row that reaches it is the last one taken.
    QList<QByteArray> many;
    // Two rows are expected although the answers have 300 bytes each, so a row counts for more
    // text than its answer is long: together the two must reach 1000, which the check on
    // textBytes() confirms.
    for (int i = 0; i < 20; ++i)
        many.append(answerOfSize("dave", i, 300));
    QTest::newRow("text cap") << many << qsizetype(1000) << 2 << QByteArrayList{full};
}

void TestUsers::browseAnswerRules()
{
    QFETCH(QList<QByteArray>, answers);
    QFETCH(qsizetype, textCap);
    QFETCH(int, rows);
    QFETCH(QByteArrayList, notices);
    NapServer server;
    // Sends all the answers and then the proper end message, so a failure here is the browser's
    // own verdict and not a lost connection.
    server.handler = [&](int connection, int type, const QByteArray&) {
        if (type != 211) return false;
        for (const QByteArray& answer : std::as_const(answers))
            server.sendPacket(212, answer, connection);
        server.sendPacket(213, {}, connection);
        return true;
    };
    QVERIFY(server.listen());
    // Spelled with a capital while the answers say "dave", so these rules are tested together with
    // the matching that ignores case.
    FileBrowser browser("Dave", serverRow(server));
    // Zero leaves the default cap in place. The cap has to be set before start().
    if (textCap > 0) browser.list().maxTextBytes = textCap;
    QSignalSpy noticed(&browser, &FileBrowser::notice);
    QSignalSpy failed(&browser, &FileBrowser::failed);
    QSignalSpy finished(&browser, &FileBrowser::finished);
    browser.start(account());
    // Waits for either ending, so a wrong one is reported by the checks below instead of running
    // into the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(failed.size() + finished.size() > 0, 5000);
    QCOMPARE(texts(noticed), notices);
    // A notice is both signalled and kept, so a window that connects late can still read it.
    QCOMPARE(browser.notices(), notices);
    if (rows < 0) {
        QVERIFY2(failed.size() == 1, browser.statusText().constData());
        QCOMPARE(browser.statusText(), "Error!"_ba);
        // Counts all answers received, the oversized ones included, and names the nick as it was
        // asked for.
        QCOMPARE(browser.errorText(), "The server sent " + QByteArray::number(answers.size()) +
                                          " answers, none of them a file of Dave.");
        QCOMPARE(browser.list().rowCount(), 0);
        return;
    }
    QCOMPARE(finished.size(), 1);
    QCOMPARE(browser.list().rowCount(), rows);
    QCOMPARE(browser.limitReached(), textCap > 0);
    // The row that crosses the cap is taken whole, so the total may end above the cap but not
    // below it.
    if (textCap > 0) QVERIFY(browser.list().textBytes() >= textCap);
}

void TestUsers::whoisFillsFieldsAndMeasuresThePing()
{
    NapServer server;
    // Stored under "Dave" while the record itself says "dave", to check that the difference in
    // case does not matter.
    server.whois.insert("Dave", "dave \"Elite\" 3725 \"#mp3 #chat\" \"Away now\" 1234 2 3 8 "
                                "\"SomeClient 1.0\"");
    server.pingDelayMs = 150;
    QVERIFY(server.listen());
    QSignalSpy gone(&server, &NapServer::clientDisconnected);

    WhoisQuery query("Dave", serverRow(server));
    QCOMPARE(query.title(), "Whois"_ba);
    // Each field, the ping included, holds a readable text before anything has arrived.
    for (int f = 0; f < WhoisQuery::FieldCount; ++f)
        QCOMPARE(query.value(f), "N/A"_ba);
    QSignalSpy finished(&query, &WhoisQuery::finished);
    QSignalSpy errors(&query, &WhoisQuery::errorOccurred);
    query.start(account());
    QCOMPARE(query.title(), "Whois - [Dave]"_ba);
    // The placeholder lasts only while the ping is on its way. The 150 ms delay gives the polling
    // time to see it.
    QTRY_COMPARE(query.value(WhoisQuery::PingField), "Requesting Ping..."_ba);
    // Comes after the ping and not after the record, so all fields are final from here on.
    QVERIFY(finished.wait(5000));

    // The record's nick differs in case from the one asked for and is taken all the same.
    const QList<QByteArray> expected = {"Elite",
                                        "01 h 02 min. 05 sec.",
                                        "SomeClient 1.0",
                                        "#mp3 #chat",
                                        "DSL",
                                        "Away now",
                                        "1234",
                                        "3",
                                        "2"};
    // Stops before the ping, whose value is not fixed. The expected list follows the window's
    // order: the record's "2 3" appears as 3, then 2, and speed code 8 is shown as "DSL".
    for (int f = 0; f < WhoisQuery::PingField; ++f)
        QCOMPARE(query.value(f), expected.at(f));
    QCOMPARE(WhoisQuery::caption(WhoisQuery::UserLevelField), "Userlevel:"_ba);
    QCOMPARE(WhoisQuery::caption(WhoisQuery::PingField), "Users Ping:"_ba);

    // The round trip is the server's delay and a little more, in milliseconds.
    const qint64 ms = query.pingMilliseconds();
    QVERIFY2(ms >= 150 && ms < 1000, QByteArray::number(ms).constData());
    // The text and the number have to come from one measurement.
    QCOMPARE(query.value(WhoisQuery::PingField), QByteArray::number(ms) + " ms");
    // Both the record (603) and the ping (751) are asked for by the nick as it was given.
    QCOMPARE(server.receivedOfType(603).first().payload, "Dave"_ba);
    QCOMPARE(server.receivedOfType(751).first().payload, "Dave"_ba);
    // Once the ping is in, the query closes its own connection, and this must not be reported as
    // an error.
    QTRY_COMPARE(gone.size(), 1);
    QCOMPARE(errors.size(), 0);
}

void TestUsers::whoisPingLimitAndLateAnswer()
{
    NapServer server;
    server.whois.insert("eve", "eve \"User\" 60 \" \" \"Active\" 0 0 0 0 \"c\"");
    // Three times the limit set below, so the limit runs out well before the server answers.
    server.pingDelayMs = 600;
    QVERIFY(server.listen());
    QSignalSpy gone(&server, &NapServer::clientDisconnected);

    WhoisQuery query("eve", serverRow(server));
    // Must be set before start(), like the limits of the file browser.
    query.pingLimit = std::chrono::milliseconds(200);
    QSignalSpy finished(&query, &WhoisQuery::finished);
    query.start(account());
    // A ping without an answer still ends the query as finished. The record is valid and stays on
    // show.
    QVERIFY(finished.wait(5000));
    QCOMPARE(query.value(WhoisQuery::PingField), "No Ping respond."_ba);
    QCOMPARE(query.value(WhoisQuery::OnlineSinceField), "01 min. 00 sec."_ba);
    QCOMPARE(query.value(WhoisQuery::LineSpeedField), "??"_ba);
    QTRY_COMPARE(gone.size(), 1);

    // A late answer on a session that is still up is not shown either.
    WhoisQuery late("eve", serverRow(server));
    // A second query with the same short limit, because the first has already closed its
    // connection.
    late.pingLimit = std::chrono::milliseconds(200);
    QSignalSpy lateFinished(&late, &WhoisQuery::finished);
    late.start(account());
    // Makes sure the record is in and the ping is running, so that the end which follows comes
    // from the limit.
    QTRY_COMPARE(late.state(), WhoisQuery::State::Pinging);
    QVERIFY(lateFinished.wait(5000));
    // The answer is emitted by hand on the protocol client, which makes it certain to arrive after
    // the limit.
    Q_EMIT late.client().NapsterGetPingRespond("eve");
    QCOMPARE(late.value(WhoisQuery::PingField), "No Ping respond."_ba);
    // -1 stands for no measurement, so zero remains a possible ping.
    QCOMPARE(late.pingMilliseconds(), -1);
    // The late answer must not finish the query a second time.
    QCOMPARE(lateFinished.size(), 1);
}

void TestUsers::whoisErrors_data()
{
    QTest::addColumn<QByteArray>("refusal");
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QByteArray>("text");
    // The server holds no whois record at all here, so the text is its own answer to an unknown
    // nick.
    QTest::newRow("unknown nick") << QByteArray() << "zed"_ba << true
                                  << "user zed is not a known user"_ba;
    QTest::newRow("login refused") << "Invalid Password"_ba
                                   << "zed"_ba << true << "Invalid Password"_ba;
    // The system words this failure, so the case gives no expected text and the test just asks for
    // some message.
    QTest::newRow("nobody listening") << QByteArray() << "zed"_ba << false << QByteArray();
}

void TestUsers::whoisErrors()
{
    QFETCH(QByteArray, refusal);
    QFETCH(QByteArray, nick);
    QFETCH(bool, reachable);
    QFETCH(QByteArray, text);

    NapServer server;
    server.loginRefusal = refusal;
    QVERIFY(server.listen());
    // The unreachable case names a closed port; the server runs in all cases but is not contacted
    // in that one.
    const QByteArray row =
        reachable ? serverRow(server) : "127.0.0.1:" + QByteArray::number(closedPort());
    WhoisQuery query(nick, row);
    QSignalSpy errors(&query, &WhoisQuery::errorOccurred);
    QSignalSpy finished(&query, &WhoisQuery::finished);
    query.start(account());
    QVERIFY(errors.wait(5000));
    const QByteArray shown = errors.first().at(0).toByteArray();
    QVERIFY(!shown.isEmpty());
    // Compares the wording only for the cases where the server supplied it.
    if (!text.isEmpty()) QCOMPARE(shown, text);
    QCOMPARE(query.state(), WhoisQuery::State::Failed);
    // Tells a failed query apart from one that has its record and merely lacks the ping.
    QVERIFY(!query.recordArrived());
    for (int f = 0; f < WhoisQuery::FieldCount; ++f)
        QCOMPARE(query.value(f), "N/A"_ba);
    // One box for one failure, even though the transport also reports the disconnect.
    QTRY_VERIFY(query.client().tcp() != nullptr);
    // Counted after the wait above, which gives a second report from the transport a chance to
    // show up.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(finished.size(), 0);
}

QTEST_GUILESS_MAIN(TestUsers)
#include "tst_users.moc"
