// SPDX-License-Identifier: GPL-3.0-or-later

#include "sharingpeer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

QByteArray sample(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('A' + (i * 7 + i / 26) % 26);
    return bytes;
}

// The downloading side of an outgoing exchange: connects, answers "1" with the request,
// and keeps every arrival apart.
struct Downloader
{
    QTcpSocket socket;
    QList<QByteArray> arrivals;
    bool closed = false;
    QByteArray requestLine;

    Downloader(quint16 port, const QByteArray& request) : requestLine(request)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray data = socket.readAll();
            arrivals.append(data);
            if (arrivals.size() == 1 && data == "1") socket.write("GET" + requestLine);
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    QByteArray all() const { return arrivals.join(); }
};

// The listening side of an incoming exchange: accepts one uploader, greets it with "1",
// answers "SEND" with the offset and "GET" with "ILLEGAL REQUEST".
struct Listener
{
    QTcpServer server;
    QTcpSocket* socket = nullptr;
    QList<QByteArray> arrivals;
    QByteArray stream;
    QByteArray offset;
    bool offsetSent = false;
    bool closed = false;
    QHostAddress peerAddress;

    explicit Listener(const QByteArray& offsetDigits) : offset(offsetDigits)
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            socket = server.nextPendingConnection();
            peerAddress = socket->peerAddress();
            QObject::connect(socket, &QTcpSocket::readyRead, [this] {
                const QByteArray data = socket->readAll();
                arrivals.append(data);
                stream += data;
                if (!offsetSent && stream.startsWith("SEND")) {
                    offsetSent = true;
                    socket->write(offset);
                }
                if (stream == "GET") socket->write("ILLEGAL REQUEST");
            });
            QObject::connect(socket, &QTcpSocket::disconnected, [this] { closed = true; });
            socket->write("1");
        });
    }
};

} // namespace

class TestSharingPeer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outgoingReply_data();
    void outgoingReply();
    void outgoingVariations_data();
    void outgoingVariations();
    void outgoingRefusals_data();
    void outgoingRefusals();
    void incomingHeader_data();
    void incomingHeader();
    void incomingGetAndSourceAddress();
    void pauseAndResume();
    void largePatternFileIsStreamed();
};

void TestSharingPeer::outgoingReply_data()
{
    QTest::addColumn<SharingPeer::ReplyFraming>("framing");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QList<QByteArray>>("firstArrivals"); // the reply's arrivals before data

    using F = SharingPeer::ReplyFraming;
    QTest::newRow("size alone, fresh") << F::SizeAlone << qint64(0) << QList<QByteArray>{"5000"};
    QTest::newRow("size alone, resume") << F::SizeAlone << qint64(990) << QList<QByteArray>{"5000"};
    QTest::newRow("size split") << F::SplitSize << qint64(0) << QList<QByteArray>{"50", "00"};
    QTest::newRow("packed") << F::Packed << qint64(0) << QList<QByteArray>{};
}

void TestSharingPeer::outgoingReply()
{
    QFETCH(SharingPeer::ReplyFraming, framing);
    QFETCH(qint64, offset);
    QFETCH(QList<QByteArray>, firstArrivals);

    SharingPeer peer;
    peer.content = sample(5000);
    peer.replyFraming = framing;
    peer.dataChunkSize = 1000;
    peer.pieceGapMs = 60;
    QVERIFY(peer.listen());
    QSignalSpy requests(&peer, &SharingPeer::requestRead);

    Downloader d(peer.port(), "me \"" + peer.fileName + "\" " + QByteArray::number(offset));
    QTRY_VERIFY_WITH_TIMEOUT(d.closed, 10000);

    QCOMPARE(requests.count(), 1);
    QCOMPARE(peer.requestedNick(), QByteArray("me"));
    QCOMPARE(peer.requestedFile(), peer.fileName);
    QCOMPARE(peer.requestedOffset(), offset);
    QCOMPARE(peer.received(), "GETme \"" + peer.fileName + "\" " + QByteArray::number(offset));
    QCOMPARE(d.arrivals.first(), QByteArray("1"));
    QCOMPARE(d.all(), "1" + QByteArray("5000") + peer.content.mid(offset));
    QCOMPARE(peer.dataBytesSent(), 5000 - offset);
    QVERIFY(!peer.closedByEngine());
    for (int i = 0; i < firstArrivals.size(); ++i)
        QCOMPARE(d.arrivals.value(1 + i), firstArrivals.at(i));
    if (framing == SharingPeer::ReplyFraming::Packed)
        QCOMPARE(d.arrivals.value(1), "5000" + peer.content.left(1000));
}

