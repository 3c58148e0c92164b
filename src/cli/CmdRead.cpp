// read: the three settings groups of a module in configuration mode, named.
#include "Commands.h"
#include "SettingsRead.h"

namespace cli {

namespace {

int Run(CommandContext &context)
{
    ModuleLink link(context.global);
    // The port is opened before ReadModule uses the link.
    link.Open();
    const ModuleReading reading = ReadModule(link, QStringLiteral("read"));
    // Without --lenient, an unreadable group ends the command here, as the option's help
    // describes. With it, each such group is named on stderr and printed with empty values.
    if (!context.isSet("lenient"))
        RequireReadableGroups(reading);
    for (const QString &group : UnreadableGroups(reading))
        WriteMessage(QStringLiteral("could not read %1; shown empty").arg(group));
    // The values are printed as key=value lines, or as JSON nested by group with --format json.
    WriteValues(context.global, NamedSettings(reading));
    return kExitDone;
}

} // namespace

Command ReadCommand()
{
    return {"read",
            "Read the module's settings (configuration mode): RS-232, CAN and bit-timing groups as named values "
            "(key=value lines, or JSON nested by group with --format json).",
            [] {
                return QList<QCommandLineOption>{QCommandLineOption(
                    "lenient", "Print the settings even when a group's reply could not be read (refused, or a "
                               "value outside the model's list): its values empty, a warning on stderr. Without "
                               "it such a read fails with status 4, the group named.")};
            },
            {},
            Run};
}

} // namespace cli
