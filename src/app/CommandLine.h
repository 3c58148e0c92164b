#pragma once
// The window programs' own command line: --help and --version answer without
// a display, the toolkit's standard options pass through to it, anything
// else is a usage error. Decided from argv alone, before any Qt object exists.
#include <string>
#include <vector>

struct Edition;

enum class CommandLineAction { RunWindow,
                               ShowHelp,
                               ShowVersion,
                               UsageError };

struct CommandLineDecision {
    CommandLineAction action = CommandLineAction::RunWindow;
    std::string message; // for UsageError: what was wrong
};

CommandLineDecision DecideCommandLine(const std::vector<std::string> &args);

// `program` is the name the program was started by (argv[0]'s file name).
std::string UsageText(const Edition &edition, const std::string &program);
std::string VersionText(const Edition &edition, const std::string &program);

// Handles --help, --version and usage errors on stdout/stderr. Returns the
// exit status when the program should end now, -1 when the window should start.
int AnswerCommandLine(const Edition &edition, int argc, char **argv);
