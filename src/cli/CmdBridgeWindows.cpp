// The bridge makes the module a SocketCAN interface, which only Linux has;
// on Windows the command is there to say so.
#include "Commands.h"

namespace cli {

Command BridgeCommand()
{
    return {"bridge", "Bridge the module and a SocketCAN interface (Linux only).", [] { return QList<QCommandLineOption>{}; }, {}, [](CommandContext &) -> int { throw CliError(kExitUsage, QStringLiteral("bridge needs Linux SocketCAN; there is none on Windows")); }};
}

} // namespace cli
