#pragma once
// Reading a module in configuration mode as the window's connect does:
// wake-up, identification, then "#P0", "#P1" and, when the page asks for it,
// "#PU"; the replies placed on a Settings page by the window's own rules.
// Shared by read, write and defaults.
#include "ModelLimits.h"
#include "ModuleLink.h"
#include "Recipe.h"
#include "SettingsKeys.h"
#include "SettingsPage.h"

namespace cli {

struct ModuleReading {
    WakeUpResult wake;
    Identity identity;
    protocol::ModuleIdentity module;
    protocol::SettingsPage page;                  // as the window shows it after the read
    QString storedCode, storedMask;               // the acceptance texts a write puts back
    QByteArray rs232Reply, canReply, timingReply; // as received (timing: empty when not read)
};

// `link` must be open. Wake-up and identification, then the settings.
// Throws CliError(kExitNoAnswer) when the module is not in configuration
// mode, a group goes unanswered or a reply is malformed (with the window's
// texts), CliError(kExitDeviceLost) when the device goes.
ModuleReading ReadModule(ModuleLink &link, const QString &command);
// The settings only, of a module already woken up (in configuration mode)
// and identified: for a caller that looks at the identity before the read.
ModuleReading ReadModule(ModuleLink &link, const WakeUpResult &wake, const Identity &identity);

// The page's settings and the module's identity, named.
protocol::NamedValues NamedSettings(const ModuleReading &reading);

// Every key a read-only value may name: the settings of `page` (the page as
// read, or as it is to be written) and the module's identity, with the
// wake-up's checksum mode.
protocol::NamedValues ModuleValues(const ModuleReading &reading, const protocol::SettingsPage &page);

// The read-only values given (module.*, timing.rate_kbps) that do not hold:
// module.* compared with the module, timing.rate_kbps with the rate that
// `page`'s registers give (the page as read, or as it is to be written),
// values compared as a recipe compares them (a rate as a number).
QList<protocol::KeyDifference> ReadOnlyDifferences(const protocol::NamedValues &readOnly, const ModuleReading &reading,
                                                   const protocol::SettingsPage &page);
// "timing.rate_kbps cannot be written (...): "125" given, "0" here; nothing sent".
QString ReadOnlyRefusalText(const protocol::KeyDifference &difference);

// The groups whose reply could not be read, one text each naming the group
// and why: refused ("?" to "#P0"), or a value the page cannot show (a code
// outside the model's list reads as no selection, an empty value). Empty
// when every group was read whole.
QStringList UnreadableGroups(const ModuleReading &reading);

// Throws CliError(kExitNoAnswer) naming UnreadableGroups, if any.
void RequireReadableGroups(const ModuleReading &reading);

} // namespace cli
