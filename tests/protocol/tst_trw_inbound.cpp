// SPDX-License-Identifier: GPL-3.0-or-later

// Inbound half of the protocol client: reassembly, dispatch of every message type,
// order and once-only guarantees when receivers act from inside events.
#include "eventrecorder.h"
#include "napserver.h"
#include "protocol/trw.h"
#include "testframes.h"
#include "transport/socks5.h"

#include <functional>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
// Feeds bytes in through the connector's own DataArrival signal, so the client handles them
// without any network. The emit is synchronous: whatever the client dispatches straight away is
// already recorded when this returns. A receiver may delete the client during the emit, so nothing
// may touch it after that line.
void arrive(trw& client, const QByteArray& bytes)
{
    Q_EMIT client.tcp()->DataArrival(bytes, qint32(bytes.size()));
}

// Builds the expected text of one recorded event: the name, then a bar before each argument.
// line("Stats", {"10", "2000", "33"}) gives Stats|10|2000|33, and an empty argument still gets its
// bar, so two empty ones after DownloadError give DownloadError||. Bars inside an argument are not
// escaped. The result must match the recorder's format byte for byte.
QByteArray line(const char* name, const QByteArrayList& args = {})
{
    QByteArray l(name);
    for (const QByteArray& a : args)
        l += '|' + a;
    return l;
}
} // namespace

// Something a receiver does to its client from inside an event.
using ClientAction = std::function<void(trw&)>;
// Lets a test table hold the std::function in a QVariant, from which QFETCH takes it back. The
// macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ClientAction)

class TstTrwInbound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it
    // fills the table for the slot of the same name, which then runs once per row.
    void dispatchesEveryType_data();
    void dispatchesEveryType();
    void serverErrorTypes();
    void addressNumbers_data();
    void addressNumbers();
    void packetSplitAtEveryPosition();
    void manyPacketsInOneArrivalInOrder();
    void highBitLengthIsReadUnsigned();
    void reconnectInsideEventDropsOldPackets();
    void disconnectInsideEventStopsTheBurst();
    void answerFieldsOutliveTheBufferInsideTheEvent_data();
    void answerFieldsOutliveTheBufferInsideTheEvent();
    void newConnectionsBytesDuringAnEventAreNotStranded_data();
    void newConnectionsBytesDuringAnEventAreNotStranded();
    void burstIsSlicedAndKeepsOrder();
    void closeWaitsForPacketsReceivedBeforeIt();
    void newArrivalDuringSliceIsAppendedInOrder();
    void randomCutsGiveTheSameEvents();
    void randomGarbageNeverHangs();
    void pingIsAnsweredBeforeTheEvent();
    void deletedInsideItsOwnEvent_data();
    void deletedInsideItsOwnEvent();
};

