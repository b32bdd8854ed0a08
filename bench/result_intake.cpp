// SPDX-License-Identifier: GPL-3.0-or-later

// 10,000 search results from a napsim server in one turn, through the real search walk
// and result list. Prints the time from the first result to the rows being in the list,
// the time of the move into the list alone, the longest stall of the event loop during
// the turn, and the same turn through the bare protocol client as the baseline.
#include "client/app/clientcore.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "napsimprocess.h"
#include "protocol/trw.h"
#include "stallmeter.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Writes one file line per result, so the config alone decides how many answers a search can get.
// The number in the title keeps each path distinct, and main expects one row per file. For i = 100
// the line has sharer3, Artist 100, size 3001700 and length 220.
QByteArray napsimConfig(int files)
{
    // The bare turn asks for MAX_RESULTS 4000 while main expects all the files, 10,000 by default,
    // so the server's own limit is switched off.
    QByteArray config = "login-ack = bench@napsim\nstats = off\nmax-results = off\n";
    for (int i = 0; i < files; ++i) {
        config += "file = sharer" + QByteArray::number(i % 97) + " | C:\\My Shared Music\\Artist " +
                  QByteArray::number(i % 311) + " - Song Title Number " + QByteArray::number(i) +
                  ".mp3 | " + QByteArray::number(3000000 + i * 17) + " | 128 | 44100 | " +
                  QByteArray::number(120 + i % 300) + " | " + QByteArray::number(i % 11) +
                  " | 6699\n";
    }
    return config;
}

// What one turn measured. The defaults are also the result of a turn that never got going, so main
// can tell it by its counts.
struct Figures
{
    int results = 0;
    // 0 means the end point was not reached: driverTurn tests it to keep only the first time, and
    // main leaves out the ratio when the baseline has it.
    double firstToRowsMs = 0;
    double stallMs = 0;
};

// The baseline: the same turn through the protocol client alone, results only counted.
Figures bareProtocolTurn(quint16 port)
{
    trw client;
    client.setNapsterUsername("bench");
    client.setNapsterPassword("bench");
    Figures f;
    QElapsedTimer clock;
    QEventLoop loop;
    StallMeter stall;
    // The search goes out from the connected handler because the connection is only made once the
    // loop below runs.
    QObject::connect(&client, &trw::NapsterConnected,
                     [&] { client.Napster_Search("song", "MAX_RESULTS 4000", {}, {}, {}); });
    // The clock starts with the first result, which keeps connecting, login and the server's own
    // search out of the time. The count is still 0 at that moment because the increment comes
    // after the test.
    QObject::connect(&client, &trw::NapsterSearchRespond, [&] {
        if (f.results++ == 0) clock.start();
    });
    QObject::connect(&client, &trw::NapsterSearchRespondEnd, [&] {
        f.firstToRowsMs = clock.nsecsElapsed() / 1e6;
        loop.quit();
    });
    // A lost connection ends the wait early; the low count then makes main report the failure.
    QObject::connect(&client, &trw::NapsterDisConnected, &loop, &QEventLoop::quit);
    // An upper limit of 60 seconds, so that a server that falls silent cannot hang the benchmark.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // Started before connecting, so the longest stall covers connect and login as well as the
    // results.
    stall.start();
    client.Napster_Connect("127.0.0.1", QByteArray::number(port));
    loop.exec();
    stall.stop();
    f.stallMs = stall.worstMs();
    client.Napster_DisConnect();
    return f;
}

