// SPDX-License-Identifier: GPL-3.0-or-later

// Sorting the result list by "Filename" through the model's own header-click sort, at
// 10,000 and 100,000 rows, against a plain std::stable_sort of the same names as the
// baseline; by "Filesize" and "Time" (sorted by value) against a plain stable_sort of the
// same numbers; and, for reference, the move of 10,000 buffered results into the list.
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "client/search/resultlistmodel.h"
#include "protocol/searchrespond.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Deterministic names with mixed letter case and shared prefixes, as real lists have.
class NameSource
{
public:
    QByteArray next()
    {
        static const char* const artists[] = {"The Band", "ARTIST", "dj mix", "Orchestra",
                                              "Various",  "singer", "Duo",    "Zed"};
        const quint32 a = step() % 8;
        const quint32 n = step() % 5000;
        const quint32 t = step() % 100000;
        return "C:\\Shared\\" + QByteArray(artists[a]) + "\\" + QByteArray(artists[a]) + " " +
               QByteArray::number(n) + " - Track " + QByteArray::number(t) + ".mp3";
    }

private:
    quint32 step()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    quint32 m_state = 12345;
};

// Fills the buffer with `count` results whose keys are all distinct.
void fillBuffer(ResultBuffer& buffer, NameSource& names, int count, int& serial)
{
    SearchRespond f;
    f.bitrate = "128";
    f.freq = "44100";
    f.nick = "sharer";
    f.Tspeed = "7";
    for (int i = 0; i < count; ++i) {
        const QByteArray filename = names.next();
        // Distinct sizes (7919 and 1000003 are prime) in no order, lengths up to an hour.
        const QByteArray tsize = QByteArray::number(3000000 + (qint64(serial) * 7919) % 1000003);
        const QByteArray tlength = QByteArray::number((serial * 37) % 3600);
        ++serial;
        f.filename = filename;
        f.tsize = tsize;
        f.tlength = tlength;
        takeSearchRespond(buffer, {}, f, "127.0.0.1:8888");
    }
}

// A list of `rows` rows, filled as searches fill it: 10,000 per move.
void fillList(ResultListModel& list, int rows)
{
    ResultBuffer buffer;
    NameSource names;
    int serial = 0;
    while (list.rowCount() < rows) {
        fillBuffer(buffer, names,
                   std::min<int>(int(ResultBuffer::Capacity), rows - list.rowCount()), serial);
        list.addrespondtolist(buffer, false);
    }
}

double modelSortByMs(int rows, int column)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        ResultListModel list;
        fillList(list, rows);
        QElapsedTimer t;
        t.start();
        list.sortColumnClicked(column);
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        if (list.rowCount() != rows) std::fprintf(stderr, "wrong row count\n");
    }
    return best;
}

// The same number of values, already parsed, through a plain stable_sort with their rows.
double baselineValueSortMs(int rows)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        std::vector<std::pair<double, int>> values;
        values.reserve(size_t(rows));
        for (int r = 0; r < rows; ++r)
            values.emplace_back(double(3000000 + (qint64(r) * 7919) % 1000003), r);
        QElapsedTimer t;
        t.start();
        std::stable_sort(values.begin(), values.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        if (values.empty()) std::fprintf(stderr, "no values\n");
    }
    return best;
}

double baselineSortMs(int rows)
{
    ResultListModel list;
    fillList(list, rows);
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        std::vector<QByteArray> names;
        names.reserve(size_t(rows));
        for (int r = 0; r < rows; ++r)
            names.push_back(list.displayNameAt(r));
        QElapsedTimer t;
        t.start();
        std::stable_sort(names.begin(), names.end());
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        if (names.empty()) std::fprintf(stderr, "no names\n");
    }
    return best;
}

// One move of a full buffer, into an empty list and into one holding `already` rows.
double moveMs(int already)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        ResultListModel list;
        fillList(list, already);
        ResultBuffer buffer;
        NameSource names;
        int serial = 1000000;
        for (int skip = 0; skip < already; ++skip)
            names.next();
        fillBuffer(buffer, names, int(ResultBuffer::Capacity), serial);
        QElapsedTimer t;
        t.start();
        list.addrespondtolist(buffer, false);
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        if (list.rowCount() != already + ResultBuffer::Capacity)
            std::fprintf(stderr, "wrong row count after the move\n");
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int large = argc > 1 ? std::max(10000, std::atoi(argv[1])) : 100000;
    const int small = large / 10;

    const double smallMs = modelSortByMs(small, ResultListModel::FilenameColumn);
    const double largeMs = modelSortByMs(large, ResultListModel::FilenameColumn);
    const double baseSmallMs = baselineSortMs(small);
    const double baseLargeMs = baselineSortMs(large);
    std::printf("sort by Filename, %d rows: %.2f ms (plain stable_sort of the names: %.2f ms)\n",
                small, smallMs, baseSmallMs);
    std::printf("sort by Filename, %d rows: %.2f ms (plain stable_sort of the names: %.2f ms)\n",
                large, largeMs, baseLargeMs);
    std::printf("ratio %d/%d rows time: %.2f (n log n = %.1f, expected <= 14)\n", large, small,
                largeMs / smallMs, 10.0 * std::log2(double(large)) / std::log2(double(small)));
    std::printf("model sort / plain sort at %d rows: %.2fx\n", large, largeMs / baseLargeMs);
    const double sizeMs = modelSortByMs(large, ResultListModel::FilesizeColumn);
    const double timeMs = modelSortByMs(large, ResultListModel::TimeColumn);
    const double baseValueMs = baselineValueSortMs(large);
    std::printf("sort by Filesize, %d rows: %.2f ms, by Time: %.2f ms (plain stable_sort of "
                "%d numbers: %.2f ms)\n",
                large, sizeMs, timeMs, large, baseValueMs);
    std::printf("model sort by value / plain sort at %d rows: Filesize %.2fx, Time %.2fx\n", large,
                sizeMs / baseValueMs, timeMs / baseValueMs);
    std::printf("addrespondtolist, %d entries into an empty list: %.2f ms\n",
                int(ResultBuffer::Capacity), moveMs(0));
    std::printf("addrespondtolist, %d entries into a list of %d rows: %.2f ms\n",
                int(ResultBuffer::Capacity), large - small, moveMs(large - small));
    return 0;
}
