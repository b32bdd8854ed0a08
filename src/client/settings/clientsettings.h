// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/settings/configvalues.h"

#include <QObject>
#include <QString>

// The values of "TRW.ini" while the client runs. Everything that reads a setting (the
// options page, the advanced options, the search, the windowless search, the hand-off)
// reads it here, and the widgets write the user's edits here, so the rules between the
// values are kept in one place and every reader sees the same thing.
class ClientSettings : public QObject
{
    Q_OBJECT

public:
    explicit ClientSettings(QObject* parent = nullptr);

    const ConfigValues& values() const { return m_values; }

    // Reads "TRW.ini" from `appdir` (every key's default when it is missing or cannot be
    // used). Returns why a file that is there could not be used, else an empty text.
    QString load(const QString& appdir);
    // Takes new values, after the rules below; signals what changed.
    void setValues(const ConfigValues& values);
    // The user's own positions of the seven search option lists ([Options]).
    void setSearchOptions(const SearchOptionPositions& positions);
    // "Servers at once" ([Options] `parallel`), kept within 1 to SettingsKeys::kMaxParallel.
    void setParallel(int servers);
    // "Downloads at once" ([Options] `downloads`), kept within 1 to SettingsKeys::kMaxDownloads.
    void setDownloads(int downloads);
    // "Names:" ([Options] `encoding`), a SearchEncoding position; others are ignored.
    void setEncoding(int encoding);
    // Takes `text` into the search history (slot 1 the newest); false when it was
    // already slot 1 or empty, so nothing changed.
    bool takeIntoHistory(const QByteArray& text);

    // Writes the values to "TRW.ini" in `appdir`; `screenHeight` in 1/1440 inch bounds
    // the stored top edge. An empty text on success, else the reason.
    QString save(const QString& appdir, int screenHeight) const;

    // SOCKS5 is offered only behind a firewall: without `useproxy` the proxy switch is
    // off, whatever the file or an edit said.
    static void applyFirewallRule(ConfigValues& values);

    // The method presets: Wrapster and Video/Picture search fix the bitrate and the
    // frequency to "EQUAL TO" their own entries while they are selected; Normal and
    // Wordlist search start both from the empty entry. Puts the method's values into
    // `positions`; returns whether the user may change bitrate and frequency under it.
    // The presets are never the user's own options, so [Options] does not keep them.
    static bool applyMethodPresets(int method, SearchOptionPositions& positions);

Q_SIGNALS:
    // Any value changed.
    void changed();
    // The values "Apply" pushes into the connectors changed (they still wait for Apply).
    void connectionChanged();
    // The options the search reads whenever it needs them changed: the global ignore
    // words, `nomotd`, `filesizeinbyte`.
    void searchSettingsChanged();
    // The [Options] positions changed.
    void searchOptionsChanged();
    void searchHistoryChanged();

private:
    ConfigValues m_values;
};
