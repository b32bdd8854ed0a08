// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/datafolder.h"
#include "common/downloadinfo.h"
#include "download/headless/engineheadless.h"
#include "download/headless/enginestatuslines.h"
#include "download/session/cascadeslot.h"
#include "download/session/enginesession.h"
#include "download/ui/enginewindow.h"
#include "download/ui/unwrappool.h"
#include "download/ui/unwrapwindow.h"
#include "languagelib/languagelibrary.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Runs one download described by a .TRW file, either without a window, with log lines on stdout,
// or in an engine window. The leading options are read by hand, because they decide the data
// folder and the kind of Qt application. Both forms then share one EngineSession, whose folder,
// scales and path are set before it starts. A runner or a window is built around that session, and
// its signal ends the event loop with the exit status.
void usage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: trwdownload [--home DIR] [--headless [--status-lines]] [--save-beside] "
                 "\"PATH\"\n"
                 "Downloads the file a .TRW download-information file describes.\n"
                 "  --headless  no window: log lines to stdout; exit status 0 after\n"
                 "              \"Download Complete\", 3 when the local file was\n"
                 "              complete already, 4 when another engine downloads\n"
                 "              the same local file, 1 after a final failure\n"
                 "  --status-lines  with --headless: also \"#TRW state|progress|end ...\"\n"
                 "              lines for a program that follows the download\n"
                 "  --home DIR  data folder with TRW.ini (default $TRW_HOME, else the\n"
                 "              user's configuration folder)\n"
                 "  --save-beside  save the file in the information file's folder\n"
                 "              instead of the saved download folder (the search\n"
                 "              client writes that file into the folder it shows)\n"
                 "  --time-scale F  multiply every pause and countdown step by F\n"
                 "              (tests and demos; default 1)\n"
                 "  --limit-scale F  multiply the time limits that end a stuck run\n"
                 "              (120 s without progress, 60 s of a silent peer) by F\n"
                 "              (tests; default 1)\n");
}

// The conversion drops the fraction: 5 ms times 0.1 is 0.5 and becomes 0. Callers that need a
// positive time therefore apply their own minimum.
std::chrono::milliseconds scaledBy(std::chrono::milliseconds d, double factor)
{
    return std::chrono::milliseconds(qint64(double(d.count()) * factor));
}

void scaleDurations(EngineSession& s, double factor)
{
    auto scaled = [factor](std::chrono::milliseconds d) { return scaledBy(d, factor); };
    s.queryInterval = std::max(scaled(s.queryInterval), std::chrono::milliseconds(1));
    s.restartDelayFirst = scaled(s.restartDelayFirst);
    s.restartDelayMax = scaled(s.restartDelayMax);
    s.progressInterval = std::max(scaled(s.progressInterval), std::chrono::milliseconds(1));
    s.requestPause = scaled(s.requestPause);
    s.acceptPause = scaled(s.acceptPause);
    s.illegalPause = scaled(s.illegalPause);
}

// Apart from the pauses: a run without pauses still needs its limits.
void scaleLimits(EngineSession& s, double factor)
{
    // Keeps a tiny factor from making a limit zero: 120 s times 0.000001 is 0.12 ms, which is cut
    // to 0 and raised to 1 ms.
    const std::chrono::milliseconds least(1);
    // A reference, so the assignments below change the session's own limits.
    AttemptLimits& limits = s.limits();
    limits.progressLimit = std::max(scaledBy(limits.progressLimit, factor), least);
    limits.peerSilenceLimit = std::max(scaledBy(limits.peerSilenceLimit, factor), least);
}

} // namespace

