#pragma once
// Reading a module in configuration mode as the window's connect does:
// wake-up, identification, then "#P0", "#P1" and (version-3 firmware with a
// user-defined CAN rate) "#PU". Shared by read, write and defaults.
#include "ModuleLink.h"
#include "SettingsKeys.h"

#include <QByteArray>
#include <optional>

namespace cli {

struct ModuleReading {
    WakeUpResult wake;
    Identity identity;
    QByteArray rs232Reply, canReply, timingReply; // timingReply empty when not read
};

// Opens nothing: `link` must be open. Throws CliError(kExitNoAnswer) when the
// module is not in configuration mode or a group goes unanswered (with the
// window's texts), CliError(kExitDeviceLost) when the device goes away.
ModuleReading ReadModule(ModuleLink &link, const QString &command);

// The settings as the Settings page shows them after the read, named.
protocol::NamedValues NamedSettings(const ModuleReading &reading);

} // namespace cli
