// SPDX-License-Identifier: GPL-3.0-or-later

// The engine's logic in one process: the peer exchange over arbitrarily cut byte
// streams, the progress tick, the settings conversions and the session's start-up,
// restarts and port search against the fixture server and sharing peer.
#include "closedport.h"
#include "common/formatting.h"
#include "common/settingskeys.h"
#include "download/session/enginesession.h"
#include "download/session/enginesettings.h"
#include "download/session/progresstick.h"
#include "download/transfer/peertransfer.h"
#include "napserver.h"
#include "protocol/trw.h"
#include "sharingpeer.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// True when `lines` ends with exactly the lines of `tail`.
bool endsWith(const QByteArrayList& lines, const QByteArrayList& tail)
{
    // The size test keeps the start given to mid() from going negative. With 7 lines and a tail of
    // 2, the lines from index 5 on are compared; what came before them does not matter.
    return lines.size() >= tail.size() && lines.mid(lines.size() - tail.size()) == tail;
}

// The byte depends on its absolute position in the file, so pattern(10, 990) equals
// pattern(5000).mid(990, 10). A test can build the expected slice for a resume without the bytes
// in front of it.
QByteArray pattern(qint64 size, qint64 from = 0)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = SharingPeer::patternByte(from + i);
    return b;
}

// One PeerTransfer with everything it says recorded.
struct Harness
{
    // Declared before the transfer, so it is destroyed after it: the folder is removed once the
    // transfer that may hold a file in it is gone.
    QTemporaryDir dir;
    // Tests change this before requestSent() or acceptedAndGreeted(), because create() builds the
    // transfer from it.
    PeerTransfer::Setup setup;
    std::unique_ptr<PeerTransfer> t;
    QByteArrayList log;
    QByteArray sent;
    int aborts = 0;
    int illegal = 0;
    // The starting values differ on purpose: with 0 of 100, complete() is false until the transfer
    // has reported progress.
    qint64 value = 0;
    qint64 maximum = 100;

    QString path() const { return dir.filePath(QStringLiteral("local.bin")); }

    // Only fills the setup. The transfer itself comes with create(), which leaves a test room to
    // add a resume offset, another nick or another size text.
    explicit Harness(PeerTransfer::Direction d, qint64 size = 5000)
    {
        setup.direction = d;
        setup.localPath = path();
        setup.remotePath = "C:\\MP3\\Song.mp3";
        setup.expectedSize = QByteArray::number(size);
        setup.peerNick = "sharer";
        setup.ownNick = "me";
    }
    // The pauses are set and the signals connected before connected() or accepted() is called, so
    // what the transfer says from its first step on is recorded. A test that needs real pauses
    // sets them after this call.
    void create()
    {
        t = std::make_unique<PeerTransfer>(setup);
        t->requestPause = 0ms;
        t->acceptPause = 0ms;
        QObject::connect(t.get(), &PeerTransfer::logLine,
                         [this](const QByteArray& l) { log << l; });
        // Separate sends are joined into one text. The greeting "1" followed by the offset "0"
        // therefore reads "10", and "GET" followed by the request line reads as one request.
        QObject::connect(t.get(), &PeerTransfer::sendBytes,
                         [this](const QByteArray& b) { sent += b; });
        QObject::connect(t.get(), &PeerTransfer::abortConnection, [this] { ++aborts; });
        QObject::connect(t.get(), &PeerTransfer::illegalRequest, [this] { ++illegal; });
        // The maximum can move alone, without a new value, so it has its own signal beside the one
        // that carries both.
        QObject::connect(t.get(), &PeerTransfer::progressMaximumChanged,
                         [this](qint64 m) { maximum = m; });
        QObject::connect(t.get(), &PeerTransfer::progressChanged, [this](qint64 v, qint64 m) {
            value = v;
            maximum = m;
        });
    }
    // Outgoing: greeting fed and the request line sent (after the pause).
    bool requestSent()
    {
        create();
        t->connected();
        // "1" is the peer's greeting. "GET" goes out in answer, but the request line waits for
        // requestPause, so the event loop has to run until the state shows that the line was sent.
        t->feed("1");
        return QTest::qWaitFor([this] { return t->state() == PeerTransfer::State::AwaitingReply; },
                               5000);
    }
    // The incoming counterpart of requestSent(): here the peer has connected and our side greets
    // with "1" after acceptPause. Comparing the whole of `sent` also shows that nothing else went
    // out before the peer spoke.
    bool acceptedAndGreeted()
    {
        create();
        t->accepted();
        return QTest::qWaitFor([this] { return sent == "1"; }, 5000);
    }
    // The cuts are ascending positions in the stream, not lengths: {4, 10} on 20 bytes feeds bytes
    // 0 to 3, 4 to 9 and 10 to 19. Two equal cuts feed an empty arrival between them, which the
    // transfer has to take without harm.
    void feedCut(const QByteArray& stream, const QList<qsizetype>& cuts)
    {
        qsizetype from = 0;
        for (qsizetype cut : cuts) {
            t->feed(stream.mid(from, cut - from));
            from = cut;
        }
        t->feed(stream.mid(from));
    }
    // The test for a whole file is equality, not "at least": 5000 bytes of 5000 give 5001 and
    // 5001, while a peer that sends 3000 too many leaves the value at 8001 against 5001.
    bool complete() const { return value == maximum; }
};

} // namespace

// The tests climb in three steps: PeerTransfer fed by hand through Harness without sockets, then
// the progress and settings functions called directly, then whole sessions over local sockets
// through SessionRig. A failure in an early group usually explains failures in a later one.
class tst_EngineSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Texts compared below, such as "No data from Client for 0.3 sec.", contain a decimal point,
    // so the separator is fixed before the first test.
    void initTestCase() { SetDecimalSeparator("."); }

    // --- PeerTransfer ---
    void outgoingReplyCutAnywhere();
    void incomingStreamCutAnywhere();
    void resumeCheck_data();
    void resumeCheck();
    void nothingWrittenPastTheSize_data();
    void nothingWrittenPastTheSize();
    void badPeerInput_data();
    void badPeerInput();
    void controlTextsInsideDataAreData();
    void getOnIncomingIsRefused();
    void nickLikeControlWord_data();
    void nickLikeControlWord();
    void endedExchangeStaysQuiet();

    // --- progress tick and settings ---
    void progressTick_data();
    void progressTick();
    void shortenedPath();
    void settings_data();
    void settings();

    // --- EngineSession ---
    void restartsBackOffThenGiveUp();
    void noRestartAfterLogin();
    void freePortSearch();
    void localFileDecision();
    void remoteNameStaysInSaveFolder();
    void splicedInfoFileEndsTheAttempt();
    void saveFolderFollowsTheInfoFile_data();
    void saveFolderFollowsTheInfoFile();
    void accountAndBanner();
    void progressAndAutoClose_data();
    void progressAndAutoClose();
    void listenerRefusesPeerDuringOutgoing();
    void emptyFileVerdict_data();
    void emptyFileVerdict();
    void peerSilenceEndsTheExchange_data();
    void peerSilenceEndsTheExchange();
    void limitsWhileThePeerSends_data();
    void limitsWhileThePeerSends();
    void localFileFailureEndsWithItsReason_data();
    void localFileFailureEndsWithItsReason();
    void listenerKeepsItsPortThroughARefusal();
};

// The reply "5000" + data cut into two arrivals at every place in its first bytes.
void tst_EngineSession::outgoingReplyCutAnywhere()
{
    const QByteArray data = pattern(5000);
    const QByteArray reply = "5000" + data;
    // Cuts 1 to 3 split the digits of "5000", cut 4 falls exactly between size and data, and cuts
    // 5 to 12 leave one to eight data bytes in the size's arrival.
    for (qsizetype cut = 1; cut <= 12; ++cut) {
        Harness h(PeerTransfer::Direction::Outgoing);
        QVERIFY(h.requestSent());
        QCOMPARE(h.sent, QByteArray("GETme \"C:\\MP3\\Song.mp3\" 0"));
        // The second cut gives a third arrival in the middle of the data, so plain continued
        // writing is covered in the same pass as the difficult start.
        h.feedCut(reply, {cut, 3000});
        QVERIFY2(h.complete(), qPrintable(QString::number(cut)));
        // ak() runs one ahead of the bytes: 5000 received bytes give 5001, the same figure the
        // progress maximum has.
        QCOMPARE(h.t->ak(), qint64(5001));
        QCOMPARE(h.log.count("Downloading..."), 1);
        // Only an arrival that ends exactly with the size carries the size alone.
        QCOMPARE(h.log.contains("Packed recieved to fast. Fixing this problem..."), cut != 4);
        QVERIFY(!h.log.contains("Internal Error!"));
        // The file is closed before it is read, so the comparison sees what the transfer finally
        // left on disk.
        h.t->closeFile();
        QCOMPARE(readFile(h.path()), data);
    }
}

