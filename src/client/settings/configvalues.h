// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/settingskeys.h"

#include <QByteArray>
#include <QMap>

#include <array>
#include <optional>

// "TRW v0.2 b0023": the first client version choice and the default of `verstring`.
QByteArray DefaultVersionString();

// The selected entries of the seven search option lists, as 0-based positions ([Options]
// of "TRW.ini"), in the order the advanced options show them.
struct SearchOptionPositions
{
    int maxresult = 6; // "100"
    int compare1 = 0;
    int speed = 0;
    int compare2 = 0;
    int br = 0;
    int compare3 = 0;
    int fre = 0;

    bool operator==(const SearchOptionPositions&) const = default;
};

inline constexpr int kSearchHistorySlots = 10;
inline constexpr int kResultColumns = 8;

// Every value "TRW.ini" carries, under the file's own key names. Texts are single-byte
// text as stored; check boxes are bool; drop-down lists hold their 0-based position.
// Default-constructed, it holds the defaults of a first start, taken from the key table.
struct ConfigValues
{
    ConfigValues();

    // [CFG], in file order; every member of [CFG] and [Options] is a row of the key table
    // and gets its default from there.
    bool closedlwind = false;
    QByteArray savepath;
    QByteArray tname;
    QByteArray tpass;
    QByteArray dlname;
    QByteArray dlpass;
    bool sameuser = false;
    bool filesizeinbyte = false;
    bool useproxy = false;
    bool socksproxy = false;
    bool ontop = false;
    bool ontop2 = false;
    bool mindltotray = false;
    bool queryreconnect = false;
    QByteArray proxyserver;
    QByteArray proxyport;
    QByteArray verstring;
    QByteArray globalignore;
    bool nomotd = false;
    bool autowrap = false;
    int lasttab = 0;
    // Our own [CFG] keys after the ones above. An empty host means "not configured".
    QByteArray directoryhost;
    QByteArray directoryport;
    QByteArray bannerhost;
    QByteArray socks5user;
    QByteArray socks5passwd;

    // [SearchHistory]: index 0 is slot 1, the most recent search; "" is an empty slot.
    std::array<QByteArray, kSearchHistorySlots> searchhistory;

    // [ColumnHeaders]: widths of the result columns 1 to 8 in 1/1440 inch.
    std::array<int, kResultColumns> columnwidths = {1600, 1000, 700, 700, 700, 1400, 1000, 1800};

    // [Options]: positions in the search option lists.
    int maxresult = 0;
    int compare1 = 0;
    int compare2 = 0;
    int compare3 = 0;
    int speed = 0;
    int br = 0;
    int fre = 0;
    // Our own [Options] key: servers searched at once, 1 to SettingsKeys::kMaxParallel.
    int parallel = 1;
    // Our own [Options] key: downloads the queue runs at once, 1 to SettingsKeys::kMaxDownloads.
    int downloads = 3;
    // Our own [Options] key: the encoding of searches, a SearchEncoding position.
    int encoding = 0;

    // [Window] in 1/1440 inch; empty when the file has no usable value, so that the
    // window keeps its current geometry.
    std::optional<int> left;
    std::optional<int> top;
    std::optional<int> width;
    std::optional<int> height;

    // Keys of the table that have no member above, as their converted text, under
    // "section/key"; a key added to the table lives here until it gets a member.
    QMap<QByteArray, QByteArray> extra;

    SearchOptionPositions searchOptions() const
    {
        return {maxresult, compare1, speed, compare2, br, compare3, fre};
    }
    void setSearchOptions(const SearchOptionPositions& p)
    {
        maxresult = p.maxresult;
        compare1 = p.compare1;
        speed = p.speed;
        compare2 = p.compare2;
        br = p.br;
        compare3 = p.compare3;
        fre = p.fre;
    }

    bool operator==(const ConfigValues&) const = default;
};
