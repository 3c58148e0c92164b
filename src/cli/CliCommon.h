#pragma once
// What every veltaro-cli command shares: exit statuses, the global options,
// the error that ends a command, output on stdout, and the command table.
// A command is one function `int Run...(CommandContext &)` in its own file
// and one line in the table in Commands.cpp.
#include "SettingsKeys.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace cli {

// Exit statuses: each means one thing to a script.
constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;         // refused by the window's rules, or not acknowledged
constexpr int kExitUsage = 2;           // usage error or invalid value; nothing sent
constexpr int kExitPortUnavailable = 3; // the port cannot be opened (absent, permission, in use)
constexpr int kExitNoAnswer = 4;        // no answer, or the module is in the wrong mode
constexpr int kExitDeviceLost = 5;      // the device went away

// Ends a command: `message` goes to stderr, `status` is the exit status.
class CliError : public std::exception {
public:
    CliError(int status, QString message) : FStatus(status), FMessage(std::move(message)) {}
    int Status() const { return FStatus; }
    const QString &Message() const { return FMessage; }
    const char *what() const noexcept override { return "veltaro-cli error"; }

private:
    int FStatus;
    QString FMessage;
};

enum class OutputFormat { Text,
                          Json };

struct GlobalOptions {
    QString port = QStringLiteral("1"); // "COM3", "3" or a device path
    int baud = 115200;
    int timeoutMs = 500;
    OutputFormat format = OutputFormat::Text;
    QString formatName; // --format as given (empty: the command's default)
    bool verbose = false;
};

// What a command gets: the global options and its own parsed options.
struct CommandContext {
    GlobalOptions global;
    QStringList positional; // arguments after the command name
    std::function<bool(const QString &)> isSet;
    std::function<QString(const QString &)> value;
    std::function<QStringList(const QString &)> values; // every value of a repeated option
};

struct Command {
    const char *name;
    const char *summary;
    // The command's own options (the global ones are added for it).
    std::function<QList<QCommandLineOption>()> options;
    // Positional arguments for the help text: name, description, syntax.
    QStringList positionalHelp;
    std::function<int(CommandContext &)> run;
    // The values --format takes for this command; empty: text and json.
    QStringList formats = {};
    // Text --help shows after the options (none when unset).
    std::function<QString()> helpEpilog = {};
};

// The table of commands (Commands.cpp).
const QList<Command> &Commands();

// Writes all of `bytes` to `fd` (again after a signal); false on an error,
// with errno set.
bool WriteAll(int fd, const QByteArray &bytes);
// Data on stdout, written at once (scripts may read it as it comes).
void WriteOut(const QByteArray &bytes);
// Named values on stdout: key=value lines, or JSON nested by group.
void WriteValues(const GlobalOptions &options, const protocol::NamedValues &values);
// A message on stderr: "veltaro-cli: <text>".
void WriteMessage(const QString &text);
// The system's text for an error number (strerror).
QString ErrnoText(int error);
// The whole content of the file at `path`, or of stdin for "-", read as
// bytes; nullopt with `error` set when it could not be read whole.
std::optional<QByteArray> ReadInputFile(const QString &path, QString &error);
// Standard input, output and error carry bytes unchanged (no CR added before LF on
// Windows). Called once, first thing.
void PrepareConsole();
// Creates `path` for writing, or empties it; the descriptor, or -1 with
// errno set.
int CreateOutputFile(const QString &path);

// Options shared by every command.
QList<QCommandLineOption> GlobalCommandOptions();

// An integer option: `text` in [min, max], else a usage error naming the option.
int IntOption(const QString &option, const QString &text, int min, int max);

// The program: parses the arguments, runs the command, returns the exit status.
int RunCli(const QStringList &arguments);

} // namespace cli
