// SPDX-License-Identifier: GPL-3.0-or-later

// The search walk over 32 napsim servers that answer every request 50 ms late, one
// server at a time (the baseline) and eight at once, without and with two silent servers
// among them. Prints the wall time of each walk, the ratio of eight at once to one at a
// time, the time from the start to the first row in the result list and the longest
// stall of the event loop. A third pair of walks has eight servers answer 10,000 results
// each at once, for the stall while every turn's rows move into the list.
//
// The countdown runs on a 100 ms tick instead of 1 s (the same factor for every walk),
// so a silent server costs 2.1 s instead of 21 s.
#include "client/messages/messagelog.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverlist.h"
#include "napsimprocess.h"
#include "protocol/trw.h"
#include "stallmeter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kServers = 32;
constexpr int kReplyDelayMs = 50;
constexpr int kTickMs = 100;
constexpr int kFilesPerServer = 20;
constexpr int kFloodServers = 8;
constexpr int kFloodResults = 10000;
// Where the two silent servers sit in the list (1-based): one early, one late.
constexpr int kSilentAt[] = {7, 26};

QByteArray floodConfig(int server)
{
    QByteArray config = "login-ack = bench@napsim\nstats = off\nmax-results = off\n";
    for (int i = 0; i < kFloodResults; ++i) {
        config += "file = sharer" + QByteArray::number(i % 97) + " | C:\\Share " +
                  QByteArray::number(server) + "\\Artist " + QByteArray::number(i % 311) +
                  " - Song Title Number " + QByteArray::number(i) + ".mp3 | " +
                  QByteArray::number(3000000 + i * 17) + " | 128 | 44100 | " +
                  QByteArray::number(120 + i % 300) + " | " + QByteArray::number(i % 11) +
                  " | 6699\n";
    }
    return config;
}

QByteArray serverConfig(int server, bool silent)
{
    QByteArray config = "login-ack = bench@napsim\nstats = off\nreply-delay = " +
                        QByteArray::number(kReplyDelayMs) + "\n";
    if (silent) config += "search = silent\n";
    for (int i = 0; i < kFilesPerServer; ++i) {
        // Every fourth file is on every server: one row, whichever server it came from.
        const QByteArray owner = i % 4 == 0 ? "shared" : "server" + QByteArray::number(server);
        config += "file = " + owner + " | C:\\My Music\\" + owner + " - Song " +
                  QByteArray::number(i) + ".mp3 | " + QByteArray::number(3000000 + i) +
                  " | 128 | 44100 | 200 | 8 | 6699\n";
    }
    return config;
}

struct Walk
{
    double wallMs = -1;
    double firstRowMs = -1;
    double stallMs = 0;
    double busyStallMs = 0;
    int rows = 0;
    int turns = 0;
};

Walk runWalk(const QByteArrayList& rows, int parallel)
{
    trw client;
    client.setNapsterUsername("bench");
    client.setNapsterPassword("bench");
    ServerList servers;
    for (const QByteArray& row : rows)
        servers.addRow(row, "Bench");
    ResultBuffer buffer;
    ResultListModel results;
    MessageLog log;
    SearchDriver driver(&client, &servers, &buffer, &results, &log);
    driver.tickMs = kTickMs;
    driver.setParallel(parallel);

    Walk walk;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(&results, &ResultListModel::rowsInserted, [&] {
        if (walk.firstRowMs < 0) walk.firstRowMs = clock.nsecsElapsed() / 1e6;
    });
    QObject::connect(&driver, &SearchDriver::searchComplete, [&] {
        walk.wallMs = clock.nsecsElapsed() / 1e6;
        loop.quit();
    });
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    driver.setSearchText("song");
    StallMeter stall;
    stall.start();
    clock.start();
    if (!driver.start()) return walk;
    loop.exec();
    stall.stop();
    walk.stallMs = stall.worstMs();
    walk.busyStallMs = stall.worstBusyMs();
    walk.rows = results.rowCount();
    walk.turns = driver.turnsEnded();
    return walk;
}

