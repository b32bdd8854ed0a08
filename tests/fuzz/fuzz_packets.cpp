// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary bytes through the protocol client's reassembly and dispatch. The
// first byte picks the arrival size, whether a receiver disconnects or starts a new
// connection from inside an event, and whether the dispatch yields after every packet,
// so re-entrant paths and the continuation from the event loop are exercised as well.
// The new connection names a port that cannot be used, so nothing goes to the network.
//
// A yielding run must raise the same events in the same order as a run that dispatches
// everything at once, as long as the connection never ends in between (an end drops
// what is still buffered, and how much that is depends on where the dispatch stands).
#include "protocol/trw.h"
#include "transport/socks5.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <QCoreApplication>

// Every field byte is read inside the signal (so the sanitizer sees a read of freed
// memory); the sum goes here so the reads are not optimised away.
volatile std::size_t g_fieldBytesSink = 0;

namespace {

void put(QByteArray& log, const QByteArray& text)
{
    log += '|';
    log += text;
}

void put(QByteArray& log, qint32 number)
{
    log += '|';
    log += QByteArray::number(number);
}

void put(QByteArray& log, const SearchRespond& r)
{
    for (const QByteArrayView field :
         {r.filename, r.tsize, r.bitrate, r.freq, r.tlength, r.nick, r.TIp.view(), r.Tspeed}) {
        log += '|';
        log += field;
    }
    put(log, qint32(r.payloadSize));
}

struct Options
{
    qsizetype piece = 1;
    bool disconnectInside = false;
    bool reconnectInside = false;
    bool yielding = false;
};

// One run over `stream`; returns every event with its arguments, in order.
QByteArray run(const QByteArray& stream, const Options& o)
{
    trw client;
    // No event loop runs here: either nothing yields, or the harness runs the
    // continuations itself, one step after each arrival and the rest at the end.
    client.dispatchSlice = o.yielding ? std::chrono::microseconds(0) : std::chrono::hours(1);
    client.setNapsterUsername("u");
    client.setNapsterPassword("p");

    QByteArray log;
    const auto logged = [&log](const char* name) {
        return [&log, name](const auto&... args) {
            log += name;
            (put(log, args), ...);
            log += '\n';
        };
    };
    QObject::connect(&client, &trw::NapsterConnecting, &client, logged("connecting"));
    QObject::connect(&client, &trw::NapsterConnected, &client, logged("connected"));
    QObject::connect(&client, &trw::NapsterDisConnected, &client, logged("disconnected"));
    QObject::connect(&client, &trw::NapsterConnectionError, &client, logged("error"));
    QObject::connect(&client, &trw::NapsterStats, &client, logged("stats"));
    QObject::connect(&client, &trw::NapsterSearchRespond, &client, logged("result"));
    QObject::connect(&client, &trw::NapsterSearchRespondEnd, &client, logged("end"));
    QObject::connect(&client, &trw::NapsterReciveMotdLine, &client, logged("motd"));
    QObject::connect(&client, &trw::NapsterGetPingRequest, &client, logged("ping"));
    QObject::connect(&client, &trw::NapsterGetPingRespond, &client, logged("pong"));
    QObject::connect(&client, &trw::NapsterGetPrivMSG, &client, logged("privmsg"));
    QObject::connect(&client, &trw::NapsterDownloadAck, &client, logged("dlack"));
    QObject::connect(&client, &trw::NapsterAltDownloadAck, &client, logged("altack"));
    QObject::connect(&client, &trw::NapsterDownloadQueryReached, &client, logged("queue"));
    QObject::connect(&client, &trw::NapsterDownloadError, &client, logged("dlerror"));
    QObject::connect(&client, &trw::NapsterDownloadRequest, &client, logged("dlrequest"));
    QObject::connect(&client, &trw::NapsterPublicMessage, &client, logged("public"));
    QObject::connect(&client, &trw::NapsterjoinChannelOk, &client, logged("joined"));
    QObject::connect(&client, &trw::NapsterWhoisRespond, &client, logged("whois"));
    QObject::connect(&client, &trw::NapsterUserJoinChannel, &client, logged("userjoin"));
    QObject::connect(&client, &trw::NapsterUserPartChannel, &client, logged("userpart"));
    QObject::connect(&client, &trw::NapsterFileBrowseResponse, &client, logged("browse"));
    QObject::connect(&client, &trw::NapsterFileBrowseResponseEnd, &client, logged("browseend"));
    QObject::connect(&client, &trw::NapsterUserSignoff, &client, logged("signoff"));
    QObject::connect(&client, &trw::OpenNapLinkedServer, &client, logged("linked"));

    int events = 0;
    auto count = [&] {
        ++events;
        if (o.disconnectInside && events % 3 == 0) client.Napster_DisConnect();
        // Bounded, since the failing connect raises an event of its own.
        if (o.reconnectInside && events % 5 == 0 && events < 1000)
            client.Napster_Connect("127.0.0.1", "no port");
    };
    // The answer's fields are views into the packet: they must still be readable after
    // the receiver disconnected or reconnected, which empties the receive buffer.
    std::size_t fieldBytes = 0;
    QObject::connect(&client, &trw::NapsterSearchRespond, &client, [&](const SearchRespond& r) {
        count();
        for (const QByteArrayView field :
             {r.filename, r.tsize, r.bitrate, r.freq, r.tlength, r.nick, r.TIp.view(), r.Tspeed})
            for (const char c : field)
                fieldBytes += std::size_t(quint8(c));
    });
    QObject::connect(&client, &trw::NapsterReciveMotdLine, &client, count);
    QObject::connect(&client, &trw::NapsterConnectionError, &client, count);
    QObject::connect(&client, &trw::NapsterWhoisRespond, &client, count);

    for (qsizetype at = 0; at < stream.size(); at += o.piece) {
        const QByteArray bytes = stream.mid(at, o.piece);
        Q_EMIT client.tcp()->DataArrival(bytes, qint32(bytes.size()));
        // One step of the continuation: later bytes may arrive while one is pending.
        if (o.yielding) QCoreApplication::sendPostedEvents();
    }
    // Each step dispatches one packet of at least four bytes.
    if (o.yielding)
        for (qsizetype step = 0; step <= stream.size() / 4 + 1; ++step)
            QCoreApplication::sendPostedEvents();
    g_fieldBytesSink = fieldBytes;
    return log;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_packets";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size == 0) return 0;

    const uint8_t control = data[0];
    Options o;
    o.piece = 1 + (control & 0x1f) * 37;
    o.yielding = control & 0x20;
    o.disconnectInside = control & 0x40;
    o.reconnectInside = control & 0x80;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const QByteArray yieldingLog = run(stream, o);
    if (!o.yielding) return 0;
    Options atOnce = o;
    atOnce.yielding = false;
    const QByteArray log = run(stream, atOnce);
    if (!log.contains("disconnected") && yieldingLog != log) std::abort();
    return 0;
}
