// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ignore/globalignorelist.h"
#include "common/nametext.h"

#include <algorithm>

const QByteArray GlobalIgnoreList::kPlaceholder =
    QByteArrayLiteral("               Insert String here");

GlobalIgnoreList::GlobalIgnoreList(const QByteArray& glignoreword)
{
    // Two blanks in a row give an empty entry, so the words come back as they were.
    if (!glignoreword.isEmpty()) m_entries = glignoreword.split(' ');
}

bool GlobalIgnoreList::add(const QByteArray& text)
{
    if (text == kPlaceholder) return false;
    const QByteArray folded = foldedNameUtf8(text);
    for (const QByteArray& entry : m_entries)
        if (sameFoldedName(entry, folded)) return false;
    m_entries.append(text);
    return true;
}

void GlobalIgnoreList::remove(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it >= 0 && *it < m_entries.size()) m_entries.removeAt(*it);
}
