#include "client/ignore/advancedclear.h"

#include "client/results/latin1fold.h"
#include "client/search/resultlistmodel.h"

namespace AdvancedClear {

int removeMatching(ResultListModel& results, Field field, const QByteArray& contains)
{
    static constexpr int columns[] = {ResultListModel::FilenameColumn, ResultListModel::UserColumn,
                                      ResultListModel::OnServerColumn};
    if (field < FilenameField || field > ServerField) return 0;
    const QByteArray wanted = latin1Folded(contains);
    return results.clearRowsWhere(columns[field], [&wanted](QByteArrayView text) {
        if (text.size() != wanted.size()) return false;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (latin1Fold(uchar(text[i])) != uchar(wanted[i])) return false;
        return true;
    });
}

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
