// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/sourcetrail.h"

// Keeps the sources of a download beside a parallel list of failure reasons, and words both for
// the log. reset() replaces the reasons only when the number of sources changes, which keeps the
// two lists equally long.
void SourceTrail::reset(const QList<DownloadSource>& sources)
{
    const bool same = sources.size() == m_sources.size();
    m_sources = sources;
    if (!same) m_failures = QList<QByteArray>(sources.size());
}

void SourceTrail::fail(int index, const QByteArray& why)
{
    // An index outside the list is ignored; a later reason replaces the earlier one.
    if (index >= 0 && index < m_failures.size()) m_failures[index] = why;
}

QByteArray SourceTrail::label(int index) const
{
    const DownloadSource& source = m_sources.at(index);
    return "Source " + QByteArray::number(index + 1) + " of " + QByteArray::number(count()) + ": " +
           source.username + " on " + source.server;
}

QByteArray SourceTrail::moveLine(int from, const QByteArray& why) const
{
    const DownloadSource& left = m_sources.at(from);
    // Needs a source after `from`, because label() reads the next entry with at().
    return "Leaving source " + QByteArray::number(from + 1) + " (" + left.username + " on " +
           left.server + "): " + why + " - " + label(from + 1);
}

QByteArrayList SourceTrail::summary() const
{
    QByteArrayList lines;
    lines << "No source could give the file (" + QByteArray::number(count()) + " tried):";
    for (int i = 0; i < count(); ++i) {
        // value() returns a temporary, which this reference keeps alive for the loop body.
        const QByteArray& why = m_failures.value(i);
        lines << label(i) + " - " + (why.isEmpty() ? QByteArrayLiteral("not tried") : why);
    }
    return lines;
}
