// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/settings/configvalues.h"

#include <QByteArray>
#include <QByteArrayList>

#include <array>

using SearchHistorySlots = std::array<QByteArray, kSearchHistorySlots>;

// Takes `text` as the most recent search: unless it is empty or already slot 1, every slot
// moves one place down (the oldest is lost) and `text` becomes slot 1. Only slot 1 is
// compared, so a text equal to an older slot is taken again. Returns whether the slots
// changed.
bool setsearchhistory(SearchHistorySlots& history, const QByteArray& text);

// The entries of the search box's drop-down: the non-empty slots, most recent first.
QByteArrayList searchHistoryEntries(const SearchHistorySlots& history);
