// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary bytes as a server's stream to the search walk: the protocol client with
// the search driver attached, its result buffer and list. Three control bytes pick the
// arrival size, the method, the size style, small caps on the list, a column to sort by
// and how rows are cleared. Checked afterwards:
//   - the list keeps its caps, one row per key, and its key index names every row;
//   - every row is what some result the server sent makes of it (display name, size text,
//     time text, speed name, fields as sent), never one from a packet past 2,048 bytes,
//     never one holding an ignore word;
//   - the headless output's line of a row has exactly its nine fields;
//   - a full list is reported exactly once, dropped answers never more often than sent;
//   - sorting keeps the rows, and clearing every row (some by the advanced clear first)
//     brings the text count back to 0;
//   - every row's Sources count is the number of sources listed for it, through the clears.
// Each connection goes to a listener of our own on 127.0.0.1, which takes it but never
// speaks; the harness lets the connect complete before it hands on the next bytes, so the
// requests the walk sends go out as on a real connection. What "arrives" is handed to the
// connector directly.
#include "client/messages/messagelog.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverlist.h"
#include "client/settings/searchoptions.h"
#include "common/formatting.h"
#include "common/names.h"
#include "common/textfields.h"
#include "protocol/searchrespond.h"
#include "protocol/trw.h"
#include "transport/socks5.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

// A result as it arrived, copied out of the packet.
struct Sent
{
    QByteArray filename, tsize, bitrate, freq, tlength, nick, speed;
    qsizetype payloadSize = 0;
};

void check(bool condition)
{
    if (!condition) std::abort();
}

// The Sources count of every row, kept as rows come and go, against the sources listed
// for it from the rows themselves.
bool sourcesAgree(const ResultListModel& list)
{
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.sourceCount(r) != list.sourcesOf(r).size()) return false;
    return true;
}

// "1,234,567": the text unchanged, with a comma before every group of three from the right
// (the server's text need not be digits, and may hold commas of its own).
bool groupedInThrees(const QByteArray& grouped, const QByteArray& text)
{
    const qsizetype commas = text.size() > 3 ? (text.size() - 1) / 3 : 0;
    if (grouped.size() != text.size() + commas) return false;
    QByteArray plain;
    for (qsizetype i = 0; i < grouped.size(); ++i) {
        const qsizetype fromRight = grouped.size() - i; // 1 for the last character
        if (fromRight % 4 == 0) {
            if (grouped.at(i) != ',') return false;
            continue;
        }
        plain += grouped.at(i);
    }
    return plain == text;
}

// A row is one of the results sent with its key, made into the list's texts.
bool madeFrom(const ResultListModel& list, int row, const Sent& s, bool inBytes)
{
    using C = ResultListModel;
    if (list.text(row, C::FilenameColumn) != DisplayName(s.filename)) return false;
    if (list.text(row, C::BitrateColumn) != s.bitrate) return false;
    if (list.text(row, C::FreqColumn) != s.freq) return false;
    if (list.text(row, C::TimeColumn) != TimeText(s.tlength, false)) return false;
    if (list.text(row, C::UserColumn) != s.nick) return false;
    if (list.text(row, C::LinespeedColumn) != LinkSpeedText(s.speed)) return false;
    const QByteArray size = list.text(row, C::FilesizeColumn);
    if (inBytes) {
        if (!size.endsWith(" bytes")) return false;
        return groupedInThrees(size.chopped(6), s.tsize);
    }
    // Sizes the protocol can send have a size text; anything else leaves the cell empty.
    if (!IsDecimalDigits(s.tsize)) return size.isEmpty();
    return s.tsize.size() > 300 || !size.isEmpty();
}

bool keyIndexMatchesRows(const ResultListModel& list)
{
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.rowOfKey(list.keyAt(r)) != r) return false;
    return true;
}

// A TSV line holds its nine fields and no control byte but the eight separators.
bool tsvLineHolds(const QByteArray& line)
{
    if (line.count('\t') != ResultListModel::ColumnCount) return false;
    for (const char c : line)
        if ((quint8(c) < 0x20 && c != '\t') || c == 0x7f) return false;
    return true;
}

