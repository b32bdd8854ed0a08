// SPDX-License-Identifier: GPL-3.0-or-later

// The sorted-rows base of the result and browser lists: its text order against the plain
// fold of every text, and its key index through sorts and removals, including keys that
// are held but not shown yet, which neither list leaves in place across a sort.
#include "client/results/sortedrowsmodel.h"
#include "common/nametext.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// One text column; a row's key is its text.
class TextRows : public SortedRowsModel
{
public:
    using SortedRowsModel::keyIndex;

    explicit TextRows(const QByteArrayList& texts) : SortedRowsModel({"Text"}, nullptr)
    {
        for (const QByteArray& text : texts)
            m_rows.push_back(text);
        for (size_t i = 0; i < m_rows.size(); ++i)
            keyIndex().insert(m_rows[i], int(i));
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QByteArray at(int row) const { return m_rows[size_t(row)]; }

    // A key that waits for its row, as a browser list's batch does.
    void holdPending(const QByteArray& key)
    {
        m_pending.push_back(key);
        keyIndex().insert(m_pending.back(), -1);
    }
    // Removes the rows whose text starts with `prefix`, keeping the others' order.
    void removeStartingWith(const QByteArray& prefix)
    {
        std::vector<int> newRowOf(m_rows.size());
        std::vector<QByteArray> kept;
        for (size_t i = 0; i < m_rows.size(); ++i) {
            newRowOf[i] = m_rows[i].startsWith(prefix) ? -1 : int(kept.size());
            if (newRowOf[i] >= 0) kept.push_back(m_rows[i]);
        }
        beginResetModel();
        renumberKeys(0, newRowOf);
        m_rows = std::move(kept);
        endResetModel();
    }

protected:
    bool sortsAsText(int) const override { return true; }
    QByteArrayView sortText(int row, int) const override { return m_rows[size_t(row)]; }
    double sortValue(int, int) const override { return 0; }
    void reorderStorage(const std::vector<int>& ranking) override
    {
        std::vector<QByteArray> sorted;
        for (const int old : ranking)
            sorted.push_back(std::move(m_rows[size_t(old)]));
        m_rows = std::move(sorted);
    }

private:
    std::vector<QByteArray> m_rows;
    std::vector<QByteArray> m_pending; // QByteArray keeps its bytes in place when moved
};

} // namespace

class TstSortedRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textOrderIsTheFoldedOrder();
    void keyIndexFollowsSortsAndRemovals();
};

void TstSortedRows::textOrderIsTheFoldedOrder()
{
    // Texts that meet the shortcuts of the ranking: equal first eight bytes, one text the
    // start of another, a NUL inside, letter case only, and names that are not ASCII
    // (UTF-8 and Windows-1252) next to ASCII ones.
    const QByteArrayList texts = {"Song Title 10.mp3"_ba,
                                  "song title 1.mp3"_ba,
                                  "SONG TITLE 1.mp3"_ba,
                                  "Song Titl"_ba,
                                  "Song"_ba,
                                  "song\0b"_ba,
                                  "song\0a"_ba,
                                  QByteArray("song\0", 5),
                                  "Bj\xc3\xb6rk.mp3"_ba,
                                  "BJ\xd6RK.mp3"_ba,
                                  "bjork.mp3"_ba,
                                  "Bjz.mp3"_ba,
                                  ""_ba,
                                  "~tilde"_ba,
                                  "0 first"_ba,
                                  "\xc3\x89t\xc3\xa9.mp3"_ba,
                                  "zz"_ba,
                                  "Song Title 10.mp3"_ba};
    std::vector<QByteArrayView> views(texts.begin(), texts.end());
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        std::vector<int> expected(texts.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = int(i);
        const auto less = [&](int a, int b) {
            return foldedNameUtf8(texts[a]) < foldedNameUtf8(texts[b]);
        };
        if (order == Qt::AscendingOrder)
            std::stable_sort(expected.begin(), expected.end(), less);
        else
            std::stable_sort(expected.begin(), expected.end(),
                             [&](int a, int b) { return less(b, a); });
        QCOMPARE(SortedRowsModel::rankByFoldedText(views, order), expected);
    }

    // Values: equal ones keep their order in both directions; no value ranks lowest.
    const std::vector<double> values = {3, -1, 2, 3, -1, 10};
    QCOMPARE(SortedRowsModel::rankByValue(values, Qt::AscendingOrder),
             (std::vector<int>{1, 4, 2, 0, 3, 5}));
    QCOMPARE(SortedRowsModel::rankByValue(values, Qt::DescendingOrder),
             (std::vector<int>{5, 0, 3, 2, 1, 4}));
}

void TstSortedRows::keyIndexFollowsSortsAndRemovals()
{
    TextRows rows({"delta"_ba, "alpha"_ba, "charlie"_ba, "bravo"_ba, "echo"_ba});
    rows.holdPending("waiting"_ba);
    const QPersistentModelIndex focus = rows.index(2, 0); // charlie
    const auto indexMatches = [&] {
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.rowOfKey(rows.at(r)) != r) return false;
        return true;
    };

    QCOMPARE(rows.sortColumnClicked(0), Qt::AscendingOrder);
    QCOMPARE(rows.at(0), "alpha"_ba);
    QVERIFY(indexMatches());
    QCOMPARE(focus.row(), 2);
    QCOMPARE(rows.sortColumnClicked(0), Qt::DescendingOrder);
    QCOMPARE(rows.at(0), "echo"_ba);
    QVERIFY(indexMatches());
    QCOMPARE(rows.at(focus.row()), "charlie"_ba);
    // A key held for a row still to come stays held, but names no row.
    QCOMPARE(rows.rowOfKey("waiting"), -1);
    QVERIFY(rows.keyIndex().contains("waiting"));

    // echo delta charlie bravo alpha: the rows from "d" and "b" on go.
    rows.removeStartingWith("d");
    rows.removeStartingWith("b");
    QCOMPARE(rows.rowCount(), 3);
    QVERIFY(indexMatches());
    QCOMPARE(rows.rowOfKey("delta"), -1);
    QVERIFY(!rows.keyIndex().contains("delta"));
    QVERIFY(!rows.keyIndex().contains("bravo"));
    QVERIFY(rows.keyIndex().contains("waiting"));
    QCOMPARE(rows.keyIndex().size(), 4);
}

QTEST_MAIN(TstSortedRows)
#include "tst_sortedrows.moc"
