// SPDX-License-Identifier: GPL-3.0-or-later

// Peak memory of `trw --search` over three servers that flood it. Each napsim server sends
// 10,000 distinct results (argument 1) padded to a payload size, then the end of results;
// the search runs as its own process and its peak resident set comes from wait4(). The
// baseline is the same walk over three servers sending ordinary results of the same count.
//
//   hostile_walk [RESULTS]
//
// Four runs besides the baseline: results of 2,048 bytes (the largest the walk takes), of
// 32,000 bytes (dropped), 2,048 bytes from the three at once, and one server of each with a
// third trickling empty results, which must lose its turn to the countdown rather than hold
// the walk.
#include "napsimprocess.h"
#include "peakrun.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray floodConfig(int results, int payload, const QByteArray& tag)
{
    return "login-ack = bench@napsim\nstats = off\nsearch = flood\nflood-count = " +
           QByteArray::number(results) + "\nflood-payload = " + QByteArray::number(payload) +
           "\nflood-tag = " + tag + "\n";
}

QByteArray ordinaryConfig(int results, const QByteArray& tag)
{
    QByteArray config = "login-ack = bench@napsim\nstats = off\nmax-results = off\n";
    for (int i = 0; i < results; ++i)
        config += "file = sharer" + QByteArray::number(i % 97) + " | C:\\Music " + tag +
                  "\\Artist " + QByteArray::number(i % 311) + " - Song Title Number " +
                  QByteArray::number(i) + ".mp3 | " + QByteArray::number(3000000 + i * 17) +
                  " | 128 | 44100 | " + QByteArray::number(120 + i % 300) + " | " +
                  QByteArray::number(i % 11) + " | 6699\n";
    return config;
}

// Empty result packets a byte every 10 ms, for ever.
QByteArray trickleConfig()
{
    return "login-ack = bench@napsim\nstats = off\nsearch = trickle\ntrickle-bytes = 1\n"
           "trickle-ms = 10\n";
}

struct Run
{
    bool ok = false;
    long peakKiB = 0;
    double seconds = 0;
    int rows = 0;         // TSV lines after the header
    QByteArrayList notes; // the log's lines about dropped results, a full list, timeouts
};

// `trw --home DIR --search song [--parallel N]` with stdout and stderr into files of DIR;
// waits at most `limitSeconds` and reports the child's own peak resident set.
Run runSearch(const QString& home, int limitSeconds, int parallel)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString out = home + QStringLiteral("/out.tsv");
    const QString err = home + QStringLiteral("/err.txt");
    const PeakRun peak = runForPeak(TRW_PATH,
                                    {"--home", QFile::encodeName(home), "--search", "song",
                                     "--parallel", QByteArray::number(parallel)},
                                    out, err, limitSeconds);
    Run run;
    if (!peak.finished) {
        std::fprintf(stderr, "trw --search did not end within %d s\n", limitSeconds);
        return run;
    }
    run.seconds = peak.seconds;
    run.peakKiB = peak.peakKiB;
    run.ok = peak.exitCode == 0;

    const QByteArray tsv = readFile(out);
    run.rows = qMax(0, int(tsv.count('\n')) - 1);
    for (const QByteArray& line : readFile(err).split('\n'))
        if (line.contains("Dropped ") || line.contains("result list is full") ||
            line.contains("Timeout reached"))
            run.notes.append(line);
    return run;
}

// One walk over the servers made from `configs`, `parallel` of them at once.
Run walk(const QList<QByteArray>& configs, int limitSeconds, int parallel = 1)
{
    QTemporaryDir dir;
    if (!dir.isValid()) return {};
    std::vector<std::unique_ptr<NapsimProcess>> servers;
    QByteArray serverList;
    for (int i = 0; i < configs.size(); ++i) {
        // napsim's log of every packet would only fill a pipe.
        auto server = std::make_unique<NapsimProcess>(QStringLiteral(TRW_NAPSIM_PATH), false);
        if (!server->start(dir.path(), QStringLiteral("napsim%1.cfg").arg(i), configs[i])) {
            std::fprintf(stderr, "napsim did not start (%s)\n", TRW_NAPSIM_PATH);
            return {};
        }
        serverList += server->address() + "|Bench\r\n";
        servers.push_back(std::move(server));
    }
    writeFile(dir.filePath(QStringLiteral("TRW.ini")),
              "[CFG]\r\ntname=bench\r\ntpass=bench\r\n[Options]\r\nmaxresult=16\r\n");
    writeFile(dir.filePath(QStringLiteral("servers.ini")), serverList);
    return runSearch(dir.path(), limitSeconds, parallel);
}

void print(const char* name, const Run& run, long baselineKiB)
{
    std::printf("%-44s peak RSS %7.1f MiB  ratio %5.2f  %6d rows  %6.1f s%s\n", name,
                run.peakKiB / 1024.0, baselineKiB > 0 ? double(run.peakKiB) / baselineKiB : 0.0,
                run.rows, run.seconds, run.ok ? "" : "  (did not complete)");
    for (const QByteArray& note : run.notes)
        std::printf("    %s\n", note.constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int results = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;

    const Run baseline = walk(
        {ordinaryConfig(results, "a"), ordinaryConfig(results, "b"), ordinaryConfig(results, "c")},
        300);
    const Run taken = walk({floodConfig(results, 2048, "a"), floodConfig(results, 2048, "b"),
                            floodConfig(results, 2048, "c")},
                           300);
    const Run dropped = walk({floodConfig(results, 32000, "a"), floodConfig(results, 32000, "b"),
                              floodConfig(results, 32000, "c")},
                             300);
    const Run atOnce = walk({floodConfig(results, 2048, "a"), floodConfig(results, 2048, "b"),
                             floodConfig(results, 2048, "c")},
                            300, 3);
    // The trickling server keeps its turn for the whole countdown, 21 s.
    const Run mixed = walk(
        {floodConfig(results, 2048, "a"), floodConfig(results, 32000, "b"), trickleConfig()}, 400);

    std::printf("results per server:                          %d\n", results);
    print("baseline, three ordinary servers:", baseline, baseline.peakKiB);
    print("three servers, 2,048-byte results:", taken, baseline.peakKiB);
    print("three servers, 32,000-byte results:", dropped, baseline.peakKiB);
    print("three at once, 2,048-byte results:", atOnce, baseline.peakKiB);
    print("2,048 and 32,000 bytes and a trickle:", mixed, baseline.peakKiB);
    const bool ok = baseline.ok && taken.ok && dropped.ok && atOnce.ok && mixed.ok;
    if (!ok) std::fprintf(stderr, "a walk did not complete\n");
    return ok ? 0 : 1;
}
