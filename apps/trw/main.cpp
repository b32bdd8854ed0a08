#include "clientcore.h"
#include "configstore.h"
#include "configvalues.h"
#include "headlesssearch.h"
#include "mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The headless search must not need a display, so the kind of application is decided
// before Qt sees the arguments.
bool wantsWindow(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--search") || !std::strcmp(a, "--wordlist") ||
            !std::strcmp(a, "--method") || !std::strcmp(a, "--help") || !std::strcmp(a, "-h") ||
            !std::strcmp(a, "--version") || !std::strcmp(a, "-v") ||
            !std::strncmp(a, "--search=", 9) || !std::strncmp(a, "--method=", 9) ||
            !std::strncmp(a, "--wordlist=", 11))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool window = wantsWindow(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (window)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trawler"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1 build %2 %3")
                                                .arg(QLatin1String(kBuildVersion),
                                                     QLatin1String(kBuildType),
                                                     QLatin1String(kBuildNumber)));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Trawler searches a whole list of Napster-protocol (OpenNap) servers and merges\n"
        "every answer into one result list. Without options it opens the main window."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption search(QStringLiteral("search"),
                                    QStringLiteral("Search every server of the saved list for "
                                                   "TEXT without windows; rows go to stdout, "
                                                   "log lines to stderr."),
                                    QStringLiteral("TEXT"));
    const QCommandLineOption method(
        QStringLiteral("method"),
        QStringLiteral("Search method: normal, wordlist, wrapster or video (default normal)."),
        QStringLiteral("METHOD"), QStringLiteral("normal"));
    const QCommandLineOption wordlist(QStringLiteral("wordlist"),
                                      QStringLiteral("Word list (.twl) for the wordlist method."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Data folder with TRW.ini and servers.ini "
                                                 "(default $TRW_HOME, else the user's "
                                                 "configuration folder)."),
                                  QStringLiteral("DIR"));
    parser.addOptions({search, method, wordlist, home});
    parser.process(*app);

    if (parser.isSet(home)) qputenv("TRW_HOME", QFile::encodeName(parser.value(home)));
    QString dirError;
    const QString appdir = ResolveAppDir(&dirError);
    if (!dirError.isEmpty()) std::fprintf(stderr, "%s\n", dirError.toLocal8Bit().constData());

    ClientCore core(appdir);
    if (window) {
        MainWindow mainWindow(core);
        mainWindow.show();
        return app->exec();
    }

    int methodNumber = HeadlessSearch::methodFromName(parser.value(method));
    if (parser.isSet(wordlist) && !parser.isSet(method)) methodNumber = 1;
    if (methodNumber < 0) {
        std::fprintf(stderr, "Unknown search method: %s\n",
                     parser.value(method).toLocal8Bit().constData());
        return HeadlessSearch::UsageError;
    }
    if (!parser.isSet(search) && methodNumber != 1) {
        std::fprintf(stderr, "--search TEXT is missing.\n");
        return HeadlessSearch::UsageError;
    }
    HeadlessSearch headless(core, stdout, stderr);
    QObject::connect(&headless, &HeadlessSearch::finished, app.get(),
                     [](int code) { QCoreApplication::exit(code); });
    if (!headless.start(parser.value(search).toLatin1(), methodNumber, parser.value(wordlist)))
        return HeadlessSearch::NotStarted;
    return app->exec();
}