// Each row holds a message type, its payload and the event lines it must cause. An empty list
// means the packet must pass without an event.
void TstTrwInbound::dispatchesEveryType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArrayList>("events");

    // The payload of the login answer is not handed on: Connected is expected without arguments.
    QTest::newRow("login ack") << 3 << "me@server"_ba << QByteArrayList{line("Connected")};
    // The second field, after the quoted name, is read and dropped, so nine fields become eight
    // arguments. The address travels as a decimal number with its first part in the lowest byte:
    // 16777343 is 0x0100007F, which reads 7F 00 00 01, or 127.0.0.1.
    QTest::newRow("result")
        << 201 << "\"a b.mp3\" 0123456789abcdef 3000000 128 44100 180 nick 16777343 7"_ba
        << QByteArrayList{line("SearchRespond", {"a b.mp3"_ba, "3000000"_ba, "128"_ba, "44100"_ba,
                                                 "180"_ba, "nick"_ba, "127.0.0.1"_ba, "7"_ba})};
    QTest::newRow("result with extra fields ignored")
        << 201 << "\"x.mp3\" c 1 2 3 4 n 16777343 9 extra words"_ba
        << QByteArrayList{line("SearchRespond", {"x.mp3"_ba, "1"_ba, "2"_ba, "3"_ba, "4"_ba, "n"_ba,
                                                 "127.0.0.1"_ba, "9"_ba})};
    QTest::newRow("result cut short")
        << 201 << "\"only name.mp3\" abc 5"_ba
        << QByteArrayList{line("SearchRespond",
                               {"only name.mp3"_ba, "5"_ba, {}, {}, {}, {}, "0.0.0.0"_ba, {}})};
    // An opening quote without a partner takes everything up to the end of the payload, so 1 and 2
    // belong to the name and nothing is left for the later fields.
    QTest::newRow("result without closing quote")
        << 201 << "\"runs to the end 1 2"_ba
        << QByteArrayList{line("SearchRespond",
                               {"runs to the end 1 2"_ba, {}, {}, {}, {}, {}, "0.0.0.0"_ba, {}})};
    // One blank ends one field, so blanks are not merged. After c the second blank closes an empty
    // size, and 128 still lands in the bitrate; merging them would shift every later field by one.
    QTest::newRow("result two blanks give an empty field")
        << 201 << "\"f\" c  128 44100 180 nick 16777343 7"_ba
        << QByteArrayList{line(
               "SearchRespond",
               {"f"_ba, {}, "128"_ba, "44100"_ba, "180"_ba, "nick"_ba, "127.0.0.1"_ba, "7"_ba})};
    QTest::newRow("end of results")
        << 202 << QByteArray() << QByteArrayList{line("SearchRespondEnd")};
    // The name stands in quotes because it may hold blanks, and its backslashes pass through
    // unchanged. The field after it, 0123, is dropped as in a search result.
    QTest::newRow("download ack") << 204 << "bob 16777343 6699 \"C:\\mp3\\x y.mp3\" 0123 3"_ba
                                  << QByteArrayList{
                                         line("DownloadAck", {"bob"_ba, "127.0.0.1"_ba, "6699"_ba,
                                                              "C:\\mp3\\x y.mp3"_ba, "3"_ba})};
    QTest::newRow("alt download ack")
        << 501 << "bob 16777343 0 \"f.mp3\" 0123 10"_ba
        << QByteArrayList{
               line("AltDownloadAck", {"bob"_ba, "127.0.0.1"_ba, "0"_ba, "f.mp3"_ba, "10"_ba})};
    // Just the first blank separates; the rest of the payload is the message as sent, double
    // blanks included.
    QTest::newRow("private message keeps its blanks")
        << 205 << "carol hello  there you"_ba
        << QByteArrayList{line("PrivMSG", {"carol"_ba, "hello  there you"_ba})};
    QTest::newRow("download error")
        << 206 << "bob \"f.mp3\""_ba
        << QByteArrayList{line("DownloadError", {"bob"_ba, "f.mp3"_ba})};
    QTest::newRow("browse entry") << 212 << "bob \"C:\\a b.mp3\" 0123 4000 192 48000 200"_ba
                                  << QByteArrayList{line("FileBrowseResponse",
                                                         {"bob"_ba, "C:\\a b.mp3"_ba, "4000"_ba,
                                                          "192"_ba, "48000"_ba, "200"_ba})};
    QTest::newRow("browse end") << 213 << QByteArray()
                                << QByteArrayList{line("FileBrowseResponseEnd")};
    QTest::newRow("stats") << 214 << "10 2000 33"_ba
                           << QByteArrayList{line("Stats", {"10"_ba, "2000"_ba, "33"_ba})};
    // Unlike the private message, the text is read as one more blank-separated field, so "all" is
    // lost. The row pins that behaviour.
    QTest::newRow("public message takes one word")
        << 403 << "#chan dave hi all"_ba
        << QByteArrayList{line("PublicMessage", {"#chan"_ba, "dave"_ba, "hi"_ba})};
    // The whole payload becomes the error text, with code 0 as the second argument. No
    // DisConnected line may follow, which sets this type apart from type 0.
    QTest::newRow("404 notice") << 404 << "user not online"_ba
                                << QByteArrayList{
                                       line("ConnectionError", {"user not online"_ba, "0"_ba})};
    QTest::newRow("join ok") << 405 << "#chan"_ba
                             << QByteArrayList{line("joinChannelOk", {"#chan"_ba})};
    QTest::newRow("user joins") << 406 << "#c eve 12 7"_ba
                                << QByteArrayList{line("UserJoinChannel",
                                                       {"#c"_ba, "eve"_ba, "12"_ba, "7"_ba})};
    QTest::newRow("user parts") << 407 << "#c eve 12 7"_ba
                                << QByteArrayList{line("UserPartChannel",
                                                       {"#c"_ba, "eve"_ba, "12"_ba, "7"_ba})};
    // Quoted and bare fields alternate. Inside quotes blanks do not separate, so "#a #b" stays one
    // argument and the numbers after it keep their places.
    QTest::newRow("whois") << 604
                           << "frank \"User\" 3600 \"#a #b\" \"Active\" 42 1 2 8 \"client 1.0\""_ba
                           << QByteArrayList{
                                  line("WhoisRespond",
                                       {"frank"_ba, "User"_ba, "3600"_ba, "#a #b"_ba, "Active"_ba,
                                        "42"_ba, "1"_ba, "2"_ba, "8"_ba, "client 1.0"_ba})};
    QTest::newRow("download request")
        << 607 << "gina \"f.mp3\""_ba
        << QByteArrayList{line("DownloadRequest", {"gina"_ba, "f.mp3"_ba})};
    QTest::newRow("queue limit ignores the rest")
        << 620 << "hank \"f.mp3\" 5"_ba
        << QByteArrayList{line("DownloadQueryReached", {"hank"_ba, "f.mp3"_ba})};
    QTest::newRow("motd line") << 621 << "Welcome  to the server"_ba
                               << QByteArrayList{line("Motd", {"Welcome  to the server"_ba})};
    QTest::newRow("ping answer") << 752 << "ivan"_ba
                                 << QByteArrayList{line("PingRespond", {"ivan"_ba})};
    // An empty payload still raises the event, with five empty fields, so receivers have to cope
    // with empty text here.
    QTest::newRow("linked servers empty")
        << 10112 << QByteArray() << QByteArrayList{line("LinkedServer", {{}, {}, {}, {}, {}})};
    QTest::newRow("linked servers")
        << 10112 << "a.example 8888 b.example 7777 2"_ba
        << QByteArrayList{line("LinkedServer",
                               {"a.example"_ba, "8888"_ba, "b.example"_ba, "7777"_ba, "2"_ba})};
    // The number after the name is not handed on.
    QTest::newRow("user signs off")
        << 210 << "kim 12"_ba << QByteArrayList{line("UserSignoff", {"kim"_ba})};
    QTest::newRow("unknown type is dropped") << 2000 << "whatever"_ba << QByteArrayList{};
    // Asking for a quoted field when nothing is left must give an empty field and not read past
    // the end of the payload.
    QTest::newRow("quoted field of an empty payload")
        << 206 << QByteArray() << QByteArrayList{line("DownloadError", {{}, {}})};
}

