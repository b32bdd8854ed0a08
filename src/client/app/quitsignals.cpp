// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/quitsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Both ends of the pipe; the handler may only use what is async-signal-safe.
int g_pipe[2] = {-1, -1};

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
// Slot k holds the earlier handler of kSignals[k]; the destructor relies on the two arrays sharing
// their order.
std::array<struct sigaction, kSignals.size()> g_previous{};

extern "C" void onQuitSignal(int number)
{
    // write() may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const char byte = char(number);
    // A full pipe already holds a request; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

bool makePipe()
{
    // Non-blocking, so the handler cannot hang on a full pipe; close-on-exec, so programs started
    // from here do not inherit the ends.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) return true;
    g_pipe[0] = g_pipe[1] = -1;
    return false;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    // A second object finds the pipe in use and stays inactive, without a notifier.
    if (g_pipe[0] >= 0 || !makePipe()) return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
    // The handlers go in last, when the pipe and its reader already exist.
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t k = 0; k < kSignals.size(); ++k)
        ::sigaction(kSignals[k], &action, &g_previous[k]);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier) return;
    // Handlers are restored before the pipe closes, so no late signal writes to a closed or reused
    // descriptor.
    for (size_t k = 0; k < kSignals.size(); ++k)
        ::sigaction(kSignals[k], &g_previous[k], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::readPipe()
{
    char bytes[16];
    // SIGTERM arrives as one byte, 15, and goes out as quitRequested(15). A failed read gives -1
    // and skips the loop; bytes beyond 16 make the notifier fire again.
    const ssize_t got = ::read(g_pipe[0], bytes, sizeof bytes);
    for (ssize_t k = 0; k < got; ++k)
        Q_EMIT quitRequested(int(bytes[k]));
}
