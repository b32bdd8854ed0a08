// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

#include "common/downloadinfo.h"

// The sources of one download and why each one tried could not give the file, with the
// lines the engine shows about them. It only keeps and words; the session decides when
// a source is left.
class SourceTrail
{
public:
    // A new list of sources (the information file was read); reasons of the same list
    // are kept across restarts.
    void reset(const QList<DownloadSource>& sources);
    int count() const { return int(m_sources.size()); }
    bool several() const { return m_sources.size() > 1; }

    void fail(int index, const QByteArray& why);
    QList<QByteArray> failures() const { return m_failures; }

    // "Source 2 of 4: nick on host:port"
    QByteArray label(int index) const;
    // "Leaving source 1 (nick on host:port): why - Source 2 of 4: ..."
    QByteArray moveLine(int from, const QByteArray& why) const;
    // One line saying no source gave the file, then one per source with its reason.
    QByteArrayList summary() const;

private:
    QList<DownloadSource> m_sources;
    QList<QByteArray> m_failures;
};
