// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/settings/searchoptions.h"

namespace SearchOptions {

// Holds the drop-down texts in function-local static lists, built on first use and shared by
// reference afterwards, while entry() turns a stored position back into its text. Because settings
// keep positions and not texts, inserting, removing or reordering an entry changes what existing
// files mean.
const QByteArrayList& methods()
{
    static const QByteArrayList list{"Normal Search", "Wordlist Search", "Wrapster Search",
                                     "Video/Picture Search"};
    return list;
}

const QByteArrayList& maxresult()
{
    // "100" is at position 6, the default in SearchOptionPositions, so an entry put before it
    // would shift that default too.
    static const QByteArrayList list{"10",  "20",   "30",   "40",   "50",  "75",
                                     "100", "150",  "200",  "250",  "300", "400",
                                     "500", "1000", "2000", "3000", "4000"};
    return list;
}

const QByteArrayList& compare()
{
    static const QByteArrayList list{"", "AT LEAST", "AT BEST", "EQUAL TO"};
    return list;
}

const QByteArrayList& speed()
{
    static const QByteArrayList list{"",   "??",  "14.4",  "28.8", "33.6", "56.7",
                                     "64", "128", "Cable", "DSL",  "T1",   "T3"};
    return list;
}

const QByteArrayList& bitrate()
{
    static const QByteArrayList list{"",         "320 KB/s", "256 KB/s", "192 KB/s", "160 KB/s",
                                     "128 KB/s", "112 KB/s", "96 KB/s",  "80 KB/s",  "64 KB/s",
                                     "56 KB/s",  "48 KB/s",  "32 KB/s",  "24 KB/s",  "20 KB/s"};
    return list;
}

const QByteArrayList& frequency()
{
    static const QByteArrayList list{"",         "48000 Hz", "44100 Hz", "32000 Hz", "24000 Hz",
                                     "22050 Hz", "16000 Hz", "12000 Hz", "11025 Hz", "8000 Hz"};
    return list;
}

QByteArray entry(const QByteArrayList& list, int position)
{
    // With the four entries of compare(), 3 gives "EQUAL TO" and 4 gives an empty text, which a
    // caller cannot tell from the blank entry at 0.
    return position >= 0 && position < list.size() ? list.at(position) : QByteArray();
}

} // namespace SearchOptions
