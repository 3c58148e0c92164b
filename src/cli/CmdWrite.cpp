// write and defaults: the Settings page's Setting and Defaults buttons. The
// module's settings are read first, the changes made on that page with the
// window's rules, and the write planned and sent by the window's functions.
#include "Commands.h"
#include "ConversionError.h"
#include "DefaultPage.h"
#include "Framing.h"
#include "GroupWrite.h"
#include "Settings.h"
#include "SettingsEdit.h"
#include "SettingsMessages.h"
#include "SettingsRead.h"
#include "TextEscape.h"
#include "WritePlan.h"

#include <QFile>
#include <QLocale>

#include <cstdio>

namespace cli {

namespace {

using protocol::NamedValues;

QCommandLineOption DryRunOption()
{
    return QCommandLineOption("dry-run", "Read the module, then print the command lines (with their checksums) "
                                         "instead of sending them; with --format json an object of them by group.");
}

QCommandLineOption StrictOption()
{
    return QCommandLineOption("strict", "Fail (status 1, nothing sent) when the settings rules would write any "
                                        "value other than the one asked for.");
}

QList<QCommandLineOption> WriteOptions()
{
    return {QCommandLineOption("from", "Take the settings from FILE (\"-\" for stdin): the JSON that read prints, "
                                       "or key=value lines.",
                               "FILE"),
            DryRunOption(), StrictOption()};
}

// The keys and what each takes, for write --help.
QString KeysHelp()
{
    QString text = QStringLiteral("\nKeys and the values they take (the module's model and firmware may allow "
                                  "fewer; a refused value names those it takes):\n");
    QStringList readOnly;
    for (const protocol::SettingKey &key : protocol::SettingKeys()) {
        if (key.writable)
            text += QStringLiteral("  %1 %2\n").arg(key.name.leftJustified(22), protocol::AllowedValues(key));
        else
            readOnly << key.name;
    }
    return text + QStringLiteral("Read-only (as read prints them): %1. They are accepted only when they hold the "
                                 "module's own value (as read, or as the write leaves it: a read fed back), else "
                                 "refused with status 2.\n")
                      .arg(readOnly.join(", "));
}

// What a write was asked for: the settings, and the read-only values given
// beside them (held against the module's before anything is sent).
struct Request {
    NamedValues values;
    NamedValues readOnly;
};

QByteArray ReadInput(const QString &path)
{
    QString error;
    const std::optional<QByteArray> content = ReadInputFile(path, error);
    // A read that failed part way would write a part of the settings.
    if (!content)
        throw CliError(kExitUsage, QStringLiteral("--from: cannot read \"%1\": %2; nothing sent").arg(path, error));
    return *content;
}

// key=value lines (blank lines and "#" comments allowed) or a JSON object.
Request ParseFromFile(const QByteArray &content)
{
    Request request;
    QString error;
    bool ok = false;
    if (content.trimmed().startsWith('{')) {
        ok = protocol::ParseSettingsJson(content, request.values, &request.readOnly, error);
    } else {
        QStringList lines;
        for (const QByteArray &line : content.split('\n'))
            if (!line.trimmed().isEmpty() && !line.trimmed().startsWith('#'))
                lines << QString::fromUtf8(line.trimmed());
        ok = protocol::ParseAssignments(lines, request.values, &request.readOnly, error);
    }
    if (!ok)
        throw CliError(kExitUsage, error + QStringLiteral("; nothing sent"));
    return request;
}

Request ParsedRequest(const CommandContext &context)
{
    if (context.isSet("from")) {
        if (!context.positional.isEmpty())
            throw CliError(kExitUsage, "write takes KEY=VALUE arguments or --from FILE, not both");
        return ParseFromFile(ReadInput(context.value("from")));
    }
    if (context.positional.isEmpty())
        throw CliError(kExitUsage, "write needs KEY=VALUE arguments or --from FILE (see --help)");
    Request request;
    QString error;
    if (!protocol::ParseAssignments(context.positional, request.values, &request.readOnly, error))
        throw CliError(kExitUsage, error + QStringLiteral("; nothing sent"));
    return request;
}

// A request without a single setting would rewrite the module as it stands
// and call that a success: it is a mistake (an empty or wrong file).
Request RequestedValues(const CommandContext &context)
{
    Request request = ParsedRequest(context);
    if (request.values.isEmpty()) {
        const QString source = context.isSet("from") ? QStringLiteral("--from \"%1\"").arg(context.value("from"))
                                                     : QStringLiteral("the arguments");
        throw CliError(kExitUsage, QStringLiteral("%1 hold%2 no setting to write%3; nothing sent (see --help for the keys)")
                                       .arg(source, context.isSet("from") ? QStringLiteral("s") : QString(),
                                            request.readOnly.isEmpty() ? QString() : QStringLiteral(", only read-only keys")));
    }
    return request;
}

// Read-only keys are accepted without a word when they hold the module's
// own value, as read (a read's output fed back, perhaps edited) or as the
// write leaves it (a good unit's read fed to another), and refused
// otherwise: they cannot be written, and a silent pass would hide a file
// meant for another module.
void CheckReadOnlyValues(const NamedValues &readOnly, const ModuleReading &reading, const protocol::SettingsPage &page)
{
    for (const protocol::KeyDifference &asRead : ReadOnlyDifferences(readOnly, reading, reading.page))
        if (!ReadOnlyDifferences({{asRead.key, asRead.wanted}}, reading, page).isEmpty())
            throw CliError(kExitUsage, ReadOnlyRefusalText(asRead));
}

// The line as it goes out, with its checksum, without the CR.
QByteArray SentText(const GroupLine &line) { return protocol::WithChecksumLine(line.command).chopped(1); }

// The lines one a line, or with --format json an object of them by group.
void WriteDryRun(const GlobalOptions &options, const QList<GroupLine> &lines)
{
    if (options.format == OutputFormat::Json) {
        NamedValues planned;
        for (const GroupLine &line : lines)
            planned.append({QString::fromLatin1(line.group), QString::fromLatin1(SentText(line))});
        WriteValues(options, planned);
        return;
    }
    QByteArray out;
    for (const GroupLine &line : lines)
        out += EscapeControls(SentText(line)) + '\n';
    WriteOut(out);
}

// The values asked for that the rules write otherwise: the changes, and
// the values given as the module held them that this write's changes made
// the rules override (pair connection off clears response with CAN ID). A
// value that writing the page as read would override as well (a read fed
// back from a module whose page the rules correct) is the window's rewrite,
// not an override of what was asked.
QStringList OverriddenValues(const NamedValues &requested, const NamedValues &changes,
                             const protocol::WritePlan &plan, const ModuleReading &reading)
{
    QStringList overridden = protocol::OverriddenChanges(changes, plan.page, reading.module);
    NamedValues unchanged;
    for (const auto &value : requested)
        if (!changes.contains(value))
            unchanged.append(value);
    if (unchanged.isEmpty())
        return overridden;
    protocol::SettingsPage asRead = reading.page;
    try {
        asRead = protocol::PlanWrite(reading.page, reading.module, reading.storedCode, reading.storedMask, QLocale::c()).page;
    } catch (const ConversionError &) {
        // The page as read cannot be written: it overrides nothing.
    }
    const QStringList always = protocol::OverriddenChanges(unchanged, asRead, reading.module);
    for (const QString &note : protocol::OverriddenChanges(unchanged, plan.page, reading.module))
        if (!always.contains(note))
            overridden << note;
    return overridden;
}

// Names every value asked for that the rules write otherwise (on stderr);
// with --strict any of them fails the write before anything is sent.
void ReportOverrides(const QStringList &overridden, bool strict)
{
    for (const QString &note : overridden)
        WriteMessage(QStringLiteral("the settings rules changed %1").arg(note));
    if (strict && !overridden.isEmpty())
        throw CliError(kExitRefused, QStringLiteral("--strict: the settings rules would write %1 value%2 other than "
                                                    "asked; nothing sent")
                                         .arg(overridden.size())
                                         .arg(overridden.size() == 1 ? "" : "s"));
}

struct WriteChoices {
    bool dryRun = false;
    bool strict = false;
};

// What was asked: every value (also those the module held already) and the
// changes among them, so that a rule that writes another value is named.
struct Asked {
    NamedValues requested;
    NamedValues changes;
};

// Sends the page as the Setting button does; the outcome is the exit status.
int WritePage(ModuleLink &link, const ModuleReading &reading, const protocol::SettingsPage &page,
              const Asked &asked, const WriteChoices &choices)
{
    const protocol::WritePlan plan = CheckedPlan(reading, page);
    ReportOverrides(OverriddenValues(asked.requested, asked.changes, plan, reading), choices.strict);

    const QList<GroupLine> lines = PlannedLines(plan);
    if (choices.dryRun) {
        WriteDryRun(link.Options(), lines);
        return kExitDone;
    }
    const GroupWriteResult sent = WriteGroups(link, lines);
    NamedValues outcome = GroupOutcome(lines, sent);
    if (sent.Interrupted()) {
        WriteValues(link.Options(), outcome);
        WriteMessage(QStringLiteral("write interrupted (%1): %2").arg(sent.interruption, GroupOutcomeText(lines, sent)));
        return sent.interruptionStatus;
    }
    const bool ok = WriteSucceeded(plan, sent);
    outcome.append({QStringLiteral("result"), protocol::WriteOutcomeText(ok)});
    WriteValues(link.Options(), outcome);
    if (!ok && !plan.maskConverted)
        WriteMessage(QStringLiteral("the acceptance mask is not a 32-bit value the module takes"));
    return ok ? kExitDone : kExitRefused;
}

WriteChoices ChoicesOf(const CommandContext &context)
{
    return {context.isSet("dry-run"), context.isSet("strict")};
}

int RunWrite(CommandContext &context)
{
    const Request request = RequestedValues(context);
    ModuleLink link(context.global);
    link.Open();
    const ModuleReading reading = ReadModule(link, QStringLiteral("write"));
    protocol::SettingsPage page = reading.page;
    const NamedValues changes = protocol::ChangedValues(request.values, protocol::PageNamedValues(page, reading.module));
    QString error;
    if (!protocol::ApplyNamedChanges(page, reading.module, changes, error))
        throw CliError(kExitUsage, error + QStringLiteral("; nothing sent"));
    CheckReadOnlyValues(request.readOnly, reading, page);
    return WritePage(link, reading, page, {request.values, changes}, ChoicesOf(context));
}

int RunDefaults(CommandContext &context)
{
    ModuleLink link(context.global);
    link.Open();
    const ModuleReading reading = ReadModule(link, QStringLiteral("defaults"));
    return WritePage(link, reading, protocol::DefaultPage(reading.page, reading.module), {}, ChoicesOf(context));
}

} // namespace

Command WriteCommand()
{
    return {"write",
            "Change settings (configuration mode): reads the module, applies the changes and the Settings page's "
            "rules, sends the lines the window sends and says which groups were acknowledged.",
            WriteOptions,
            {"settings", "Settings to change, as read prints them (e.g. can.baud=250K).", "[KEY=VALUE...]"},
            RunWrite,
            {},
            KeysHelp};
}

Command DefaultsCommand()
{
    return {"defaults", "Write what the Defaults button writes (configuration mode).", [] { return QList<QCommandLineOption>{DryRunOption(), StrictOption()}; }, {}, RunDefaults};
}

} // namespace cli
