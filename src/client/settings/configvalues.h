#pragma once

#include <QByteArray>

#include <array>
#include <optional>

// The client's build identity; the default client version text is made from it.
inline constexpr char kBuildType[] = "Public";
inline constexpr char kBuildVersion[] = "0.2";
inline constexpr char kBuildNumber[] = "0023";

// "TRW v0.2 b0023": the first client version choice and the default of `verstring`.
QByteArray DefaultVersionString();

// Number of entries of each search option list; a stored position must lie below it.
inline constexpr int kMaxResultEntries = 17;
inline constexpr int kCompareEntries = 4;
inline constexpr int kSpeedEntries = 12;
inline constexpr int kBitrateEntries = 15;
inline constexpr int kFrequencyEntries = 10;
inline constexpr int kTabCount = 3;

inline constexpr int kSearchHistorySlots = 10;
inline constexpr int kResultColumns = 8;

// Every value "TRW.ini" carries, under the file's own key names. Texts are single-byte
// text as stored; check boxes are bool; drop-down lists hold their 0-based position.
// Default-constructed, it holds the defaults of a first start except `savepath`, which
// depends on the platform (ConfigStore::defaults() fills it).
struct ConfigValues
{
    // [CFG], in file order.
    bool closedlwind = false;
    QByteArray savepath;
    QByteArray tname;
    QByteArray tpass;
    QByteArray dlname;
    QByteArray dlpass;
    bool sameuser = true;
    bool filesizeinbyte = false;
    bool useproxy = false;
    bool socksproxy = false;
    bool ontop = false;
    bool ontop2 = false;
    bool mindltotray = false;
    bool queryreconnect = false;
    QByteArray proxyserver = QByteArrayLiteral("127.0.0.1");
    QByteArray proxyport = QByteArrayLiteral("1080");
    QByteArray verstring = DefaultVersionString();
    QByteArray globalignore;
    bool nomotd = false;
    bool autowrap = true;
    int lasttab = 2;
    // Our own [CFG] keys after the ones above. An empty host means "not configured";
    // the directory answers on the web port unless the file says otherwise.
    QByteArray directoryhost;
    QByteArray directoryport = QByteArrayLiteral("80");
    QByteArray bannerhost;

    // [SearchHistory]: index 0 is slot 1, the most recent search; "" is an empty slot.
    std::array<QByteArray, kSearchHistorySlots> searchhistory;

    // [ColumnHeaders]: widths of the result columns 1 to 8 in 1/1440 inch.
    std::array<int, kResultColumns> columnwidths = {1600, 1000, 700, 700, 700, 1400, 1000, 1800};

    // [Options]: positions in the search option lists.
    int maxresult = 6;
    int compare1 = 0;
    int compare2 = 0;
    int compare3 = 0;
    int speed = 0;
    int br = 0;
    int fre = 0;

    // [Window] in 1/1440 inch; empty when the file has no usable value, so that the
    // window keeps its current geometry.
    std::optional<int> left;
    std::optional<int> top;
    std::optional<int> width;
    std::optional<int> height;

    bool operator==(const ConfigValues&) const = default;
};
