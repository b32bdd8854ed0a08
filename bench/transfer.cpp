// SPDX-License-Identifier: GPL-3.0-or-later

// A large file from a local sharing peer over loopback through the real engine
// (`trwdownload --headless`, a separate process) into a file, against a plain
// socket-to-file copy of the same bytes from the same peer in the same run.
// Prints MB/s of both, their ratio and the engine's peak resident memory.
//
//   transfer [MiB]     (default 512)
#include "napserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

const QByteArray kNick = "sharer";
const QByteArray kRemote = "C:\\MP3\\bench.bin";
// The unit the peer writes in. Sizes here are whole MiB, so a file is a whole number of pieces:
// 512 MiB is 2048 of them.
constexpr qint64 kPiece = 256 * 1024;

// One piece of test data, which the peer sends again and again. The i / 251 term keeps the pattern
// from repeating every 256 bytes: byte 0 is 0, byte 256 is 1. The receiving side is checked by
// length, not by content.
QByteArray block()
{
    QByteArray b(kPiece, Qt::Uninitialized);
    for (qint64 i = 0; i < kPiece; ++i)
        b[i] = char((i * 31 + i / 251) & 0xff);
    return b;
}

// Serves the file in its own thread: "1", then after the request line the size
// digits and the data, written as fast as the socket takes them.
class FastPeer : public QObject
{
public:
    // Set together with the clock before the peer's thread starts, and only read from then on.
    qint64 size = 0;
    // Written in the peer's thread and read in the main thread, hence atomic. It holds the latest
    // request only, so each run must read it before the next one begins.
    std::atomic<qint64> requestAtNs{0};
    QElapsedTimer* clock = nullptr;
    QTcpServer* server = nullptr;

    // Has to run in the peer's thread, so that the server and its sockets belong to that thread's
    // event loop. With no port given the system picks a free one, which main asks for afterwards.
    void listen()
    {
        server = new QTcpServer(this);
        server->listen(QHostAddress::LocalHost);
        connect(server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server->nextPendingConnection())
                serve(s);
        });
    }

private:
    // Handles one connection. Its state lives on the heap because the handlers go on using it
    // after this function returns; the disconnected handler frees it.
    void serve(QTcpSocket* s)
    {
        auto* request = new QByteArray;
        // -1 while the request is awaited, then the number of file bytes handed to the socket.
        auto* sent = new qint64(-1);
        const QByteArray data = block();
        s->write("1");
        auto pump = [s, sent, data, this] {
            // Tops up the socket's queue while it is under 1 MiB, so it stays below 1.25 MiB and
            // the file is never held in memory whole. Each bytesWritten signal calls this again.
            while (*sent < size && s->bytesToWrite() < 4 * kPiece) {
                const qint64 n = std::min(kPiece, size - *sent);
                s->write(n == kPiece ? data : data.left(n));
                *sent += n;
            }
            // Closes only after the queue has drained. The close is what tells the baseline that
            // the file is complete.
            if (*sent >= size && s->bytesToWrite() == 0) s->disconnectFromHost();
        };
        // A request can arrive in parts, so it is collected until it has both quotes and ends in
        // 0. Only a transfer from the start is served, and input after that is ignored.
        connect(s, &QTcpSocket::readyRead, this, [s, request, sent, pump, this] {
            *request += s->readAll();
            // "GET" + nick "path" offset; the offset is the last field.
            if (*sent >= 0 || !request->startsWith("GET") || request->count('"') < 2 ||
                !request->endsWith('0'))
                return;
            // Both runs are timed from here, which leaves out process start, login and connecting.
            requestAtNs = clock->nsecsElapsed();
            *sent = 0;
            // No separator follows the digits, so the receiver has to know how many there are.
            s->write(QByteArray::number(size));
            pump();
        });
        // The greeting triggers this signal too; the test keeps data from going out before the
        // request.
        connect(s, &QTcpSocket::bytesWritten, this, [sent, pump] {
            if (*sent >= 0) pump();
        });
        connect(s, &QTcpSocket::disconnected, this, [s, request, sent] {
            delete request;
            delete sent;
            s->deleteLater();
        });
    }
};