void printWalk(const char* name, const Walk& w)
{
    std::printf("  %-22s %6.0f ms, first row after %4.0f ms, longest stall %5.1f ms (%5.1f ms "
                "of it working), %5d rows, %2d turns\n",
                name, w.wallMs, w.firstRowMs, w.stallMs, w.busyStallMs, w.rows, w.turns);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;

    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    // 32 answering servers, and two silent ones that stand in for two of them.
    std::vector<std::unique_ptr<NapsimProcess>> processes;
    QByteArrayList answering;
    QByteArrayList silent;
    for (int i = 0; i < kServers + 2; ++i) {
        processes.push_back(
            std::make_unique<NapsimProcess>(QStringLiteral(TRW_NAPSIM_PATH), false));
        const bool quiet = i >= kServers;
        if (!processes.back()->start(dir.path(), QStringLiteral("s%1").arg(i),
                                     serverConfig(i, quiet))) {
            std::fprintf(stderr, "napsim did not start (%s)\n", TRW_NAPSIM_PATH);
            return 1;
        }
        (quiet ? silent : answering) << processes.back()->address();
    }
    QByteArrayList flooding;
    for (int i = 0; i < kFloodServers; ++i) {
        processes.push_back(
            std::make_unique<NapsimProcess>(QStringLiteral(TRW_NAPSIM_PATH), false));
        if (!processes.back()->start(dir.path(), QStringLiteral("f%1").arg(i), floodConfig(i))) {
            std::fprintf(stderr, "napsim did not start (%s)\n", TRW_NAPSIM_PATH);
            return 1;
        }
        flooding << processes.back()->address();
    }
    QByteArrayList withSilent = answering;
    for (int s = 0; s < 2; ++s)
        withSilent[kSilentAt[s] - 1] = silent.at(s);

    // The countdown fires on the tick after it ran out: 21 ticks after a turn's start.
    const SearchDriver defaults(nullptr, nullptr, nullptr, nullptr, nullptr);
    const double countdownMs = (defaults.turnTicks + 1.0) * kTickMs;
    std::printf("%d napsim servers, every answer %d ms late; countdown %.0f ms (1/%d of the "
                "real one)\n",
                kServers, kReplyDelayMs, countdownMs, 1000 / kTickMs);
    bool ok = true;
    for (int round = 1; round <= rounds; ++round) {
        if (rounds > 1) std::printf("round %d\n", round);
        const Walk one = runWalk(answering, 1);
        const Walk eight = runWalk(answering, 8);
        const Walk oneSilent = runWalk(withSilent, 1);
        const Walk eightSilent = runWalk(withSilent, 8);

        std::printf("no silent server:\n");
        printWalk("one at a time (base)", one);
        printWalk("eight at once", eight);
        const double ratio = eight.wallMs / one.wallMs;
        std::printf("  ratio eight / one:     %.3f (target at most %.3f: %s)\n", ratio, 1.5 / 8,
                    ratio <= 1.5 / 8 ? "met" : "missed");

        std::printf("two silent servers (rows %d and %d):\n", kSilentAt[0], kSilentAt[1]);
        printWalk("one at a time (base)", oneSilent);
        printWalk("eight at once", eightSilent);
        const double limit = countdownMs * 1.25;
        std::printf("  ratio eight / one:     %.3f\n", eightSilent.wallMs / oneSilent.wallMs);
        std::printf("  eight at once / countdown: %.2f (target at most 1.25, %.0f ms: %s)\n",
                    eightSilent.wallMs / countdownMs, limit,
                    eightSilent.wallMs <= limit ? "met" : "missed");

        const Walk oneFlood = runWalk(flooding, 1);
        const Walk eightFlood = runWalk(flooding, 8);
        std::printf("%d servers with %d results each, no delay:\n", kFloodServers, kFloodResults);
        printWalk("one at a time (base)", oneFlood);
        printWalk("eight at once", eightFlood);
        std::printf("  ratio eight / one:     %.3f; longest stall eight at once %.1f ms, working "
                    "%.1f ms (target at most 50 ms: %s)\n",
                    eightFlood.wallMs / oneFlood.wallMs, eightFlood.stallMs, eightFlood.busyStallMs,
                    eightFlood.busyStallMs <= 50 ? "met" : "missed");

        // Every server had its turn and the walks agree on the rows.
        for (const Walk* w : {&one, &eight, &oneSilent, &eightSilent})
            ok = ok && w->wallMs >= 0 && w->turns == kServers;
        for (const Walk* w : {&oneFlood, &eightFlood})
            ok = ok && w->wallMs >= 0 && w->turns == kFloodServers &&
                 w->rows == kFloodServers * kFloodResults;
        ok = ok && one.rows == eight.rows && oneSilent.rows == eightSilent.rows;
    }
    if (!ok) std::fprintf(stderr, "unexpected: a walk did not complete or the rows differ\n");
    return ok ? 0 : 1;
}
