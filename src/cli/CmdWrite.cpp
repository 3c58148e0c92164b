// write and defaults: the Settings page's Setting and Defaults buttons. The
// module's settings are read first, the changes made on that page with the
// window's rules, and the write planned and sent by the window's functions.
#include "Commands.h"
#include "ConversionError.h"
#include "Framing.h"
#include "Settings.h"
#include "SettingsEdit.h"
#include "SettingsRead.h"
#include "TextEscape.h"

#include <QFile>
#include <QLocale>

#include <cstdio>

namespace cli {

namespace {

using protocol::NamedValues;

QCommandLineOption DryRunOption()
{
    return QCommandLineOption("dry-run", "Read the module, then print the command lines (with their checksums) "
                                         "instead of sending them.");
}

QList<QCommandLineOption> WriteOptions()
{
    return {QCommandLineOption("from", "Take the settings from FILE (\"-\" for stdin): the JSON that read prints, "
                                       "or key=value lines.", "FILE"),
            DryRunOption()};
}

QByteArray ReadInput(const QString &path)
{
    QFile file;
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    const QByteArray content = opened ? file.readAll() : QByteArray();
    // A read that failed part way would write a part of the settings.
    if (!opened || file.error() != QFileDevice::NoError)
        throw CliError(kExitUsage, QStringLiteral("--from: cannot read \"%1\": %2; nothing sent").arg(path, file.errorString()));
    return content;
}

// key=value lines (blank lines and "#" comments allowed) or a JSON object.
NamedValues ParseFromFile(const QByteArray &content)
{
    NamedValues values;
    QString error;
    bool ok = false;
    if (content.trimmed().startsWith('{')) {
        ok = protocol::ParseSettingsJson(content, values, error);
    } else {
        QStringList lines;
        for (const QByteArray &line : content.split('\n'))
            if (!line.trimmed().isEmpty() && !line.trimmed().startsWith('#'))
                lines << QString::fromUtf8(line.trimmed());
        ok = protocol::ParseAssignments(lines, values, error);
    }
    if (!ok)
        throw CliError(kExitUsage, error + QStringLiteral("; nothing sent"));
    return values;
}

NamedValues RequestedValues(const CommandContext &context)
{
    if (context.isSet("from")) {
        if (!context.positional.isEmpty())
            throw CliError(kExitUsage, "write takes KEY=VALUE arguments or --from FILE, not both");
        return ParseFromFile(ReadInput(context.value("from")));
    }
    if (context.positional.isEmpty())
        throw CliError(kExitUsage, "write needs KEY=VALUE arguments or --from FILE (see --help)");
    NamedValues values;
    QString error;
    if (!protocol::ParseAssignments(context.positional, values, error))
        throw CliError(kExitUsage, error + QStringLiteral("; nothing sent"));
    return values;
}

struct GroupLine {
    const char *group;
    QByteArray command;
    QByteArray ack;
};

QList<GroupLine> PlannedLines(const protocol::WritePlan &plan)
{
    QList<GroupLine> lines{{"rs232", plan.rs232, protocol::kAckRs232}};
    if (!plan.timing.isEmpty())
        lines.append({"timing", plan.timing, protocol::kAckTiming});
    lines.append({"can", plan.can, protocol::kAckCan});
    return lines;
}

protocol::WritePlan Plan(const ModuleReading &reading, const protocol::SettingsPage &page)
{
    try {
        return protocol::PlanWrite(page, reading.module, reading.storedCode, reading.storedMask, QLocale::c());
    } catch (const ConversionError &e) {
        throw CliError(kExitUsage, e.Message() + QStringLiteral(" Nothing sent."));
    }
}

// Sends each group's line and takes its acknowledgement, as the window does:
// a group not acknowledged does not stop the others.
QList<bool> SendGroups(ModuleLink &link, const QList<GroupLine> &lines)
{
    QList<bool> acked;
    for (const GroupLine &group : lines)
        acked.append(protocol::IsAcknowledged(link.Exchange(protocol::WithChecksumLine(group.command)), group.ack));
    return acked;
}

QByteArray DryRunText(const QList<GroupLine> &lines)
{
    QByteArray out;
    for (const GroupLine &line : lines)
        out += EscapeControls(protocol::WithChecksumLine(line.command).chopped(1)) + '\n';
    return out;
}

// Sends the page as the Setting button does; the outcome is the exit status.
int WritePage(ModuleLink &link, const ModuleReading &reading, const protocol::SettingsPage &page,
              const NamedValues &changes, bool dryRun)
{
    const protocol::WritePlan plan = Plan(reading, page);
    if (plan.refusal != protocol::WriteRefusal::None)
        throw CliError(kExitRefused, protocol::WriteRefusalText(plan.refusal) + QStringLiteral(" Nothing sent."));
    if (plan.unbuildable != protocol::SettingsGroup::None)
        throw CliError(kExitRefused, QStringLiteral("a settings list holds a value outside the module's list; nothing sent (\"%1\")")
                                     .arg(protocol::WriteOutcomeText(false)));
    for (const QString &note : protocol::OverriddenChanges(changes, plan.page, reading.module))
        WriteMessage(QStringLiteral("the settings rules changed %1").arg(note));

    const QList<GroupLine> lines = PlannedLines(plan);
    if (dryRun) {
        WriteOut(DryRunText(lines));
        return kExitDone;
    }
    const QList<bool> acked = SendGroups(link, lines);
    NamedValues outcome;
    for (qsizetype i = 0; i < lines.size(); ++i)
        outcome.append({QString::fromLatin1(lines[i].group),
                        acked[i] ? QStringLiteral("acknowledged") : QStringLiteral("not acknowledged")});
    const bool timingSent = !plan.timing.isEmpty();
    const bool ok = protocol::WriteSucceeded(acked.first(), !timingSent || acked[1], acked.last(), plan.maskConverted);
    outcome.append({QStringLiteral("result"), protocol::WriteOutcomeText(ok)});
    WriteValues(link.Options(), outcome);
    if (!ok && !plan.maskConverted)
        WriteMessage(QStringLiteral("the acceptance mask is not a 32-bit value the module takes"));
    return ok ? kExitDone : kExitRefused;
}

int RunWrite(CommandContext &context)
{
    const NamedValues requested = RequestedValues(context);
    ModuleLink link(context.global);
    link.Open();
    const ModuleReading reading = ReadModule(link, QStringLiteral("write"));
    protocol::SettingsPage page = reading.page;
    const NamedValues changes = protocol::ChangedValues(requested, protocol::PageNamedValues(page, reading.module));
    QString error;
    if (!protocol::ApplyNamedChanges(page, reading.module, changes, error))
        throw CliError(kExitUsage, error + QStringLiteral("; nothing sent"));
    return WritePage(link, reading, page, changes, context.isSet("dry-run"));
}

int RunDefaults(CommandContext &context)
{
    ModuleLink link(context.global);
    link.Open();
    const ModuleReading reading = ReadModule(link, QStringLiteral("defaults"));
    return WritePage(link, reading, protocol::DefaultPage(reading.page, reading.module), {}, context.isSet("dry-run"));
}

} // namespace

Command WriteCommand()
{
    return {"write",
            "Change settings (configuration mode): reads the module, applies the changes and the Settings page's "
            "rules, sends the lines the window sends and says which groups were acknowledged.",
            WriteOptions,
            {"settings", "Settings to change, as read prints them (e.g. can.baud=250K).", "[KEY=VALUE...]"},
            RunWrite};
}

Command DefaultsCommand()
{
    return {"defaults", "Write what the Defaults button writes (configuration mode).",
            [] { return QList<QCommandLineOption>{DryRunOption()}; }, {}, RunDefaults};
}

} // namespace cli
