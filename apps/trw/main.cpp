#include "client/core/clientcore.h"
#include "client/settings/configstore.h"
#include "client/settings/configvalues.h"
#include "client/search/headlesssearch.h"
#include "client/ui/mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace {

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The headless search, help, version and every argument error must not need a display,
// so the kind of application is decided before Qt sees the arguments. Only --home and
// the window options QApplication takes for itself open the window.
bool wantsWindow(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break; // only positional arguments follow
        if (arg.size() < 2 || arg[0] != '-') continue;
        const bool longForm = arg[1] == '-';
        const std::string_view option = arg.substr(longForm ? 2 : 1);
        const std::string_view name = option.substr(0, option.find('='));
        const bool hasValue = name.size() != option.size();
        if (longForm && name == "home") {
            if (hasValue) continue;
            if (i + 1 == argc) return false; // the parser reports the missing folder
            ++i;
            continue;
        }
        if (isOneOf(name, {"platform", "platformpluginpath", "platformtheme", "plugin", "style",
                           "stylesheet", "display", "geometry", "qwindowgeometry", "qwindowtitle",
                           "qwindowicon"})) {
            if (!hasValue) ++i;
            continue;
        }
        if (isOneOf(name, {"reverse", "widgetcount"})) continue;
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
        QStringLiteral("Search method: normal, wordlist, wrapster or video (default normal, "
                       "wordlist when --wordlist is given)."),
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
    // Argument errors are usage errors like an unknown method; help, help-all and
    // version are left to process().
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\nTry --help for the options.\n",
                     parser.errorText().toLocal8Bit().constData());
        return HeadlessSearch::UsageError;
    }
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

    // A search text of several words needs quotes; taking only the first word would
    // quietly search for something else.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "Unexpected argument: %s\n",
                     parser.positionalArguments().constFirst().toLocal8Bit().constData());
        return HeadlessSearch::UsageError;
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
    // Queued: a walk whose every server fails at once ends inside start(), before exec()
    // runs, and an exit() asked for then would be lost.
    QObject::connect(
        &headless, &HeadlessSearch::finished, app.get(),
        [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    if (!headless.start(parser.value(search).toLatin1(), methodNumber, parser.value(wordlist)))
        return HeadlessSearch::NotStarted;
    return app->exec();
}
