// Feeds arbitrary bytes through the protocol client's reassembly and dispatch. The
// first byte picks the arrival size and whether a receiver disconnects from inside an
// event, so re-entrant paths are exercised as well.
#include "socks5.h"
#include "trw.h"

#include <chrono>
#include <cstdint>
#include <QCoreApplication>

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
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    trw client;
    client.dispatchSlice = std::chrono::hours(1); // no event loop runs here
    int events = 0;
    auto count = [&] {
        if (disconnectInside && ++events % 3 == 0) client.Napster_DisConnect();
    };
    QObject::connect(&client, &trw::NapsterSearchRespond, &client, count);
    QObject::connect(&client, &trw::NapsterReciveMotdLine, &client, count);
    QObject::connect(&client, &trw::NapsterConnectionError, &client, count);
    QObject::connect(&client, &trw::NapsterWhoisRespond, &client, count);

    for (qsizetype at = 0; at < stream.size(); at += piece) {
        const QByteArray bytes = stream.mid(at, piece);
        Q_EMIT client.tcp()->DataArrival(bytes, qint32(bytes.size()));
    }
    return 0;
}