// The comparison follows the arrival without waiting, so it relies on two small packets being
// dispatched within the client's default time slice.
void TstTrwInbound::dispatchesEveryType()
{
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArrayList, events);
    trw client;
    EventRecorder rec(&client);
    // A packet of a known type after it proves the loop went on.
    arrive(client, pkt(type, payload) + pkt(202));
    // The line for the trailing type 202 packet goes to the end of each row's list. For the
    // unknown type it is the one line expected.
    events.append(line("SearchRespondEnd"));
    QCOMPARE(rec.lines, events);
}

// Sets two error types side by side, each followed by the same packet. After type 0 the connection
// is over and the 202 is thrown away; after 404 the connection lives on and the 202 is dispatched.
void TstTrwInbound::serverErrorTypes()
{
    {
        trw client;
        EventRecorder rec(&client);
        arrive(client, pkt(0, "Invalid password"_ba) + pkt(202));
        // The error ends the connection; what followed it belonged to that connection.
        QCOMPARE(rec.lines,
                 (QByteArrayList{line("ConnectionError", {"Invalid password"_ba, "0"_ba}),
                                 line("DisConnected")}));
    }
    {
        trw client;
        EventRecorder rec(&client);
        arrive(client, pkt(404, "no such user"_ba) + pkt(202));
        QCOMPARE(rec.lines, (QByteArrayList{line("ConnectionError", {"no such user"_ba, "0"_ba}),
                                            line("SearchRespondEnd")}));
    }
}

void TstTrwInbound::addressNumbers_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("dotted");
    QTest::newRow("loopback") << "16777343"_ba
                              << "127.0.0.1"_ba;
    QTest::newRow("zero") << "0"_ba
                          << "0.0.0.0"_ba;
    QTest::newRow("high last byte") << "3232235777"_ba
                                    << "1.1.168.192"_ba;
    QTest::newRow("all ones") << "4294967295"_ba
                              << "255.255.255.255"_ba;
    QTest::newRow("too large") << "4294967296"_ba
                               << "0.0.0.0"_ba;
    // A sign must not wrap around: -1 squeezed into 32 bits would come out as 255.255.255.255.
    QTest::newRow("negative") << "-1"_ba
                              << "0.0.0.0"_ba;
    // Eleven characters, but the value is still 16777343. The limit applies to the value, not to
    // the number of digits.
    QTest::newRow("leading zeros past ten digits") << "00016777343"_ba
                                                   << "127.0.0.1"_ba;
    // A number that overflows even 64 bits has to be refused as well, not reduced to whatever its
    // low bits hold.
    QTest::newRow("far past 64 bits") << "184467440737095516161844674407370955161"_ba
                                      << "0.0.0.0"_ba;
    // One stray character spoils the whole field; the valid digits before it are not used.
    QTest::newRow("digits then letters") << "16777343x"_ba
                                         << "0.0.0.0"_ba;
    QTest::newRow("not a number") << "abc"_ba
                                  << "0.0.0.0"_ba;
    QTest::newRow("empty") << QByteArray() << "0.0.0.0"_ba;
}

