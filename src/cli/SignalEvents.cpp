/*
 * Watches a set of signals through a signalfd. The constructor blocks the signals and opens a
 * non-blocking descriptor for them, Take reads one pending signal, and the destructor closes the
 * descriptor and restores the mask that was saved.
 */
#include "SignalEvents.h"

#include "CliCommon.h"

#include <cerrno>
#include <cstring>
#include <sys/signalfd.h>
#include <unistd.h>

namespace cli {

SignalEvents::SignalEvents(std::initializer_list<int> which)
{
    sigemptyset(&FSet);
    for (int signal : which)
        sigaddset(&FSet, signal);
    // Blocking makes the signals wait to be read from the descriptor instead of acting at once;
    // the previous mask goes to FOld.
    sigprocmask(SIG_BLOCK, &FSet, &FOld);
    FFd = signalfd(-1, &FSet, SFD_CLOEXEC | SFD_NONBLOCK);
    if (FFd >= 0)
        return;
    // Blocked with nothing to read them, Ctrl+C could never end the command.
    const int error = errno;
    // The old mask is put back before throwing.
    sigprocmask(SIG_SETMASK, &FOld, nullptr);
    throw CliError(kExitRefused, QStringLiteral("cannot watch for signals: %1").arg(ErrnoText(error)));
}

SignalEvents::~SignalEvents()
{
    ::close(FFd);
    sigprocmask(SIG_SETMASK, &FOld, nullptr);
}

int SignalEvents::Take()
{
    signalfd_siginfo info {};
    // With nothing pending the non-blocking read fails, which gives 0.
    return ::read(FFd, &info, sizeof info) == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
}

QString SignalEvents::Name(int signal)
{
    const char *name = signal > 0 ? sigabbrev_np(signal) : nullptr;
    return name ? QString::fromLatin1(name) : QStringLiteral("a signal");
}

} // namespace cli
