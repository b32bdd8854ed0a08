// SPDX-License-Identifier: GPL-3.0-or-later

// napsim: the scriptable Napster-protocol server as a program of its own, for the demo
// and for tests that run the client as a separate process.
//
//   napsim [--port N] [--config FILE] [--port-file FILE] [--exit-on-stdin-close]
//          [--serve-files]
//
// --serve-files starts a sharing peer behind every announced file (pattern bytes of
// its size), so downloads work: a file with a data port gets a listening peer whose own
// port replaces it; a firewalled file (port 0) connects to the downloader on request.
//
// Prints "napsim listening on 127.0.0.1:PORT" once listening, logs every received packet
// to stderr and runs until SIGTERM or SIGINT (exit status 0). Exit status 2 means bad
// arguments or a bad configuration, 1 that it could not listen or write the port file.

#include "demosharers.h"
#include "napserver.h"
#include "napsimconfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

bool installSignalHandlers()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGINT, &action, nullptr) == 0;
}

void printErr(const QString& text)
{
    std::fprintf(stderr, "napsim: %s\n", text.toLocal8Bit().constData());
}

// One log line per packet: control bytes escaped so that a payload never breaks the line.
QByteArray printable(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = quint8(c);
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out;
}

// "nick password port ..." -> "nick *** port ...": the log must never show a password.
QByteArray maskedLogin(const QByteArray& payload)
{
    const qsizetype first = payload.indexOf(' ');
    if (first < 0) return payload;
    const qsizetype second = payload.indexOf(' ', first + 1);
    return payload.left(first + 1) + "***" + (second < 0 ? QByteArray() : payload.mid(second));
}

bool writePortFile(const QString& path, quint16 port)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QByteArray::number(port) + '\n');
    return file.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("napsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Scriptable Napster-protocol test server"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (0 = any free one)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption configOption(
        QStringLiteral("config"), QStringLiteral("Configuration file."), QStringLiteral("FILE"));
    const QCommandLineOption portFileOption(QStringLiteral("port-file"),
                                            QStringLiteral("Write the port number here."),
                                            QStringLiteral("FILE"));
    const QCommandLineOption stdinOption(QStringLiteral("exit-on-stdin-close"),
                                         QStringLiteral("Exit when standard input closes."));
    const QCommandLineOption serveOption(
        QStringLiteral("serve-files"),
        QStringLiteral("Start a sharing peer behind every announced file."));
    parser.addOptions({portOption, configOption, portFileOption, stdinOption, serveOption});
    if (!parser.parse(QCoreApplication::arguments())) {
        printErr(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        printErr(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
        return 2;
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        printErr(QStringLiteral("bad port %1").arg(parser.value(portOption)));
        return 2;
    }

    NapServer server;
    if (parser.isSet(configOption)) {
        const QString path = parser.value(configOption);
        NapsimConfigError error;
        if (!NapsimConfig::load(path, server, &error)) {
            printErr(error.line > 0 ? path + u' ' + error.toString() : error.toString());
            return 2;
        }
    }

    DemoSharers sharers(server);
    if (parser.isSet(serveOption)) {
        QString error;
        if (!sharers.start(&error)) {
            printErr(error);
            return 1;
        }
    }

    if (!installSignalHandlers()) {
        printErr(QStringLiteral("cannot install the signal handlers"));
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char drain[16];
        while (::read(signalPipe[0], drain, sizeof drain) > 0) {
        }
        QCoreApplication::quit();
    });

    std::unique_ptr<QSocketNotifier> stdinNotifier;
    if (parser.isSet(stdinOption)) {
        stdinNotifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(stdinNotifier.get(), &QSocketNotifier::activated, &app, [&] {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                stdinNotifier->setEnabled(false);
                QCoreApplication::quit();
            }
        });
    }

    QObject::connect(&server, &NapServer::clientConnected, &app,
                     [](int c) { std::fprintf(stderr, "conn %d connected\n", c); });
    QObject::connect(&server, &NapServer::clientDisconnected, &app,
                     [](int c) { std::fprintf(stderr, "conn %d closed\n", c); });
    QObject::connect(
        &server, &NapServer::packetReceived, &app, [](int c, int type, const QByteArray& payload) {
            const QByteArray shown = type == 2 ? maskedLogin(payload) : payload;
            std::fprintf(stderr, "conn %d type %d %s\n", c, type, printable(shown).constData());
        });

    if (!server.listen(quint16(port))) {
        printErr(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
        return 1;
    }
    if (parser.isSet(portFileOption) &&
        !writePortFile(parser.value(portFileOption), server.port())) {
        printErr(QStringLiteral("cannot write %1").arg(parser.value(portFileOption)));
        return 1;
    }
    std::printf("napsim listening on 127.0.0.1:%u\n", unsigned(server.port()));
    std::fflush(stdout);

    return QCoreApplication::exec();
}
