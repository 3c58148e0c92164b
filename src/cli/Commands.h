#pragma once
// The commands of veltaro-cli, one file each; Commands.cpp lists them.
#include "CliCommon.h"

namespace cli {

Command PortsCommand();
Command InfoCommand();
Command ReadCommand();
Command WriteCommand();
Command DefaultsCommand();
Command SendCommand();
Command MonitorCommand();
Command BridgeCommand();
Command ProvisionCommand();
Command VerifyCommand();

} // namespace cli
