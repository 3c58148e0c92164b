#pragma once
// Signals as events a wait can watch, so that a waiting loop ends cleanly on
// Ctrl+C or termination and can answer others (SIGUSR1) without handlers:
// a signalfd on POSIX; on Windows an event set by the console's control
// handler (Ctrl+C as SIGINT; Ctrl+Break, closing the console, logoff and
// shutdown as SIGTERM).
#include <QString>

#include <csignal>
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace cli {

class SignalEvents {
public:
    // The signals that end a command: SIGINT, SIGTERM, and SIGHUP where
    // there is one.
    SignalEvents();
    // Blocks `which` for as long as this lives and delivers them as events
    // (on Windows only SIGINT and SIGTERM exist). Throws CliError when the
    // system gives no way to watch them.
    explicit SignalEvents(std::initializer_list<int> which);
    ~SignalEvents();
    SignalEvents(const SignalEvents &) = delete;
    SignalEvents &operator=(const SignalEvents &) = delete;

    // What a wait watches: the descriptor on POSIX, the event on Windows.
    intptr_t WaitHandle() const { return FHandle; }
    // The descriptor, for poll loops that run on POSIX only.
    int Fd() const { return int(FHandle); }
    // The next pending signal, 0 when none.
    int Take();
    // "INT", "TERM", ...; "a signal" for 0 or an unknown number.
    static QString Name(int signal);

private:
    struct Saved; // what the platform restores when this ends
    std::unique_ptr<Saved> FSaved;
    intptr_t FHandle = -1;
};

} // namespace cli
