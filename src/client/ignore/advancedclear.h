// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

class ResultListModel;

// Advanced clear: every result row whose file name, user or server is a given text.
namespace AdvancedClear {

enum Field
{
    FilenameField, // `selecte(0)`, the row's text
    UsernameField, // `selecte(1)`, the "User" column
    ServerField,   // `selecte(2)`, the "On Server" column
};

// Removes every row whose field equals `contains` without regard to letter case (the
// whole field, not a part of it); the other rows keep their order. The list's counters
// are not touched. Returns the number of rows removed.
int removeMatching(ResultListModel& results, Field field, const QByteArray& contains);

// The text of the "Status" box after a removal of `count` rows.
QByteArray statusText(Field field, int count, const QByteArray& contains);

} // namespace AdvancedClear
