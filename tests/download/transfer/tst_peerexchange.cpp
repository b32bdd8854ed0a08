// SPDX-License-Identifier: GPL-3.0-or-later

// The peer exchange beside the plain byte stream: the byte counting for the rate label
// (only reply and file bytes count, never the greeting, a refusal or the incoming header),
// a resume's lines and file when the size and the first data come packed together, every
// text of a progress tick, the peer fixture's pause, and the moves an exchange makes.
#include "common/formatting.h"
#include "download/session/progresstick.h"
#include "download/transfer/peertransfer.h"
#include "sharingpeer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// Drives a PeerTransfer by hand, without a socket: the tests play the peer through connected(),
// accepted() and feed(), and collect what comes out through its signals. An outgoing exchange must
// get the greeting 1 and reach AwaitingReply before a reply is fed; an incoming one must have sent
// its own 1 before the header is fed. Both steps follow a pause, set to zero here, so the tests
// wait for them in the event loop. One test instead talks to the SharingPeer fixture over a local
// socket, and the last two check progress texts and state moves without running an exchange.
class tst_PeerExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the other tests. Expected texts such as 7.32 kb are written with
    // a dot, so the separator has to be fixed first.
    void initTestCase() { SetDecimalSeparator("."); }
    void kbsCountsReplyBytesOnly_data();
    void kbsCountsReplyBytesOnly();
    void resumeLinesAndFile_data();
    void resumeLinesAndFile();
    void wrongOffset_data();
    void wrongOffset();
    void fixturePausesPackedReply();
    void progressTickTexts_data();
    void progressTickTexts();
    void movesOfAnExchange_data();
    void movesOfAnExchange();
};

namespace {

// Makes lower-case text in which a small shift shows. Each step adds 7 within a block of 26 and 8
// across its edge, so bytes one or two apart always differ: index 0 gives a, 1 gives h, 26 gives
// b. There are no digits in it, so data packed right behind the size 5000 cannot be read as part
// of the number.
QByteArray pattern(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char('a' + (i * 7 + i / 26) % 26);
    return b;
}

} // namespace

// Each string in arrivals is fed as one chunk, so a row also fixes where the stream is cut. The
// outgoing count includes the size digits: 5000abc and de give 7 + 2 = 9. The incoming count
// leaves out SEND and the header, so the same data gives 3 + 2 = 5.
void tst_PeerExchange::kbsCountsReplyBytesOnly_data()
{
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<QByteArrayList>("arrivals");
    QTest::addColumn<qint64>("kbs");
    const QByteArray header = "sharer \"C:\\MP3\\Song.mp3\" 5000";
    QTest::newRow("INVALID REQUEST") << false << QByteArrayList{"INVALID REQUEST"} << qint64(0);
    QTest::newRow("FILE NOT SHARED, cut")
        << false << QByteArrayList{"FILE ", "NOT SHARED"} << qint64(0);
    QTest::newRow("size alone") << false << QByteArrayList{"5000"} << qint64(4);
    QTest::newRow("size cut in two") << false << QByteArrayList{"50", "00"} << qint64(4);
    QTest::newRow("size and data packed, then data")
        << false << QByteArrayList{"5000abc", "de"} << qint64(9);
    QTest::newRow("size cut, then data") << false << QByteArrayList{"5", "000", "xy"} << qint64(6);
    QTest::newRow("incoming header alone") << true << QByteArrayList{"SEND", header} << qint64(0);
    QTest::newRow("incoming header with data, then data")
        << true << QByteArrayList{"SEND" + header + "abc", "de"} << qint64(5);
}