void TstTrwInbound::addressNumbers()
{
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, dotted);
    QCOMPARE(trw::IpNumberToDotted(number), dotted);
}

// Cuts one packet at each inner position, so both pieces hold at least one byte. Cuts 1 to 3 fall
// inside the four-byte header, the others at its end or in the payload. Each cut gets a fresh
// client so that no leftover bytes reach the next one.
void TstTrwInbound::packetSplitAtEveryPosition()
{
    const QByteArray packet = pkt(201, "\"a b.mp3\" c 3000000 128 44100 180 nick 16777343 7"_ba);
    for (qsizetype cut = 1; cut < packet.size(); ++cut) {
        trw client;
        EventRecorder rec(&client);
        arrive(client, packet.first(cut));
        // With even one byte missing no event may come out; the message names the cut that failed.
        QVERIFY2(rec.lines.isEmpty(), qPrintable(u"cut at %1"_s.arg(cut)));
        arrive(client, packet.sliced(cut));
        QCOMPARE(rec.count("SearchRespond"), 1);
        QCOMPARE(rec.lines.size(), 1);
    }
    // A zero-length packet waits for its fourth header byte.
    trw client;
    EventRecorder rec(&client);
    // Length 0 and the low byte of type 202 (0xca). There is no payload to wait for, yet the type
    // is incomplete until its high byte arrives.
    arrive(client, "\x00\x00\xca"_ba);
    QVERIFY(rec.lines.isEmpty());
    arrive(client, "\x00"_ba);
    QCOMPARE(rec.lines, QByteArrayList{line("SearchRespondEnd")});
}

// Type 621 appears on both sides of a different type, so dispatching grouped by type would fail
// here as well as dropping or swapping packets.
void TstTrwInbound::manyPacketsInOneArrivalInOrder()
{
    trw client;
    EventRecorder rec(&client);
    arrive(client, pkt(621, "one"_ba) + pkt(214, "1 2 3"_ba) + pkt(621, "two"_ba) + pkt(202));
    QCOMPARE(rec.lines,
             (QByteArrayList{line("Motd", {"one"_ba}), line("Stats", {"1"_ba, "2"_ba, "3"_ba}),
                             line("Motd", {"two"_ba}), line("SearchRespondEnd")}));
}

void TstTrwInbound::highBitLengthIsReadUnsigned()
{
    // Length 0x8001 (32769): read unsigned, the client waits for all of it instead of
    // misframing; the packet after it is found where it belongs.
    trw client;
    EventRecorder rec(&client);
    // Low bytes come first: 01 80 is 0x8001 and d0 07 is 0x07d0, which is 2000. As a signed 16-bit
    // number the length would be -32767.
    QByteArray big("\x01\x80\xd0\x07"_ba); // type 2000, unknown
    big += QByteArray(32769, 'x');
    arrive(client, big.first(20000));
    // The first piece held 20000 of the packet's 32773 bytes. This one brings the remaining 12773
    // and, directly behind them, the packet that must still be found.
    arrive(client, big.sliced(20000) + pkt(202));
    QCOMPARE(rec.lines, QByteArrayList{line("SearchRespondEnd")});
    // A type with the high bit set is just an unknown type.
    arrive(client, "\x00\x00\xc9\x80"_ba + pkt(213));
    // The type just sent is 0x80c9, which is 201 with the high bit added. Masking that bit off
    // would turn it into a search result and add a line, which the count of two rules out.
    QCOMPARE(rec.lines.last(), line("FileBrowseResponseEnd"));
    QCOMPARE(rec.lines.size(), 2);
}

