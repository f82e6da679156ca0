/*
 * Turns the command line's declaration into a bash completion script, built up as one string. When
 * run, the script finds the command among the words before the cursor and then settles on the
 * first case that applies: the previous word is an option awaiting a value, the current word
 * starts with a dash, or a command name or operand is due. Names and choices are pasted in as they
 * stand, so each must be a single word without shell characters.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <utility>

namespace vellicord::cli {
namespace {

std::string Words(const std::vector<DeclaredOption>& options) {
  std::string words;
  for (const DeclaredOption& o : options) words += (words.empty() ? "" : " ") + o.name;
  return words;
}

std::string Joined(const std::vector<std::string>& words, const char* between = " ") {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : between) + w;
  return text;
}

}  // namespace

std::string BashCompletionScript(const CommandLineDeclaration& d) {
  std::vector<std::string> names;
  for (const DeclaredCommand& c : d.commands) names.push_back(c.name);
  const std::string globals = Words(d.global_options);

  // The script's loop ends before the cursor and at the first word that is a command name, so a
  // later operand spelled like a command does not replace it.
  std::string s =
      "# bash completion for vellicord-cli, made from its declared commands and options\n"
      "_vellicord_cli() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  local command= i\n"
      "  COMPREPLY=()\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n"
      "      " + Joined(names, "|") + ") command=${COMP_WORDS[i]}; break ;;\n"
      "    esac\n"
      "  done\n"
      "  case $command:$prev in\n";
  // The value of the option before the cursor, by what it takes.
  std::vector<std::pair<std::string, std::string>> values;  // patterns, action
  for (const DeclaredCommand& c : d.commands) {
    for (const DeclaredOption& o : c.options) {
      if (!o.takes_value) continue;
      // The shell's no-op: COMPREPLY stays empty and the branch returns, so a free-form value gets
      // no option names offered.
      std::string action = ":";
      if (o.kind == ValueKind::kFile) action = "COMPREPLY=($(compgen -f -- \"$cur\"))";
      if (o.kind == ValueKind::kChoice) {
        action = "COMPREPLY=($(compgen -W \"" + Joined(o.choices) + "\" -- \"$cur\"))";
      }
      const std::string pattern = c.name + ":" + o.name;
      auto same = std::find_if(values.begin(), values.end(),
                               [&](const auto& v) { return v.second == action; });
      // Options with the same action share one branch, its patterns joined as in "a:--x|b:--x)".
      if (same == values.end()) {
        values.emplace_back(pattern, action);
      } else {
        same->first += "|" + pattern;
      }
    }
  }
  for (const auto& [patterns, action] : values) {
    s += "    " + patterns + ")\n      " + action + "; return ;;\n";
  }
  s += "  esac\n"
       "  if [[ $cur == -* ]]; then\n"
       "    case $command in\n";
  for (const DeclaredCommand& c : d.commands) {
    s += "      " + c.name + ") COMPREPLY=($(compgen -W \"" + Words(c.options) + " " + globals +
         "\" -- \"$cur\")) ;;\n";
  }
  s += "      *) COMPREPLY=($(compgen -W \"" + globals + "\" -- \"$cur\")) ;;\n"
       "    esac\n"
       "    return\n"
       "  fi\n"
       "  case $command in\n"
       "    '') COMPREPLY=($(compgen -W \"" + Joined(names) + "\" -- \"$cur\")) ;;\n";
  for (const DeclaredCommand& c : d.commands) {
    // A command whose operands are not files gets no branch, which leaves COMPREPLY empty.
    if (c.operand_files) s += "    " + c.name + ") COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n";
  }
  s += "  esac\n"
       "}\n"
       "complete -o filenames -F _vellicord_cli vellicord-cli\n";
  return s;
}

}  // namespace vellicord::cli