void tst_PeerExchange::kbsCountsReplyBytesOnly()
{
    QFETCH(bool, incoming);
    QFETCH(QByteArrayList, arrivals);
    QFETCH(qint64, kbs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PeerTransfer::Setup setup;
    setup.direction =
        incoming ? PeerTransfer::Direction::Incoming : PeerTransfer::Direction::Outgoing;
    setup.localPath = dir.filePath(QStringLiteral("local.bin"));
    // Path, size and nick repeat those in the header of the incoming rows, so change them
    // together.
    setup.remotePath = "C:\\MP3\\Song.mp3";
    setup.expectedSize = "5000";
    setup.peerNick = "sharer";
    setup.ownNick = "me";
    PeerTransfer t(setup);
    t.requestPause = 0ms;
    t.acceptPause = 0ms;
    QByteArrayList log;
    QByteArray sent;
    connect(&t, &PeerTransfer::logLine, this, [&log](const QByteArray& l) { log << l; });
    connect(&t, &PeerTransfer::sendBytes, this, [&sent](const QByteArray& b) { sent += b; });
    if (incoming) {
        t.accepted();
        QVERIFY(QTest::qWaitFor([&] { return sent == "1"; }, 5000));
    } else {
        t.connected();
        t.feed("1");
        // The greeting leads to Requesting first, and no move goes from there straight to
        // Receiving, so the reply must not be fed before AwaitingReply.
        QVERIFY(
            QTest::qWaitFor([&] { return t.state() == PeerTransfer::State::AwaitingReply; }, 5000));
    }
    for (const QByteArray& a : arrivals)
        t.feed(a);
    QVERIFY(!log.contains("Internal Error!"));
    // kbs() only reads the counter, while takeKbs() returns the same number and sets it back to 0;
    // the order of these three checks shows both.
    QCOMPARE(t.kbs(), kbs);
    QCOMPARE(t.takeKbs(), kbs);
    QCOMPARE(t.kbs(), qint64(0));
}

// The lines column holds the expected log in order. With 1000 local bytes the offset asked for is
// 990, ten bytes back, yet the log names 1000, where the new data begins. The outgoing rows omit
// the two connection lines, which the test puts in front itself.
void tst_PeerExchange::resumeLinesAndFile_data()
{
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<qint64>("local");  // bytes the local file holds
    QTest::addColumn<qint64>("shift");  // the peer starts this many bytes after the offset
    QTest::addColumn<bool>("packed");   // outgoing: size and first data in one arrival
    QTest::addColumn<int>("firstData"); // data bytes in the first arrival that has data
    QTest::addColumn<QByteArrayList>("lines");
    // The log is compared byte for byte, so these texts must follow the engine's spelling exactly.
    const QByteArray packed = "Packed recieved to fast. Fixing this problem...";
    const QByteArray dl = "Downloading...";
    const QByteArray check = "Checking 10 bytes back for right Resume Offset...";
    const QByteArray right = "Right Offset - Resuming on Byte: ";
    QTest::newRow("size alone, exact") << false << qint64(1000) << qint64(0) << false << 4000
                                       << QByteArrayList{dl, check, right + "1000", dl};
    QTest::newRow("packed, exact") << false << qint64(1000) << qint64(0) << true << 4000
                                   << QByteArrayList{packed, dl, check, right + "1000", dl};
    // Three data bytes cannot fill the ten-byte check, so it has to wait for the second arrival.
    // One byte late means the data starts at byte 991, and the resume must still succeed.
    QTest::newRow("packed with 3 data bytes, one byte late")
        << false << qint64(1000) << qint64(1) << true << 3
        << QByteArrayList{packed, dl, check, right + "1000", dl};
    QTest::newRow("packed, local file of ten bytes (offset 0)")
        << false << qint64(10) << qint64(0) << true << 4990
        << QByteArrayList{packed, dl, check, right + "10", dl};
    QTest::newRow("packed, offset 0, one byte late")
        << false << qint64(10) << qint64(1) << true << 20
        << QByteArrayList{packed, dl, check, right + "10", dl};
    // The packed column stays false on the incoming side although header and data share one
    // arrival; the log line about packing is expected only for the outgoing direction.
    QTest::newRow("incoming, header with 5 data bytes, one byte late")
        << true << qint64(1000) << qint64(1) << false << 5
        << QByteArrayList{dl, check, right + "1000", dl};
    QTest::newRow("incoming, offset 0") << true << qint64(10) << qint64(0) << false << 4990
                                        << QByteArrayList{dl, check, right + "10", dl};
}

// The resume check runs once, on the first data whichever arrival brought it, and the
// local file ends up as the remote file in every right case.
void tst_PeerExchange::resumeLinesAndFile()
{
    QFETCH(bool, incoming);
    QFETCH(qint64, local);
    QFETCH(qint64, shift);
    QFETCH(bool, packed);
    QFETCH(int, firstData);
    QFETCH(QByteArrayList, lines);
    const QByteArray whole = pattern(5000);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("local.bin"));
    {
        // The inner block closes the file, so its bytes are written out before the transfer works
        // with the same path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(whole.left(local)), local);
    }
    PeerTransfer::Setup setup;
    setup.direction =
        incoming ? PeerTransfer::Direction::Incoming : PeerTransfer::Direction::Outgoing;
    setup.localPath = path;
    setup.remotePath = "C:\\MP3\\Song.mp3";
    setup.expectedSize = "5000";
    setup.peerNick = "sharer";
    setup.ownNick = "me";
    // A row needs at least ten local bytes, or the offset would be negative. The last ten bytes
    // are the tail that the peer's first data is checked against: bytes 990 to 999 for a local
    // file of 1000.
    setup.resumebyte = local - 10;
    setup.last10bytes = whole.mid(local - 10, 10);
    PeerTransfer t(setup);
    t.requestPause = 0ms;
    t.acceptPause = 0ms;
    QByteArrayList log;
    QByteArray sent;
    // The start values differ from the 5001 expected at the end, so a missing progress signal
    // fails the test.
    qint64 value = 0;
    qint64 maximum = 100;
    connect(&t, &PeerTransfer::logLine, this, [&log](const QByteArray& l) { log << l; });
    connect(&t, &PeerTransfer::sendBytes, this, [&sent](const QByteArray& b) { sent += b; });
    connect(&t, &PeerTransfer::progressChanged, this, [&](qint64 v, qint64 m) {
        value = v;
        maximum = m;
    });
    const QByteArray offset = QByteArray::number(local - 10);
    QByteArray head;
    if (incoming) {
        t.accepted();
        QVERIFY(QTest::qWaitFor([&] { return sent == "1"; }, 5000));
        head = "SENDsharer \"C:\\MP3\\Song.mp3\" 5000";
    } else {
        t.connected();
        t.feed("1");
        QVERIFY(
            QTest::qWaitFor([&] { return t.state() == PeerTransfer::State::AwaitingReply; }, 5000));
        QCOMPARE(sent, "GETme \"C:\\MP3\\Song.mp3\" " + offset);
        head = "5000";
        // The second prepend lands in front of the first, so the log must begin with the
        // connection line.
        lines.prepend("Requesting File from Client...");
        lines.prepend("Connected to Client!");
    }
    // With shift 1 and 1000 local bytes this starts at 991: nine bytes repeat the local tail, and
    // the first new byte has index 9.
    const QByteArray data = whole.mid(local - 10 + shift);
    if (incoming || packed) {
        t.feed(head + data.left(firstData));
    } else {
        t.feed(head);
        t.feed(data.left(firstData));
    }
    t.feed(data.mid(firstData));
    // The incoming side answers the header with the bare offset, so the bytes sent so far read
    // 1990 for offset 990.
    if (incoming) QCOMPARE(sent, "1" + offset);
    QCOMPARE(log, lines);
    // Every data byte counts once; the outgoing reply's size digits count as well.
    QCOMPARE(t.kbs(), data.size() + (incoming ? 0 : 4));
    // Progress and ak end at the file size plus one, 5001 for 5000 bytes, even when the peer
    // started a byte late.
    QCOMPARE(value, qint64(5001));
    QCOMPARE(maximum, qint64(5001));
    QCOMPARE(t.ak(), qint64(5001));
    // Close the file before reading it back, or bytes still in a write buffer could be missing
    // from the comparison.
    t.closeFile();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), whole);
}