void TstTrwInbound::reconnectInsideEventDropsOldPackets()
{
    NapServer next;
    QVERIFY(next.listen());
    // Keeps search results from this server out of the recording, so that a SearchRespond line can
    // come from the first burst alone.
    next.searchMode = NapServer::SearchMode::Silent;

    trw client;
    client.setNapsterUsername("u"_ba);
    client.setNapsterPassword("p"_ba);
    EventRecorder rec(&client);
    bool reconnected = false;
    // The flag is set before the connect because Napster_Connect raises Connecting synchronously
    // and so re-enters this callback. The bar in the prefix keeps SearchRespondEnd from matching.
    rec.onEvent = [&](const QByteArray& l) {
        if (!reconnected && l.startsWith("SearchRespond|")) {
            reconnected = true;
            client.Napster_Connect("127.0.0.1"_ba, next.port());
        }
    };
    const QByteArray result = pkt(201, "\"f\" c 1 128 44100 1 n 16777343 7"_ba);
    arrive(client, result + result + pkt(202));
    // The second result and the end packet were already in the buffer when the receiver
    // reconnected. They belong to the replaced connection, so Connecting directly follows the
    // first result.
    QCOMPARE(rec.lines,
             (QByteArrayList{line("SearchRespond", {"f"_ba, "1"_ba, "128"_ba, "44100"_ba, "1"_ba,
                                                    "n"_ba, "127.0.0.1"_ba, "7"_ba}),
                             line("Connecting")}));
    // The new connection works normally and delivers only its own messages.
    QTRY_VERIFY(rec.lines.contains(line("Connected")));
    // Stats comes from the new server after its login, so waiting for it gives late packets of the
    // old burst time to show up before the two counts below.
    QTRY_COMPARE(rec.count("Stats"), 1);
    QCOMPARE(rec.count("SearchRespond"), 1);
    QCOMPARE(rec.count("SearchRespondEnd"), 0);
}

void TstTrwInbound::disconnectInsideEventStopsTheBurst()
{
    trw client;
    EventRecorder rec(&client);
    rec.onEvent = [&](const QByteArray& l) {
        // The disconnect runs while the client is still working through the burst, with two
        // complete packets waiting behind this one.
        if (l == "Motd|stop") client.Napster_DisConnect();
    };
    arrive(client, pkt(621, "go"_ba) + pkt(621, "stop"_ba) + pkt(621, "never"_ba) + pkt(202));
    QCOMPARE(rec.lines, (QByteArrayList{line("Motd", {"go"_ba}), line("Motd", {"stop"_ba}),
                                        line("DisConnected")}));
    // Nothing of that connection comes later either: zero timers queued before this
    // marker have all run once it fires.
    bool marker = false;
    QTimer::singleShot(0, this, [&] { marker = true; });
    QTRY_VERIFY(marker);
    QCOMPARE(rec.lines.size(), 3);
}

void TstTrwInbound::answerFieldsOutliveTheBufferInsideTheEvent_data()
{
    QTest::addColumn<ClientAction>("action");
    QTest::newRow("disconnect") << ClientAction([](trw& c) { c.Napster_DisConnect(); });
    // The port "abc" is unusable, so the connect fails at once and needs no server, but it still
    // discards the old connection's bytes.
    QTest::newRow("reconnect") << ClientAction(
        [](trw& c) { c.Napster_Connect("127.0.0.1"_ba, "abc"_ba); });
    QTest::newRow("delete") << ClientAction([](trw& c) { delete &c; });
}

void TstTrwInbound::answerFieldsOutliveTheBufferInsideTheEvent()
{
    // The answer's fields point into the receive buffer, which each of these actions
    // empties or frees: a receiver that reads them afterwards must still see the packet
    // (the sanitizer build shows a read of freed bytes).
    QFETCH(ClientAction, action);
    // Allocated on the heap because one row deletes the client from inside its event. The guard
    // turns null then, which makes the final delete harmless; in the other rows that delete frees
    // the client.
    auto* client = new trw;
    const QPointer<trw> guard(client);
    QByteArrayList seen;
    // The action comes first and the fields are read after it. The other order would pass even if
    // the views pointed into a buffer that is already gone.
    connect(client, &trw::NapsterSearchRespond, this, [&](const SearchRespond& r) {
        action(*client);
        for (const QByteArrayView field :
             {r.filename, r.tsize, r.bitrate, r.freq, r.tlength, r.nick, r.TIp.view(), r.Tspeed})
            seen << field.toByteArray();
    });
    // In two pieces, so that the client's buffer is a block of its own rather than a
    // share of the arriving bytes.
    const QByteArray path = "C:\\Music\\Track.mp3"_ba;
    const QByteArray bytes =
        pkt(201, '"' + path + "\" c 123 128 44100 245 ann 16777343 7") + pkt(202);
    // Three bytes are less than a header, so the client has to keep them and join the rest to
    // them. The second call is the one that raises the event.
    arrive(*client, bytes.first(3));
    arrive(*client, bytes.sliced(3));
    QCOMPARE(seen, (QByteArrayList{path, "123"_ba, "128"_ba, "44100"_ba, "245"_ba, "ann"_ba,
                                   "127.0.0.1"_ba, "7"_ba}));
    delete guard.data();
}

