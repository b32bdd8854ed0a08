// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>

class SearchTurn;
struct SearchForm;
struct SearchRespond;

// Countdown lengths in ticks and the tick interval of a walk's turns.
struct SearchTiming
{
    int turnTicks = 20;
    int resultTicks = 10;
    int turnLimitTicks = 120;
    int tickMs = 1000;
};

// What a search turn asks of the walk it belongs to, and what it tells it. The walk
// (SearchDriver) implements it; a test can drive a turn against a walk of its own.
class SearchWalk
{
public:
    virtual ~SearchWalk() = default;

    // --- what the turn reads ---
    virtual bool searching() const = 0;
    virtual bool noMotd() const = 0;
    virtual SearchTiming timing() const = 0;
    virtual const SearchForm& form() const = 0;
    virtual const QByteArrayList& wordList() const = 0;
    virtual QByteArray searchword() const = 0;
    virtual QByteArray ignorewords() const = 0;
    // The global ignore words joined with a search's own.
    virtual QByteArray joinIgnore(const QByteArray& ignoreOnly) const = 0;

    // --- what the turn reports ---
    virtual void setStatus1(const QByteArray& text) = 0;
    virtual void turnLog(const SearchTurn& turn, int kind, const QByteArray& text) = 0;
    virtual void turnStarted(const SearchTurn& turn) = 0;
    // The turn ended; the walk gives it its next server or lets it go.
    virtual void turnEnded(SearchTurn& turn, bool connectionGone) = 0;
    // The turn sent its first search request to its server.
    virtual void turnSearched(const SearchTurn& /*turn*/) {}
    // The turn's server refused the login or dropped it (see SearchDriver::serverRefused).
    virtual void turnRefused(const SearchTurn& /*turn*/) {}
    // The answers of a connection ended while no search runs (stopped, paused).
    virtual void answersEndedOutsideTurn(SearchTurn& turn) = 0;
    // A run-time error while ending a turn: the walk stops where it is.
    virtual void haltWalk() = 0;
    // The word-list display refreshed at `index`; returns it clamped.
    virtual int showWord(int index) = 0;
    // One answer through the ignore test into the buffer; true when ignored.
    // `rowsOfSearch` counts the rows the turn's current search put there.
    virtual bool takeResult(const SearchRespond& result, const QByteArray& ignorewords,
                            const QByteArray& row, int& rowsOfSearch) = 0;
    // The buffered results into the result list.
    virtual void flushResults() = 0;

protected:
    SearchWalk() = default;
    SearchWalk(const SearchWalk&) = default;
    SearchWalk& operator=(const SearchWalk&) = default;
};
