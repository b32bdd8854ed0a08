// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/search/resultintake.h"

#include "client/search/resultbuffer.h"
#include "common/formatting.h"
#include "common/names.h"
#include "common/nametext.h"
#include "common/textfields.h"
#include "protocol/searchrespond.h"

#include <array>
#include <utility>

bool checkignore(QByteArrayView ignorewords, QByteArrayView filename)
{
    if (ignorewords.endsWith(' ')) ignorewords.chop(1);
    if (ignorewords.isEmpty()) return false;

    // Names and words are compared as text, so a word matches a name in either encoding.
    const QByteArray name = foldedNameUtf8(filename);
    qsizetype start = 0;
    while (start <= ignorewords.size()) {
        qsizetype end = ignorewords.indexOf(' ', start);
        if (end < 0) end = ignorewords.size();
        const QByteArrayView word = ignorewords.sliced(start, end - start);
        if (!word.isEmpty() && name.contains(foldedNameUtf8(word))) return true;
        start = end + 1;
    }
    return false;
}

bool resultParses(const SearchRespond& result)
{
    return !result.filename.isEmpty() && IsDecimalDigits(result.tsize) && !result.nick.isEmpty();
}

namespace {

// Playing times and link speeds repeat from one result to the next, so their texts are
// kept once made, keyed by the server's text; formatting them anew for every result
// would cost more than the rest of the intake. Both are pure functions of that text.
// `Bits` sizes the table for the number of distinct texts that come up in a search.
template <int Bits> class ShortTextMemo
{
public:
    template <typename Make> QByteArray get(QByteArrayView in, Make make)
    {
        if (in.size() > 7) return make(in);
        quint64 key = quint64(in.size()) + 1;
        for (const char c : in)
            key = (key << 8) | quint8(c);
        Slot& slot = m_slots[size_t((key * 0x9E3779B97F4A7C15ULL) >> (64 - Bits))];
        if (slot.key != key) {
            slot.text = make(in);
            slot.key = key;
        }
        return slot.text;
    }

private:
    struct Slot
    {
        quint64 key = 0; // 0: empty; a used key holds the text's length + 1
        QByteArray text;
    };
    std::array<Slot, size_t(1) << Bits> m_slots;
};

// Playing times of a few seconds to some hours: hundreds of distinct texts.
ShortTextMemo<12>& timeTexts()
{
    static ShortTextMemo<12> memo;
    return memo;
}

// Eleven link speed codes, and whatever else a server sends there.
ShortTextMemo<6>& speedTexts()
{
    static ShortTextMemo<6> memo;
    return memo;
}

} // namespace

bool takeSearchRespond(ResultBuffer& buffer, QByteArrayView ignorewords,
                       const SearchRespond& result, QByteArrayView serverRow)
{
    if (checkignore(ignorewords, result.filename)) return true;
    ResultRow* row = buffer.nextFree();
    if (!row) return false;
    const QByteArray time = timeTexts().get(
        result.tlength, [](QByteArrayView seconds) { return TimeText(seconds, false); });
    const QByteArray speed =
        speedTexts().get(result.Tspeed, [](QByteArrayView code) { return LinkSpeedText(code); });
    {
        // The display name is never longer than the path it is made from.
        ResultRow::Writer fill(*row, 2 * result.filename.size() + 2 * result.tsize.size() + 3 +
                                         result.bitrate.size() + result.freq.size() + time.size() +
                                         result.nick.size() + speed.size() + serverRow.size() +
                                         result.checksum.size());
        fill.put(ResultRow::Key, {"\"", result.filename, "\" ", result.tsize});
        fill.putWritten(ResultRow::DisplayName, result.filename.size(),
                        [&](char* to) { return WriteDisplayName(to, result.filename); });
        fill.put(ResultRow::Size, {result.tsize});
        fill.put(ResultRow::Bitrate, {result.bitrate});
        fill.put(ResultRow::Frequency, {result.freq});
        fill.put(ResultRow::Time, {time});
        fill.put(ResultRow::Nick, {result.nick});
        fill.put(ResultRow::Speed, {speed});
        fill.put(ResultRow::Server, {serverRow});
        fill.put(ResultRow::Checksum, {result.checksum});
    }
    buffer.commitNext();
    return false;
}
