// SPDX-License-Identifier: GPL-3.0-or-later

// The reader of a SOCKS5 proxy's replies, and the connector that negotiates with them.
//
// The reader: the first byte picks the expected reply (bit 7: to the CONNECT request, else
// bit 6: to the username/password login, else to the method selection) and, in its low six
// bits, the size of the pieces the rest arrives in. However the bytes are cut, the reply must
// complete at the same byte with the same outcome as when they arrive whole; a reply never
// reaches beyond its own bytes, and no buffer waits past the longest reply there is.
//
// The connector: a proxy on 127.0.0.1 answers with the rest of the input in pieces of that
// size, whatever it is asked, and hangs up. Bit 6 gives the connector a user name (the login is
// offered), bit 7 a host name for the CONNECT, bit 0 a receiver that disconnects inside the first
// event. Every stage move passes the connector's own checks, and the events keep their order: one
// Connect at most and data only after it, a refusal only before it, one end at most (Close,
// or a socket error that no Close follows), nothing after a disconnect.
#include "transport/socks5.h"
#include "transport/socks5reply.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <cstdlib>

namespace {

bool same(const SocksReply& a, const SocksReply& b)
{
    return a.status == b.status && a.code == b.code && a.consumed == b.consumed;
}

void checkBounds(const SocksReply& reply, qsizetype size)
{
    if (reply.status == SocksReply::Incomplete) {
        if (reply.consumed != 0 || size >= kMaxSocksReply) std::abort();
        return;
    }
    if (reply.consumed < 2 || reply.consumed > size || reply.consumed > kMaxSocksReply)
        std::abort();
    if (reply.status == SocksReply::Accepted && reply.code != 0) std::abort();
    if (reply.status == SocksReply::Refused && reply.code == 0) std::abort();
}

void readReplies(uint8_t control, const QByteArray& bytes)
{
    const SocksReplyStep step = control & 0x80   ? SocksReplyStep::Connect
                                : control & 0x40 ? SocksReplyStep::Login
                                                 : SocksReplyStep::Method;
    const qsizetype piece = 1 + (control & 0x3f);

    const SocksReply whole = ReadSocksReply(step, bytes);
    checkBounds(whole, bytes.size());

    // The connector's way: append each piece, read again, stop at the first complete reply.
    QByteArray buffer;
    SocksReply incremental;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        buffer += bytes.mid(at, piece);
        incremental = ReadSocksReply(step, buffer);
        checkBounds(incremental, buffer.size());
        if (incremental.status != SocksReply::Incomplete) break;
    }
    if (!same(incremental, whole)) std::abort();
    if (whole.status == SocksReply::Incomplete) return;
    // The two short replies are two bytes whatever follows, and never an address type.
    if (step != SocksReplyStep::Connect &&
        (whole.consumed != 2 || whole.status == SocksReply::UnknownAddressType))
        std::abort();

    // Complete at its last byte exactly, and the same with anything behind it.
    const QByteArrayView reply = QByteArrayView(bytes).first(whole.consumed);
    if (!same(ReadSocksReply(step, reply), whole)) std::abort();
    if (ReadSocksReply(step, reply.chopped(1)).status != SocksReply::Incomplete) std::abort();
    if (!same(ReadSocksReply(step, bytes + bytes), whole)) std::abort();
}

bool refusedStage(socks5::Stage stage)
{
    using S = socks5::Stage;
    return stage == S::MethodRefused || stage == S::LoginUnsendable || stage == S::LoginRefused ||
           stage == S::RequestUnsendable || stage == S::ConnectRefused;
}

// The proxy of every input: answers each connection with the current answer and hangs up.
QTcpServer& proxy()
{
    static QTcpServer* server = [] {
        auto* s = new QTcpServer;
        if (!s->listen(QHostAddress::LocalHost)) std::abort();
        return s;
    }();
    return *server;
}

void negotiate(uint8_t control, const QByteArray& answer)
{
    QTcpServer& server = proxy();
    const qsizetype piece = 1 + (control & 0x3f);
    // One piece per turn of the event loop, so that the connector mostly reads them one by
    // one: a refusal or a grant then meets bytes that come in later reads as well.
    const QMetaObject::Connection serving =
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, answer, piece] {
            while (QTcpSocket* peer = server.nextPendingConnection()) {
                QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
                auto* pump = new QTimer(peer);
                pump->setInterval(0);
                QObject::connect(pump, &QTimer::timeout, peer,
                                 [peer, pump, answer, piece, offset = qsizetype(0)]() mutable {
                                     if (offset >= answer.size()) {
                                         pump->stop();
                                         peer->disconnectFromHost();
                                         return;
                                     }
                                     peer->write(answer.mid(offset, piece));
                                     offset += piece;
                                 });
                pump->start();
            }
        });

    socks5 connector;
    connector.setSocksHost("127.0.0.1");
    connector.setSocksPort(server.serverPort());
    connector.setUseproxy(true);
    if (control & 0x40) {
        connector.setSocksUser("user");
        connector.setSocksPassword("password");
    }
    const bool leaveInside = control & 0x01;

    QEventLoop loop;
    enum class Phase
    {
        Negotiating,
        Up,
        Refused,
        Ended, // closed, failed or disconnected: nothing more may come
    };
    Phase phase = Phase::Negotiating;
    const auto end = [&] {
        phase = Phase::Ended;
        loop.quit();
    };
    // Runs first in every event: nothing after the end, and the receiver may leave.
    const auto event = [&]() -> bool {
        if (phase == Phase::Ended) std::abort();
        if (!leaveInside) return false;
        connector.DisConnect();
        if (connector.stage() != socks5::Stage::Idle) std::abort();
        end();
        return true;
    };
    QObject::connect(&connector, qOverload<>(&socks5::Connect), &loop, [&] {
        if (phase != Phase::Negotiating) std::abort();
        if (connector.stage() != socks5::Stage::Tunnel || connector.State() != 7 ||
            connector.SockState() != 4)
            std::abort();
        if (event()) return;
        phase = Phase::Up;
    });
    QObject::connect(&connector, &socks5::DataArrival, &loop,
                     [&](const QByteArray& data, qint32 total) {
                         if (phase != Phase::Up || data.isEmpty() || total != data.size())
                             std::abort();
                         event();
                     });
    const auto refusal = [&](qint32, const QByteArray& text) {
        if (phase != Phase::Negotiating || text.isEmpty()) std::abort();
        if (!refusedStage(connector.stage())) std::abort();
        if (event()) return;
        phase = Phase::Refused;
    };
    QObject::connect(&connector, &socks5::SocksError, &loop, refusal);
    QObject::connect(&connector, &socks5::SocksConnectError, &loop, refusal);
    QObject::connect(&connector, &socks5::SocksConnectionError, &loop,
                     [&](qint32, const QByteArray&) {
                         if (!event()) end();
                     });
    QObject::connect(&connector, &socks5::Close, &loop, [&] {
        if (!event()) end();
    });
    // Nothing is sent here, so nothing can fail to be sent.
    QObject::connect(&connector, &socks5::ConError, &loop,
                     [](qint32, const QByteArray&) { std::abort(); });

    // A receiver may end the run from inside Connect itself; the loop then is not needed.
    connector.Connect(control & 0x80 ? QByteArray("napster.test") : QByteArray("127.0.0.1"), 6699);
    if (phase != Phase::Ended) {
        // A proxy that hangs up always ends the connection; this only bounds a stuck run.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(serving);
    if (phase == Phase::Refused && !refusedStage(connector.stage())) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_socks5";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    readReplies(data[0], bytes);
    negotiate(data[0], bytes);
    return 0;
}
