// SPDX-License-Identifier: GPL-3.0-or-later

// Peak memory of `trw --whois` and `trw --browse` against napsim servers that flood them.
// Each run is its own process; its peak resident set comes from wait4(). The baseline is
// the same exchange with an ordinary server.
//
//   hostile_users [PINGS] [ANSWERS]
//
// A server that sends PINGS pings (default 1,000,000) of 1,000 bytes and never reads what
// comes back, then closes; and one that answers a browse with ANSWERS (default 10,000)
// answers of 64,000 bytes each, then ends the list.
#include "napsimprocess.h"
#include "peakrun.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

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

const QByteArray kOrdinary =
    "login-ack = bench@napsim\n"
    "whois = sharer | sharer \"User\" 60 \" \" \"Active\" 1 0 0 8 \"bench\"\n"
    "file = sharer | C:\\mp3\\Song.mp3 | 4000000 | 128 | 44100 | 200 | 8 | 6699\n";

struct Result
{
    PeakRun run;
    QByteArray lastLog;
};

Result exchange(const char* form, const QByteArray& config, int limitSeconds)
{
    Result result;
    QTemporaryDir dir;
    if (!dir.isValid()) return result;
    NapsimProcess server(QStringLiteral(TRW_NAPSIM_PATH), false);
    if (!server.start(dir.path(), QStringLiteral("napsim.cfg"), config)) {
        std::fprintf(stderr, "napsim did not start (%s)\n", TRW_NAPSIM_PATH);
        return result;
    }
    writeFile(dir.filePath(QStringLiteral("TRW.ini")), "[CFG]\r\ntname=bench\r\ntpass=bench\r\n");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString err = dir.filePath(QStringLiteral("err.txt"));
    result.run = runForPeak(TRW_PATH,
                            {"--home", QFile::encodeName(dir.path()), form, "sharer", "--server",
                             server.address(), "--timeout", "30"},
                            dir.filePath(QStringLiteral("out.txt")), err, limitSeconds);
    const QByteArrayList lines = readFile(err).trimmed().split('\n');
    result.lastLog = lines.isEmpty() ? QByteArray() : lines.last();
    return result;
}

void print(const char* name, const Result& r, long baselineKiB)
{
    std::printf("%-40s peak RSS %7.1f MiB  ratio %5.2f  %6.1f s  exit %d%s\n", name,
                r.run.peakKiB / 1024.0,
                baselineKiB > 0 ? double(r.run.peakKiB) / double(baselineKiB) : 0.0, r.run.seconds,
                r.run.exitCode, r.run.finished ? "" : "  (killed)");
    std::printf("    %s\n", r.lastLog.constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const int answers = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;

    const Result whois = exchange("--whois", kOrdinary, 120);
    const Result browse = exchange("--browse", kOrdinary, 120);
    const QByteArray flood = "login-ack = bench@napsim\nping-flood = " + QByteArray::number(pings) +
                             "\nping-flood-payload = 1000\n";
    const Result whoisFlood = exchange("--whois", flood, 300);
    const Result browseFlood =
        exchange("--browse",
                 "login-ack = bench@napsim\nbrowse = flood\nflood-payload = 64000\nflood-count = " +
                     QByteArray::number(answers) + "\n",
                 300);

    std::printf("pings: %d of 1,000 bytes; browse answers: %d of 64,000 bytes\n", pings, answers);
    print("baseline, --whois:", whois, whois.run.peakKiB);
    print("baseline, --browse:", browse, browse.run.peakKiB);
    print("--whois, ping flood, never reads:", whoisFlood, whois.run.peakKiB);
    print("--browse, 64,000-byte answers:", browseFlood, browse.run.peakKiB);
    return whois.run.finished && browse.run.finished && whoisFlood.run.finished &&
                   browseFlood.run.finished
               ? 0
               : 1;
}