void tst_PeerExchange::wrongOffset_data()
{
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<int>("firstData"); // data bytes in the first arrival
    QTest::addColumn<qint64>("kbs");
    // The outgoing side counts a reply chunk before its check, the incoming side after it.
    QTest::newRow("outgoing") << false << 4000 << qint64(4 + 4000);
    // Ten bytes settle the check: 4 arrive first, the test adds the other 6, and with the size
    // digits the count is 4 + 10 = 14.
    QTest::newRow("outgoing, ten bytes cut 4+6") << false << 4 << qint64(4 + 10);
    QTest::newRow("incoming") << true << 4000 << qint64(0);
    QTest::newRow("incoming, ten bytes cut 4+6") << true << 4 << qint64(0);
}

// Data two bytes late matches neither way: nothing is written, the file keeps its bytes,
// the connection goes, and the rate does not count what the incoming side threw away.
void tst_PeerExchange::wrongOffset()
{
    QFETCH(bool, incoming);
    QFETCH(int, firstData);
    QFETCH(qint64, kbs);
    const QByteArray whole = pattern(5000);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("local.bin"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(whole.left(1000)), qint64(1000));
    }
    PeerTransfer::Setup setup;
    setup.direction =
        incoming ? PeerTransfer::Direction::Incoming : PeerTransfer::Direction::Outgoing;
    setup.localPath = path;
    setup.remotePath = "x";
    setup.expectedSize = "5000";
    setup.peerNick = "sharer";
    setup.ownNick = "me";
    setup.resumebyte = 990;
    setup.last10bytes = whole.mid(990, 10);
    PeerTransfer t(setup);
    t.requestPause = 0ms;
    t.acceptPause = 0ms;
    QByteArrayList log;
    QByteArray sent;
    int aborts = 0;
    connect(&t, &PeerTransfer::logLine, this, [&log](const QByteArray& l) { log << l; });
    connect(&t, &PeerTransfer::sendBytes, this, [&sent](const QByteArray& b) { sent += b; });
    connect(&t, &PeerTransfer::abortConnection, this, [&aborts] { ++aborts; });
    if (incoming) {
        t.accepted();
        QVERIFY(QTest::qWaitFor([&] { return sent == "1"; }, 5000));
        t.feed("SENDsharer \"x\" 5000");
    } else {
        t.connected();
        t.feed("1");
        QVERIFY(
            QTest::qWaitFor([&] { return t.state() == PeerTransfer::State::AwaitingReply; }, 5000));
        t.feed("5000");
    }
    const QByteArray data = whole.mid(992);
    t.feed(data.left(firstData));
    // Tops the first chunk up to ten bytes: after 4 it sends 6 more, after 4000 it sends an empty
    // chunk. Without qMax the length would be negative there, which does not mean empty to mid().
    t.feed(data.mid(firstData, qMax(0, 10 - firstData)));
    QCOMPARE(log.last(), QByteArray("Wrong Offset - Ignoring Download"));
    QCOMPARE(aborts, 1);
    QCOMPARE(t.state(), PeerTransfer::State::Aborted);
    // In the rows cut 4+6 this feeds another 4000 bytes after the abort; they must neither change
    // the count nor reach the file.
    t.feed(data.mid(2 * firstData));
    QCOMPARE(t.kbs(), kbs);
    t.closeFile();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), whole.left(1000));
}