// "SEND", the header and the data as one stream, cut in two at every place up to past
// the header's end: the offset goes out once, the data lands whole.
void tst_EngineSession::incomingStreamCutAnywhere()
{
    const QByteArray data = pattern(5000);
    const QByteArray header = "sharer \"C:\\MP3\\Song.mp3\" 5000";
    const QByteArray stream = "SEND" + header + data;
    // "SEND" takes four bytes in front of the header, so the last cut, header.size() + 8, lies
    // four bytes inside the data. The cuts before it pass through the control word, the nick, the
    // quoted path and the size.
    for (qsizetype cut = 1; cut <= header.size() + 8; ++cut) {
        Harness h(PeerTransfer::Direction::Incoming);
        QVERIFY(h.acceptedAndGreeted());
        h.feedCut(stream, {cut});
        QVERIFY2(h.complete(), qPrintable(QString::number(cut)));
        // This is not a ten: "1" is our greeting and "0" the offset, sent once although the header
        // may have come in two parts.
        QCOMPARE(h.sent, QByteArray("10"));
        QCOMPARE(h.log.count("Downloading..."), 1);
        QVERIFY(!h.log.contains("Internal Error!"));
        h.t->closeFile();
        QCOMPARE(readFile(h.path()), data);
    }
}

void tst_EngineSession::resumeCheck_data()
{
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<qint64>("startsAt");  // where the peer's data really begins
    QTest::addColumn<int>("firstArrival"); // bytes of data in the first arrival
    QTest::addColumn<bool>("right");
    // Both directions get the same five cases. The local file holds 1000 bytes and the request
    // goes back ten, to 990, so a peer that honours it starts there.
    for (bool in : {false, true}) {
        const char* d = in ? "incoming" : "outgoing";
        QTest::addRow("%s exact", d) << in << qint64(990) << 4000 << true;
        // With 3 bytes in the first arrival there is not enough to compare ten, so the check has
        // to wait for the other 7 and must not judge by the part it has.
        QTest::addRow("%s exact, ten bytes cut 3+7", d) << in << qint64(990) << 3 << true;
        // Data from 991 on brings bytes 991 to 1000 as its first ten: nine of the known ones and
        // one new. This shift alone is put right; 992 and 989 are refused.
        QTest::addRow("%s one byte late", d) << in << qint64(991) << 4000 << true;
        QTest::addRow("%s two bytes late", d) << in << qint64(992) << 4000 << false;
        QTest::addRow("%s one byte early", d) << in << qint64(989) << 4000 << false;
    }
}

// The ten bytes at the offset decide; a late start by one byte is corrected, anything
// else leaves the file as it was.
void tst_EngineSession::resumeCheck()
{
    QFETCH(bool, incoming);
    QFETCH(qint64, startsAt);
    QFETCH(int, firstArrival);
    QFETCH(bool, right);
    const QByteArray whole = pattern(5000);
    Harness h(incoming ? PeerTransfer::Direction::Incoming : PeerTransfer::Direction::Outgoing);
    QVERIFY(writeFile(h.path(), whole.left(1000)));
    // 990 is the local size 1000 less 10, and last10bytes holds positions 990 to 999. The two
    // belong together: with an offset that does not match the bytes, a right answer from the peer
    // would be refused.
    h.setup.resumebyte = 990;
    h.setup.last10bytes = whole.mid(990, 10);
    const QByteArray data = whole.mid(startsAt);
    QByteArray stream;
    if (incoming) {
        QVERIFY(h.acceptedAndGreeted());
        stream = "SENDsharer \"C:\\MP3\\Song.mp3\" 5000";
    } else {
        QVERIFY(h.requestSent());
        QVERIFY(h.sent.endsWith("\" 990"));
        stream = "5000";
    }
    const qsizetype dataStart = stream.size();
    stream += data;
    // Three arrivals: the size or header alone, then firstArrival bytes of data, then the rest.
    // For an exact start with 3, the 4010 data bytes arrive as 3 and 4007.
    h.feedCut(stream, {dataStart, dataStart + firstArrival});
    QVERIFY(h.log.contains("Checking 10 bytes back for right Resume Offset..."));
    h.t->closeFile();
    if (right) {
        QVERIFY(h.log.contains("Right Offset - Resuming on Byte: 1000"));
        QVERIFY(h.complete());
        QCOMPARE(readFile(h.path()), whole);
        QCOMPARE(h.aborts, 0);
        // This run received what came after the offset, not the part already there.
        QCOMPARE(h.t->receivedBytes(), qint64(data.size()));
    } else {
        QVERIFY(h.log.contains("Wrong Offset - Ignoring Download"));
        QCOMPARE(h.aborts, 1);
        QCOMPARE(h.t->state(), PeerTransfer::State::Aborted);
        QCOMPARE(readFile(h.path()), whole.left(1000));
        QCOMPARE(h.t->receivedBytes(), qint64(0));
        // The bar shows what the local file holds, as the percentage (counted from the
        // position) does; in both directions.
        QCOMPARE(h.value, qint64(991));
        // Bar figures are one above the byte figures: the offset 990 shows as 991 and the size
        // 5000 as 5001.
        QCOMPARE(h.maximum, qint64(5001));
    }
    // The greeting "1" followed by the offset "990".
    if (incoming) QCOMPARE(h.sent, QByteArray("1990"));
}

void tst_EngineSession::nothingWrittenPastTheSize_data()
{
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<bool>("resume");
    QTest::addColumn<qint64>("lastArrival"); // data bytes in the arrival that crosses the size
    // A lastArrival of 0 puts the boundary between two arrivals right at the file's end; 1500
    // makes one arrival carry both the last wanted bytes and the first unwanted ones, so it has to
    // be split when it is written.
    for (bool in : {false, true}) {
        const char* d = in ? "incoming" : "outgoing";
        QTest::addRow("%s, the excess in its own arrival", d) << in << false << qint64(0);
        QTest::addRow("%s, one arrival crosses the size", d) << in << false << qint64(1500);
        QTest::addRow("%s resume, one arrival crosses the size", d) << in << true << qint64(1500);
    }
}

// A peer that sends more than the size it announced: the file ends at the size with the
// right bytes, and the transfer is not complete.
void tst_EngineSession::nothingWrittenPastTheSize()
{
    QFETCH(bool, incoming);
    QFETCH(bool, resume);
    QFETCH(qint64, lastArrival);
    const QByteArray whole = pattern(5000);
    Harness h(incoming ? PeerTransfer::Direction::Incoming : PeerTransfer::Direction::Outgoing);
    // Where the peer's data starts. On a resume the stream holds 4010 bytes up to the file's end
    // instead of 5000.
    const qint64 from = resume ? 990 : 0;
    if (resume) {
        QVERIFY(writeFile(h.path(), whole.left(1000)));
        h.setup.resumebyte = 990;
        h.setup.last10bytes = whole.mid(990, 10);
    }
    QByteArray stream;
    if (incoming) {
        QVERIFY(h.acceptedAndGreeted());
        stream = "SENDsharer \"C:\\MP3\\Song.mp3\" 5000";
    } else {
        QVERIFY(h.requestSent());
        stream = "5000";
    }
    const qsizetype dataStart = stream.size();
    // The excess continues the pattern from position 5000, so it looks like plausible file data
    // and can be told apart by its position alone.
    stream += whole.mid(from) + pattern(3000, 5000);
    // The arrival that crosses the size starts lastArrival bytes before its end.
    const qsizetype cross = dataStart + (5000 - from) - qsizetype(qMin<qint64>(lastArrival, 1000));
    // Outgoing without resume and with 1500, the cuts are 4, 24, 4004 and 5504: the fourth arrival
    // has 1000 bytes that belong to the file and 500 that do not, and 2500 more follow. With 0,
    // the last two cuts coincide and the 3000 excess bytes come together.
    h.feedCut(stream, {dataStart, dataStart + 20, cross, cross + qsizetype(lastArrival)});
    QVERIFY(!h.complete());
    // The position goes on counting the bytes that are thrown away: 8000 plus one, on a resume as
    // well, since 990 + 4010 + 3000 is 8000. That keeps the value away from the maximum 5001 and
    // the transfer from counting as complete.
    QCOMPARE(h.t->ak(), qint64(8001));
    // The line appears once even when the excess is spread over two arrivals, as it is in the rows
    // with 1500.
    QCOMPARE(
        h.log.count("The peer sent more than the file's size; the bytes beyond it are discarded."),
        1);
    QVERIFY(!h.log.contains("Internal Error!"));
    h.t->closeFile();
    // The verdict is a failure, but the bytes up to the size are right and nothing follows them.
    QCOMPARE(readFile(h.path()), whole);
}

void tst_EngineSession::badPeerInput_data()
{
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<QByteArrayList>("arrivals");
    QTest::addColumn<bool>("aborted");
    QTest::addColumn<QByteArray>("fileAfter"); // local file content, "-" for none
    const QByteArray data = pattern(20);
    // The size is written with leading zeros, the same text as in setup.expectedSize below, and
    // means the 20 bytes of `data`.
    const QByteArray header = "sharer \"C:\\MP3\\Song.mp3\" 0020";
    QTest::newRow("size with a letter")
        << false << QByteArrayList{"00x0" + data} << true << QByteArray();
    // The bad character comes in the second arrival. The third holds digits again and must neither
    // revive the exchange nor cause a second abort.
    QTest::newRow("size with a letter, cut")
        << false << QByteArrayList{"0", "0-", "20"} << true << QByteArray();
    QTest::newRow("garbage instead of size")
        << false << QByteArrayList{"HELLO WORLD"} << true << QByteArray();
    // The one row that goes on after the error: "xyz" is reported and dropped, and the "SEND" that
    // follows starts a normal transfer, so the file ends up with the 20 bytes.
    QTest::newRow("data before any header")
        << true << QByteArrayList{"xyz", "SEND" + header + data} << false << data;
    QTest::newRow("header without quotes")
        << true << QByteArrayList{"SENDsharer Song.mp3 20"} << true << QByteArray("-");
    QTest::newRow("header size not digits")
        << true << QByteArrayList{"SENDsharer \"C:\\MP3\\Song.mp3\" 0x20" + data} << true
        << QByteArray("-");
    // The closing quote never comes. Waiting for it would let a peer make the collected header
    // grow without end, so the transfer has to give up by itself.
    QTest::newRow("endless header")
        << true << QByteArrayList{"SENDsharer \"" + QByteArray(70000, 'a')} << true
        << QByteArray("-");
}

