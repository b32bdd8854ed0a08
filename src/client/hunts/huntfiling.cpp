// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/hunts/huntfiling.h"

#include "client/queue/queuemodel.h"
#include "client/search/resultlistmodel.h"

// Hands found rows on to the two places that take them. fileIntoCategory() copies the fields of
// each row into a download entry, and moveIntoList() gives the rows themselves away in portions of
// one buffer.
int fileIntoCategory(QueueModel& all, const QByteArray& category,
                     const std::vector<ResultRow>& rows)
{
    if (category.isEmpty() || rows.empty()) return 0;
    // Positions count from 1, so the -1 of a failed search becomes 0, meaning no such category.
    int position = int(all.categories().indexOf(category)) + 1;
    if (position == 0) {
        all.addCategory(category);
        position = all.categoryCount();
    }
    int added = 0;
    for (const ResultRow& row : rows) {
        const QByteArray server = row.text(ResultRow::Server).toByteArray();
        const QByteArray key = queueKey(row.text(ResultRow::Key).toByteArray(), server);
        if (all.addEntry(position, key, row.text(ResultRow::DisplayName).toByteArray(),
                         row.text(ResultRow::Nick).toByteArray(),
                         server) == QueueModel::AddResult::Added)
            ++added;
    }
    return added;
}

void moveIntoList(ResultListModel& list, std::vector<ResultRow>& rows, const QByteArray& origin,
                  bool filesizeinbyte)
{
    ResultBuffer buffer;
    for (ResultRow& row : rows) {
        row.setText(ResultRow::Origin, {origin});
        // The buffer is passed on before a row would meet it full; the call after the loop
        // delivers the last portion.
        if (buffer.isFull()) list.addrespondtolist(buffer, filesizeinbyte);
        buffer.addRow(std::move(row));
    }
    list.addrespondtolist(buffer, filesizeinbyte);
    rows.clear();
}