int main(int argc, char** argv)
{
    // Options come first; everything after them is the path, as the search client
    // passes it in double quotes.
    bool headless = false;
    bool saveBeside = false;
    bool statusLines = false;
    QByteArray home;
    double timeScale = 1.0;
    double limitScale = 1.0;
    int first = 1;
    // Stops at the first argument that is not a known option. In `--headless a.TRW --save-beside`
    // the last word is therefore part of the path and not an option.
    for (; first < argc; ++first) {
        const char* a = argv[first];
        if (!std::strcmp(a, "--headless")) {
            headless = true;
        } else if (!std::strcmp(a, "--status-lines")) {
            statusLines = true;
        } else if (!std::strcmp(a, "--save-beside")) {
            saveBeside = true;
        } else if (!std::strcmp(a, "--home") && first + 1 < argc) {
            // An option with a value matches only when another argument follows; ++first then uses
            // that argument up.
            home = argv[++first];
        } else if (!std::strcmp(a, "--time-scale") && first + 1 < argc) {
            timeScale = std::strtod(argv[++first], nullptr);
            // Written as a negated range so that NaN, which fails every comparison, also goes back
            // to 1. A value such as 2000 does the same, without a message.
            if (!(timeScale >= 0.0 && timeScale <= 1000.0)) timeScale = 1.0;
        } else if (!std::strcmp(a, "--limit-scale") && first + 1 < argc) {
            limitScale = std::strtod(argv[++first], nullptr);
            // Unlike the pauses, the limits may not be scaled by 0. Text that is no number is read
            // as 0 by strtod() and so leaves the factor at 1.
            if (!(limitScale > 0.0 && limitScale <= 1000.0)) limitScale = 1.0;
        } else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            // Answered before any application object exists, so the help needs no display.
            usage(stdout);
            return 0;
        } else if (!std::strcmp(a, "--")) {
            // Steps over the "--" itself, which allows a path that begins with a dash.
            ++first;
            break;
        } else {
            break;
        }
    }
    // Has to come before ResolveAppDir() below, which is given no folder.
    if (!home.isEmpty()) qputenv("TRW_HOME", home);

    std::unique_ptr<QCoreApplication> app;
    if (headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trawler"));

    // Read after the application was created, because QApplication takes its own options out of
    // argv and lowers argc: `-style fusion a.TRW` leaves only a.TRW here.
    QStringList rest;
    for (int i = first; i < argc; ++i)
        rest << QString::fromLocal8Bit(argv[i]);
    // An empty result means that no path was given: a usage error without a window, a file dialog
    // with one.
    QString path = commandLinePath(rest);

    EngineSession session;
    session.setAppDir(ResolveAppDir());
    session.setSaveBesideInfoFile(saveBeside);
    if (timeScale != 1.0) scaleDurations(session, timeScale);
    if (limitScale != 1.0) scaleLimits(session, limitScale);

    if (headless) {
        if (path.isEmpty()) {
            usage(stderr);
            return 1;
        }
        session.setCommandLine(path);
        // The program following the lines may quit and leave the download running; the
        // lines then go nowhere, which must not end the download.
        if (statusLines) std::signal(SIGPIPE, SIG_IGN);
        EngineHeadless runner(session, stdout, stderr);
        std::unique_ptr<EngineStatusLines> status;
        // Writes to the same stream as the runner. It is declared after the session and the
        // runner, so it is destroyed before them.
        if (statusLines) status = std::make_unique<EngineStatusLines>(session, stdout);
        QObject::connect(&runner, &EngineHeadless::exitRequested, app.get(),
                         [](int code) { QCoreApplication::exit(code); });
        runner.run();
        return app->exec();
    }

    // The search client's language library, when one lies beside the program or along the
    // library search; without one every text stays as it is.
    LanguageLibrary language;
    language.load();
    const auto translated = [&language](const char* text) {
        return language.translated(QString::fromLatin1(text));
    };

    // `loadfilename`, before the event loop runs, so no dialog opens inside a handler.
    // Qt's own dialog: it matches "*.trw" without regard to letter case, so the ".TRW"
    // files the search client writes are offered; native dialogs may match exactly.
    if (path.isEmpty()) {
        const QStringList chosen = QFileDialog::getOpenFileNames(
            nullptr, translated(kLoadFilenameTitle), QCoreApplication::applicationDirPath(),
            QString::fromLatin1(kLoadFilenameFilter), nullptr, QFileDialog::DontUseNativeDialog);
        bool several = false;
        // Several chosen files only bring up the message; what ends the program is an empty path,
        // with status 0, as after a cancelled dialog.
        path = loadfilenameChoice(chosen, &several);
        if (several)
            QMessageBox::critical(nullptr, translated(kLoadFilenameSeveralTitle),
                                  translated(kLoadFilenameSeveralText));
        if (path.isEmpty()) return 0;
    }
    session.setCommandLine(path);

    UnwrapPool pool;
    // Refers to language, which is declared earlier in main and so outlives the pool.
    pool.translate = [&language](const QString& text) { return language.translated(text); };
    // done is called on both ways through: at once when the pool gives no window, otherwise when
    // the window reports that it has finished.
    session.unpacker = [&pool](const QString& archive, const QString& folder,
                               const std::function<void()>& done) {
        UnwrapWindow* window = pool.expand(archive, folder);
        if (!window) {
            done();
            return;
        }
        // The window is also the context object, so the connection goes away with it, and a
        // repeated signal does not call done again.
        QObject::connect(window, &UnwrapWindow::finished, window, done, Qt::SingleShotConnection);
    };

    // Engine windows open at the same time cascade; this one's place is held until the
    // program ends.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder the slot gets an empty path; joining the name to an empty folder
    // would give a relative path in the working directory.
    const CascadeSlot place(runtime.isEmpty() ? QString()
                                              : QDir(runtime).filePath(QStringLiteral("trawler")));
    EngineWindow window(session);
    window.applyTexts(language);
    window.moveToSlot(place.index());
    QObject::connect(&window, &EngineWindow::programEnded, app.get(),
                     [](int code) { QCoreApplication::exit(code); });
    window.show();
    // Starts the session from inside the event loop, so that a download which ends at once finds a
    // running loop for exit() to stop.
    QTimer::singleShot(0, &session, [&session] { session.start(); });
    const int code = app->exec();
    // The function refers to pool, which is declared after the session and so destroyed before it;
    // clearing it leaves the session no reference to a dead object.
    session.unpacker = nullptr;
    return code;
}