void TestSharingPeer::outgoingVariations_data()
{
    QTest::addColumn<QByteArray>("sizeText");
    QTest::addColumn<qint64>("shift");
    QTest::addColumn<qint64>("closeAfter");
    QTest::addColumn<QByteArray>("expectedReply");

    const QByteArray file = sample(300);
    QTest::newRow("wrong size text")
        << QByteArray("12x") << qint64(0) << qint64(-1) << "12x" + file.mid(100);
    QTest::newRow("one byte late")
        << QByteArray() << qint64(1) << qint64(-1) << "300" + file.mid(101);
    QTest::newRow("close midway") << QByteArray() << qint64(0) << qint64(50)
                                  << "300" + file.mid(100, 50);
    QTest::newRow("shift past the end")
        << QByteArray() << qint64(1000) << qint64(-1) << QByteArray("300");
}

void TestSharingPeer::outgoingVariations()
{
    QFETCH(QByteArray, sizeText);
    QFETCH(qint64, shift);
    QFETCH(qint64, closeAfter);
    QFETCH(QByteArray, expectedReply);

    SharingPeer peer;
    peer.content = sample(300);
    peer.sizeText = sizeText;
    peer.offsetShift = shift;
    peer.closeAfterBytes = closeAfter;
    peer.pieceGapMs = 5;
    QVERIFY(peer.listen());
    Downloader d(peer.port(), "me \"" + peer.fileName + "\" 100");
    QTRY_VERIFY_WITH_TIMEOUT(d.closed, 10000);
    QCOMPARE(d.all(), "1" + expectedReply);
}

void TestSharingPeer::outgoingRefusals_data()
{
    QTest::addColumn<SharingPeer::Refusal>("refusal");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("expectedRequest");

    const QByteArray request = "GETme \"C:\\MP3\\Artist - Song.mp3\" 0";
    QTest::newRow("close at once")
        << SharingPeer::Refusal::CloseAtOnce << QByteArray() << QByteArray();
    QTest::newRow("invalid request")
        << SharingPeer::Refusal::InvalidRequest << QByteArray("1INVALID REQUEST") << request;
    QTest::newRow("not shared") << SharingPeer::Refusal::FileNotShared
                                << QByteArray("1FILE NOT SHARED") << request;
}

void TestSharingPeer::outgoingRefusals()
{
    QFETCH(SharingPeer::Refusal, refusal);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, expectedRequest);

    SharingPeer peer;
    peer.content = sample(100);
    peer.refusal = refusal;
    peer.pieceGapMs = 5;
    QVERIFY(peer.listen());
    Downloader d(peer.port(), "me \"" + peer.fileName + "\" 0");
    QTRY_VERIFY_WITH_TIMEOUT(d.closed, 10000);
    QCOMPARE(d.all(), expected);
    QCOMPARE(peer.received(), expectedRequest);
    QCOMPARE(peer.dataBytesSent(), qint64(0));
}

void TestSharingPeer::incomingHeader_data()
{
    QTest::addColumn<SharingPeer::SendFraming>("framing");
    QTest::addColumn<QByteArray>("offset");
    QTest::addColumn<QList<QByteArray>>("firstArrivals");

    using F = SharingPeer::SendFraming;
    const QByteArray h = "sharer \"C:\\MP3\\Artist - Song.mp3\" 2000";
    QTest::newRow("together") << F::Together << QByteArray("0") << QList<QByteArray>{"SEND" + h};
    QTest::newRow("two writes") << F::TwoWrites << QByteArray("0") << QList<QByteArray>{"SEND", h};
    QTest::newRow("split header") << F::SplitHeader << QByteArray("990")
                                  << QList<QByteArray>{"SEND" + h.left(h.size() / 2),
                                                       h.mid(h.size() / 2)};
    QTest::newRow("header after offset")
        << F::HeaderAfterOffset << QByteArray("990") << QList<QByteArray>{"SEND", h};
}

