#include "SignalEvents.h"

#include <cstring>
#include <sys/signalfd.h>
#include <unistd.h>

namespace cli {

SignalEvents::SignalEvents(std::initializer_list<int> which)
{
    sigemptyset(&FSet);
    for (int signal : which)
        sigaddset(&FSet, signal);
    sigprocmask(SIG_BLOCK, &FSet, &FOld);
    FFd = signalfd(-1, &FSet, SFD_CLOEXEC | SFD_NONBLOCK);
}

SignalEvents::~SignalEvents()
{
    if (FFd >= 0)
        ::close(FFd);
    sigprocmask(SIG_SETMASK, &FOld, nullptr);
}

int SignalEvents::Take()
{
    signalfd_siginfo info {};
    return ::read(FFd, &info, sizeof info) == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
}

QString SignalEvents::Name(int signal)
{
    const char *name = signal > 0 ? sigabbrev_np(signal) : nullptr;
    return name ? QString::fromLatin1(name) : QStringLiteral("a signal");
}

} // namespace cli
