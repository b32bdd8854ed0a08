// SPDX-License-Identifier: GPL-3.0-or-later

// Advanced clear by user name: half the rows of the result list removed, every other row,
// at 100,000 rows against 10,000 as the baseline (linear gives 10). For reference, the
// rescan loop that starts again from the first row after each removal, at 10,000 rows; as
// the baseline of what the memory allows, plain key index updates at both sizes.
#include "client/ignore/advancedclear.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// `rows` rows; every other one shared by "Bob" (in changing letter case), the rest by
// "Bobby", so that every row is compared and half of them go in runs of one.
void fillList(ResultListModel& list, int rows)
{
    ResultBuffer buffer;
    int serial = 0;
    while (list.rowCount() < rows) {
        const int batch = std::min<int>(int(ResultBuffer::Capacity), rows - list.rowCount());
        for (int i = 0; i < batch; ++i, ++serial) {
            const QByteArray name = "Track " + QByteArray::number(serial) + ".mp3";
            const QByteArray user = serial % 2 ? "Bobby" : serial % 4 ? "bob" : "BOB";
            buffer.AddToResultBuffer("\"C:\\Shared\\" + name + "\" " + QByteArray::number(serial),
                                     name, QByteArray::number(3000000 + serial), "128", "44100",
                                     "245", user, "Cable", "127.0.0.1:8888");
        }
        list.addrespondtolist(buffer, false);
    }
}

double clearMs(int rows)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        ResultListModel list;
        fillList(list, rows);
        QElapsedTimer t;
        t.start();
        const int removed =
            AdvancedClear::removeMatching(list, AdvancedClear::UsernameField, "Bob");
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        if (removed != rows / 2 || list.rowCount() != rows - rows / 2)
            std::fprintf(stderr, "wrong removal: %d of %d\n", removed, rows);
    }
    return best;
}

// The baseline: one update of a key index of `rows` keys per row, the least a removal
// that keeps the index must do for the rows it moves.
double indexUpdateMs(int rows)
{
    ResultListModel list;
    fillList(list, rows);
    QHash<QByteArray, int> index;
    for (int r = 0; r < rows; ++r)
        index.insert(list.keyAt(r), r);
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < rows; ++r)
            index[list.keyAt(r)] = r / 2;
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    if (index.size() != rows) std::fprintf(stderr, "wrong index size\n");
    return best;
}

// The same result the way a rescan from the top after each removal gets it.
double rescanMs(int rows)
{
    ResultListModel list;
    fillList(list, rows);
    QElapsedTimer t;
    t.start();
    int removed = 0;
    for (bool again = true; again;) {
        again = false;
        for (int r = 0; r < list.rowCount(); ++r) {
            if (list.text(r, ResultListModel::UserColumn).compare("Bob", Qt::CaseInsensitive) ==
                0) {
                list.clearRow(r);
                ++removed;
                again = true;
                break;
            }
        }
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (removed != rows / 2) std::fprintf(stderr, "wrong rescan removal: %d\n", removed);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int large = argc > 1 ? std::max(10000, std::atoi(argv[1])) : 100000;
    const int small = large / 10;

    const double smallMs = clearMs(small);
    const double largeMs = clearMs(large);
    std::printf("advanced clear, %d of %d rows: %.2f ms\n", small / 2, small, smallMs);
    std::printf("advanced clear, %d of %d rows: %.2f ms\n", large / 2, large, largeMs);
    std::printf("ratio %d/%d rows time: %.2f (linear is 10, expected <= 12)\n", large, small,
                largeMs / smallMs);
    const double baseSmall = indexUpdateMs(small);
    const double baseLarge = indexUpdateMs(large);
    std::printf("baseline, one key index update per row: %d rows %.2f ms, %d rows %.2f ms, "
                "ratio %.2f\n",
                small, baseSmall, large, baseLarge, baseLarge / baseSmall);
    const double rescan = rescanMs(small);
    std::printf("rescan from the top after each removal, %d of %d rows: %.2f ms (%.0fx)\n",
                small / 2, small, rescan, rescan / smallMs);
    return 0;
}
