// read: the three settings groups of a module in configuration mode, named.
#include "Commands.h"
#include "SettingsRead.h"

namespace cli {

namespace {

int Run(CommandContext &context)
{
    ModuleLink link(context.global);
    link.Open();
    const protocol::NamedValues values = NamedSettings(ReadModule(link, QStringLiteral("read")));
    WriteValues(context.global, values);
    return kExitDone;
}

} // namespace

Command ReadCommand()
{
    return {"read",
            "Read the module's settings (configuration mode): RS-232, CAN and bit-timing groups as named values "
            "(key=value lines, or JSON nested by group with --format json).",
            {}, {}, Run};
}

} // namespace cli
