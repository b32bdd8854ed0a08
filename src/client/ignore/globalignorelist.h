// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

// The entries of the global ignore window: `glignoreword` cut at every blank, edited,
// and joined again with single blanks.
class GlobalIgnoreList
{
public:
    // What the empty, unfocused text box shows.
    static const QByteArray kPlaceholder;

    explicit GlobalIgnoreList(const QByteArray& glignoreword = {});

    const QByteArrayList& entries() const { return m_entries; }

    // "+": appends `text` as typed. Nothing happens for the placeholder or for a text an
    // entry already holds in any letter case. True when it was added.
    bool add(const QByteArray& text);
    // "-": removes the entries at these positions (from 0), any order.
    void remove(QList<int> rows);
    // "OK": the entries joined with single blanks.
    QByteArray joined() const { return m_entries.join(' '); }

private:
    QByteArrayList m_entries;
};
