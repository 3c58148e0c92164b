/*
 * The POSIX form of SignalEvents: the chosen signals are blocked and read through a non-blocking
 * signalfd whose descriptor serves as the wait handle. Take reads one pending signal. The
 * destructor closes the descriptor and restores the mask kept in Saved.
 */
#include "SignalEvents.h"

#include "CliCommon.h"

#include <cerrno>
#include <cstring>
#include <sys/signalfd.h>
#include <unistd.h>

namespace cli {

struct SignalEvents::Saved {
    sigset_t old{};
};

// SIGHUP ends a command here, as well as SIGINT and SIGTERM.
SignalEvents::SignalEvents() : SignalEvents({SIGINT, SIGTERM, SIGHUP}) {}

SignalEvents::SignalEvents(std::initializer_list<int> which) : FSaved(std::make_unique<Saved>())
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : which)
        sigaddset(&set, signal);
    // The previous mask is saved before anything can fail, because both the failure path and the
    // destructor restore it.
    sigprocmask(SIG_BLOCK, &set, &FSaved->old);
    const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd >= 0) {
        FHandle = fd;
        return;
    }
    // Blocked with nothing to read them, Ctrl+C could never end the command.
    const int error = errno;
    sigprocmask(SIG_SETMASK, &FSaved->old, nullptr);
    throw CliError(kExitRefused, QStringLiteral("cannot watch for signals: %1").arg(ErrnoText(error)));
}

SignalEvents::~SignalEvents()
{
    ::close(Fd());
    sigprocmask(SIG_SETMASK, &FSaved->old, nullptr);
}

int SignalEvents::Take()
{
    signalfd_siginfo info{};
    // A short read, or a failed one (nothing pending on the non-blocking descriptor), gives 0.
    return ::read(Fd(), &info, sizeof info) == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
}

QString SignalEvents::Name(int signal)
{
    // sigabbrev_np gives the name without "SIG" and null for a number it does not know.
    const char *name = signal > 0 ? sigabbrev_np(signal) : nullptr;
    return name ? QString::fromLatin1(name) : QStringLiteral("a signal");
}

} // namespace cli
