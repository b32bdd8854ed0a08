// SPDX-License-Identifier: GPL-3.0-or-later

// The source counts of the result list against a plain recount of what was added: files
// coming and going in any order (so that entries move back over the gaps removals leave
// and the table grows and shrinks), several checksums per file, and the unknown ones.
#include "client/results/samefile.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QByteArrayList kChecksums{""_ba, "00000000000000000000000000000000"_ba,
                                "0123456789abcdef0123456789abcdef"_ba,
                                "fedcba9876543210fedcba9876543210"_ba, "11111111"_ba};

// What count() must answer, counted from every source held.
int recount(const std::multimap<quint64, QByteArray>& held, quint64 file,
            const QByteArray& checksum)
{
    int n = 0;
    const auto [from, to] = held.equal_range(file);
    for (auto it = from; it != to; ++it)
        if (SameFile::checksumsAgree(checksum, it->second)) ++n;
    return n;
}

} // namespace

class TstSameFileCounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsFollowAddsAndRemovals();
    void clearForgetsEverything();
};

void TstSameFileCounts::countsFollowAddsAndRemovals()
{
    QRandomGenerator random(20270101);
    SameFileCounts counts;
    std::multimap<quint64, QByteArray> held;
    std::vector<std::pair<quint64, QByteArray>> order; // what was added, to remove from
    // Few distinct files, so that most of them have several sources, and file numbers
    // close together and far apart alike.
    const auto someFile = [&] {
        const quint64 n = random.bounded(3000);
        return n % 2 ? n : n << 40;
    };
    const auto check = [&] {
        qsizetype files = 0;
        for (auto it = held.begin(); it != held.end(); it = held.upper_bound(it->first))
            ++files;
        QCOMPARE(counts.fileCount(), files);
        for (quint64 n = 0; n < 3000; n += 7) {
            const quint64 file = n % 2 ? n : n << 40;
            for (const QByteArray& checksum : kChecksums)
                QCOMPARE(counts.count(file, checksum), recount(held, file, checksum));
        }
    };
    for (int round = 0; round < 6; ++round) {
        // Mostly adds in the even rounds, mostly removals in the odd ones, down to none.
        for (int step = 0; step < 4000; ++step) {
            const bool adding = order.empty() || random.bounded(10) < (round % 2 ? 2 : 8);
            if (adding) {
                const quint64 file = someFile();
                const QByteArray& checksum = kChecksums[random.bounded(int(kChecksums.size()))];
                counts.add(file, checksum);
                held.emplace(file, checksum);
                order.emplace_back(file, checksum);
            } else {
                const size_t at = random.bounded(quint32(order.size()));
                const auto [file, checksum] = order[at];
                order[at] = std::move(order.back());
                order.pop_back();
                counts.remove(file, checksum);
                const auto [from, to] = held.equal_range(file);
                for (auto it = from; it != to; ++it)
                    if (it->second == checksum) {
                        held.erase(it);
                        break;
                    }
            }
        }
        check();
    }
    while (!order.empty()) {
        counts.remove(order.back().first, order.back().second);
        order.pop_back();
    }
    QCOMPARE(counts.fileCount(), 0);
    QCOMPARE(counts.count(7, {}), 0);
}

void TstSameFileCounts::clearForgetsEverything()
{
    SameFileCounts counts;
    counts.reserve(100);
    for (quint64 file = 1; file <= 100; ++file) {
        counts.add(file, kChecksums[2]);
        counts.add(file, kChecksums[3]);
    }
    QCOMPARE(counts.fileCount(), 100);
    counts.clear();
    QCOMPARE(counts.fileCount(), 0);
    QCOMPARE(counts.count(5, {}), 0);
    counts.add(5, kChecksums[3]);
    QCOMPARE(counts.count(5, kChecksums[2]), 0);
    QCOMPARE(counts.count(5, kChecksums[3]), 1);
    QCOMPARE(counts.count(5, {}), 1);
}

QTEST_GUILESS_MAIN(TstSameFileCounts)
#include "tst_samefilecounts.moc"
