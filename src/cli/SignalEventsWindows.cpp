// The console's control events as signals: the handler runs on a thread of
// its own, records the signal and sets an event that the command's wait
// watches. Closing the console ends the process once the handler returns,
// so for that (and logoff, shutdown) the handler waits, a few seconds at
// most, until the command has let go of its events: the summary and the
// port's closing then still happen.
#include "SignalEvents.h"

#include "CliCommon.h"

#include <windows.h>

#include <atomic>

namespace cli {

namespace {

constexpr DWORD CloseGraceMs = 4000;

std::atomic<int> PendingSignal{0};
HANDLE SignalEvent = nullptr;   // set while a signal is pending
HANDLE ReleasedEvent = nullptr; // set when the watching command has ended

BOOL WINAPI OnConsoleControl(DWORD type)
{
    const bool interrupt = type == CTRL_C_EVENT;
    PendingSignal = interrupt ? SIGINT : SIGTERM;
    SetEvent(SignalEvent);
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(ReleasedEvent, CloseGraceMs);
    return TRUE;
}

} // namespace

struct SignalEvents::Saved {};

SignalEvents::SignalEvents() : SignalEvents({SIGINT, SIGTERM}) {}

SignalEvents::SignalEvents(std::initializer_list<int>)
{
    SignalEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ReleasedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!SignalEvent || !ReleasedEvent || !SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
        const QString reason = qt_error_string(int(GetLastError()));
        CloseHandle(SignalEvent);
        CloseHandle(ReleasedEvent);
        throw CliError(kExitRefused, QStringLiteral("cannot watch for Ctrl+C: %1").arg(reason));
    }
    PendingSignal = 0;
    FHandle = reinterpret_cast<intptr_t>(SignalEvent);
}

SignalEvents::~SignalEvents()
{
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    SetEvent(ReleasedEvent);
    // The handler may still be waiting on it; the process is ending then.
    if (!PendingSignal)
        CloseHandle(ReleasedEvent);
    CloseHandle(SignalEvent);
    SignalEvent = nullptr;
}

int SignalEvents::Take()
{
    const int signal = PendingSignal.exchange(0);
    ResetEvent(SignalEvent);
    return signal;
}

QString SignalEvents::Name(int signal)
{
    switch (signal) {
    case SIGINT: return QStringLiteral("INT");
    case SIGTERM: return QStringLiteral("TERM");
    default: return QStringLiteral("a signal");
    }
}

} // namespace cli
