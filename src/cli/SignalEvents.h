#pragma once
// Signals as readable events (signalfd), so that a poll loop ends cleanly on
// SIGINT or SIGTERM and can answer others (SIGUSR1) without handlers.
#include <QString>

#include <csignal>
#include <initializer_list>

namespace cli {

class SignalEvents {
public:
    // Blocks `which` for as long as this lives and delivers them on Fd().
    // Throws CliError when the system gives no descriptor for them.
    explicit SignalEvents(std::initializer_list<int> which);
    ~SignalEvents();
    SignalEvents(const SignalEvents &) = delete;
    SignalEvents &operator=(const SignalEvents &) = delete;

    int Fd() const { return FFd; }
    // The next pending signal, 0 when none.
    int Take();
    // "INT", "TERM", ...; "a signal" for 0 or an unknown number.
    static QString Name(int signal);

private:
    sigset_t FSet {}, FOld {};
    int FFd = -1;
};

} // namespace cli