// Broken replies say "Internal Error!" and write nothing anywhere; data before a header
// is dropped while a later proper header still works.
void tst_EngineSession::badPeerInput()
{
    QFETCH(bool, incoming);
    QFETCH(QByteArrayList, arrivals);
    QFETCH(bool, aborted);
    QFETCH(QByteArray, fileAfter);
    Harness h(incoming ? PeerTransfer::Direction::Incoming : PeerTransfer::Direction::Outgoing, 20);
    h.setup.expectedSize = "0020";
    QVERIFY(incoming ? h.acceptedAndGreeted() : h.requestSent());
    // The remaining arrivals are fed even after an abort, as bytes already on their way would be.
    // The count of one abort below covers that too.
    for (const QByteArray& a : arrivals)
        h.t->feed(a);
    QVERIFY(h.log.contains("Internal Error!"));
    QCOMPARE(h.aborts, aborted ? 1 : 0);
    h.t->closeFile();
    // "-" asks for no file at all, which is a stronger demand than an empty one: a header that
    // cannot be read must not create anything in the save folder.
    if (fileAfter == "-")
        QVERIFY(!QFile::exists(h.path()));
    else
        QCOMPARE(readFile(h.path()), fileAfter);
}

// Once data flows, "1", "SEND", "GET" or the nick inside it are file bytes.
void tst_EngineSession::controlTextsInsideDataAreData()
{
    // The parts are 4, 6, 3, 6 and 1 bytes long, 20 together. Six pattern bytes separate the first
    // two words, so "SEND" is not directly followed by "GET".
    const QByteArray data = "SEND" + pattern(6) + "GET" + "sharer" + "1";
    const QByteArray size = QByteArray::number(data.size());
    Harness out(PeerTransfer::Direction::Outgoing, data.size());
    QVERIFY(out.requestSent());
    out.t->feed(size);
    // Each word arrives alone, the form in which it looks most like a control message; only the
    // state of the transfer says that it is data.
    out.t->feed("SEND");
    out.t->feed(data.mid(4, 6));
    out.t->feed("GET");
    out.t->feed("sharer");
    out.t->feed("1");
    QVERIFY(out.complete());
    out.t->closeFile();
    QCOMPARE(readFile(out.path()), data);

    Harness in(PeerTransfer::Direction::Incoming, data.size());
    QVERIFY(in.acceptedAndGreeted());
    in.t->feed("SENDsharer \"C:\\MP3\\Song.mp3\" " + size);
    // The cuts 4, 10, 13 and 19 fall on the borders of the parts, so "SEND", "GET", "sharer" and
    // "1" are again arrivals of their own.
    in.feedCut(data, {4, 10, 13, 19});
    QVERIFY(in.complete());
    QCOMPARE(in.sent, QByteArray("10"));
    in.t->closeFile();
    QCOMPARE(readFile(in.path()), data);
}

void tst_EngineSession::getOnIncomingIsRefused()
{
    Harness h(PeerTransfer::Direction::Incoming);
    QVERIFY(h.acceptedAndGreeted());
    // "GET" asks us for a file, while an incoming connection is expected to bring one, so the
    // answer is a refusal and not an offset.
    h.t->feed("GETme \"x\" 0");
    QCOMPARE(h.sent, QByteArray("1ILLEGAL REQUEST"));
    QCOMPARE(h.illegal, 1);
    // A well-formed header right after the refusal must not start the transfer after all, so no
    // local file may appear.
    h.t->feed("sharer \"C:\\MP3\\Song.mp3\" 5000abc");
    QVERIFY(!QFile::exists(h.path()));
}

void tst_EngineSession::nickLikeControlWord_data()
{
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<QByteArrayList>("arrivals"); // "<data>" stands for the file's bytes
    QTest::addColumn<bool>("refused");
    const QByteArray getter = "GETTER \"C:\\MP3\\Song.mp3\" 5000";
    const QByteArray sender = "SENDER \"C:\\MP3\\Song.mp3\" 5000";
    QTest::newRow("GET nick, header alone")
        << QByteArray("GETTER") << QByteArrayList{"SEND", getter, "<data>"} << false;
    // "GETT" begins with "GET", but it may also be the start of the nick GETTER. After "SEND" the
    // transfer has to wait for more instead of refusing; "ER" and the rest of the header then
    // complete it.
    QTest::newRow("GET nick, header cut inside the nick")
        << QByteArray("GETTER") << QByteArrayList{"SEND", "GETT", getter.mid(4), "<data>"} << false;
    QTest::newRow("SEND nick, all in one")
        << QByteArray("SENDER") << QByteArrayList{"SEND" + sender + "<data>"} << false;
    QTest::newRow("SEND nick, header cut after SENDE")
        << QByteArray("SENDER") << QByteArrayList{"SEND", "SENDE", sender.mid(5), "<data>"}
        << false;
    // The first arrival is "SEND" plus "SEN", the second begins with "DER": the word SEND occurs
    // twice in a row across the cut and only the first one is the control word.
    QTest::newRow("SEND nick, cut inside the nick after SEND")
        << QByteArray("SENDER") << QByteArrayList{"SENDSEN", sender.mid(3) + "<data>"} << false;
    // Without a "SEND" before it, "GET" keeps its meaning even though the expected nick starts
    // with the same letters.
    QTest::newRow("GET nick, a lone GET is still refused")
        << QByteArray("GETTER") << QByteArrayList{"GET"} << true;
}

// A peer whose nick begins with a control word still gets its header read as one.
void tst_EngineSession::nickLikeControlWord()
{
    QFETCH(QByteArray, nick);
    QFETCH(QByteArrayList, arrivals);
    QFETCH(bool, refused);
    const QByteArray data = pattern(5000);
    Harness h(PeerTransfer::Direction::Incoming);
    h.setup.peerNick = nick;
    QVERIFY(h.acceptedAndGreeted());
    // The loop takes a copy of each arrival because replace() changes the array in place; the
    // placeholder becomes the 5000 bytes of the file.
    for (QByteArray a : arrivals)
        h.t->feed(a.replace("<data>", data));
    if (refused) {
        QCOMPARE(h.sent, QByteArray("1ILLEGAL REQUEST"));
        QCOMPARE(h.illegal, 1);
        return;
    }
    QVERIFY(!h.log.contains("Internal Error!"));
    QCOMPARE(h.sent, QByteArray("10"));
    QCOMPARE(h.illegal, 0);
    QVERIFY(h.complete());
    h.t->closeFile();
    QCOMPARE(readFile(h.path()), data);
}

// Once the owner ended the exchange (the peer closed during a pause), the pause sends
// nothing, and no local file is created or left open.
void tst_EngineSession::endedExchangeStaysQuiet()
{
    for (bool incoming : {false, true}) {
        Harness h(incoming ? PeerTransfer::Direction::Incoming : PeerTransfer::Direction::Outgoing);
        // requestSent() and acceptedAndGreeted() would wait until the pause is over, but this test
        // has to stop in the middle of it, so it takes the steps by hand with pauses of 20 ms.
        h.create();
        h.t->requestPause = 20ms;
        h.t->acceptPause = 20ms;
        QSignalSpy shown(h.t.get(), &PeerTransfer::localPathShown);
        if (incoming) {
            h.t->accepted();
        } else {
            h.t->connected();
            h.t->feed("1");
            // "GET" goes out at once on the greeting; the request line is what the pause still
            // holds back.
            QCOMPARE(h.sent, QByteArray("GET"));
        }
        // closeFile() is the owner's way to end the exchange, and it comes while the pause is
        // running.
        h.t->closeFile();
        // The spy is made after the end, so it counts what is sent from then on. 200 ms is ten
        // times the pause, time enough for a timer that was left running to show itself.
        QSignalSpy sends(h.t.get(), &PeerTransfer::sendBytes);
        QVERIFY(!sends.wait(200));
        // Input that would otherwise open the file and write "abc" comes late, and has to leave
        // the state, the sent bytes and the folder as they are.
        h.t->feed(incoming ? "SENDsharer \"C:\\MP3\\Song.mp3\" 5000abc" : "5000abc");
        QCOMPARE(h.sent, QByteArray(incoming ? "" : "GET"));
        QCOMPARE(shown.size(), 0);
        QCOMPARE(h.t->state(), PeerTransfer::State::Ended);
        QVERIFY(!QFile::exists(h.path()));
    }
}

