// info: wakes the module and says what it is.
#include "Commands.h"
#include "ModuleLink.h"
#include "SettingsKeys.h"

namespace cli {

namespace {

int Run(CommandContext &context)
{
    ModuleLink link(context.global);
    link.Open();
    const WakeUpResult wake = link.WakeUp();
    // The order is relied on below: index 1 is module.firmware.
    protocol::NamedValues values = {
        {"module.mode", ModuleModeName(wake.mode)},
        {"module.firmware", wake.firmware},
        {"module.checksum", protocol::BoolName(wake.checksum)},
    };
    if (wake.mode == ModuleMode::Configuration) {
        // Only in configuration mode is the module identified; the identity's firmware replaces
        // the one the wake-up reported, and maker and model follow.
        const Identity id = link.Identify(wake);
        values[1].second = id.firmware;
        values.append({"module.maker", id.maker});
        values.append({"module.model", id.model});
    }
    WriteValues(context.global, values);
    return kExitDone;
}

} // namespace

Command InfoCommand()
{
    // No options of its own and no positional arguments; the empty format list means --format
    // takes text and json.
    return {"info",
            "Wake the module and print its mode, firmware and whether it wants checksums; in configuration mode "
            "also maker and model.",
            {},
            {},
            Run};
}

} // namespace cli