qsizetype droppedCount(const QByteArrayList& lines)
{
    qsizetype total = 0;
    for (const QByteArray& line : lines) {
        if (!line.startsWith("<STAT>Dropped ")) continue;
        const QByteArray number = line.mid(14, line.indexOf(' ', 14) - 14);
        check(IsDecimalDigits(number));
        total += number.toLongLong();
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_resultintake";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTcpServer listener;
    // Its 10,000 rows are made once: building them would cost more than the rest of a run.
    // A run starts it empty, and every row it stores is written whole.
    static ResultBuffer buffer;
    if (!listener.isListening() && !listener.listen(QHostAddress::LocalHost, 0)) std::abort();
    if (size < 3) return 0;

    const uint8_t a = data[0];
    const uint8_t b = data[1];
    const uint8_t c = data[2];
    const qsizetype piece = 1 + (a & 0x1f) * 41;
    const bool wordlist = a & 0x20;
    const bool inBytes = a & 0x40;
    const bool smallCaps = a & 0x80;
    const QByteArray stream(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));

    QByteArrayList lines;
    QMultiHash<QByteArray, Sent> sent;
    qsizetype oversized = 0;
    {
        trw client;
        client.dispatchSlice = std::chrono::hours(1);
        client.setNapsterUsername("u");
        client.setNapsterPassword("p");
        ServerList servers;
        const QByteArray port = QByteArray::number(listener.serverPort());
        // Numeric hosts only, so no name lookup starts; the port is after the last colon.
        const QByteArrayList rows{"127.0.0.1:" + port, "127.0.0.1:x:" + port};
        for (const QByteArray& row : rows)
            servers.addRow(row, "Fuzz");
        buffer.ClearResultBuffer();
        ResultListModel list;
        if (smallCaps) {
            list.maxRows = 1 + (b & 0x0f);
            list.maxTextBytes = 64 + qsizetype(b >> 4) * 512;
        }
        MessageLog log;
        QObject::connect(&log, &MessageLog::lineAdded,
                         [&lines](const MessageLog::Line& line) { lines.append(line.text); });
        // Copies of what the server sent, for the rows to be checked against.
        QObject::connect(&client, &trw::NapsterSearchRespond, [&](const SearchRespond& r) {
            if (r.payloadSize > MaxResultPayload) {
                ++oversized;
                return;
            }
            sent.insert(resultKey(r.filename, r.tsize),
                        Sent{r.filename.toByteArray(), r.tsize.toByteArray(),
                             r.bitrate.toByteArray(), r.freq.toByteArray(), r.tlength.toByteArray(),
                             r.nick.toByteArray(), r.Tspeed.toByteArray(), r.payloadSize});
        });

        // A connect the walk started and whose socket is not connected yet.
        bool connectPending = false;
        QObject::connect(&client, &trw::NapsterConnecting, [&] { connectPending = true; });
        QObject::connect(&client, &trw::NapsterDisConnected, [&] { connectPending = false; });
        QObject::connect(client.tcp(), qOverload<>(&socks5::Connect),
                         [&] { connectPending = false; });
        const auto settle = [&] {
            // The driver's own continuations (the next server's connect after a failure),
            // then the connect itself.
            QCoreApplication::sendPostedEvents();
            const QDeadlineTimer deadline(2000);
            while (connectPending && !deadline.hasExpired())
                QCoreApplication::processEvents();
        };

        SearchDriver driver(&client, &servers, &buffer, &list, &log);
        driver.tickMs = 3600 * 1000; // no countdown ends a turn here
        driver.setGlobalIgnore("glob");
        driver.setFileSizeInByte(inBytes);
        bool started = false;
        if (wordlist) {
            driver.setWordList({"one -q", "two", "three -zz"});
            started = driver.go();
        } else {
            driver.setSearchText("song -q");
            started = driver.start();
        }
        check(started);
        settle();

        for (qsizetype at = 0; at < stream.size(); at += piece) {
            const QByteArray bytes = stream.mid(at, piece);
            Q_EMIT client.tcp()->DataArrival(bytes, qint32(bytes.size()));
            settle();
        }
        driver.stop(); // moves what is still buffered into the list

        // --- the list ---
        check(list.rowCount() <= list.maxRows);
        // The text may pass its cap by one row, and a row is made of one packet's fields.
        check(list.textBytes() < list.maxTextBytes + 4 * MaxResultPayload + 256);
        check(keyIndexMatchesRows(list));
        QSet<QByteArray> keys;
        for (int r = 0; r < list.rowCount(); ++r) {
            const QByteArray key = list.keyAt(r);
            check(!keys.contains(key));
            keys.insert(key);
            check(key.size() <= MaxResultPayload + 3);
            const Sent* from = nullptr;
            for (auto it = sent.constFind(key); it != sent.cend() && it.key() == key; ++it)
                if (madeFrom(list, r, it.value(), inBytes)) from = &it.value();
            check(from != nullptr);
            // The ignore words: "glob" always, "q" for the whole normal search.
            const QByteArray path = from->filename.toLower();
            check(!path.contains("glob"));
            if (!wordlist) check(!path.contains('q'));
            const QByteArray display = list.displayNameAt(r);
            check(!display.contains('\\'));
            check(display.startsWith('|') || !display.contains('|'));
            check(rows.contains(list.text(r, ResultListModel::OnServerColumn)));
            check(tsvLineHolds(list.tsvRow(r)));
        }
        check(sourcesAgree(list));

        // --- what the log says ---
        const qsizetype fullLines = lines.count(
            "<STAT>The result list is full (" + QByteArray::number(list.maxRows) + " rows or " +
            (list.maxTextBytes % (1024 * 1024) != 0
                 ? QByteArray::number(list.maxTextBytes) + " bytes"
                 : QByteArray::number(list.maxTextBytes >> 20) + " MiB") +
            " of text): further results are not taken.");
        check(fullLines == (list.isFull() ? 1 : 0));
        check(droppedCount(lines) <= oversized);

        // --- sorting and clearing ---
        list.sortColumnClicked(c & 7);
        if (c & 8) list.sortColumnClicked(c & 7);
        check(keyIndexMatchesRows(list));
        QSet<QByteArray> sortedKeys;
        for (int r = 0; r < list.rowCount(); ++r)
            sortedKeys.insert(list.keyAt(r));
        check(sortedKeys == keys);
        // The advanced clear first, on some inputs: rows of an even-length text go.
        if (c & 0x20) {
            const int before = list.rowCount();
            const int removed = list.clearRowsWhere(
                c & 7, [](QByteArrayView text) { return text.size() % 2 == 0; });
            check(removed >= 0 && list.rowCount() == before - removed);
            check(keyIndexMatchesRows(list));
            check(sourcesAgree(list));
        }
        while (list.rowCount() > 0) {
            check(list.clearRow((c & 0x10) ? 0 : list.rowCount() - 1));
            if (list.rowCount() <= 64) check(sourcesAgree(list));
        }
        check(list.textBytes() == 0 && !list.isFull());
    }
    // The connector lets go of its sockets with deleteLater; no event loop runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The listener's side of every connection goes as well, taken or still queued.
    while (listener.hasPendingConnections() || listener.waitForNewConnection(0))
        delete listener.nextPendingConnection();
    return 0;
}
