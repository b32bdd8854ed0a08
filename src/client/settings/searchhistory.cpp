// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/settings/searchhistory.h"

#include <algorithm>

// Keeps recent searches newest first by shifting a fixed array, and lists its filled slots for
// display.
bool setsearchhistory(SearchHistorySlots& history, const QByteArray& text)
{
    if (text.isEmpty() || text == history.front()) return false;
    // The shift leaves slot 1 moved-from, so it must be filled next.
    std::shift_right(history.begin(), history.end(), 1);
    history.front() = text;
    return true;
}

QByteArrayList searchHistoryEntries(const SearchHistorySlots& history)
{
    QByteArrayList entries;
    for (const QByteArray& slot : history) {
        if (!slot.isEmpty()) entries.append(slot);
    }
    return entries;
}
