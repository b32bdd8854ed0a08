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
    // The text for `in`, valid until the next call; `spare` holds one that is not kept.
    template <typename Make> QByteArrayView get(QByteArrayView in, Make make, QByteArray& spare)
    {
        if (in.size() > 7) {
            spare = make(in);
            return spare;
        }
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

// Playing times that are not plain digits: a few distinct texts at most.
ShortTextMemo<8>& timeTexts()
{
    static ShortTextMemo<8> memo;
    return memo;
}

// Eleven link speed codes, and whatever else a server sends there.
ShortTextMemo<6>& speedTexts()
{
    static ShortTextMemo<6> memo;
    return memo;
}

// TimeText(seconds, false) of the plain digits servers send, written in place: looking
// the text up in the memo would cost a cache miss for every result. Up to seven digits
// ("115:17:46:39" at most); -1 for anything else, which takes the general way.
qsizetype writeShortTime(char* to, QByteArrayView digits)
{
    if (digits.isEmpty() || digits.size() > 7) return -1;
    quint32 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + quint32(c - '0');
    }
    const quint32 seconds = value % 60;
    const quint32 minutes = value / 60 % 60;
    const quint32 hours = value / 3600 % 24;
    const quint32 days = value / 86400;
    char* at = to;
    const auto two = [&at](quint32 n) {
        if (n >= 100) *at++ = char('0' + n / 100);
        *at++ = char('0' + n / 10 % 10);
        *at++ = char('0' + n % 10);
    };
    if (days > 0) {
        two(days);
        *at++ = ':';
    }
    if (days > 0 || hours > 0) {
        two(hours);
        *at++ = ':';
    }
    two(minutes);
    *at++ = ':';
    two(seconds);
    return at - to;
}

// The display name, written where it can be measured before the row is made.
class DisplayNameText
{
public:
    explicit DisplayNameText(QByteArrayView path)
    {
        char* to = m_room.data();
        if (path.size() > qsizetype(m_room.size())) {
            m_long.resize(path.size());
            to = m_long.data();
        }
        m_text = QByteArrayView(to, WriteDisplayName(to, path));
    }
    DisplayNameText(const DisplayNameText&) = delete;
    DisplayNameText& operator=(const DisplayNameText&) = delete;
    ~DisplayNameText() = default;
    QByteArrayView text() const { return m_text; }

private:
    std::array<char, 512> m_room; // the name is never longer than the path
    QByteArray m_long;
    QByteArrayView m_text;
};

} // namespace

bool takeSearchRespond(ResultBuffer& buffer, QByteArrayView ignorewords,
                       const SearchRespond& result, QByteArrayView serverRow)
{
    if (checkignore(ignorewords, result.filename)) return true;
    ResultRow* row = buffer.nextFree();
    if (!row) return false;
    QByteArray spareTime;
    QByteArray spareSpeed;
    std::array<char, 12> shortTime;
    const qsizetype shortTimeSize = writeShortTime(shortTime.data(), result.tlength);
    const QByteArrayView time =
        shortTimeSize >= 0
            ? QByteArrayView(shortTime.data(), shortTimeSize)
            : timeTexts().get(
                  result.tlength, [](QByteArrayView seconds) { return TimeText(seconds, false); },
                  spareTime);
    const QByteArrayView speed = speedTexts().get(
        result.Tspeed, [](QByteArrayView code) { return LinkSpeedText(code); }, spareSpeed);
    const DisplayNameText name(result.filename);
    {
        // The block is made at the size of the texts, so no byte of it is left unused.
        // The display name is mostly the end of the path, and the size is the end of the
        // key: both are then parts of the key rather than texts of their own.
        const QByteArrayView displayName = name.text();
        const bool keyWhole =
            result.filename.size() + result.tsize.size() + 3 <= ResultRow::MaxBytes;
        const bool nameInPath = keyWhole && result.filename.endsWith(displayName);
        ResultRow::Writer fill(*row, result.filename.size() + result.tsize.size() + 3 +
                                         (nameInPath ? 0 : displayName.size()) +
                                         (keyWhole ? 0 : result.tsize.size()) +
                                         result.bitrate.size() + result.freq.size() + time.size() +
                                         result.nick.size() + speed.size() + serverRow.size() +
                                         result.checksum.size());
        fill.put(ResultRow::Key, {"\"", result.filename, "\" ", result.tsize});
        if (nameInPath)
            fill.putPartOf(ResultRow::DisplayName, ResultRow::Key,
                           1 + result.filename.size() - displayName.size(), displayName.size());
        else
            fill.put(ResultRow::DisplayName, {displayName});
        if (keyWhole)
            fill.putPartOf(ResultRow::Size, ResultRow::Key, result.filename.size() + 3,
                           result.tsize.size());
        else
            fill.put(ResultRow::Size, {result.tsize});
        fill.put(ResultRow::Bitrate, {result.bitrate});
        fill.put(ResultRow::Frequency, {result.freq});
        fill.put(ResultRow::Time, {time});
        fill.put(ResultRow::Nick, {result.nick});
        fill.put(ResultRow::Speed, {speed});
        fill.put(ResultRow::Server, {serverRow});
        fill.put(ResultRow::Checksum, {result.checksum});
    }
    // Made now, while the texts are at hand, rather than when the list takes the row.
    row->fileHash();
    row->checksumKey();
    row->keyHash();
    buffer.commitNext();
    return false;
}