void tst_EngineSession::progressTick_data()
{
    QTest::addColumn<qint64>("ak");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<QByteArray>("percentage");
    QTest::addColumn<int>("icon");
    // The expected percentages fit whole-number division by a step of maximum / 100: with 10001
    // the step is 100, so 1100 gives 11 and 10001 gives 100.
    QTest::newRow("nothing yet") << qint64(0) << qint64(100) << QByteArray("0") << 0;
    QTest::newRow("10 percent") << qint64(1000) << qint64(10001) << QByteArray("10") << 1;
    QTest::newRow("11 percent") << qint64(1100) << qint64(10001) << QByteArray("11") << 2;
    QTest::newRow("20 percent") << qint64(2000) << qint64(10001) << QByteArray("20") << 2;
    QTest::newRow("91 percent") << qint64(9100) << qint64(10001) << QByteArray("91") << 10;
    QTest::newRow("complete") << qint64(10001) << qint64(10001) << QByteArray("100") << 10;
    // With a maximum of 199 the step is 1, so the percentage equals the position and passes 100.
    // No picture belongs to that, hence -1.
    QTest::newRow("198 bytes, at the end") << qint64(199) << qint64(199) << QByteArray("199") << -1;
    QTest::newRow("198 bytes, 95") << qint64(95) << qint64(199) << QByteArray("95") << 10;
    // With a maximum of 60 the step would be 0. There is no percentage then, and the texts begin
    // with a bare "%".
    QTest::newRow("below 99 bytes") << qint64(50) << qint64(60) << QByteArray() << 0;
}

void tst_EngineSession::progressTick()
{
    QFETCH(qint64, ak);
    QFETCH(qint64, maximum);
    QFETCH(QByteArray, percentage);
    QFETCH(int, icon);
    ProgressTickInput in;
    in.ak = ak;
    in.value = ak;
    in.maximum = maximum;
    in.kbs = 2048;
    // 1000 bytes in 4 seconds is the rate of the run, from which the time left is worked out. It
    // is separate from kbs, the current rate shown in tkabs.
    in.runBytes = 1000;
    in.runSeconds = 4;
    in.displayName = "Song.mp3";
    const ProgressDisplay d = ProgressTick(in);
    QCOMPARE(d.percentage, percentage);
    QCOMPARE(d.icon, icon);
    QCOMPARE(d.st1, percentage + "% Complete");
    QCOMPARE(d.caption, percentage + "% Song.mp3");
    QCOMPARE(d.tkabs, QByteArray("2 kb/sec."));
    QVERIFY2(d.ttimeleft.endsWith(" ( " + SizeText(double(ak)) + " of " +
                                  SizeText(double(maximum)) + " )"),
             d.ttimeleft.constData());
    // A text starting with the bracket would mean that the time is missing; the check above looks
    // at the end of the text and would not notice.
    QVERIFY2(!d.ttimeleft.startsWith(" ( "), d.ttimeleft.constData());
    // No rate yet: the time is left out, the rest still shows.
    in.runBytes = 0;
    QVERIFY(ProgressTick(in).ttimeleft.startsWith(" ( "));
}

void tst_EngineSession::shortenedPath()
{
    const QString p40 = QStringLiteral("/home/user/Downloads/abcdefghij/song.mp3");
    QCOMPARE(p40.size(), 40);
    // The first 14 characters, four dots and the last 15 make 33, so the file name at the end
    // stays readable.
    QCOMPARE(ShortenedPath(p40), QStringLiteral("/home/user/Dow....efghij/song.mp3"));
    QCOMPARE(ShortenedPath(p40).size(), 33);
    // A path of 32 characters comes back unchanged.
    const QString p32 = p40.right(32);
    QCOMPARE(ShortenedPath(p32), p32);
}

void tst_EngineSession::settings_data()
{
    QTest::addColumn<QByteArray>("cfg");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("closedlwind");
    QTest::addColumn<bool>("autowrap");
    QTest::addColumn<QByteArray>("login");
    QTest::newRow("defaults") << QByteArray() << 0 << 0 << true << QByteArray();
    // 2 is a valid third state of the box, beside 0 and 1; the row with 5 shows that a number
    // outside these is an error and not cut down to a valid one.
    QTest::newRow("greyed box, FALSE")
        << QByteArray("closedlwind=2\nautowrap=FALSE\n") << 0 << 2 << false << QByteArray();
    // A number other than 0 counts as true, as 7 does here. Text that is neither a number nor a
    // truth value is an error, as in the row with "maybe".
    QTest::newRow("autowrap number")
        << QByteArray("autowrap=7\n") << 0 << 0 << true << QByteArray();
    QTest::newRow("autowrap 0") << QByteArray("autowrap=0\n") << 0 << 0 << false << QByteArray();
    QTest::newRow("autowrap word")
        << QByteArray("autowrap=maybe\n") << 13 << 0 << true << QByteArray();
    QTest::newRow("closedlwind word")
        << QByteArray("closedlwind=yes\n") << 13 << 0 << true << QByteArray();
    QTest::newRow("closedlwind 5")
        << QByteArray("closedlwind=5\n") << 380 << 0 << true << QByteArray();
    QTest::newRow("ontop2 word") << QByteArray("ontop2=on\n") << 13 << 0 << true << QByteArray();
    // sameuser=0 asks for the separate download account, but without a dlname there is none, so
    // the login falls back to tname. An empty name would make the login fail.
    QTest::newRow("sameuser 0 without dlname")
        << QByteArray("tname=alice\nsameuser=0\n") << 0 << 0 << true << QByteArray("alice");
    QTest::newRow("sameuser 0 with dlname") << QByteArray("tname=alice\ndlname=bob\nsameuser=0\n")
                                            << 0 << 0 << true << QByteArray("bob");
    QTest::newRow("sameuser 1 with dlname") << QByteArray("tname=alice\ndlname=bob\nsameuser=1\n")
                                            << 0 << 0 << true << QByteArray("alice");
    // Empty after the cut at NUL: the default, as the client reads it, not an empty text.
    QTest::newRow("NUL-first download account")
        << QByteArrayLiteral("tname=alice\nsameuser=0\ndlname=\0bob\n") << 0 << 0 << true
        << QByteArray("alice");
    QTest::newRow("NUL-first autowrap") << QByteArrayLiteral("tname=alice\nautowrap=\0x\n") << 0
                                        << 0 << true << QByteArray("alice");
    // Not a file the client wrote: neither program takes anything of it.
    QTest::newRow("larger than the client writes")
        << QByteArray("tname=alice\nclosedlwind=yes\n" +
                      QByteArray(SettingsKeys::kMaxFileBytes, ' '))
        << 0 << 0 << true << QByteArray();
}

void tst_EngineSession::settings()
{
    QFETCH(QByteArray, cfg);
    QFETCH(int, error);
    QFETCH(int, closedlwind);
    QFETCH(bool, autowrap);
    QFETCH(QByteArray, login);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("TRW.ini"));
    // In the last row cfg is longer than kMaxFileBytes, by its two settings lines. Its
    // "closedlwind=yes" would give error 13 if it were read, so the expected 0 and the empty login
    // show that the whole file was passed over.
    QVERIFY(writeFile(ini, "[CFG]\n" + cfg));
    EngineSettings s;
    const std::optional<EngineError> e = ReadEngineSettings(ini, s);
    QCOMPARE(e ? int(*e) : 0, error);
    // After an error the settings are not looked at, so the other columns of such rows carry no
    // meaning.
    if (error) return;
    QCOMPARE(s.closedlwind, closedlwind);
    QCOMPARE(s.autowrap, autowrap);
    QCOMPARE(s.loginName(), login);
}

namespace {

// `server` shares one file of `size` bytes by "sharer", reached at `dataPort` (0: the
// sharer is firewalled and connects to us). Returns the file as shared.
NapServer::SharedFile shareOne(NapServer& server, qint64 size, int dataPort,
                               const QByteArray& path = "C:\\MP3\\Song.mp3")
{
    NapServer::SharedFile f;
    f.nick = "sharer";
    f.path = path;
    f.size = size;
    f.dataPort = dataPort;
    server.files << f;
    // The caller gets a copy, whose path it can hand to prepare() so that the information file and
    // the server name the same file.
    return f;
}

// A session over a temporary data folder, save folder and information file.
struct SessionRig
{
    // Declared before the session and so destroyed after it: the data folder outlives the session
    // that works in it.
    QTemporaryDir dir;
    EngineSession session;
    QByteArrayList lines;
    QList<qint64> lineTimes;
    QElapsedTimer clock;
    // prepare() writes this below its own "[CFG]" and savepath lines, so a test has to change it
    // before that call. useproxy=1 is the firewalled mode without a listening port; tests that
    // need the listener put 0.
    QByteArray cfg = "tname=me\ntpass=pw\nuseproxy=1\n";

    QString saveDir() const { return dir.filePath(QStringLiteral("save")); }
    QString infoFile() const { return dir.filePath(QStringLiteral("x.TRW")); }

