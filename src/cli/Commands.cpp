// The table of commands, in the order --help lists them. A new command is one
// function returning its Command (in its own file) and one line here.
#include "Commands.h"

namespace cli {

const QList<Command> &Commands()
{
    static const QList<Command> commands = {
        PortsCommand(),
        InfoCommand(),
        ReadCommand(),
        WriteCommand(),
        DefaultsCommand(),
        SendCommand(),
        MonitorCommand(),
        BridgeCommand(),
        ProvisionCommand(),
        VerifyCommand(),
    };
    return commands;
}

} // namespace cli
