// Argument parsing and dispatch: veltaro-cli [global options] COMMAND [options].
// Global options may also follow the command.
#include "CliCommon.h"
#include "TextEscape.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace cli {

namespace {

// The name given as argv[0] to each command's own parser.
const QString kProgram = QStringLiteral("veltaro-cli");

// Added to both parsers, so isSet("help") answers in each.
QCommandLineOption HelpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
}

// Pads each name to 10 columns without cutting: "read" becomes "read" plus six blanks before its
// summary, and a name of 10 or more characters runs straight into it.
QString CommandList()
{
    QString text = QStringLiteral("\nCommands:\n");
    for (const Command &command : Commands())
        text += QStringLiteral("  %1%2\n").arg(QString::fromLatin1(command.name).leftJustified(10), QString::fromLatin1(command.summary));
    text += QStringLiteral("\nRun \"veltaro-cli COMMAND --help\" for a command's options.\n"
                           "Exit status: 0 done; 1 refused or not acknowledged; 2 usage error or invalid value\n"
                           "(nothing sent); 3 the port cannot be opened (absent, not a serial port, permission\n"
                           "denied, in use); 4 no answer, a reply that is not its command's, a settings group\n"
                           "that could not be read, or the module is in the wrong mode; 5 the device went away.\n");
    return text;
}

// Only options actually given replace GlobalOptions' defaults. An empty formats list means "text"
// and "json". Any allowed name other than "json" sets OutputFormat::Text and keeps formatName:
// "candump" gives Text with formatName "candump". A name not allowed throws kExitUsage, e.g.
// "--format takes text, json, not "csv"".
GlobalOptions ReadGlobalOptions(const QCommandLineParser &parser, const QStringList &formats)
{
    GlobalOptions options;
    if (parser.isSet("port"))
        options.port = parser.value("port");
    // Out-of-range or non-numeric values throw from IntOption before anything is sent.
    if (parser.isSet("baud"))
        options.baud = IntOption("--baud", parser.value("baud"), 1, 4000000);
    if (parser.isSet("timeout"))
        options.timeoutMs = IntOption("--timeout", parser.value("timeout"), 1, 600000);
    if (parser.isSet("format")) {
        options.formatName = parser.value("format");
        const QStringList allowed = formats.isEmpty() ? QStringList{"text", "json"} : formats;
        if (!allowed.contains(options.formatName))
            throw CliError(kExitUsage, QStringLiteral("--format takes %1, not \"%2\"").arg(allowed.join(", "), options.formatName));
        options.format = options.formatName == QLatin1String("json") ? OutputFormat::Json : OutputFormat::Text;
    }
    options.verbose = parser.isSet("verbose");
    return options;
}

// Exact, case-sensitive match on the name; nullptr when none matches, which Dispatch reports as
// unknown.
const Command *FindCommand(const QString &name)
{
    for (const Command &command : Commands())
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

// Any parse failure becomes a usage error carrying Qt's message and a pointer to --help.
void ParseOrThrow(QCommandLineParser &parser, const QStringList &arguments)
{
    if (!parser.parse(arguments))
        throw CliError(kExitUsage, parser.errorText() + QStringLiteral(" (see --help)"));
}

// The parser's help with the command in its usage line.
QString CommandHelp(const Command &command, const QString &help)
{
    // positionalHelp is flat triples of name, description and syntax, and only the syntax goes
    // into the usage line. The i + 2 test skips an incomplete trailing triple.
    QString usage = QStringLiteral("Usage: veltaro-cli %1 [options]").arg(QString::fromLatin1(command.name));
    for (qsizetype i = 0; i + 2 < command.positionalHelp.size(); i += 3)
        usage += u' ' + command.positionalHelp[i + 2];
    // Keeps the parser's text from its first newline on, replacing its own usage line with the one
    // built above.
    return usage + help.mid(help.indexOf(u'\n'));
}

int RunCommand(const Command &command, const QStringList &arguments)
{
    QCommandLineParser parser;
    // Single-dash words such as "-port" are read as long options, the same as in Dispatch.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromLatin1(command.summary));
    parser.addOption(HelpOption());
    parser.addOptions(GlobalCommandOptions());
    if (command.options)
        parser.addOptions(command.options());
    for (qsizetype i = 0; i + 2 < command.positionalHelp.size(); i += 3)
        parser.addPositionalArgument(command.positionalHelp[i], command.positionalHelp[i + 1], command.positionalHelp[i + 2]);
    // QCommandLineParser treats the first element as the program name, so "veltaro-cli NAME" fills
    // that place.
    ParseOrThrow(parser, QStringList{kProgram + u' ' + QString::fromLatin1(command.name)} + arguments);
    // Help is answered before the global options are read, so "--help --baud x" prints help
    // instead of a range error. Parse errors still come first.
    if (parser.isSet("help")) {
        WriteOut((CommandHelp(command, parser.helpText()) + (command.helpEpilog ? command.helpEpilog() : QString())).toUtf8());
        return kExitDone;
    }
    CommandContext context;
    context.global = ReadGlobalOptions(parser, command.formats);
    context.positional = parser.positionalArguments();
    // These lambdas capture the local parser by reference. They are valid only while command.run
    // executes inside this call.
    context.isSet = [&parser](const QString &name) { return parser.isSet(name); };
    context.value = [&parser](const QString &name) { return parser.value(name); };
    context.values = [&parser](const QString &name) { return parser.values(name); };
    // A command that declares no positional arguments refuses any, naming the first.
    if (command.positionalHelp.isEmpty() && !context.positional.isEmpty())
        throw CliError(kExitUsage, QStringLiteral("%1 takes no argument \"%2\"").arg(QString::fromLatin1(command.name), context.positional.first()));
    return command.run(context);
}

int Dispatch(const QStringList &arguments)
{
    // Global options before the command; everything after it is the command's.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Configure, query and watch a Veltaro RS-232-to-CAN converter."));
    // Everything from the first positional argument on is kept as positional, so the command's
    // options are not parsed, or rejected, as global ones.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.addOption(HelpOption());
    parser.addOption(QCommandLineOption(QStringLiteral("version"), QStringLiteral("Show the version and exit.")));
    parser.addOptions(GlobalCommandOptions());
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("One of the commands below."), QStringLiteral("COMMAND [options]"));
    ParseOrThrow(parser, arguments);
    // Version is checked before help, so "--version --help" prints the version.
    if (parser.isSet("version")) {
        WriteOut("veltaro-cli 3.00\n");
        return kExitDone;
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet("help") || positional.isEmpty()) {
        const QString help = parser.helpText();
        WriteOut((QStringLiteral("Usage: veltaro-cli [options] COMMAND [options]") + help.mid(help.indexOf(u'\n')) + CommandList()).toUtf8());
        // Without a command the help is still printed, but the status is a usage error unless help
        // was asked for.
        return positional.isEmpty() && !parser.isSet("help") ? kExitUsage : kExitDone;
    }
    const Command *command = FindCommand(positional.first());
    if (!command)
        throw CliError(kExitUsage, QStringLiteral("unknown command \"%1\" (see --help)").arg(positional.first()));
    // The global options given before the command stay in force after it.
    QStringList rest = arguments.mid(1, arguments.size() - positional.size() - 1);
    rest += positional.mid(1);
    return RunCommand(*command, rest);
}

} // namespace

