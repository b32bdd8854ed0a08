// SPDX-License-Identifier: GPL-3.0-or-later

#include "peakrun.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Spawns a program directly and polls it with wait4() until it ends or its time is up, which
// yields the resource usage of that one child. A failed spawn or wait returns early with finished
// still false and exitCode still -1.
extern char** environ;

PeakRun runForPeak(const QByteArray& program, const QByteArrayList& arguments,
                   const QString& outFile, const QString& errFile, int limitSeconds)
{
    PeakRun run;
    const QByteArray out = QFile::encodeName(outFile);
    const QByteArray err = QFile::encodeName(errFile);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&files, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    QByteArrayList words{program};
    words += arguments;
    // argv points into the buffers of words, so words must stay alive and unchanged until the
    // spawn.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    // posix_spawn() does not search PATH, and it returns the error number itself.
    const int spawned =
        posix_spawn(&pid, program.constData(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return run;
    int status = 0;
    struct rusage usage = {};
    for (;;) {
        // WNOHANG gives 0 while the child runs, so its end is noticed up to about 20 ms late.
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return run;
        if (clock.elapsed() > limitSeconds * 1000LL) {
            ::kill(pid, SIGKILL);
            // Blocks until the killed child is reaped; its peak is still reported, with finished
            // left false.
            wait4(pid, &status, 0, &usage);
            run.peakKiB = usage.ru_maxrss;
            return run;
        }
        ::usleep(20000);
    }
    run.finished = true;
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.peakKiB = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    return run;
}
