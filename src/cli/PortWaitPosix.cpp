/*
 * Blocks in poll on the stop-signal descriptor and the port's descriptor until one is ready or the
 * timeout ends.
 */
#include "PortWait.h"

#include "CliCommon.h"
#include "QCCom32.h"

#include <cerrno>
#include <poll.h>

namespace cli {

PortWaitResult WaitForPortOrSignal(TQCCom32 *port, const SignalEvents &stopSignals, int timeoutMs)
{
    // A null port gets descriptor -1, which poll skips, so only the signal and the time are
    // watched.
    pollfd fds[2] = {{stopSignals.Fd(), POLLIN, 0}, {port ? port->Handle() : -1, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
        throw CliError(kExitDeviceLost, QStringLiteral("waiting for the port failed: %1").arg(ErrnoText(errno)));
    PortWaitResult result;
    result.stopSignal = (fds[0].revents & POLLIN) != 0;
    result.portReady = fds[1].revents != 0;
    result.portHungUp = (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return result;
}

} // namespace cli
