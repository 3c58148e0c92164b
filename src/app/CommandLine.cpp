/*
 * Decides from argv alone, before any QApplication exists, whether the window program starts,
 * prints help or its version, or reports a usage error. DecideCommandLine walks the arguments once
 * and accepts only the toolkit's own options: one or two dashes, with the value after '=' or as
 * the next argument. It stops at the first argument that settles the matter. AnswerCommandLine
 * turns that decision into output: it attaches the parent console only when something is printed.
 * It then returns an exit status, or -1 so the caller goes on to build the window.
 */
#include "CommandLine.h"

#include "Edition.h"
#include "ParentConsole.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace {

// When an option with takesValue has no "=value" in its own argument, the next argument is its
// value and is skipped unchecked.
struct ToolkitOption {
    std::string_view name; // without leading dashes
    bool takesValue;
};

// Options that QApplication reads itself (Qt's documented standard and X11
// options), accepted with one or two leading dashes, "-name value" or
// "-name=value".
constexpr std::array<ToolkitOption, 20> kToolkitOptions{{
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qmljsdebugger", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"nograb", false},
    {"dograb", false},
}};

// Linear search by exact name. Returns nullptr for anything not listed, including the empty name
// left by "--" or "-=x".
const ToolkitOption *FindToolkitOption(std::string_view name)
{
    for (const ToolkitOption &option : kToolkitOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

// Needs an argument that starts with '-', which DecideCommandLine checks first. "--style" and
// "-style" both give "style", while "---style" gives "-style", which matches nothing.
std::string_view WithoutDashes(std::string_view arg)
{
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    return arg;
}

CommandLineDecision UsageError(std::string message)
{
    return {CommandLineAction::UsageError, std::move(message)};
}

} // namespace

// The first argument that settles the matter wins: {"-x", "--help"} is a usage error, while
// {"--help", "-x"} shows help. Help and version are only these exact spellings, so "-help" ends up
// an unknown option.
CommandLineDecision DecideCommandLine(const std::vector<std::string> &args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h")
            return {CommandLineAction::ShowHelp, {}};
        if (arg == "--version" || arg == "-V")
            return {CommandLineAction::ShowVersion, {}};
        // A lone "-" and any word without a leading dash are refused here.
        if (arg.size() < 2 || arg[0] != '-')
            return UsageError("unexpected argument '" + args[i] + "'");
        const std::string_view body = WithoutDashes(arg);
        const size_t equals = body.find('=');
        // Without '=', find gives npos and substr takes the whole body. "-style=fusion" looks up
        // "style", and "-reverse=1" is accepted with its value ignored.
        const ToolkitOption *option = FindToolkitOption(body.substr(0, equals));
        if (!option)
            return UsageError("unknown option '" + args[i] + "'");
        // A value taken from the next argument is never inspected: "-style -h" starts the window
        // with style "-h". A trailing "-style" reports args[i - 1], since i has already moved past
        // the end.
        if (option->takesValue && equals == std::string_view::npos && ++i >= args.size())
            return UsageError("option '" + args[i - 1] + "' needs a value");
    }
    return {};
}

std::string UsageText(const Edition &edition, const std::string &program)
{
    const std::string caption = edition.Caption.toStdString();
    return "Usage: " + program + " [--help | --version] [Qt options]\n"
           + caption + ": configure and test RS-232-to-CAN converter modules.\n"
                       "\n"
                       "  -h, --help     show this help and exit\n"
                       "  -V, --version  show the version and exit\n"
                       "\n"
                       "Qt's standard options (-platform, -style, -display, -geometry, ...) go to\n"
                       "the window toolkit. No other arguments are taken.\n"
                       "\n"
                       "COM<n> opens the device named by the environment variable VELTARO_COM<n>\n"
                       "when it is set, otherwise COM1-COM8 /dev/ttyUSB0-7, COM9-COM16\n"
                       "/dev/ttyACM0-7, COM17-COM32 /dev/ttyS0-15.\n";
}

std::string VersionText(const Edition &edition, const std::string &program)
{
    return program + " " VELTARO_VERSION " (" + edition.Caption.toStdString() + " "
           + edition.UtilityVersion.toStdString() + ")\n";
}

int AnswerCommandLine(const Edition &edition, int argc, char **argv)
{
    // Falls back to a fixed name when there is no argv[0].
    const std::string path = argc > 0 && argv[0] ? argv[0] : "veltaro";
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // string. "C:\bin\veltaro.exe" gives "veltaro.exe".
    const std::string program = path.substr(path.find_last_of("/\\") + 1);
    // argv[0] is skipped only when it exists.
    const CommandLineDecision decision = DecideCommandLine(std::vector<std::string>(argv + (argc > 0), argv + argc));
    // Only an answer that prints anything needs the console.
    if (decision.action != CommandLineAction::RunWindow)
        UseParentConsole();
    switch (decision.action) {
    case CommandLineAction::RunWindow:
        return -1;
    case CommandLineAction::ShowHelp:
        std::fputs(UsageText(edition, program).c_str(), stdout);
        return 0;
    case CommandLineAction::ShowVersion:
        std::fputs(VersionText(edition, program).c_str(), stdout);
        return 0;
    case CommandLineAction::UsageError:
        std::fprintf(stderr, "%s: %s\n", program.c_str(), decision.message.c_str());
        std::fputs(UsageText(edition, program).c_str(), stderr);
        // Status 2 for usage errors, after the message and the full usage text on stderr.
        return 2;
    }
    // Reached only for a value outside the enumeration; it then starts the window.
    return -1;
}
