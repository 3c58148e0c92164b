// write and defaults: the Settings page's Setting and Defaults buttons.
#include "Commands.h"
#include "SettingsRead.h"

namespace cli {

namespace {

int RunWrite(CommandContext &)
{
    throw CliError(kExitUsage, "write is not available yet");
}

int RunDefaults(CommandContext &)
{
    throw CliError(kExitUsage, "defaults is not available yet");
}

} // namespace

Command WriteCommand()
{
    return {"write", "Change settings (configuration mode).", {}, {"settings", "KEY=VALUE pairs.", "[KEY=VALUE...]"}, RunWrite};
}

Command DefaultsCommand()
{
    return {"defaults", "Write what the Defaults button writes (configuration mode).", {}, {}, RunDefaults};
}

} // namespace cli