void TstTrwInbound::newConnectionsBytesDuringAnEventAreNotStranded_data()
{
    QTest::addColumn<bool>("closes");
    QTest::newRow("login ack") << false;
    QTest::newRow("login ack, then the server closes") << true;
}

void TstTrwInbound::newConnectionsBytesDuringAnEventAreNotStranded()
{
    // A receiver that moves to the next server and then lets the event loop run inside
    // the event (a message box) gets the new server's first bytes and its close right
    // there. They must be dispatched once the event returns, not wait for more bytes
    // that a server waiting for our search never sends.
    QFETCH(bool, closes);
    // A plain listener that never answers, so the login ack and the close can come from the
    // emitted signals alone.
    QTcpServer next;
    QVERIFY(next.listen(QHostAddress::LocalHost));
    trw client;
    client.setNapsterUsername("u"_ba);
    client.setNapsterPassword("p"_ba);
    EventRecorder rec(&client);
    // Everything after the connect happens while the Motd|go event is still running, as it would
    // inside a nested event loop. The client may store the bytes and the close there, but has to
    // dispatch them after this callback returns.
    rec.onEvent = [&](const QByteArray& l) {
        if (l != "Motd|go") return;
        client.Napster_Connect("127.0.0.1"_ba, next.serverPort());
        arrive(client, pkt(621, "new"_ba) + pkt(3));
        if (closes) Q_EMIT client.tcp()->Close();
    };
    arrive(client, pkt(621, "go"_ba) + pkt(621, "old"_ba));
    // "old" is missing because it came over the replaced connection. The close was signalled
    // before "new" was dispatched, yet DisConnected has to come last.
    QByteArrayList expected{line("Motd", {"go"_ba}), line("Connecting"), line("Motd", {"new"_ba}),
                            line("Connected")};
    if (closes) expected.append(line("DisConnected"));
    // Waits, since the client may finish this work from the event loop and not before arrive
    // returns.
    QTRY_COMPARE(rec.lines.size(), expected.size());
    QCOMPARE(rec.lines, expected);
}

void TstTrwInbound::burstIsSlicedAndKeepsOrder()
{
    trw client;
    // With a zero slice the time is used up after one packet, so the client must hand the rest to
    // the event loop. This makes the slicing testable without a slow burst.
    client.dispatchSlice = std::chrono::microseconds(0); // yield after every packet
    EventRecorder rec(&client);
    QByteArray burst;
    for (int i = 0; i < 50; ++i)
        burst += pkt(621, QByteArray::number(i));
    arrive(client, burst);
    // The first packet is dispatched at once, the rest from the event loop.
    QCOMPARE(rec.lines.size(), 1);
    // No further bytes arrive from here on, so the client itself has to schedule the other 49
    // packets.
    QTRY_COMPARE(rec.lines.size(), 50);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(rec.lines.at(i), line("Motd", {QByteArray::number(i)}));
}

void TstTrwInbound::closeWaitsForPacketsReceivedBeforeIt()
{
    trw client;
    client.dispatchSlice = std::chrono::microseconds(0);
    EventRecorder rec(&client);
    arrive(client, pkt(621, "a"_ba) + pkt(621, "b"_ba) + pkt(202));
    // At this moment one packet has been dispatched and two still wait. Reporting the close at
    // once would put DisConnected ahead of data that came before it.
    Q_EMIT client.tcp()->Close();
    QTRY_COMPARE(rec.lines.size(), 4);
    QCOMPARE(rec.lines, (QByteArrayList{line("Motd", {"a"_ba}), line("Motd", {"b"_ba}),
                                        line("SearchRespondEnd"), line("DisConnected")}));
    // The same for a socket error that came after the data.
    trw other;
    other.dispatchSlice = std::chrono::microseconds(0);
    EventRecorder rec2(&other);
    arrive(other, pkt(621, "a"_ba) + pkt(202));
    // The signal carries code, then text, while the recorded event has text, then code. The error
    // and the DisConnected after it both wait for the two packets.
    Q_EMIT other.tcp()->SocksConnectionError(10054, "reset"_ba);
    QTRY_COMPARE(rec2.lines.size(), 4);
    QCOMPARE(rec2.lines, (QByteArrayList{line("Motd", {"a"_ba}), line("SearchRespondEnd"),
                                         line("ConnectionError", {"reset"_ba, "10054"_ba}),
                                         line("DisConnected")}));
}

