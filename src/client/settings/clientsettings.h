// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/settings/configvalues.h"

#include <QList>
#include <QObject>
#include <QString>

#include <utility>

// The values of "TRW.ini" while the client runs. Everything that reads a setting (the
// options page, the advanced options, the search, the windowless search, the hand-off)
// reads it here, and every edit comes in here through set(), so the rules between the
// values are kept in one place and every reader sees the same thing. Each key that
// changes is signalled with changed(key).
class ClientSettings : public QObject
{
    Q_OBJECT

public:
    explicit ClientSettings(QObject* parent = nullptr);

    const ConfigValues& values() const { return m_values; }

    // One value as the file holds it ("0"/"1", "true"/"false", a number, a text; an empty
    // text for a length the window has not given yet).
    QByteArray text(SettingsKeys::Setting key) const;
    // Sets one value, given as the file holds it. A value the key cannot hold (a list
    // position outside its list, a check box other than "0" or "1") is refused, and the
    // firewall rule below applies. Returns whether any value changed.
    bool set(SettingsKeys::Setting key, const QByteArray& value);
    // Several values at once, each taken or refused as set() would. They change together:
    // whoever hears of the first key already finds the others in place.
    bool set(const QList<std::pair<SettingsKeys::Setting, QByteArray>>& values);
    bool setFlag(SettingsKeys::Setting key, bool on);
    bool setNumber(SettingsKeys::Setting key, int number);

    // Reads "TRW.ini" from `appdir` (every key's default when it is missing or cannot be
    // used). Returns why a file that is there could not be used, else an empty text.
    QString load(const QString& appdir);
    // Takes new values, after the rules below; signals each key that changed.
    void setValues(const ConfigValues& values);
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
    // The value of `key` changed.
    void changed(SettingsKeys::Setting key);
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
