// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/settingskeys.h"

#include <QByteArray>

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

// Every value "TRW.ini" carries, under the file's own key names (settingslist.h): texts
// are single-byte text as stored, check boxes bool, list positions and counts int,
// lengths in 1/1440 inch an optional int. Default-constructed, it holds the defaults of
// a first start.
struct ConfigValues
{
    ConfigValues();

#define TRW_SETTING_MEMBER(field, section, name, conversion, ...)                                  \
    SettingsKeys::StoredAs<SettingsKeys::Conversion::conversion>::type field{};
#define TRW_SETTING_NO_MEMBER(...)
    TRW_INI_SETTINGS(TRW_SETTING_MEMBER, TRW_SETTING_NO_MEMBER)
#undef TRW_SETTING_NO_MEMBER
#undef TRW_SETTING_MEMBER

    // [SearchHistory]: index 0 is slot 1, the most recent search; "" is an empty slot.
    std::array<QByteArray, kSearchHistorySlots> searchhistory;
    // [ColumnHeaders]: widths of the result columns 1 to 8 in 1/1440 inch.
    std::array<int, kResultColumns> columnwidths{};

    SearchOptionPositions searchOptions() const
    {
        return {maxresult, compare1, speed, compare2, br, compare3, fre};
    }

    bool operator==(const ConfigValues&) const = default;
};