void TestSharingPeer::incomingHeader()
{
    QFETCH(SharingPeer::SendFraming, framing);
    QFETCH(QByteArray, offset);
    QFETCH(QList<QByteArray>, firstArrivals);

    SharingPeer peer;
    peer.content = sample(2000);
    peer.sendFraming = framing;
    peer.pieceGapMs = 60;
    Listener engine(offset);
    QSignalSpy requests(&peer, &SharingPeer::requestRead);
    QCOMPARE(peer.connectTo(engine.server.serverPort()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(engine.closed, 10000);

    QCOMPARE(requests.count(), 1);
    QCOMPARE(peer.requestedOffset(), offset.toLongLong());
    QCOMPARE(peer.received(), "1" + offset);
    QByteArray expected = firstArrivals.join() + peer.content.mid(offset.toLongLong());
    QCOMPARE(engine.stream, expected);
    for (int i = 0; i < firstArrivals.size(); ++i)
        QCOMPARE(engine.arrivals.value(i), firstArrivals.at(i));
}

void TestSharingPeer::incomingGetAndSourceAddress()
{
    SharingPeer peer;
    peer.content = sample(100);
    peer.greeting = "GET";
    Listener engine("0");
    peer.connectTo(engine.server.serverPort(), QHostAddress(QHostAddress::LocalHost),
                   QHostAddress(QStringLiteral("127.0.0.2")));
    QTRY_COMPARE_WITH_TIMEOUT(peer.received(), QByteArray("1ILLEGAL REQUEST"), 10000);
    QCOMPARE(engine.peerAddress, QHostAddress(QStringLiteral("127.0.0.2")));
    QCOMPARE(engine.stream, QByteArray("GET"));
    QCOMPARE(peer.dataBytesSent(), qint64(0));
    QVERIFY(peer.isOpen());

    engine.socket->disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(!peer.isOpen(), 10000);
    QVERIFY(peer.closedByEngine());
}

void TestSharingPeer::pauseAndResume()
{
    SharingPeer peer;
    peer.content = sample(3000);
    peer.pauseAfterBytes = 1000;
    peer.dataChunkSize = 300;
    peer.pieceGapMs = 5;
    QVERIFY(peer.listen());
    QSignalSpy paused(&peer, &SharingPeer::sendingPaused);
    Downloader d(peer.port(), "me \"x\" 0");
    QVERIFY(paused.wait(10000));
    QTRY_COMPARE_WITH_TIMEOUT(d.all(), "13000" + peer.content.left(1000), 10000);
    QVERIFY(peer.isOpen());
    QCOMPARE(peer.dataBytesSent(), qint64(1000));

    peer.resumeSending();
    QTRY_VERIFY_WITH_TIMEOUT(d.closed, 10000);
    QCOMPARE(d.all(), "13000" + peer.content);
    QCOMPARE(paused.count(), 1);
}

void TestSharingPeer::largePatternFileIsStreamed()
{
    SharingPeer peer;
    peer.patternSize = 3 * 1024 * 1024 + 17;
    peer.replyFraming = SharingPeer::ReplyFraming::Packed;
    QVERIFY(peer.listen());
    Downloader d(peer.port(), "me \"x\" 1000");
    QTRY_VERIFY_WITH_TIMEOUT(d.closed, 30000);
    const QByteArray all = d.all();
    const QByteArray size = QByteArray::number(peer.patternSize);
    QVERIFY(all.startsWith("1" + size));
    const QByteArray data = all.mid(1 + size.size());
    QCOMPARE(qint64(data.size()), peer.patternSize - 1000);
    for (qint64 i = 0; i < data.size(); i += 4099)
        QCOMPARE(data.at(i), SharingPeer::patternByte(1000 + i));
    QCOMPARE(data.back(), SharingPeer::patternByte(peer.patternSize - 1));
    // Ten consecutive bytes never repeat one position later, so a shifted resume shows.
    QVERIFY(peer.fileBytes(5000, 10) != peer.fileBytes(5001, 10));
}

QTEST_MAIN(TestSharingPeer)
#include "tst_sharingpeer.moc"
