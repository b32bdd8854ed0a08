// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary peer streams to the engine's peer exchange, both directions, fresh and
// resumed, cut into arrivals of varying size, and checks what the exchange promises
// about the local file: the bytes before a resume's offset never change, nothing is
// written past the size the exchange works with, and a peer whose bytes fail the check
// of another source's file (the overlap check) writes nothing at all.
#include "download/transfer/peertransfer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

QByteArray localBytes(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char('a' + i % 23);
    return b;
}

// Runs the zero-length pauses of the exchange; bounded, so a stuck state ends the input.
template <typename Done> void settle(Done&& done)
{
    for (int i = 0; i < 50 && !done(); ++i)
        QCoreApplication::processEvents();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_peerexchange";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir* dir = [] {
        auto* created = new QTemporaryDir;
        if (!created->isValid()) std::abort();
        return created;
    }();
    if (size < 3) return 0;

    // Byte 0: direction, resume, arrival size; byte 1: the expected size; byte 2: the
    // resume offset, its top bit an overlap check of 1 to 61 bytes instead of the ten-byte
    // one. The rest is what the peer sends after the greeting.
    const uint8_t control = data[0];
    const bool incoming = control & 0x01;
    const bool resume = control & 0x02;
    const qsizetype piece = 1 + (control >> 2) * 13;
    const qint64 expected = 1 + qint64(data[1]) * 37;
    const qint64 resumebyte = resume ? qint64(data[2]) * 7 % expected : -1;
    const QByteArray stream(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));

    const QString path = dir->filePath(QStringLiteral("local.bin"));
    QFile::remove(path);
    const bool overlap = resume && (data[2] & 0x80);
    const qsizetype checked = overlap ? 1 + data[2] % 61 : 10;
    const QByteArray before = resume ? localBytes(resumebyte + checked) : QByteArray();
    if (resume) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(before) != before.size()) std::abort();
    }

    PeerTransfer::Setup setup;
    setup.direction =
        incoming ? PeerTransfer::Direction::Incoming : PeerTransfer::Direction::Outgoing;
    setup.localPath = path;
    setup.remotePath = "C:\\MP3\\Song.mp3";
    setup.expectedSize = QByteArray::number(expected);
    setup.peerNick = "sharer";
    setup.ownNick = "me";
    setup.resumebyte = resumebyte;
    if (resume) setup.last10bytes = before.right(checked);
    setup.overlapCheck = overlap;

    {
        PeerTransfer t(setup);
        t.requestPause = 0ms;
        t.acceptPause = 0ms;
        if (incoming) {
            t.accepted();
            settle([&] { return t.state() != PeerTransfer::State::Accepting; });
        } else {
            t.connected();
            t.feed("1");
            settle([&] { return t.state() != PeerTransfer::State::Requesting; });
        }
        for (qsizetype at = 0; at < stream.size(); at += piece)
            t.feed(stream.mid(at, piece));

        // The outgoing reply may restate the size with as many digits; that is the bound.
        bool ok = false;
        const qint64 bound = qMax<qint64>(t.filesize().toLongLong(&ok), expected);
        const bool refused = t.differentFile();
        if (refused && !overlap) std::abort();
        t.closeFile();
        const qint64 limit = qMax<qint64>(ok ? bound : expected, before.size());
        QFile file(path);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly)) std::abort();
            const QByteArray after = file.readAll();
            if (after.size() > limit) std::abort();
            if (!after.startsWith(before)) std::abort();
            if (refused && after != before) std::abort();
        }
    }
    return 0;
}
