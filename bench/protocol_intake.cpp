// SPDX-License-Identifier: GPL-3.0-or-later

// Inbound throughput of the protocol client: a stream of search-result packets fed in
// 64 KiB arrivals through reassembly and dispatch into a receiver that counts them.
// Prints results per second, MB/s, the time ratio of 10x the input to 1x (linear when
// about 10), and a memcpy of the same bytes as the machine's baseline.
#include "protocol/trw.h"
#include "transport/socks5.h"

#include <cstdio>
#include <cstring>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

namespace {
QByteArray frame(int type, const QByteArray& payload)
{
    QByteArray out;
    out.append(char(payload.size() & 0xff)).append(char(payload.size() >> 8));
    out.append(char(type & 0xff)).append(char(type >> 8));
    return out + payload;
}

QByteArray resultStream(int results)
{
    QByteArray stream;
    stream.reserve(qsizetype(results) * 128);
    for (int i = 0; i < results; ++i) {
        const QByteArray payload =
            "\"C:\\My Music\\Some Artist - A Song Title (Live) " + QByteArray::number(i % 100000) +
            ".mp3\" 5f8d4a7b2c1e9f0a3b6d8c7e1f2a4b5c " + QByteArray::number(3000000 + i % 997) +
            " 128 44100 245 nick" + QByteArray::number(i % 500) + " 16777343 7";
        stream += frame(201, payload);
    }
    return stream;
}

struct Run
{
    double seconds = 0;
    qint64 results = 0;
};

// Feeds `stream` `repeat` times. Like a socket, each arrival comes from its own turn of
// the event loop, so the client's deferred slices run between arrivals.
Run feed(const QByteArray& stream, int repeat, qint64 expected)
{
    trw client;
    qint64 count = 0;
    qint64 checksum = 0;
    QObject::connect(&client, &trw::NapsterSearchRespond, &client,
                     [&](const SearchRespond& result) {
                         ++count;
                         checksum += result.filename.size() + result.tsize.size();
                     });
    constexpr qsizetype Arrival = 64 * 1024;
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < repeat; ++r) {
        for (qsizetype at = 0; at < stream.size(); at += Arrival) {
            const QByteArray piece = stream.mid(at, Arrival);
            Q_EMIT client.tcp()->DataArrival(piece, qint32(piece.size()));
            QCoreApplication::processEvents();
        }
    }
    while (count < expected)
        QCoreApplication::processEvents();
    Run run{double(t.nsecsElapsed()) / 1e9, count};
    if (checksum == 0) std::fprintf(stderr, "no results\n");
    return run;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int results = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const QByteArray stream = resultStream(results);
    const double mb = double(stream.size()) / (1024.0 * 1024.0);
    std::printf("stream: %d result packets, %.1f MiB, %.0f bytes per packet\n", results, mb,
                double(stream.size()) / results);

    // Baseline: copying the same bytes in the same arrival size.
    std::vector<char> sink(64 * 1024);
    QElapsedTimer t;
    t.start();
    for (qsizetype at = 0; at < stream.size(); at += qsizetype(sink.size())) {
        const qsizetype n = qMin<qsizetype>(qsizetype(sink.size()), stream.size() - at);
        std::memcpy(sink.data(), stream.constData() + at, size_t(n));
    }
    const double copySeconds = double(t.nsecsElapsed()) / 1e9;

    feed(stream, 1, results); // warm-up
    const Run one = feed(stream, 1, results);
    const Run ten = feed(stream, 10, qint64(results) * 10);

    std::printf("1x : %.3f s, %.0f results/s, %.1f MB/s\n", one.seconds, one.results / one.seconds,
                mb / one.seconds);
    std::printf("10x: %.3f s, %.0f results/s, %.1f MB/s\n", ten.seconds, ten.results / ten.seconds,
                mb * 10 / ten.seconds);
    std::printf("ratio 10x/1x time: %.2f (linear = 10, expected <= 11)\n",
                ten.seconds / one.seconds);
    std::printf("baseline memcpy of the stream: %.4f s (%.0f MB/s); intake/memcpy time: %.0fx\n",
                copySeconds, mb / copySeconds, one.seconds / copySeconds);
    return sink[0] == 42 ? 1 : 0;
}