// The engine's peak resident set (VmHWM) in KiB, 0 when unreadable.
qint64 peakRssKiB(qint64 pid)
{
    // The wanted line looks like "VmHWM: 12345 kB"; dropping the 6 characters of the tag and
    // cutting at the first space leaves 12345.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The baseline: speak the same exchange with no pauses and copy the socket into a file.
double baseline(FastPeer& peer, quint16 port, const QString& path, QElapsedTimer& clock,
                qint64 size)
{
    QFile file(path);
    // Unbuffered, so each block goes straight to the system without another copy in QFile.
    file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    QTcpSocket socket;
    QEventLoop loop;
    bool greeted = false;
    // Digits of the size still to be skipped. For 512 MiB that is 9 (536870912); if a read brings
    // only 4 of them, 5 are left for the next.
    qsizetype sizeDigits = QByteArray::number(size).size();
    qint64 written = 0;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        QByteArray bytes = socket.readAll();
        // The first byte to arrive is the greeting "1". The peer sends nothing more until it has
        // the request, so the request is written here, once.
        if (!greeted) {
            greeted = true;
            bytes.remove(0, 1);
            socket.write("GETme \"" + kRemote + "\" 0");
        }
        if (sizeDigits > 0) {
            const qsizetype n = std::min(sizeDigits, bytes.size());
            bytes.remove(0, n);
            sizeDigits -= n;
        }
        if (!bytes.isEmpty()) written += file.write(bytes);
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    const qint64 end = clock.nsecsElapsed();
    file.close();
    if (written != size)
        std::fprintf(stderr, "baseline wrote %lld of %lld bytes\n", qlonglong(written),
                     qlonglong(size));
    return double(end - peer.requestAtNs) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 512;
    // At least 1 MiB, also for 0 or for text that is no number.
    const qint64 size = std::max<qint64>(mib, 1) * 1024 * 1024;
    const QString engineBin = QStringLiteral(TRW_DOWNLOAD_PATH);

    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();

    QThread peerThread;
    FastPeer peer;
    peer.size = size;
    peer.clock = &clock;
    peer.moveToThread(&peerThread);
    peerThread.start();
    // Blocks until listen() has run in the peer's thread; the next line needs the server object it
    // creates.
    QMetaObject::invokeMethod(
        &peer, [&peer] { peer.listen(); }, Qt::BlockingQueuedConnection);
    const quint16 peerPort = peer.server->serverPort();

    // The baseline runs before and after the engine and its better run counts, so
    // neither side profits from the page cache or writeback state alone.
    const QString basePath = dir.filePath(QStringLiteral("baseline.bin"));
    double baseSeconds = baseline(peer, peerPort, basePath, clock, size);
    QFile::remove(basePath);

    NapServer server;
    NapServer::SharedFile f;
    f.nick = kNick;
    f.path = kRemote;
    f.size = size;
    // Points the engine at the same peer the baseline reads from, so both get their bytes from one
    // source.
    f.dataPort = peerPort;
    server.files << f;
    server.listen();

    const QString home = dir.filePath(QStringLiteral("home"));
    const QString save = dir.filePath(QStringLiteral("save"));
    QDir().mkpath(home);
    QDir().mkpath(save);
    {
        // The block closes both files, and so writes them out, before the engine starts and reads
        // them.
        QFile ini(QDir(home).filePath(QStringLiteral("TRW.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[CFG]\r\ntname=me\r\ntpass=pw\r\nuseproxy=1\r\nsavepath=" + save.toLocal8Bit() +
                  "\r\n");
        QFile info(dir.filePath(QStringLiteral("bench.TRW")));
        info.open(QIODevice::WriteOnly);
        info.write("[TRW Download]\r\nfilename=\"" + kRemote + "\" " + QByteArray::number(size) +
                   "\r\nuser=" + kNick +
                   "\r\nserver=127.0.0.1:" + QByteArray::number(server.port()) + "\r\n");
    }
    QProcess engine;
    engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Keeps the engine's output out of the figures printed below; its errors still come through.
    engine.setStandardOutputFile(QProcess::nullDevice());
    qint64 peakKiB = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // Sampled while the engine runs, because its /proc entry goes away with it. The value read
        // is already a peak, so 20 ms between samples can only miss growth just before the exit.
        if (engine.processId() > 0) peakKiB = std::max(peakKiB, peakRssKiB(engine.processId()));
    });
    QEventLoop loop;
    QObject::connect(&engine, &QProcess::finished, &loop, &QEventLoop::quit);
    engine.start(engineBin, {QStringLiteral("--home"), home, QStringLiteral("--time-scale"),
                             QStringLiteral("0"), QStringLiteral("--headless"),
                             dir.filePath(QStringLiteral("bench.TRW"))});
    sampler.start(20);
    loop.exec();
    // Taken after the process has finished, so the engine's time includes its closing work and
    // exit, whereas the baseline's ends at the disconnect.
    const qint64 end = clock.nsecsElapsed();
    sampler.stop();
    const double engineSeconds = double(end - peer.requestAtNs) / 1e9;
    // The name is the last part of the remote path, in the savepath set above. A missing file
    // gives 0 and fails the check at the end.
    const qint64 got = QFileInfo(QDir(save).filePath(QStringLiteral("bench.bin"))).size();
    QFile::remove(QDir(save).filePath(QStringLiteral("bench.bin")));
    baseSeconds = std::min(baseSeconds, baseline(peer, peerPort, basePath, clock, size));
    QFile::remove(basePath);

    // The thread must have ended before the peer, declared after it, is destroyed on return.
    peerThread.quit();
    peerThread.wait();

    // Speeds are in decimal megabytes: 512 MiB are 536.9 MB, so half a second gives about 1074
    // MB/s.
    const double mb = double(size) / 1e6;
    std::printf("transfer of %lld MiB over loopback\n", qlonglong(mib));
    std::printf("  baseline socket-to-file: %8.1f MB/s\n", mb / baseSeconds);
    std::printf("  engine (trwdownload):    %8.1f MB/s\n", mb / engineSeconds);
    // The sizes are equal, so the ratio of speeds is the inverse ratio of times: 0.4 s against 0.5
    // s for the engine gives 0.80.
    std::printf("  ratio engine/baseline:   %8.2f (expected >= 0.8)\n",
                baseSeconds / engineSeconds);
    std::printf("  engine peak RSS:         %8.1f MiB (expected < 64)\n", double(peakKiB) / 1024);
    // Only a bad exit code or a wrong length fails the run; the expected ratio and memory are
    // printed but not enforced.
    if (engine.exitCode() != 0 || got != size) {
        std::printf("  engine FAILED: exit %d, %lld of %lld bytes\n", engine.exitCode(),
                    qlonglong(got), qlonglong(size));
        return 1;
    }
    return 0;
}