    SessionRig()
    {
        // The delays grow from 20 to at most 80 ms, so all five restarts take about 300 ms
        // together and a test can wait for the final verdict.
        session.restartDelayFirst = 20ms;
        session.restartDelayMax = 80ms;
        session.requestPause = 0ms;
        session.acceptPause = 0ms;
        session.progressInterval = 20ms;
        QObject::connect(&session.display(), &EngineDisplay::logLine, [this](const QByteArray& l) {
            // `lines` and `lineTimes` grow together, so index i in one belongs to index i in the
            // other. Unlike the display's log, they are not cleared by a restart.
            lines << l;
            lineTimes << clock.elapsed();
        });
    }
    // Writes both files and points the session at them but does not start it, so a test can still
    // change files, limits or ports. The clock starts here, which makes the line times comparable
    // among themselves.
    bool prepare(const QByteArray& server, const QByteArray& remote = "C:\\MP3\\Song.mp3",
                 qint64 size = 5000)
    {
        QDir().mkpath(saveDir());
        session.setAppDir(dir.path());
        session.setCommandLine(QLatin1Char('"') + infoFile() + QLatin1Char('"'));
        clock.start();
        return writeFile(dir.filePath(QStringLiteral("TRW.ini")),
                         "[CFG]\nsavepath=" + saveDir().toLocal8Bit() + "\n" + cfg) &&
               writeFile(infoFile(), "[TRW Download]\r\nfilename=\"" + remote + "\" " +
                                         QByteArray::number(size) +
                                         "\r\nuser=sharer\r\nserver=" + server + "\r\n");
    }
    // Counts whole lines that are equal, not parts of lines, over all attempts of the run.
    int count(const QByteArray& l) const { return int(lines.count(l)); }
};

} // namespace

// An unreachable server: the restarts are deferred, never run inside the failing call,
// wait 20, 40, 80, 80, 80 ms, and after the fifth the run gives up.
void tst_EngineSession::restartsBackOffThenGiveUp()
{
    SessionRig r;
    const quint16 closed = closedPort();
    QVERIFY(closed != 0);
    const QByteArray address = "127.0.0.1:" + QByteArray::number(closed);
    QVERIFY(r.prepare(address));
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    // Checked straight after start() returned: the first attempt has begun, and no failure has
    // been handled inside that call.
    QCOMPARE(r.count("Connecting Napster-Server...(" + address + ")"), 1);
    QCOMPARE(r.count("Error while connecting the Server. Reconnecting..."), 0);
    QVERIFY(verdict.wait(5000));
    QCOMPARE(verdict.first().first().toBool(), false);
    // Five failures are answered with a restart, the sixth with giving up, so there are six
    // connection attempts and five restart lines.
    QCOMPARE(r.count("Error while connecting the Server. Reconnecting..."), 5);
    QCOMPARE(r.count("Connecting Napster-Server...(" + address + ")"), 6);
    QCOMPARE(r.lines.last(), QByteArray("Giving up after 5 reconnects!"));
    QCOMPARE(r.session.display().st2(), QByteArray("Giving up after 5 reconnects!"));
    QCOMPARE(r.session.state(), EngineSession::AttemptState::GaveUp);
    QCOMPARE(r.session.display().command1Text(), QStringLiteral("Close"));
    // Each restart cleared the log and begins it with exactly one restart line.
    QVERIFY(r.session.display().log().startsWith(
        "Error while connecting the Server. Reconnecting...\r\n"));
    QCOMPARE(r.session.display().log().count("Reconnecting..."), 1);
    // The banner belongs to the start of the program and is not repeated by a restart.
    QCOMPARE(r.count("TRW DownloadEngine"), 1);

    QList<qint64> starts;
    for (int i = 0; i < r.lines.size(); ++i)
        if (r.lines.at(i).startsWith("Connecting Napster-Server...")) starts << r.lineTimes.at(i);
    const QList<qint64> minimum{20, 40, 80, 80, 80};
    // Six starts have five gaps between them, each compared with its own minimum. The 5 ms allow
    // for timers that fire a little early and for times cut to whole milliseconds.
    for (int i = 0; i < minimum.size(); ++i)
        QVERIFY2(starts.at(i + 1) - starts.at(i) >= minimum.at(i) - 5,
                 qPrintable(QString::number(starts.at(i + 1) - starts.at(i))));
    // Nothing starts again.
    QSignalSpy more(&r.session.display(), &EngineDisplay::logLine);
    // The longest delay is 80 ms, so a sixth restart would show well within 300 ms.
    QVERIFY(!more.wait(300));
}

// A disconnect before the login restarts; after it the attempt ends, as nothing
// can answer the request any more.
void tst_EngineSession::noRestartAfterLogin()
{
    NapServer server;
    server.downloadMode = NapServer::DownloadMode::Silent;
    QVERIFY(server.listen());
    SessionRig r;
    QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port())));
    // Refused logins end the attempt before it is logged in. A second connection at the server is
    // therefore the proof of a restart.
    server.loginRefusal = "Invalid password";
    r.session.start();
    QTRY_VERIFY_WITH_TIMEOUT(server.connectionCount() >= 2, 5000);
    // With the refusal gone, one of the following attempts logs in and asks for the file; the
    // request's arrival marks the moment from which no restart is allowed.
    server.loginRefusal.clear();
    QTRY_VERIFY_WITH_TIMEOUT(server.receivedOfType(203).size() == 1, 5000);
    // Read before the connection is cut, so that the same number afterwards means nobody came
    // back.
    const int connections = server.connectionCount();
    server.closeConnection();
    QTRY_VERIFY_WITH_TIMEOUT(r.session.outcome() == EngineSession::Outcome::Failed, 5000);
    QVERIFY(endsWith(r.lines, {"DisConnected from Napster-Server!",
                               "Download not Accepted (Connection to the Server lost)"}));
    QSignalSpy spy(&server, &NapServer::clientConnected);
    QVERIFY(!spy.wait(300)); // restarts would come after 20 to 80 ms
    QCOMPARE(server.connectionCount(), connections);
    // The login stays on record after the connection is lost; it is what separates this ending
    // from the restarts before it.
    QVERIFY(r.session.successlogin());
}

void tst_EngineSession::freePortSearch()
{
    QTcpServer taken;
    // The system picks the port, and `taken` holds it to the end of the test, so both sessions
    // below find it occupied.
    QVERIFY(taken.listen(QHostAddress::AnyIPv4));
    const int busy = taken.serverPort();
    NapServer server;
    QVERIFY(server.listen());
    {
        SessionRig r;
        r.cfg = "tname=me\ntpass=pw\nuseproxy=0\n";
        QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port())));
        // The session would otherwise start at its own default port. Starting at the occupied one
        // forces the search, which goes upward.
        r.session.trw1()->setPort(busy);
        r.session.start();
        const qsizetype at = r.lines.indexOf("Searching for Free local Ports...");
        QVERIFY(at >= 0);
        const int found = r.session.trw1()->Port();
        QVERIFY(found > busy);
        QCOMPARE(r.lines.at(at + 1), "FreePort found! (" + QByteArray::number(found) + ")");
        // The port in the log, the one in the component and the one really listened on have to
        // agree, because the login tells it to others.
        QCOMPARE(int(r.session.listeningPort()), found);
        // The login announces that port.
        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedOfType(2).isEmpty(), 5000);
        QVERIFY(server.receivedOfType(2).first().payload.contains(" " + QByteArray::number(found) +
                                                                  " "));
    }
    {
        SessionRig r;
        r.cfg = "tname=me\ntpass=pw\nuseproxy=0\n";
        QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port())));
        r.session.trw1()->setPort(busy);
        // The search may not go beyond the occupied port, so there is nothing left to try. The
        // listening port is then 0, which means that no listener runs.
        r.session.lastPort = busy;
        r.session.start();
        QVERIFY(r.lines.contains("No free local Port found!"));
        QCOMPARE(r.session.listeningPort(), quint16(0));
    }
}

// The existing local file: too small is replaced, a partial one is resumed 10 bytes back.
void tst_EngineSession::localFileDecision()
{
    NapServer server;
    server.downloadMode = NapServer::DownloadMode::Silent;
    QVERIFY(server.listen());
    const QByteArray address = "127.0.0.1:" + QByteArray::number(server.port());
    {
        SessionRig r;
        // The announced size is 5 as well, so even a file of full length is replaced: it is too
        // short to go back ten bytes in it.
        QVERIFY(r.prepare(address, "C:\\MP3\\Song.mp3", 5));
        const QString local = QDir(r.saveDir()).filePath(QStringLiteral("Song.mp3"));
        QVERIFY(writeFile(local, "12345"));
        r.session.start();
        QVERIFY(r.lines.contains("File already exists - But to small - Overwriting!"));
        QVERIFY(!QFile::exists(local));
        // -1 stands for no resume, unlike 0, which would be a position.
        QCOMPARE(r.session.resumebyte(), qint64(-1));
        QCOMPARE(r.session.FullDownloadFile(), local);
    }
    {
        SessionRig r;
        QVERIFY(r.prepare(address));
        const QString local = QDir(r.saveDir()).filePath(QStringLiteral("Song.mp3"));
        QVERIFY(writeFile(local, pattern(1000)));
        r.session.start();
        QVERIFY(r.lines.contains("File already exists (1000 bytes) - Checking for Resume!"));
        // The file has 1000 bytes, so the resume offset is 990 and the remembered bytes are
        // positions 990 to 999, the same pair that PeerTransfer compares with the peer's first
        // data.
        QCOMPARE(r.session.resumebyte(), qint64(990));
        QCOMPARE(r.session.last10bytes(), pattern(10, 990));
    }
}