// Shared by both parsers, so each option is accepted before or after the command.
QList<QCommandLineOption> GlobalCommandOptions()
{
    return {
        QCommandLineOption(QStringLiteral("port"),
                           QStringLiteral("The serial port: a COM number (\"COM3\" or \"3\", mapped as the window maps it, "
                                          "VELTARO_COM<n> included) or a device path. Default COM1."),
                           QStringLiteral("PORT")),
        QCommandLineOption(QStringLiteral("baud"), QStringLiteral("The port's rate in bit/s (default 115200)."), QStringLiteral("RATE")),
        QCommandLineOption(QStringLiteral("timeout"), QStringLiteral("Response time in ms (default 500)."), QStringLiteral("MS")),
        QCommandLineOption(QStringLiteral("format"), QStringLiteral("Output: text or json (default text); monitor: raw, candump, csv or jsonl."), QStringLiteral("FORMAT")),
        QCommandLineOption(QStringLiteral("verbose"), QStringLiteral("Every line written and read, with time stamps, on stderr.")),
    };
}

int IntOption(const QString &option, const QString &text, int min, int max)
{
    bool ok = false;
    // Parsed as 64-bit, so text like "99999999999" is reported as out of range. Empty or
    // non-numeric text fails as not ok.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        throw CliError(kExitUsage, QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"").arg(option).arg(min).arg(max).arg(text));
    return int(value);
}

// Loops over partial writes and retries after EINTR. Any other failure, or a write of 0 bytes,
// returns false with the rest unwritten.
bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (!(n < 0 && errno == EINTR))
            return false;
    }
    return true;
}

void WriteOut(const QByteArray &bytes)
{
    // Straight to the descriptor: nothing waits in a buffer. A closed stdout
    // leaves nothing to show anything on.
    (void)WriteAll(STDOUT_FILENO, bytes);
}

void WriteValues(const GlobalOptions &options, const protocol::NamedValues &values)
{
    if (options.format == OutputFormat::Json) {
        // Indented JSON; the text form below is escaped first.
        WriteOut(QJsonDocument(protocol::NamedValuesJson(values)).toJson(QJsonDocument::Indented));
        return;
    }
    // One key a line whatever a module's texts hold.
    protocol::NamedValues shown = values;
    for (auto &[key, value] : shown)
        value = QString::fromLatin1(EscapeControls(value.toLatin1()));
    WriteOut(protocol::NamedValuesText(shown));
}

// "-" reads standard input, anything else names a file. An empty input gives empty content, not an
// error.
std::optional<QByteArray> ReadInputFile(const QString &path, QString &error)
{
    if (path != QLatin1String("-")) {
        QFile file(path);
        QByteArray content;
        if (file.open(QIODevice::ReadOnly))
            content = file.readAll();
        // Covers both a failed open and a read error after opening, with QFile's own message.
        if (!file.isOpen() || file.error() != QFileDevice::NoError) {
            error = file.errorString();
            return std::nullopt;
        }
        return content;
    }
    // stdio rather than QFile: QFile on a pipe's stdin fails on Windows.
    QByteArray content;
    char chunk[65536];
    size_t got = 0;
    // Reads until fread returns 0. ferror then tells a read error from end of input, and errno
    // supplies the message.
    while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
        content.append(chunk, qsizetype(got));
    if (std::ferror(stdin)) {
        error = ErrnoText(errno);
        return std::nullopt;
    }
    return content;
}

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void WriteMessage(const QString &text)
{
    // Flushed at once so the message is not held behind stdout, which WriteOut writes straight to
    // the descriptor.
    std::fprintf(stderr, "veltaro-cli: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// A CliError from anywhere in parsing or running becomes its message on stderr and its status as
// the exit code; other exceptions are not caught here.
int RunCli(const QStringList &arguments)
{
    try {
        return Dispatch(arguments);
    } catch (const CliError &error) {
        WriteMessage(error.Message());
        return error.Status();
    }
}

} // namespace cli
