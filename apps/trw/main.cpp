// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/headless/headlessbrowse.h"
#include "client/headless/headlesshuntcommands.h"
#include "client/headless/headlesshunts.h"
#include "client/headless/headlessqueue.h"
#include "client/headless/headlesssearch.h"
#include "client/headless/headlesswhois.h"
#include "client/hunts/hunt.h"
#include "client/queue/downloadhandoff.h"
#include "client/queue/downloadqueue.h"
#include "client/search/wordlist.h"
#include "client/settings/configstore.h"
#include "client/settings/configvalues.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/mainwindow.h"
#include "client/users/filebrowser.h"
#include "client/users/usersession.h"
#include "client/users/whoisquery.h"
#include "common/nickrule.h"
#include "common/settingskeys.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace {

// Starts the search client in one of several forms: the main window, a run of the download queue,
// a browse or whois exchange, a hunt command or a single search. The raw arguments decide the kind
// of Qt application; then the parser checks them, the data folder is resolved and a TrawlerApp is
// built on it, whose core and queue the forms share. The forms are tested in a fixed order and
// each branch returns, so a later check can count on the earlier form options being unset.
// Windowless forms that need an event loop get their exit status through a queued finished signal;
// the others return it directly.
bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The headless search, help, version and every argument error must not need a display,
// so the kind of application is decided before Qt sees the arguments. Only --home and
// the window options QApplication takes for itself open the window.
bool wantsWindow(int argc, char** argv)
{
    // Starts at 1 because argv[0] is the program itself. The scan ends at the first option that
    // belongs to a windowless form, wherever it stands: `--home DIR --search TEXT` skips the first
    // two arguments and stops at --search.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break; // only positional arguments follow
        // A positional argument or a lone "-" does not decide the form. The length test also
        // guards the look at arg[1] below.
        if (arg.size() < 2 || arg[0] != '-') continue;
        const bool longForm = arg[1] == '-';
        const std::string_view option = arg.substr(longForm ? 2 : 1);
        // For "--home=/data", option is "home=/data" and name is "home"; the lengths 10 and 4
        // differ, so hasValue is true. Without a "=", find() gives npos, substr() keeps the whole
        // text and hasValue is false.
        const std::string_view name = option.substr(0, option.find('='));
        const bool hasValue = name.size() != option.size();
        // Only the form with two dashes counts as the data folder option; "-home" drops through to
        // the final return false.
        if (longForm && name == "home") {
            if (hasValue) continue;
            if (i + 1 == argc) return false; // the parser reports the missing folder
            // Steps over the folder, so that a name starting with a dash is not taken for an
            // option.
            ++i;
            continue;
        }
        // These are accepted with one dash or two. When the value is a separate argument it is
        // skipped as well; if it is missing, i moves past argc and the loop simply ends.
        if (isOneOf(name, {"platform", "platformpluginpath", "platformtheme", "plugin", "style",
                           "stylesheet", "display", "geometry", "qwindowgeometry", "qwindowtitle",
                           "qwindowicon"})) {
            if (!hasValue) ++i;
            continue;
        }
        // These two are plain switches, so the next argument is examined in its own right.
        if (isOneOf(name, {"reverse", "widgetcount"})) continue;
        // Help, version, the windowless forms and unknown options all end here, which keeps them
        // on the application type that needs no display.
        return false;
    }
    return true;
}

// Returns the status as well as printing, so that a check can be written as one return statement.
// The message is printed as bytes, which is why callers convert text from the command line with
// toLocal8Bit() first.
int usageError(const QByteArray& message)
{
    std::fprintf(stderr, "%s\nTry --help for the options.\n", message.constData());
    return HeadlessSearch::UsageError;
}

