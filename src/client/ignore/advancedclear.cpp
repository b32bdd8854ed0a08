// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ignore/advancedclear.h"

#include "client/search/resultlistmodel.h"
#include "common/nametext.h"

namespace AdvancedClear {

// Returns 0 and leaves the list alone for a field outside the enum, which would otherwise index
// past the column table.
int removeMatching(ResultListModel& results, Field field, const QByteArray& contains)
{
    // Indexed by Field, so the order must follow the enum.
    static constexpr int columns[] = {ResultListModel::FilenameColumn, ResultListModel::UserColumn,
                                      ResultListModel::OnServerColumn};
    if (field < FilenameField || field > ServerField) return 0;
    // Both sides decoded as names and folded: the name typed matches the same name in
    // either encoding.
    const QByteArray wanted = foldedNameUtf8(contains);
    return results.clearRowsWhere(
        columns[field], [&wanted](QByteArrayView text) { return sameFoldedName(text, wanted); });
}

// The text is shown as typed, not folded. With count 0, UsernameField and "bob" it reads: No User
// has been found with the Name 'bob'. An unknown field is called "File".
QByteArray statusText(Field field, int count, const QByteArray& contains)
{
    if (count > 0)
        return QByteArray::number(count) + " Entry(s) have been removed with the Name '" +
               contains + '\'';
    static const char* const what[] = {"File", "User", "Server"};
    const int which = field >= FilenameField && field <= ServerField ? field : FilenameField;
    return "No " + QByteArray(what[which]) + " has been found with the Name '" + contains + '\'';
}

} // namespace AdvancedClear