// The fixture's pause holds for a packed reply too: its first write carries no more data
// than the pause allows, so a test that pauses the peer knows what the engine has.
void tst_PeerExchange::fixturePausesPackedReply()
{
    SharingPeer peer;
    peer.content = pattern(3000);
    peer.replyFraming = SharingPeer::ReplyFraming::Packed;
    peer.pauseAfterBytes = 1000;
    QVERIFY(peer.listen());
    QSignalSpy paused(&peer, &SharingPeer::sendingPaused);
    QTcpSocket socket;
    QByteArray got;
    connect(&socket, &QTcpSocket::readyRead, this, [&] { got += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, peer.port());
    QVERIFY(QTest::qWaitFor([&] { return got == "1"; }, 10000));
    socket.write("GET");
    socket.write("me \"x\" 0");
    // wait() only sees a signal emitted while it runs, so nothing between the two writes and this
    // line may run the event loop.
    QVERIFY(paused.wait(10000));
    // Everything written before the pause arrives; what is more shows in the comparison.
    const QByteArray beforePause = "13000" + peer.content.left(1000);
    // The greeting 1, the size 3000 and 1000 data bytes make 1005 bytes to wait for.
    QVERIFY(QTest::qWaitFor([&] { return got.size() >= beforePause.size(); }, 10000));
    QCOMPARE(got, beforePause);
    QCOMPARE(peer.dataBytesSent(), qint64(1000));
    peer.resumeSending();
    // The peer closes the connection after its last byte, so leaving the connected state marks the
    // end of the reply; whatever is still unread in the socket is added afterwards.
    QVERIFY(
        QTest::qWaitFor([&] { return socket.state() != QAbstractSocket::ConnectedState; }, 10000));
    got += socket.readAll();
    QCOMPARE(got, "13000" + peer.content);
}

// The percentage divides ak by a hundredth of the maximum, in whole numbers: 5001 / 100 is 50, and
// 2001 / 50 is 40. The icon is that percentage in tens, so 40 gives 4 and 100 gives 10. During a
// run tkabs shows kbs; once ended it shows runBytes over runSeconds.
void tst_PeerExchange::progressTickTexts_data()
{
    QTest::addColumn<qint64>("ak");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<qint64>("runBytes");
    QTest::addColumn<double>("runSeconds");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<qint64>("kbs");
    QTest::addColumn<QByteArray>("tkabs");
    QTest::addColumn<QByteArray>("percentage");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QByteArray>("ttimeleft");
    // The percentage follows ak, the time left the progress value and this run's rate:
    // 3000 / 75 is 40 percent, while 1000 bytes in 10 seconds leave 6500 for 65 seconds.
    QTest::newRow("ak ahead of the value")
        << qint64(3000) << qint64(1000) << qint64(7500) << qint64(1000) << 10.0 << false
        << qint64(1536) << QByteArray("1.5 kb/sec.") << QByteArray("40") << 4
        << QByteArray("01 min. 05 sec. ( 1000 bytes of 7.32 kb )");
    // 2000 bytes were there before; 100 bytes a second leave 3000 bytes for 30 seconds.
    QTest::newRow("resume: the offset is no transfer time")
        << qint64(2001) << qint64(2001) << qint64(5001) << qint64(100) << 1.0 << false
        << qint64(100) << QByteArray("100 bytes/sec.") << QByteArray("40") << 4
        << QByteArray("30 sec. ( 1.95 kb of 4.88 kb )");
    // With kbs at 0 the rate comes from the whole run: 5000 bytes in 2.5 seconds are 2000 a
    // second, or 1.95 kb.
    QTest::newRow("ended complete: the run's average stays")
        << qint64(5001) << qint64(5001) << qint64(5001) << qint64(5000) << 2.5 << true << qint64(0)
        << QByteArray("1.95 kb/sec.") << QByteArray("100") << 10
        << QByteArray("00 sec. ( 4.88 kb of 4.88 kb )");
    // Bytes are still missing, but an ended run gets no time left, so the text starts with the
    // blank before the bracket.
    QTest::newRow("ended short: no time left")
        << qint64(2501) << qint64(2501) << qint64(5001) << qint64(2500) << 5.0 << true << qint64(0)
        << QByteArray("500 bytes/sec.") << QByteArray("50") << 5
        << QByteArray(" ( 2.44 kb of 4.88 kb )");
    QTest::newRow("wrong offset: nothing received in this run")
        << qint64(2001) << qint64(2001) << qint64(5001) << qint64(0) << 0.2 << true << qint64(0)
        << QByteArray("0 bytes/sec.") << QByteArray("40") << 4
        << QByteArray(" ( 1.95 kb of 4.88 kb )");
    // No bytes in no seconds give no rate to divide by, so the time is left out while the sizes
    // still show.
    QTest::newRow("no value yet: no time left, rest shown")
        << qint64(0) << qint64(0) << qint64(100) << qint64(0) << 0.0 << false << qint64(0)
        << QByteArray("0 bytes/sec.") << QByteArray("0") << 0
        << QByteArray(" ( 0 bytes of 100 bytes )");
    // A maximum of 61 has no whole hundredth, so the percentage stays empty. The time follows the
    // run's rate and not kbs: 21 bytes left at 39 / 2 = 19.5 a second take just over one second.
    QTest::newRow("below 99 bytes: no percentage, picture 1")
        << qint64(40) << qint64(40) << qint64(61) << qint64(39) << 2.0 << false << qint64(39)
        << QByteArray("39 bytes/sec.") << QByteArray() << 0
        << QByteArray("01 sec. ( 40 bytes of 61 bytes )");
    // 199 / 100 is 1 in whole numbers, so 199 / 1 gives 199 percent. There is no picture for that,
    // and -1 stands for keeping the present one.
    QTest::newRow("percentage past 100 keeps the icon")
        << qint64(199) << qint64(199) << qint64(199) << qint64(198) << 3.0 << false << qint64(0)
        << QByteArray("0 bytes/sec.") << QByteArray("199") << -1
        << QByteArray("00 sec. ( 199 bytes of 199 bytes )");
}

void tst_PeerExchange::progressTickTexts()
{
    QFETCH(qint64, ak);
    QFETCH(qint64, value);
    QFETCH(qint64, maximum);
    QFETCH(qint64, runBytes);
    QFETCH(double, runSeconds);
    QFETCH(bool, ended);
    QFETCH(qint64, kbs);
    QFETCH(QByteArray, tkabs);
    QFETCH(QByteArray, percentage);
    QFETCH(int, icon);
    QFETCH(QByteArray, ttimeleft);
    ProgressTickInput in;
    in.ak = ak;
    in.value = value;
    in.maximum = maximum;
    in.runBytes = runBytes;
    in.runSeconds = runSeconds;
    in.ended = ended;
    in.kbs = kbs;
    in.displayName = "Artist - Song.mp3";
    const ProgressDisplay d = ProgressTick(in);
    QCOMPARE(d.tkabs, tkabs);
    QCOMPARE(d.percentage, percentage);
    QCOMPARE(d.icon, icon);
    // With an empty percentage both texts begin with the bare percent sign.
    QCOMPARE(d.caption, percentage + "% Artist - Song.mp3");
    QCOMPARE(d.st1, percentage + "% Complete");
    QCOMPARE(d.ttimeleft, ttimeleft);
}

void tst_PeerExchange::movesOfAnExchange_data()
{
    using S = PeerTransfer::State;
    QTest::addColumn<S>("from");
    QTest::addColumn<S>("to");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("the greeting, then GET") << S::Connecting << S::Requesting << true;
    QTest::newRow("the request line after the pause") << S::Requesting << S::AwaitingReply << true;
    QTest::newRow("the size, then data") << S::AwaitingReply << S::Receiving << true;
    QTest::newRow("an outgoing refusal") << S::AwaitingReply << S::Refused << true;
    QTest::newRow("1 after the accept pause") << S::Accepting << S::Accepted << true;
    QTest::newRow("the incoming header") << S::Accepted << S::Receiving << true;
    QTest::newRow("GET on the incoming side") << S::Accepted << S::Refused << true;
    QTest::newRow("a wrong offset") << S::Receiving << S::Aborted << true;
    QTest::newRow("a control flood before 1") << S::Accepting << S::Aborted << true;
    QTest::newRow("the file cannot be opened") << S::Requesting << S::Aborted << true;
    QTest::newRow("the end of the file") << S::Receiving << S::Ended << true;
    QTest::newRow("a refused exchange closes") << S::Refused << S::Ended << true;
    // Ending twice is a valid move, whereas an aborted exchange must not turn into an ended one.
    QTest::newRow("an ended exchange ends again") << S::Ended << S::Ended << true;
    // The moves from here on must be rejected: no state may be skipped, the directions do not mix,
    // and a refused, ended or aborted exchange takes no data.
    QTest::newRow("no request before the greeting") << S::Connecting << S::AwaitingReply << false;
    QTest::newRow("no data before the size") << S::Requesting << S::Receiving << false;
    QTest::newRow("no header before 1") << S::Accepting << S::Receiving << false;
    QTest::newRow("outgoing does not turn incoming") << S::Connecting << S::Accepted << false;
    QTest::newRow("data is not refused afterwards") << S::Receiving << S::Refused << false;
    QTest::newRow("an abort stays an abort") << S::Aborted << S::Ended << false;
    QTest::newRow("an ended exchange reads nothing") << S::Ended << S::Receiving << false;
    QTest::newRow("nor does it abort") << S::Ended << S::Aborted << false;
    QTest::newRow("a refusal reads nothing more") << S::Refused << S::Aborted << false;
}

void tst_PeerExchange::movesOfAnExchange()
{
    QFETCH(PeerTransfer::State, from);
    QFETCH(PeerTransfer::State, to);
    QFETCH(bool, allowed);
    // The rule is static, so it can be asked about pairs of states without bringing an exchange
    // into them.
    QCOMPARE(PeerTransfer::moveAllowed(from, to), allowed);
}

// A QCoreApplication is enough, as timers and sockets need its event loop but no window is opened.
// The moc include below must stay, because the class with Q_OBJECT is declared in this source
// file.
QTEST_GUILESS_MAIN(tst_PeerExchange)
#include "tst_peerexchange.moc"