// `--browse NICK` or `--whois NICK` against `--server HOST:PORT` by the application's
// `query`, with the account of TRW.ini. Returns the exit status.
template <class Runner, class Query>
int runUserExchange(QCoreApplication& app, ClientCore& core, std::unique_ptr<Query> query,
                    int timeoutSeconds)
{
    // The configuration has to be loaded before the account name is checked and before the session
    // settings are taken from it below.
    core.load();
    // Both forms log in with the search account; one the login line cannot carry ends
    // the run before any server is contacted.
    if (const QByteArray refusal = NickRefusal(core.config().tname, "search"); !refusal.isEmpty()) {
        std::fprintf(stderr, "%s\n", refusal.constData());
        // Status 1 and not the usage status: the refused name comes from the stored configuration,
        // not from the command line.
        return 1;
    }
    // The runner takes over the query and lives on this stack frame until exec() returns. Of the
    // Runner type the template needs this constructor, a timeout, a finished signal carrying an
    // int, and start(), which is what lets browse and whois share the function.
    Runner runner(std::move(query), stdout, stderr);
    runner.timeout = std::chrono::seconds(timeoutSeconds);
    // The queued call is delivered by the event loop, so a runner that finishes while start() is
    // still running also ends the program with its code.
    QObject::connect(
        &runner, &Runner::finished, &app, [](int code) { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
    runner.start(UserSessionSettings::fromConfig(core.config()));
    return app.exec();
}

} // namespace

// The first form that matches wins, in this order: --engine-path, the window, --run-queue,
// --browse or --whois, the hunt options, and last the plain search. With both --engine-path and
// --search, for example, the path is printed and no search runs. A new form has to be placed with
// the checks above and below it in mind.
int main(int argc, char** argv)
{
    // Must see the arguments before the application object exists, because QApplication removes
    // the options it takes for itself from argv.
    const bool window = wantsWindow(argc, argv);
    // Declared ahead of the other Qt objects in main and therefore destroyed after them; the
    // window and the runners need a living application object.
    std::unique_ptr<QCoreApplication> app;
    if (window) {
        app = std::make_unique<QApplication>(argc, argv);
        // Lets the desktop match the window to the installed menu entry and its icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("org.trawler.Trawler"));
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Name and version are set before process(), which prints both for --version.
    QCoreApplication::setApplicationName(QStringLiteral("trawler"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1 build %2 %3")
                                                .arg(QLatin1String(kBuildVersion),
                                                     QLatin1String(kBuildType),
                                                     QLatin1String(kBuildNumber)));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Trawler searches a whole list of Napster-protocol (OpenNap) servers and merges\n"
        "every answer into one result list. Without options it opens the main window.\n"
        "Exit status: 0 done; 1 when --search found no server that answered or could\n"
        "not start, --browse or --whois failed, --run-queue left an entry not completed\n"
        "or a walk of --hunts did not complete; 2 for a usage error."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption search(QStringLiteral("search"),
                                    QStringLiteral("Search every server of the saved list for "
                                                   "TEXT without windows; rows go to stdout, "
                                                   "log lines to stderr."),
                                    QStringLiteral("TEXT"));
    // With this default, value(method) gives "normal" when the option is left out, while
    // isSet(method) stays false. The code that lets --wordlist choose the method depends on that
    // difference.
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
    const QCommandLineOption browse(QStringLiteral("browse"),
                                    QStringLiteral("List the files NICK shares on --server "
                                                   "without windows; rows go to stdout, status "
                                                   "lines to stderr."),
                                    QStringLiteral("NICK"));
    const QCommandLineOption whois(QStringLiteral("whois"),
                                   QStringLiteral("Show the whois record and ping of NICK on "
                                                  "--server without windows."),
                                   QStringLiteral("NICK"));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("The server for --browse and --whois."),
                                    QStringLiteral("HOST:PORT"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Give up --browse or --whois after this many "
                                                    "seconds without an answer (default 60)."),
                                     QStringLiteral("SECONDS"), QStringLiteral("60"));
    const QCommandLineOption parallel(
        QStringLiteral("parallel"),
        QStringLiteral("Search K servers at once, 1 to 32 (default: \"Servers at once\" of "
                       "TRW.ini)."),
        QStringLiteral("K"));
    const QCommandLineOption enginePath(
        QStringLiteral("engine-path"),
        QStringLiteral("Print the download engine that downloads start (the trwdownload "
                       "beside trw, else the first on PATH) and exit; exit status 1 when "
                       "it does not exist."));
    const QCommandLineOption runQueue(
        QStringLiteral("run-queue"),
        QStringLiteral("Run the download manager's queue of category CATEGORY (every category "
                       "when none is named) to its end without windows; one line per entry "
                       "on stdout at the end, log lines on stderr."));
    const QCommandLineOption retryScale(
        QStringLiteral("retry-scale"),
        QStringLiteral("With --run-queue: multiply the waits before retries (2, 4, 8, 16 and 32 "
                       "minutes) by F (tests; default 1)."),
        QStringLiteral("F"));
    const QCommandLineOption timeScale(
        QStringLiteral("time-scale"),
        QStringLiteral("With --run-queue: passed on to the download engines, which multiply "
                       "their pauses by F (tests; default 1)."),
        QStringLiteral("F"));
    const QCommandLineOption huntAdd(
        QStringLiteral("hunt-add"),
        QStringLiteral("Add the hunt NAME: a search for TEXT that is repeated every --every "
                       "minutes (default 60, at least 10), with the Advance Options of TRW.ini "
                       "and --method and --wordlist; --category puts its new files into that "
                       "download-manager category."),
        QStringLiteral("NAME"));
    const QCommandLineOption huntRemove(QStringLiteral("hunt-remove"),
                                        QStringLiteral("Remove the hunt NAME."),
                                        QStringLiteral("NAME"));
    const QCommandLineOption hunts(
        QStringLiteral("hunts"),
        QStringLiteral("Run every hunt that is on once now, due or not; only the files no "
                       "run reported before go to stdout, the hunt's name first."));
    const QCommandLineOption huntList(QStringLiteral("hunt-list"),
                                      QStringLiteral("Print the hunts, tab-separated."));
    const QCommandLineOption every(QStringLiteral("every"),
                                   QStringLiteral("The interval of --hunt-add in minutes."),
                                   QStringLiteral("MINUTES"));
    const QCommandLineOption category(
        QStringLiteral("category"), QStringLiteral("The download-manager category of --hunt-add."),
        QStringLiteral("NAME"));
    // An option has to be in this list to be recognised; parse() reports one that is left out as
    // unknown.
    parser.addOptions({search, method, wordlist, parallel, home, browse, whois, server, timeout,
                       enginePath, runQueue, retryScale, timeScale, huntAdd, huntRemove, hunts,
                       huntList, every, category});
    // Argument errors are usage errors like an unknown method; help, help-all and
    // version are left to process().
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\nTry --help for the options.\n",
                     parser.errorText().toLocal8Bit().constData());
        return HeadlessSearch::UsageError;
    }
    // For the help and version options process() prints and exits by itself, so the code below
    // runs only for a real form.
    parser.process(*app);

    if (parser.isSet(enginePath)) {
        // This form needs no data folder and ends before one is resolved. The path is printed even
        // when nothing is there; only the status tells the cases apart, 0 for an existing file and
        // 1 for a missing path or a folder.
        const QString engine =
            DownloadHandoff::locateEngine(QCoreApplication::applicationDirPath());
        std::printf("%s\n", QFile::encodeName(engine).constData());
        return QFileInfo(engine).isFile() ? 0 : 1;
    }

    // The option reaches ResolveAppDir() through the environment, since that call takes no folder,
    // so it has to be set first. It replaces a TRW_HOME inherited from the shell.
    if (parser.isSet(home)) qputenv("TRW_HOME", QFile::encodeName(parser.value(home)));
    QString dirError;
    const QString appdir = ResolveAppDir(&dirError);
    // The message does not end the run: the folder that ResolveAppDir() returned is used all the
    // same.
    if (!dirError.isEmpty()) std::fprintf(stderr, "%s\n", dirError.toLocal8Bit().constData());

    // Every form runs on the one application object; the windowless ones on its core.
    TrawlerApp trawler(appdir);
    // A reference into trawler, which is declared before the runners below and so outlives them.
    ClientCore& core = trawler.core();
    if (window) {
        // Before the window: a signal while it is being built waits in the pipe.
        trawler.catchQuitSignals();
        // The window belongs to this block and is destroyed when the block returns, ahead of the
        // trawler and app objects it was built on.
        const std::unique_ptr<MainWindow> mainWindow = buildMainWindow(trawler);
        mainWindow->show();
        return app->exec();
    }

    if (parser.isSet(runQueue)) {
        if (parser.isSet(search) || parser.isSet(parallel) || parser.isSet(browse) ||
            parser.isSet(whois) || parser.isSet(server) || parser.isSet(timeout))
            return usageError("--run-queue goes with --retry-scale and --time-scale only.");
        // --run-queue takes no value of its own, so the category arrives as a positional argument.
        // `--run-queue mp3` gives a list with one entry; a second entry is refused by name.
        const QStringList rest = parser.positionalArguments();
        if (rest.size() > 1) return usageError("Unexpected argument: " + rest.at(1).toLocal8Bit());
        const auto factor = [&parser](const QCommandLineOption& option, double* value) {
            if (!parser.isSet(option)) return true;
            bool ok = false;
            *value = parser.value(option).toDouble(&ok);
            return ok && *value >= 0.0 && *value <= 1000.0;
        };
        double retries = 1.0;
        double pauses = 1.0;
        if (!factor(retryScale, &retries))
            return usageError("Bad --retry-scale: a factor from 0 to 1000 expected.");
        if (!factor(timeScale, &pauses))
            return usageError("Bad --time-scale: a factor from 0 to 1000 expected.");
        HeadlessQueue headless(core, trawler.queue(), trawler.runner(), stdout, stderr);
        headless.retryScale = retries;
        // The text goes to the engines as it was typed; the number in pauses served only for the
        // check. Without the option nothing is added to their command line.
        if (parser.isSet(timeScale))
            headless.engineOptions << QStringLiteral("--time-scale") << parser.value(timeScale);
        QObject::connect(
            &headless, &HeadlessQueue::finished, app.get(),
            [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
        // An empty category stands for the whole queue. When start() returns false the run ends
        // here, before the event loop is entered.
        if (!headless.start(rest.isEmpty() ? QByteArray() : rest.constFirst().toLocal8Bit()))
            return HeadlessQueue::UsageError;
        return app->exec();
    }
    // Reached only without --run-queue, whose branch returns on every path, so a scale given here
    // would have nothing to act on.
    if (parser.isSet(retryScale) || parser.isSet(timeScale))
        return usageError("--retry-scale and --time-scale go with --run-queue.");

    if (parser.isSet(browse) || parser.isSet(whois)) {
        if (parser.isSet(browse) && parser.isSet(whois))
            return usageError("--browse and --whois cannot be used together.");
        if (parser.isSet(search) || parser.isSet(parallel))
            return usageError("--search and --parallel cannot be used with --browse or --whois.");
        if (!parser.positionalArguments().isEmpty())
            return usageError("Unexpected argument: " +
                              parser.positionalArguments().constFirst().toLocal8Bit());
        if (!parser.isSet(server)) return usageError("--server HOST:PORT is missing.");
        const QByteArray serverRow = parser.value(server).toLatin1();
        // The colon is tested separately so that the port has to be written out, whatever
        // ServerAddress makes of a bare host name.
        if (!serverRow.contains(':') || !ServerAddress::fromRow(serverRow).isUsable())
            return usageError("Malformed --server " + parser.value(server).toLocal8Bit() +
                              ": HOST:PORT with a port from 1 to 65535 expected.");
        bool timeoutOk = false;
        // toInt() clears timeoutOk for text such as "5m" and for numbers too large for an int. The
        // upper bound is one day, 24 * 60 * 60 = 86400 seconds. The default of "60" goes through
        // the same check.
        const int seconds = parser.value(timeout).toInt(&timeoutOk);
        if (!timeoutOk || seconds < 1 || seconds > 86400)
            return usageError("Bad --timeout " + parser.value(timeout).toLocal8Bit() +
                              ": a number of seconds from 1 to 86400 expected.");
        // Exactly one of the two options is set by now. Trimming comes before the test, so " bob "
        // is accepted as "bob", while "two words" is refused for the blank inside it.
        const QByteArray nick = (parser.isSet(browse) ? parser.value(browse) : parser.value(whois))
                                    .toLatin1()
                                    .trimmed();
        if (nick.isEmpty() || nick.contains(' '))
            return usageError("A nick without blanks is needed.");
        // Only the runner type is named here; Query is deduced from the pointer that each trawler
        // call returns.
        return parser.isSet(browse)
                   ? runUserExchange<HeadlessBrowse>(*app, core,
                                                     trawler.browseQuery(nick, serverRow), seconds)
                   : runUserExchange<HeadlessWhois>(*app, core, trawler.whoisQuery(nick, serverRow),
                                                    seconds);
    }
    // isSet() is false while the timeout merely has its default, so this refuses only a --timeout
    // that was really typed.
    if (parser.isSet(server) || parser.isSet(timeout))
        return usageError("--server and --timeout go with --browse or --whois.");

    // Counts the hunt options given: 0 leads on to the plain search, 1 is a valid command, and
    // `--hunts --hunt-list` gives 2 and is refused.
    const int huntForms = int(parser.isSet(huntAdd)) + int(parser.isSet(huntRemove)) +
                          int(parser.isSet(hunts)) + int(parser.isSet(huntList));
    if (huntForms > 1)
        return usageError("--hunt-add, --hunt-remove, --hunts and --hunt-list go one at a time.");
    if (huntForms == 1 && (parser.isSet(search) || parser.isSet(parallel)))
        return usageError("--search and --parallel cannot be used with the hunt options.");
    // This also covers runs without any hunt option: `--search TEXT --every 30` ends here instead
    // of dropping the interval silently.
    if (!parser.isSet(huntAdd) && (parser.isSet(every) || parser.isSet(category)))
        return usageError("--every and --category go with --hunt-add.");
    if (huntForms == 1 && !parser.isSet(huntAdd) &&
        (parser.isSet(method) || parser.isSet(wordlist) || !parser.positionalArguments().isEmpty()))
        return usageError("Only --hunt-add takes a search.");
    // Removing and listing work from the data folder alone and return their status directly,
    // without loading the configuration or entering an event loop.
    if (parser.isSet(huntRemove))
        return HeadlessHuntCommands::remove(appdir, parser.value(huntRemove).toUtf8(), stderr);
    if (parser.isSet(huntList)) return HeadlessHuntCommands::list(appdir, stdout, stderr);
    if (parser.isSet(hunts)) {
        HeadlessHunts runner(core, trawler.queue(), stdout, stderr);
        QObject::connect(
            &runner, &HeadlessHunts::finished, app.get(),
            [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
        // When start() returns false the event loop is not entered, and the status is returned
        // from here.
        if (!runner.start()) return HeadlessSearch::NotStarted;
        return app->exec();
    }
    if (parser.isSet(huntAdd)) {
        // The hunt is filled and checked step by step. Each usage error returns before the add()
        // call at the end of this block, so only a fully checked hunt is handed over.
        Hunt hunt;
        hunt.name = parser.value(huntAdd).toUtf8();
        if (const QByteArray problem = Hunt::nameProblem(hunt.name); !problem.isEmpty())
            return usageError(problem);
        const QStringList texts = parser.positionalArguments();
        if (texts.size() > 1)
            return usageError("One search text, in quotes: unexpected " +
                              texts.at(1).toLocal8Bit());
        // A missing text is not refused here; it stays empty and hunt.problem() judges it together
        // with the other fields.
        hunt.text = texts.isEmpty() ? QByteArray() : texts.first().toLatin1();
        hunt.method = HeadlessSearch::methodFromName(parser.value(method));
        // Method 1 is the word list. A --method that was typed wins over this rule: `--method
        // normal --wordlist FILE` keeps normal.
        if (parser.isSet(wordlist) && !parser.isSet(method)) hunt.method = 1;
        if (hunt.method < 0)
            return usageError("Unknown search method: " + parser.value(method).toLocal8Bit());
        if (parser.isSet(wordlist)) {
            // The hunt is run again later, perhaps from another working directory, so a relative
            // path is made absolute before it is kept.
            const QString path = QFileInfo(parser.value(wordlist)).absoluteFilePath();
            // The list is read only to learn whether it is valid; the hunt keeps its path, not its
            // words.
            if (readTwl(path).status != TwlReadResult::Ok)
                return usageError("Not a word list: " + parser.value(wordlist).toLocal8Bit());
            hunt.wordlist = QFile::encodeName(path);
        }
        // Without --every the interval that Hunt starts with stays in place. Both limits are
        // themselves allowed values.
        if (parser.isSet(every)) {
            bool ok = false;
            hunt.every = parser.value(every).toInt(&ok);
            if (!ok || hunt.every < Hunt::kMinEvery || hunt.every > Hunt::kMaxEvery)
                return usageError("Bad --every " + parser.value(every).toLocal8Bit() +
                                  ": a number of minutes from " +
                                  QByteArray::number(Hunt::kMinEvery) + " to " +
                                  QByteArray::number(Hunt::kMaxEvery) + " expected.");
        }
        // Without the option the category is empty, which is accepted; isSet() tells that apart
        // from an empty name typed on the command line, which is refused.
        hunt.category = parser.value(category).toLatin1();
        if (parser.isSet(category) &&
            (hunt.category.isEmpty() || !DownloadQueue::keepsCategoryName(hunt.category)))
            return usageError("Bad --category: the download manager cannot keep that name.");
        // Has to follow the assignments above, since it looks at the hunt as a whole; only the
        // options are filled in afterwards.
        if (const QByteArray problem = hunt.problem(); !problem.isEmpty())
            return usageError(problem);
        // The configuration is loaded only once the arguments have passed, and its search options
        // are then put into the hunt.
        core.load();
        hunt.options = core.config().searchOptions();
        return HeadlessHuntCommands::add(appdir, hunt, stderr);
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
    // Only the word-list method can do without --search, and start() then gets an empty text.
    // `--wordlist FILE` alone passes, since it made the method 1 above; `--parallel 4` alone ends
    // here.
    if (!parser.isSet(search) && methodNumber != 1) {
        std::fprintf(stderr, "--search TEXT is missing.\n");
        return HeadlessSearch::UsageError;
    }
    int servers = 0; // the stored "Servers at once"
    if (parser.isSet(parallel)) {
        bool ok = false;
        servers = parser.value(parallel).toInt(&ok);
        // 0 is kept for "not given", so a typed 0 is refused and does not fall back to the stored
        // setting.
        if (!ok || servers < 1 || servers > SettingsKeys::kMaxParallel)
            return usageError("Bad --parallel " + parser.value(parallel).toLocal8Bit() +
                              ": a number of servers from 1 to " +
                              QByteArray::number(SettingsKeys::kMaxParallel) + " expected.");
    }
    // Stays on the stack of main until exec() returns, so it is alive for the whole search.
    HeadlessSearch headless(core, stdout, stderr);
    // Queued: a walk whose every server fails at once ends inside start(), before exec()
    // runs, and an exit() asked for then would be lost.
    QObject::connect(
        &headless, &HeadlessSearch::finished, app.get(),
        [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    // The text as typed, in UTF-8; the search sends it in the encodings it is set to.
    if (!headless.start(parser.value(search).toUtf8(), methodNumber, parser.value(wordlist),
                        servers))
        return HeadlessSearch::NotStarted;
    return app->exec();
}
