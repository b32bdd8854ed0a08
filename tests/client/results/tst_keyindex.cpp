// SPDX-License-Identifier: GPL-3.0-or-later

// The lists' key index against a plain map of the same keys: keys coming and going in any
// order (so that entries move back over the gaps removals leave, and the table grows), a
// bulk removal by value, and the walk over what is held.
#include "client/results/keyindex.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QTest>

#include <deque>
#include <map>

class TstKeyIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsAMapOfTheSameKeys();
    void lookupsOfAbsentAndNewKeys();
};

namespace {

// Every key held by the map is found with its row, the walk meets each of them once, and
// the index holds nothing else.
void compare(KeyIndex& index, const std::map<QByteArray, int>& model,
             const std::deque<QByteArray>& absent)
{
    QCOMPARE(index.size(), qsizetype(model.size()));
    for (const auto& [key, row] : model) {
        QVERIFY(index.contains(key));
        QCOMPARE(index.value(key, -7), row);
    }
    for (const QByteArray& key : absent)
        QCOMPARE(index.value(key, -7), -7);
    std::map<QByteArray, int> walked;
    for (auto it = index.begin(); it != index.end(); ++it)
        QVERIFY(walked.emplace(it.key().toByteArray(), it.value()).second);
    QVERIFY(walked == model);
}

} // namespace

void TstKeyIndex::followsAMapOfTheSameKeys()
{
    QRandomGenerator random(20270101);
    KeyIndex index;
    std::map<QByteArray, int> model;
    // The keys' bytes must stay where they are while the index holds them.
    std::deque<QByteArray> storage;
    std::deque<QByteArray> absent;
    for (int i = 0; i < 6000; ++i)
        storage.push_back("\"C:\\Music\\Track " + QByteArray::number(i) + ".mp3\" " +
                          QByteArray::number(i * 7));
    for (int i = 0; i < 50; ++i)
        absent.push_back("not held " + QByteArray::number(i));

    for (int round = 0; round < 4; ++round) {
        for (int step = 0; step < 8000; ++step) {
            const QByteArray& key = storage[random.bounded(int(storage.size()))];
            const int row = int(random.bounded(100000));
            switch (random.bounded(4)) {
            case 0:
            case 1: {
                bool added = false;
                index.claim(key, KeyIndex::hashOf(key), &added) = row;
                QCOMPARE(added, model.count(key) == 0);
                model[key] = row;
                break;
            }
            case 2:
                index.insert(key, row);
                model[key] = row;
                break;
            default:
                QCOMPARE(index.remove(key), model.erase(key) == 1);
                break;
            }
        }
        compare(index, model, absent);
        // A bulk removal of about half the entries, by their rows.
        const qsizetype removed =
            index.removeIf([](const KeyIndex::Entry& entry) { return entry.value() % 2 == 0; });
        qsizetype expected = 0;
        for (auto it = model.begin(); it != model.end();)
            if (it->second % 2 == 0) {
                it = model.erase(it);
                ++expected;
            } else {
                ++it;
            }
        QCOMPARE(removed, expected);
        compare(index, model, absent);
    }
    // Renumbering in a walk, as a sort does.
    for (auto it = index.begin(); it != index.end(); ++it)
        it.value() += 1;
    for (auto& [key, row] : model)
        row += 1;
    compare(index, model, absent);
    index.clear();
    QCOMPARE(index.size(), 0);
    QVERIFY(!index.contains(storage.front()));
    QVERIFY(index.begin() == index.end());
}

void TstKeyIndex::lookupsOfAbsentAndNewKeys()
{
    KeyIndex index;
    QVERIFY(!index.contains("a"));
    QCOMPARE(index.value("a", -1), -1);
    QVERIFY(!index.remove("a"));
    QVERIFY(index.removeIf([](const KeyIndex::Entry&) { return true; }) == 0);
    const QByteArray a = "a";
    const QByteArray alsoA = "a"; // the same key in other bytes
    QCOMPARE(index[a], 0);        // taken with row 0, as a hash would
    index[alsoA] = 5;
    QCOMPARE(index.size(), 1);
    QCOMPARE(index.value(a, -1), 5);
    index.reserve(1000);
    QCOMPARE(index.value(a, -1), 5);
    QVERIFY(index.remove(alsoA));
    QVERIFY(index.isEmpty());
}

QTEST_GUILESS_MAIN(TstKeyIndex)
#include "tst_keyindex.moc"