void TstTrwInbound::newArrivalDuringSliceIsAppendedInOrder()
{
    trw client;
    client.dispatchSlice = std::chrono::microseconds(0);
    EventRecorder rec(&client);
    // Two packets of five bytes each, a four-byte header and one digit. The first arrival
    // therefore ends exactly after packet 2, and packet 3 comes while 1 and 2 are still waiting
    // for the event loop.
    const QByteArray second = pkt(621, "2"_ba) + pkt(621, "3"_ba);
    arrive(client, pkt(621, "0"_ba) + pkt(621, "1"_ba) + second.first(5));
    arrive(client, second.sliced(5));
    QTRY_COMPARE(rec.lines.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rec.lines.at(i), line("Motd", {QByteArray::number(i)}));
}

namespace {
// A valid packet of a random type from the catalogue (or an unknown one), with a
// random payload that may hold quotes, blanks and any byte.
QByteArray randomPacket(QRandomGenerator& rng)
{
    // Type 0 must stay out: it ends the connection, after which the uncut stream is dropped while
    // later pieces of the cut one would be framed from the middle of a packet. Type 751 would make
    // the client send an answer, and these clients have no connection.
    static const int types[] = {3,   201, 202, 204, 205, 206, 212, 213, 214,   403,  404, 405,
                                406, 407, 501, 604, 607, 620, 621, 752, 10112, 1234, 9999};
    const int type = types[rng.bounded(int(std::size(types)))];
    // sizeof also counts the closing zero byte of the literal, so the draw uses one less and a
    // zero byte is never picked. Quotes and blanks are in the set to produce unclosed, empty and
    // missing fields.
    static const char alphabet[] = "ab \"\\|0123456789.\x01\xff";
    // About one payload in ten may reach 2999 bytes, the others at most 119, since bounded
    // excludes its limit. Empty payloads occur too.
    const int len = rng.bounded(10) == 0 ? rng.bounded(3000) : rng.bounded(120);
    QByteArray payload;
    payload.reserve(len);
    for (int i = 0; i < len; ++i)
        payload.append(alphabet[rng.bounded(int(sizeof alphabet - 1))]);
    return pkt(type, payload);
}
} // namespace

// Compares the client with itself: one gets the stream in a single arrival, the other in random
// pieces. The expected events need no separate model of the parser, so what a field should contain
// is left to the table test above.
void TstTrwInbound::randomCutsGiveTheSameEvents()
{
    // The fixed seed makes every run draw the same streams and cuts, so a failure can be repeated.
    QRandomGenerator rng(20261231);
    for (int round = 0; round < 40; ++round) {
        QByteArray stream;
        const int packets = 1 + rng.bounded(200);
        for (int i = 0; i < packets; ++i)
            stream += randomPacket(rng);

        trw whole;
        whole.dispatchSlice = std::chrono::hours(1); // all of it in one synchronous run
        EventRecorder expected(&whole);
        arrive(whole, stream);

        trw cut;
        // Picks one of two slices at random: zero, which yields after each packet, or 8
        // milliseconds. Where dispatching pauses must not change the events any more than where
        // the bytes were cut.
        cut.dispatchSlice = std::chrono::microseconds(rng.bounded(2) ? 0 : 8000);
        EventRecorder got(&cut);
        for (const QByteArray& piece : randomCuts(stream, rng, 1 + rng.bounded(400)))
            arrive(cut, piece);
        QTRY_COMPARE(got.lines.size(), expected.lines.size());
        QCOMPARE(got.lines, expected.lines);
    }
}

void TstTrwInbound::randomGarbageNeverHangs()
{
    QRandomGenerator rng(7);
    for (int round = 0; round < 30; ++round) {
        trw client;
        EventRecorder rec(&client);
        // The size runs from 1 to 20000. The array starts uninitialized, which is fine because the
        // loop below writes each byte before any is read.
        QByteArray junk(1 + rng.bounded(20000), Qt::Uninitialized);
        for (char& c : junk)
            c = char(rng.bounded(256));
        for (const QByteArray& piece : randomCuts(junk, rng, 4096))
            arrive(client, piece);
        // Whatever was dispatched, after a disconnect the client frames a clean packet
        // from its first byte again.
        client.Napster_DisConnect();
        // The clear follows the disconnect so that its own DisConnected line goes too. Without the
        // disconnect, junk starting with ff ff would leave the client waiting for 65535 payload
        // bytes, and the clean packet would vanish into them.
        rec.lines.clear();
        arrive(client, pkt(202));
        QCOMPARE(rec.lines, QByteArrayList{line("SearchRespondEnd")});
    }
}

