#pragma once
// One wait of a command's loop: for input on the port, for a stop signal, or
// for a time to pass, blocking without using the processor. poll on POSIX,
// WaitForMultipleObjects on Windows.
#include "SignalEvents.h"

class TQCCom32;

namespace cli {

struct PortWaitResult {
    bool stopSignal = false; // a signal is pending (not taken)
    bool portReady = false;  // input waits, or the port reported an error
    bool portHungUp = false; // the port reported a hang-up or error
};

// Waits up to `timeoutMs` (-1: no limit). `port` may be null (only the
// signal and the time). Throws CliError (kExitDeviceLost) when the wait
// itself fails.
PortWaitResult WaitForPortOrSignal(TQCCom32 *port, const SignalEvents &stopSignals, int timeoutMs);

} // namespace cli
