// Feeds arbitrary bytes through the protocol client's reassembly and dispatch. The
// first byte picks the arrival size and whether a receiver disconnects or starts a new
// connection from inside an event, so re-entrant paths are exercised as well. The new
// connection names a port that cannot be used, so nothing goes to the network.
#include "protocol/trw.h"
#include "transport/socks5.h"

#include <chrono>
#include <cstdint>
#include <QCoreApplication>

// Every field byte is read inside the signal (so the sanitizer sees a read of freed
// memory); the sum goes here so the reads are not optimised away.
volatile std::size_t g_fieldBytesSink = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_packets";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size == 0) return 0;

    const uint8_t control = data[0];
    const qsizetype piece = 1 + (control & 0x3f) * 37;
    const bool disconnectInside = control & 0x40;
    const bool reconnectInside = control & 0x80;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    trw client;
    client.dispatchSlice = std::chrono::hours(1); // no event loop runs here
    client.setNapsterUsername("u");
    client.setNapsterPassword("p");
    int events = 0;
    auto count = [&] {
        ++events;
        if (disconnectInside && events % 3 == 0) client.Napster_DisConnect();
        // Bounded, since the failing connect raises an event of its own.
        if (reconnectInside && events % 5 == 0 && events < 1000)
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

    for (qsizetype at = 0; at < stream.size(); at += piece) {
        const QByteArray bytes = stream.mid(at, piece);
        Q_EMIT client.tcp()->DataArrival(bytes, qint32(bytes.size()));
    }
    g_fieldBytesSink = fieldBytes;
    return 0;
}