void TstTrwInbound::pingIsAnsweredBeforeTheEvent()
{
    NapServer server;
    QVERIFY(server.listen());
    trw client;
    client.setNapsterUsername("me"_ba);
    client.setNapsterPassword("pw"_ba);
    EventRecorder rec(&client);
    // Runs inside the ping event. If the client answered after raising the event, this packet
    // would be written first and the order on the wire would be reversed.
    rec.onEvent = [&](const QByteArray& l) {
        // The receiver's own packet must reach the server after the automatic answer.
        if (l == "PingRequest|joe") client.Napster_Ping_User("back"_ba);
    };
    client.Napster_Connect("127.0.0.1"_ba, server.port());
    QTRY_VERIFY(rec.lines.contains(line("Connected")));
    server.answerPings = false;
    server.sendPacket(751, "joe"_ba);
    // Waiting for the receiver's packet is enough. The answer was written earlier on the same TCP
    // connection, so it must have arrived when this one is there.
    QTRY_COMPARE(server.receivedOfType(751).size(), 1);
    const auto answers = server.receivedOfType(752);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().payload, "joe"_ba);
    const auto all = server.received();
    // -1 stands for "not seen", so a missing answer fails the check below instead of passing as
    // position 0.
    qsizetype answerAt = -1, backAt = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].type == 752) answerAt = i;
        if (all[i].type == 751) backAt = i;
    }
    QVERIFY(answerAt >= 0 && answerAt < backAt);
    QCOMPARE(all[backAt].payload, "back"_ba);
}

// Each row reaches an event by a different route: from an arriving packet, from a failing connect
// or from a command. The action must be one that raises at least one of the four signals connected
// in the test.
void TstTrwInbound::deletedInsideItsOwnEvent_data()
{
    QTest::addColumn<ClientAction>("action");
    QTest::newRow("server error text")
        << ClientAction([](trw& c) { arrive(c, pkt(0, "Invalid password"_ba) + pkt(202)); });
    // Clears the name the test has set, so the connect fails its login check and reports the error
    // from inside Napster_Connect.
    QTest::newRow("missing user name") << ClientAction([](trw& c) {
        c.setNapsterUsername({});
        c.Napster_Connect("127.0.0.1"_ba, "6699"_ba);
    });
    QTest::newRow("unusable port")
        << ClientAction([](trw& c) { c.Napster_Connect("127.0.0.1"_ba, "abc"_ba); });
    QTest::newRow("command without connection")
        << ClientAction([](trw& c) { c.Napster_BrowseFiles("bob"_ba); });
    QTest::newRow("ping answer without connection")
        << ClientAction([](trw& c) { arrive(c, pkt(751, "joe"_ba) + pkt(202)); });
    // Two complete packets are still buffered when the first result deletes the client. The loop
    // over the buffer must notice that its owner is gone.
    QTest::newRow("result inside a burst") << ClientAction([](trw& c) {
        const QByteArray result = pkt(201, "\"f\" c 1 128 44100 1 n 16777343 7"_ba);
        arrive(c, result + result + pkt(202));
    });
}

void TstTrwInbound::deletedInsideItsOwnEvent()
{
    // An owner may let go of its client from inside any of its events; the client must
    // not touch itself afterwards (the sanitizer build shows it when it does).
    QFETCH(ClientAction, action);
    auto* client = new trw;
    client->setNapsterUsername("u"_ba);
    client->setNapsterPassword("p"_ba);
    const QPointer<trw> guard(client);
    QObject owner;
    int events = 0;
    // Going through the guard makes a second call harmless: it counts the event and deletes null.
    // An extra event therefore shows up in the count and not as a double delete.
    const auto drop = [&] {
        ++events;
        delete guard.data();
    };
    connect(client, &trw::NapsterConnectionError, &owner, drop);
    connect(client, &trw::NapsterSearchRespond, &owner, drop);
    connect(client, &trw::NapsterConnecting, &owner, drop);
    connect(client, &trw::NapsterSearchRespondEnd, &owner, drop);
    action(*client);
    QVERIFY(guard.isNull());
    QCOMPARE(events, 1);
    // Whatever the client left to the event loop finds nothing to work on.
    bool marker = false;
    // Zero timers the client queued earlier run before this one, so once the marker is set the
    // second count covers them too.
    QTimer::singleShot(0, this, [&] { marker = true; });
    QTRY_VERIFY(marker);
    QCOMPARE(events, 1);
}

// Supplies a main with a QCoreApplication, which gives sockets and timers their event loop without
// a display.
QTEST_GUILESS_MAIN(TstTrwInbound)
#include "tst_trw_inbound.moc"