// Takes the same figures through the whole client. The core must be loaded and applied first, and
// the rows stay in its list afterwards, where main counts them and moveIntoListMs picks them up.
Figures driverTurn(ClientCore& core)
{
    Figures f;
    QElapsedTimer clock;
    QEventLoop loop;
    StallMeter stall;
    QObject::connect(&core.trw1(), &trw::NapsterSearchRespond, [&] {
        if (f.results++ == 0) clock.start();
    });
    QObject::connect(&core.results(), &ResultListModel::filesFound, [&] {
        // Only the first signal that follows a result is timed. Without the test of the count, a
        // signal before any result would read a clock that has not started.
        if (f.firstToRowsMs == 0 && f.results > 0) f.firstToRowsMs = clock.nsecsElapsed() / 1e6;
    });
    // The loop ends with the search and not with the rows, so work done after the move still
    // counts towards the stall.
    QObject::connect(&core.driver(), &SearchDriver::searchComplete, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    core.driver().setSearchText("song");
    stall.start();
    // A search that does not start returns zero results, which main turns into a failed run.
    if (!core.driver().start()) return f;
    loop.exec();
    stall.stop();
    f.stallMs = stall.worstMs();
    return f;
}

// The move into the list on its own: the same rows again into an empty list.
double moveIntoListMs(ClientCore& core)
{
    // Works on the rows driverTurn left behind: it copies them, empties list and buffer, refills
    // the buffer off the clock and times one move. The list is emptied on the way, so a row count
    // of the walk has to be taken before this call.
    ResultListModel& list = core.results();
    ResultBuffer& buffer = core.buffer();
    // Key and nick of every row; the answers below point into them.
    QList<std::pair<QByteArray, QByteArray>> rows;
    for (int r = 0; r < list.rowCount(); ++r)
        rows.append({list.keyAt(r), list.text(r, ResultListModel::UserColumn)});
    list.clearAll();
    buffer.ClearResultBuffer();
    for (const auto& [key, nick] : rows) {
        // A key is the quoted path, a space and the size. In "C:\a.mp3" 300 the closing quote is
        // at 9, so the path is the 8 characters from 1 and the size starts at 11. Searching from
        // the end works because only digits follow that quote.
        const qsizetype close = key.lastIndexOf('"');
        SearchRespond fields;
        fields.filename = QByteArrayView(key).sliced(1, close - 1);
        fields.tsize = QByteArrayView(key).sliced(close + 2);
        // Only path, size and nick come from the old rows; the other fields are the same constants
        // for each entry.
        fields.bitrate = "128";
        fields.freq = "44100";
        fields.tlength = "200";
        fields.nick = nick;
        fields.Tspeed = "7";
        takeSearchRespond(buffer, {}, fields, "127.0.0.1:8888");
    }
    QElapsedTimer clock;
    clock.start();
    list.addrespondtolist(buffer, false);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number reads as 0 and is raised to 1, so there is at least one file to find.
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;

    QTemporaryDir dir;
    NapsimProcess napsim(QStringLiteral(TRW_NAPSIM_PATH), false);
    if (!dir.isValid() || !napsim.start(dir.path(), QStringLiteral("bench"), napsimConfig(files))) {
        std::fprintf(stderr, "napsim did not start (%s)\n", TRW_NAPSIM_PATH);
        return 1;
    }
    const quint16 port = napsim.port();

    // Both turns use the same running server and the same shared files, so they differ only in the
    // client side.
    const Figures bare = bareProtocolTurn(port);

    // Both files must be in place before load() reads them: the account for the login and the one
    // server the walk visits.
    writeFile(dir.filePath(QStringLiteral("TRW.ini")),
              "[CFG]\r\ntname=bench\r\ntpass=bench\r\n[Options]\r\nmaxresult=16\r\n");
    writeFile(dir.filePath(QStringLiteral("servers.ini")),
              "127.0.0.1:" + QByteArray::number(port) + "|Bench\r\n");
    ClientCore core(dir.path());
    core.load();
    // Must follow load(), since it copies the loaded name and password into the protocol client.
    core.Apply();
    const Figures walk = driverTurn(core);
    // Read before moveIntoListMs empties and refills the list, so this is the count the walk
    // itself produced.
    const int rows = core.results().rowCount();
    const double moveMs = moveIntoListMs(core);

    std::printf("results sent by napsim:            %d\n", files);
    std::printf("baseline, protocol client alone:   %d results, first to last %.1f ms, "
                "longest stall %.1f ms\n",
                bare.results, bare.firstToRowsMs, bare.stallMs);
    std::printf("search walk into the result list:  %d results, %d rows, first result to rows "
                "%.1f ms, longest stall %.1f ms\n",
                walk.results, rows, walk.firstToRowsMs, walk.stallMs);
    std::printf("addrespondtolist alone:            %.2f ms for %d rows\n", moveMs, rows);
    if (bare.firstToRowsMs > 0)
        std::printf("ratio walk / baseline:             %.2f\n",
                    walk.firstToRowsMs / bare.firstToRowsMs);

    // Times of turns with different counts cannot be compared, so a missing result or row fails
    // the run even though the figures are printed.
    const bool ok = bare.results == files && walk.results == files && rows == files;
    if (!ok) std::fprintf(stderr, "unexpected counts: not every result arrived\n");
    return ok ? 0 : 1;
}
