/*
 * Waits on the stop-signal handle and, when the port supplies one, its readiness event. It then
 * tests each handle without waiting to fill in the result.
 */
#include "PortWait.h"

#include "CliCommon.h"
#include "QCCom32.h"

#include <windows.h>

namespace cli {

PortWaitResult WaitForPortOrSignal(TQCCom32 *port, const SignalEvents &stopSignals, int timeoutMs)
{
    HANDLE handles[2] = {reinterpret_cast<HANDLE>(stopSignals.WaitHandle()), nullptr};
    DWORD count = 1;
    // When ArmReadyWait returns -1 there is no event to wait on: the port is left out and count
    // stays 1.
    const intptr_t portEvent = port ? port->ArmReadyWait() : -1;
    if (portEvent != -1)
        handles[count++] = reinterpret_cast<HANDLE>(portEvent);
    // A negative timeout means no limit and becomes INFINITE.
    const DWORD woke = WaitForMultipleObjects(count, handles, FALSE, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
    if (woke == WAIT_FAILED)
        throw CliError(kExitDeviceLost, QStringLiteral("waiting for the port failed: %1").arg(qt_error_string(int(GetLastError()))));
    PortWaitResult result;
    // A signal wins when both are set, as on POSIX.
    result.stopSignal = WaitForSingleObject(handles[0], 0) == WAIT_OBJECT_0;
    result.portReady = count == 2 && WaitForSingleObject(handles[1], 0) == WAIT_OBJECT_0;
    return result;
}

} // namespace cli