// Remote names cannot place the local file anywhere but directly in the save folder.
void tst_EngineSession::remoteNameStaysInSaveFolder()
{
    NapServer server;
    server.downloadMode = NapServer::DownloadMode::Silent;
    QVERIFY(server.listen());
    const QByteArray address = "127.0.0.1:" + QByteArray::number(server.port());
    {
        SessionRig r;
        // Both kinds of separators are mixed, and each has ".." parts behind it. What counts is
        // the text after the last of them.
        QVERIFY(r.prepare(address, "C:\\MP3\\..\\..\\..\\x/../../evil.mp3"));
        r.session.start();
        QCOMPARE(QFileInfo(r.session.FullDownloadFile()).absolutePath(),
                 QFileInfo(r.saveDir()).absoluteFilePath());
        QCOMPARE(QFileInfo(r.session.FullDownloadFile()).fileName(), QStringLiteral("evil.mp3"));
    }
    {
        SessionRig r;
        // Here the last part itself is "..", which names a folder and leaves no usable file name,
        // so the attempt ends instead of choosing a name of its own.
        QVERIFY(r.prepare(address, "C:\\MP3\\.."));
        r.session.start();
        QCOMPARE(r.session.outcome(), EngineSession::Outcome::Failed);
        // Cancelled before any connection: nothing runs, so the button closes.
        QCOMPARE(r.session.display().command1Text(), QStringLiteral("Close"));
        QVERIFY(!r.lines.last().isEmpty());
        QVERIFY(!r.lines.contains("Connecting Napster-Server...(" + address + ")"));
        QCOMPARE(server.connectionCount(), 0);
    }
}

// With the window, a refused information file leaves the log with the reason and ends
// the attempt for good: no box, no program end, no connection, no restart.
void tst_EngineSession::splicedInfoFileEndsTheAttempt()
{
    NapServer real;
    // The server whose address is hidden inside the quoted file name; a connection to it would
    // mean that the name was read as a setting.
    NapServer foreign;
    QVERIFY(real.listen());
    QVERIFY(foreign.listen());
    SessionRig r;
    QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(real.port())));
    QVERIFY(writeFile(r.infoFile(), "[TRW Download]\r\nfilename=\"C:\\a.mp3\r\nserver=127.0.0.1:" +
                                        QByteArray::number(foreign.port()) +
                                        "\" 5000\r\nuser=sharer\r\nserver=127.0.0.1:" +
                                        QByteArray::number(real.port()) + "\r\n"));
    // The spies are set before start(), as the refusal is decided within that call.
    QSignalSpy boxes(&r.session, &EngineSession::startupError);
    QSignalSpy ends(&r.session, &EngineSession::programEnd);
    QSignalSpy finished(&r.session, &EngineSession::finished);
    r.session.start();
    QCOMPARE(r.lines.last(), "Invalid TRW Download File - key \"server\" appears twice (lines 3 "
                             "and 5) - Cancel Download!");
    QCOMPARE(r.session.state(), EngineSession::AttemptState::Cancelled);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QSignalSpy connected(&foreign, &NapServer::clientConnected);
    QVERIFY(!connected.wait(300)); // a restart would come after 20 ms
    // A restart would read the information file again, so one such line means one attempt.
    QCOMPARE(r.count("Reading TRW Download File..."), 1);
    QCOMPARE(foreign.connectionCount(), 0);
    QCOMPARE(real.connectionCount(), 0);
    QCOMPARE(boxes.size(), 0);
    QCOMPARE(ends.size(), 0);
}

void tst_EngineSession::saveFolderFollowsTheInfoFile_data()
{
    QTest::addColumn<bool>("beside");
    QTest::newRow("started by the client: beside the information file") << true;
    QTest::newRow("started by hand: the saved folder") << false;
}

// The client writes the information file into the folder on screen, which "TRW.ini" may
// not hold yet; started so, the engine saves (and resumes) there.
void tst_EngineSession::saveFolderFollowsTheInfoFile()
{
    QFETCH(bool, beside);
    NapServer server;
    server.downloadMode = NapServer::DownloadMode::Silent;
    QVERIFY(server.listen());
    SessionRig r;
    QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port())));
    // The information file lies in the data folder itself and the save folder is a subfolder of
    // it, so the two candidates differ.
    const QString infoFolder = QFileInfo(r.infoFile()).absolutePath();
    QVERIFY(infoFolder != QFileInfo(r.saveDir()).absoluteFilePath());
    // A partial file in the folder that counts is resumed; one in the other is not seen.
    const QString folder = beside ? infoFolder : r.saveDir();
    QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("Song.mp3")), pattern(1000)));
    r.session.setSaveBesideInfoFile(beside);
    r.session.start();
    QCOMPARE(QFileInfo(r.session.FullDownloadFile()).absolutePath(),
             QFileInfo(folder).absoluteFilePath());
    // The offset 990 can come only from the partial file in the folder that counts, so it shows
    // that the search for an old file follows the setting too, not just the new path.
    QCOMPARE(r.session.resumebyte(), qint64(990));
}

void tst_EngineSession::accountAndBanner()
{
    NapServer server;
    server.downloadMode = NapServer::DownloadMode::Silent;
    QVERIFY(server.listen());
    SessionRig r;
    // sameuser=0 without a dlname: the fallback to tname is seen here in a real login.
    r.cfg = "tname=alice\ntpass=pw\nsameuser=0\nuseproxy=1\nverstring=Test Client\n";
    QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port())));
    r.session.start();
    const QByteArrayList expected{
        QByteArray(50, '*'),
        "TRW DownloadEngine",
        "Build 0004",
        QByteArray(50, '*'),
        "Reading TRW Download File...",
        "Using \"alice\" as username for download.",
        "Setting your Mode to 'Firewalled User'",
        "Connecting Napster-Server...(127.0.0.1:" + QByteArray::number(server.port()) + ")"};
    // Compared right after start() and as a whole, so an added, missing or moved line fails the
    // test. The steps up to the connection attempt are logged within that call.
    QCOMPARE(r.lines, expected);
    QTRY_VERIFY_WITH_TIMEOUT(!server.receivedOfType(2).isEmpty(), 5000);
    const QByteArray login = server.receivedOfType(2).first().payload;
    // The 0 after the password is the announced port, which the firewalled mode of this rig does
    // not have.
    QVERIFY2(login.startsWith("alice pw 0 \"Test Client\""), login.constData());
    QVERIFY(!r.session.display().log().contains("pw"));
}

void tst_EngineSession::progressAndAutoClose_data()
{
    QTest::addColumn<int>("check");
    QTest::addColumn<bool>("wrapster");
    QTest::addColumn<QByteArray>("remote");
    const QByteArray remote = "C:\\MP3\\Song.mp3";
    QTest::newRow("box unchecked") << 0 << false << remote;
    QTest::newRow("box greyed") << 2 << false << remote;
    QTest::newRow("box checked") << 1 << false << remote;
    QTest::newRow("box checked, wrapster") << 1 << true << remote;
    // The caption names the local file, which the '/' cut shorter than the display name.
    QTest::newRow("box unchecked, slash in the remote name")
        << 0 << false << QByteArray("C:\\MP3\\sub/Song.mp3");
}

// The tick's figures at the end, and what the end does with the box and the archive mark.
void tst_EngineSession::progressAndAutoClose()
{
    QFETCH(int, check);
    QFETCH(bool, wrapster);
    QFETCH(QByteArray, remote);
    SharingPeer peer;
    peer.content = pattern(3000);
    // Both replacements keep the length, so the file stays at 3000 bytes: the mark sits at bytes
    // 10 to 17 and two zero bytes follow it.
    if (wrapster) peer.content.replace(10, 8, "wrapster").replace(18, 2, QByteArray(2, '\0'));
    QVERIFY(peer.listen());
    NapServer server;
    const NapServer::SharedFile f = shareOne(server, 3000, peer.port(), remote);
    QVERIFY(server.listen());
    SessionRig r;
    r.cfg += "closedlwind=" + QByteArray::number(check) + "\n";
    QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port()), f.path, 3000));
    QStringList unpacked;
    std::function<void()> finishUnpack;
    // Stands in for the real unpacker and keeps `done` instead of calling it, so the test decides
    // when unpacking is over and can look at the session in between.
    r.session.unpacker = [&](const QString& archive, const QString&, std::function<void()> done) {
        unpacked << archive;
        finishUnpack = done;
    };
    QSignalSpy beeps(&r.session, &EngineSession::beepRequested);
    QSignalSpy ends(&r.session, &EngineSession::programEnd);
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains("Download Complete"), 10000);
    const QString local = QDir(r.saveDir()).filePath(QStringLiteral("Song.mp3"));
    QCOMPARE(readFile(local), peer.content);
    // 3000 bytes and one, for the value as for the maximum.
    QCOMPARE(r.session.display().progressValue(), qint64(3001));
    QCOMPARE(r.session.display().progressMaximum(), qint64(3001));
    QCOMPARE(r.session.display().tdldir(), ShortenedPath(local));

    // Only the checked box closes the program. Greyed counts as unchecked here: the window stays,
    // and so does the information file.
    if (check != 1) {
        QCOMPARE(r.session.display().command1Text(), QStringLiteral("Close"));
        QCOMPARE(verdict.size(), 1);
        QCOMPARE(verdict.first().first().toBool(), true);
        QVERIFY(QFile::exists(r.infoFile()));
        QCOMPARE(beeps.size(), 0);
        QCOMPARE(ends.size(), 0);
        // The end shows 100 percent, the last picture and the run's average rate, and
        // later ticks keep that rate instead of an idle "0 bytes/sec.".
        QCOMPARE(r.session.display().st1(), QByteArray("100% Complete"));
        QCOMPARE(r.session.display().caption(), QByteArray("100% Song.mp3"));
        QCOMPARE(r.session.display().iconIndex(), 10);
        const QByteArray average = r.session.display().tkabs();
        QVERIFY2(average.endsWith("/sec.") && average != SizeText(0) + "/sec.",
                 average.constData());
        // Three more display changes have to come after the end, so the rate is compared after
        // ticks that had no new bytes to count.
        QSignalSpy ticks(&r.session.display(), &EngineDisplay::displayChanged);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 5000);
        QCOMPARE(r.session.display().tkabs(), average);
        QVERIFY(r.session.display().ttimeleft().startsWith("00 sec. ( "));
        return;
    }
    // With the box checked the end is announced by one beep and the information file is removed,
    // as the download needs no further start.
    QCOMPARE(beeps.size(), 1);
    QVERIFY(!QFile::exists(r.infoFile()));
    if (wrapster) {
        QCOMPARE(unpacked, QStringList{local});
        QCOMPARE(ends.size(), 0); // the program waits for the unpacker
        // Calling the kept function plays the unpacker's end. The program end must follow from it
        // at once, and the check below then holds for both cases.
        finishUnpack();
    } else {
        QVERIFY(unpacked.isEmpty());
    }
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends.first().first().toInt(), 0);
    QCOMPARE(verdict.size(), 1);
    QCOMPARE(verdict.first().first().toBool(), true);
}

