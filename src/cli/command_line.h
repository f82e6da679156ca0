// vellicord-cli's commands and their options, declared once (with CLI11):
// the parser, --help and COMMAND --help, the bash completion script and the
// man page's check all read the one declaration. Each option is declared on
// the commands it applies to, with its value's name, range and help.
//
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

namespace vellicord::cli {

// What an option's value is, as far as completing it goes.
enum class ValueKind { kOther, kFile, kChoice };

struct DeclaredOption {
  std::string name;  // "--table"
  bool takes_value = false;
  ValueKind kind = ValueKind::kOther;
  std::vector<std::string> choices;  // kChoice: the words it takes
};

struct DeclaredCommand {
  std::string name;                   // "render"
  std::vector<std::string> operands;  // "INPUT", "OUTPUT"
  bool operand_files = false;         // the operands name files
  std::vector<DeclaredOption> options;
};

struct CommandLineDeclaration {
  std::vector<DeclaredCommand> commands;
  std::vector<DeclaredOption> global_options;  // --help, --verbose, --version: anywhere
};

CommandLineDeclaration DeclaredCommandLine();

// Parses argv[1..]; on a mistake returns false and says why in *error,
// naming the option and the command.
bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error);

// The help of the program as a whole (--help without a command).
std::string UsageText();

// A bash completion script for vellicord-cli: commands, each command's
// options, the words an option takes, and file names where a file goes.
std::string BashCompletionScript(const CommandLineDeclaration& declaration);

}  // namespace vellicord::cli