// The listener runs (useproxy 0) while an outgoing transfer is under way: even the
// peer's own address is turned away, as nothing waits for an incoming connection.
void tst_EngineSession::listenerRefusesPeerDuringOutgoing()
{
    SharingPeer peer;
    peer.patternSize = 5000;
    // Without the greeting the engine sends no request, so the outgoing exchange stays open as
    // long as the test needs it.
    peer.sendOneFirst = false; // the outgoing exchange stays at its start
    QVERIFY(peer.listen());
    NapServer server;
    const NapServer::SharedFile f = shareOne(server, 5000, peer.port());
    QVERIFY(server.listen());
    SessionRig r;
    r.cfg = "tname=me\ntpass=pw\nuseproxy=0\n";
    QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port())));
    r.session.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains("Connecting to Client...(127.0.0.1:" +
                                              QByteArray::number(peer.port()) + ")"),
                             5000);
    QVERIFY(r.session.listeningPort() != 0);
    QTcpSocket intruder;
    intruder.connectToHost(QHostAddress::LocalHost, r.session.listeningPort());
    QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains("Illegal Connection from: 127.0.0.1"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(intruder.state(), QAbstractSocket::UnconnectedState, 5000);
    QVERIFY(!r.lines.contains("Accepting Connection from Client! (127.0.0.1)"));
}

void tst_EngineSession::emptyFileVerdict_data()
{
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<QByteArray>("verdict");
    // Outgoing, the size alone moves only the maximum, so 0 of 1 is not complete; the
    // incoming header sets both.
    QTest::newRow("outgoing") << false << QByteArray("Transfer Error!");
    QTest::newRow("incoming") << true << QByteArray("Download Complete");
}

// A file of zero bytes, judged by the progress bar alone.
void tst_EngineSession::emptyFileVerdict()
{
    QFETCH(bool, incoming);
    QFETCH(QByteArray, verdict);
    SharingPeer peer;
    peer.patternSize = 0;
    QVERIFY(peer.listen());
    NapServer server;
    // A data port of 0 marks the sharer as firewalled, and the engine then waits for the
    // connection instead of making it.
    const NapServer::SharedFile f = shareOne(server, 0, incoming ? 0 : peer.port());
    QVERIFY(server.listen());
    SessionRig r;
    r.cfg = "tname=me\ntpass=pw\nuseproxy=0\n";
    QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port()), f.path, 0));
    QSignalSpy ends(&r.session, &EngineSession::finished);
    r.session.start();
    if (incoming) {
        QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains("Waiting for Connection from: 127.0.0.1"), 5000);
        // The peer connects only after the waiting line, because the listener turns away
        // connections that nobody waits for.
        peer.connectTo(r.session.listeningPort());
    }
    QVERIFY(ends.wait(10000));
    QVERIFY2(r.lines.contains(verdict), r.session.display().log().constData());
    QCOMPARE(ends.first().first().toBool(), incoming);
    QCOMPARE(r.session.display().command1Text(), QStringLiteral("Close"));
    // The local file is empty in both directions; the verdicts differ by the progress figures
    // alone.
    QCOMPARE(readFile(QDir(r.saveDir()).filePath(QStringLiteral("Song.mp3"))), QByteArray());
    QVERIFY(QFile::exists(r.infoFile()));
}

void tst_EngineSession::peerSilenceEndsTheExchange_data()
{
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<bool>("greets");       // outgoing: the peer sends its "1"
    QTest::addColumn<qint64>("pauseAfter"); // the peer goes quiet after this many bytes
    QTest::addColumn<qint64>("written");    // what the local file then holds
    QTest::newRow("outgoing, never a word") << false << false << qint64(-1) << qint64(0);
    QTest::newRow("outgoing, quiet in the middle") << false << true << qint64(2000) << qint64(2000);
    QTest::newRow("incoming, quiet after its header") << true << true << qint64(0) << qint64(0);
    QTest::newRow("incoming, quiet in the middle") << true << true << qint64(2000) << qint64(2000);
}

// A peer that stops sending, connection open, ends the exchange after peerSilenceLimit:
// the line that says so, then "Transfer Error!", the button "Close", and what arrived
// stays for a later resume.
void tst_EngineSession::peerSilenceEndsTheExchange()
{
    QFETCH(bool, incoming);
    QFETCH(bool, greets);
    QFETCH(qint64, pauseAfter);
    QFETCH(qint64, written);
    SharingPeer peer;
    peer.patternSize = 5000;
    peer.sendOneFirst = greets;
    peer.pauseAfterBytes = pauseAfter;
    QVERIFY(peer.listen());
    NapServer server;
    const NapServer::SharedFile f = shareOne(server, 5000, incoming ? 0 : peer.port());
    QVERIFY(server.listen());
    SessionRig r;
    r.cfg = "tname=me\ntpass=pw\nuseproxy=0\n";
    // Set before start(). The limit also appears in the log, where 300 ms reads "0.3 sec.".
    r.session.limits().peerSilenceLimit = 300ms;
    QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port())));
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    if (incoming) {
        QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains("Waiting for Connection from: 127.0.0.1"), 5000);
        peer.connectTo(r.session.listeningPort());
    }
    QVERIFY(verdict.wait(10000));
    const QByteArray silent = "No data from Client for 0.3 sec. - Client went silent!";
    QVERIFY2(endsWith(r.lines, {silent, "Transfer Error!"}), r.session.display().log().constData());
    QCOMPARE(verdict.first().first().toBool(), false);
    QCOMPARE(r.session.state(), EngineSession::AttemptState::TransferError);
    QCOMPARE(r.session.display().st2(), silent);
    QCOMPARE(r.session.display().command1Text(), QStringLiteral("Close"));
    // The close needs the event loop to reach the peer, so it is waited for. The next check makes
    // sure that it came from the engine's side.
    QTRY_VERIFY_WITH_TIMEOUT(!peer.isOpen(1), 5000);
    QVERIFY(peer.closedByEngine(1));
    const QString local = QDir(r.saveDir()).filePath(QStringLiteral("Song.mp3"));
    // Either the first 2000 bytes or nothing: what came before the silence is kept and no filler
    // is added.
    QCOMPARE(readFile(local), pattern(written));
    QVERIFY(QFile::exists(r.infoFile()));
}

namespace {

// An outgoing peer driven by a script: after the request line it sends `pieces`, one
// every `gapMs`, then either closes or keeps sending `trickle` at the same pace for ever.
struct ScriptedPeer
{
    QTcpServer server;
    // Becomes null by itself when the socket is deleted, which the timer and the final check of
    // the test rely on.
    QPointer<QTcpSocket> socket;
    QTimer timer;
    QByteArray got;
    QByteArrayList pieces;
    QByteArray trickle;
    bool closeAtEnd = true;
    int gapMs = 50;

    ScriptedPeer()
    {
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            socket = server.nextPendingConnection();
            socket->write("1");
            QObject::connect(socket, &QTcpSocket::readyRead, [this] {
                // The request may come in several reads, so it is collected. "GET" alone has no
                // quotes; the full text GETme "C:\MP3\Song.mp3" 0 has two and ends in " 0", and
                // that starts the timer.
                got += socket->readAll();
                // "GET", then the request line: nick "path" offset.
                if (got.count('"') == 2 && got.endsWith(" 0") && !timer.isActive())
                    timer.start(gapMs);
            });
        });
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Without a socket there is nobody to write to, and the timer would otherwise run on.
            if (!socket) return timer.stop();
            // One step per tick, in this order: the planned pieces, then the trickle for as long
            // as the connection lasts, and without a trickle the end, with or without closing.
            if (!pieces.isEmpty()) {
                socket->write(pieces.takeFirst());
            } else if (!trickle.isEmpty()) {
                socket->write(trickle);
            } else {
                timer.stop();
                if (closeAtEnd) socket->disconnectFromHost();
            }
        });
    }
};

} // namespace

void tst_EngineSession::limitsWhileThePeerSends_data()
{
    QTest::addColumn<int>("pieceCount"); // 5000 bytes of data in this many pieces
    QTest::addColumn<bool>("closeAtEnd");
    QTest::addColumn<QByteArray>("trickle");
    QTest::addColumn<QByteArrayList>("ending");
    QTest::addColumn<bool>("complete");
    // The numbers in these texts are the limits the test sets below, 1200 and 750 ms, so both
    // places have to be changed together.
    const QByteArray noProgress = "No progress for 1.2 sec. - Giving up!";
    const QByteArray silent = "No data from Client for 0.75 sec. - Client went silent!";
    // 40 pieces 50 ms apart take longer than the progress limit: moving data is progress.
    // The limits are many gaps long, so a loaded machine's late timers do not reach them.
    QTest::newRow("slow but steady")
        << 40 << true << QByteArray() << QByteArrayList{"Download Complete"} << true;
    // The file is whole; the verdict is the file's, as when the peer closes.
    QTest::newRow("whole file, then silent without closing")
        << 1 << false << QByteArray() << QByteArrayList{silent, "Download Complete"} << true;
    // Bytes past the size are thrown away: they keep the peer from being silent, but
    // they are no progress.
    QTest::newRow("whole file, then bytes past the size for ever")
        << 1 << false << QByteArray(100, 'x') << QByteArrayList{noProgress, "Transfer Error!"}
        << false;
}

void tst_EngineSession::limitsWhileThePeerSends()
{
    QFETCH(int, pieceCount);
    QFETCH(bool, closeAtEnd);
    QFETCH(QByteArray, trickle);
    QFETCH(QByteArrayList, ending);
    QFETCH(bool, complete);
    ScriptedPeer peer;
    QVERIFY(peer.server.listen(QHostAddress::LocalHost));
    // The size goes first as a piece of its own, so "40 pieces" are 41 writes; at 50 ms each they
    // need about 2 seconds, more than the progress limit of 1.2.
    peer.pieces << "5000";
    const QByteArray content = pattern(5000);
    const qsizetype step = content.size() / pieceCount;
    // With 40 pieces each has 125 bytes. The last one takes whatever is left, so a count that does
    // not divide 5000 would lose nothing.
    for (int i = 0; i < pieceCount; ++i)
        peer.pieces << content.mid(i * step, i + 1 == pieceCount ? -1 : step);
    peer.closeAtEnd = closeAtEnd;
    peer.trickle = trickle;
    NapServer server;
    const NapServer::SharedFile f = shareOne(server, 5000, peer.server.serverPort());
    QVERIFY(server.listen());
    SessionRig r;
    // The silence limit is the shorter one, so a peer that says nothing meets it first. A peer
    // that keeps sending useless bytes holds it off and meets the progress limit instead.
    r.session.limits().progressLimit = 1200ms;
    r.session.limits().peerSilenceLimit = 750ms;
    QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port())));
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    QVERIFY(verdict.wait(10000));
    QVERIFY2(endsWith(r.lines, ending), r.session.display().log().constData());
    QCOMPARE(verdict.first().first().toBool(), complete);
    // The content is right in all three rows, the failing one included: there the bytes past the
    // size spoil the verdict, not the file.
    QCOMPARE(readFile(QDir(r.saveDir()).filePath(QStringLiteral("Song.mp3"))), content);
    QCOMPARE(r.session.display().command1Text(), QStringLiteral("Close"));
    QTRY_VERIFY_WITH_TIMEOUT(
        !peer.socket || peer.socket->state() != QAbstractSocket::ConnectedState, 5000);
}

void tst_EngineSession::localFileFailureEndsWithItsReason_data()
{
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<bool>("folderMissing"); // else a folder holds the file's name
    QTest::addColumn<QByteArray>("reason");
    for (bool in : {false, true}) {
        const char* way = in ? "incoming" : "outgoing";
        // The reasons are the system's own error texts, so these rows expect them in English
        // wording.
        QTest::addRow("%s, save folder missing", way)
            << in << true << QByteArray("No such file or directory");
        QTest::addRow("%s, name taken by a folder", way)
            << in << false << QByteArray("Is a directory");
    }
}

// The local file cannot be opened: the exchange ends at once in a final state, with a
// line naming the folder and the system's reason, "Transfer Error!" and "Close".
void tst_EngineSession::localFileFailureEndsWithItsReason()
{
    QFETCH(bool, incoming);
    QFETCH(bool, folderMissing);
    QFETCH(QByteArray, reason);
    SharingPeer peer;
    peer.patternSize = 5000;
    QVERIFY(peer.listen());
    NapServer server;
    const NapServer::SharedFile f = shareOne(server, 5000, incoming ? 0 : peer.port());
    QVERIFY(server.listen());
    SessionRig r;
    r.cfg = "tname=me\ntpass=pw\nuseproxy=0\n";
    QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port())));
    // Done after prepare(), which creates the save folder, and before start(). The mishap is then
    // in place when the transfer tries to open its file.
    if (folderMissing)
        QVERIFY(QDir(r.saveDir()).removeRecursively());
    else
        QVERIFY(QDir(r.saveDir()).mkdir(QStringLiteral("Song.mp3")));
    QSignalSpy verdict(&r.session, &EngineSession::finished);
    r.session.start();
    if (incoming) {
        QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains("Waiting for Connection from: 127.0.0.1"), 5000);
        peer.connectTo(r.session.listeningPort());
    }
    QVERIFY(verdict.wait(10000));
    const QByteArray line = "Can not write to \"" + r.saveDir().toLocal8Bit() + "\": " + reason;
    QVERIFY2(endsWith(r.lines, {line, "Transfer Error!"}), r.session.display().log().constData());
    // "Internal Error!" is the answer to broken input from the peer; a local failure must not be
    // blamed on it.
    QVERIFY(!r.lines.contains("Internal Error!"));
    QCOMPARE(verdict.first().first().toBool(), false);
    QCOMPARE(r.session.state(), EngineSession::AttemptState::TransferError);
    QCOMPARE(r.session.display().st2(), line);
    QCOMPARE(r.session.display().command1Text(), QStringLiteral("Close"));
    QTRY_VERIFY_WITH_TIMEOUT(!peer.isOpen(1), 5000);
    // The engine reports a missing folder and does not create it again.
    QCOMPARE(QFileInfo::exists(r.saveDir()), !folderMissing);
    QVERIFY(QFile::exists(r.infoFile()));
}

// After "GET" on the incoming connection the listener keeps its port through the pause:
// were it closed, another program could take the announced port meanwhile and the peer
// would reach that one instead.
void tst_EngineSession::listenerKeepsItsPortThroughARefusal()
{
    SharingPeer peer;
    peer.patternSize = 3000;
    NapServer server;
    // The peer does not listen in this test and only connects to us, so it is shared with port 0.
    const NapServer::SharedFile f = shareOne(server, 3000, 0);
    QVERIFY(server.listen());
    SessionRig r;
    r.cfg = "tname=me\ntpass=pw\nuseproxy=0\n";
    // Long enough to look at the refused state and to try the port before the session goes back to
    // waiting.
    r.session.illegalPause = 300ms;
    QVERIFY(r.prepare("127.0.0.1:" + QByteArray::number(server.port()), f.path, 3000));
    r.session.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains("Waiting for Connection from: 127.0.0.1"), 5000);
    const quint16 port = r.session.listeningPort();
    QVERIFY(port != 0);

    peer.greeting = "GET";
    peer.connectTo(port);
    QTRY_VERIFY_WITH_TIMEOUT(peer.received(1).endsWith("ILLEGAL REQUEST"), 5000);
    QCOMPARE(r.session.state(), EngineSession::AttemptState::PeerRefused);
    QTcpServer other;
    // Binding the same port must fail while the engine holds it; if it succeeded, the listener
    // would have been closed during the pause.
    QVERIFY2(!other.listen(QHostAddress::AnyIPv4, port), "the announced port was free");
    QCOMPARE(r.session.listeningPort(), port);
    // After the pause the session waits again on the same port, with no new request to the server
    // needed to tell the peer another one.
    QTRY_COMPARE_WITH_TIMEOUT(r.session.state(), EngineSession::AttemptState::WaitingForPeer, 5000);
    QCOMPARE(r.session.listeningPort(), port);

    // The same peer comes back with the proper word, and the earlier refusal must not count
    // against it.
    peer.greeting = "SEND";
    peer.connectTo(port);
    // Waits for any outcome, not for success, so that a failed download ends the wait early and
    // the next line can print the log.
    QTRY_VERIFY_WITH_TIMEOUT(r.session.outcome() != EngineSession::Outcome::Running, 10000);
    QVERIFY2(r.lines.contains("Download Complete"), r.session.display().log().constData());
    QCOMPARE(readFile(QDir(r.saveDir()).filePath(QStringLiteral("Song.mp3"))), pattern(3000));
}

// The sessions, servers and peers of these tests share one thread, and this core application gives
// them the event loop they need.
QTEST_GUILESS_MAIN(tst_EngineSession)
#include "tst_enginesession.moc"
