// The command line's declaration against what is made from it and what
// describes it: the bash completion, each command's help, the man page.
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cstdio>
#include <regex>
#include <set>
#include <sys/wait.h>

#include "cli/command_line.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Single quotes make the shell take the word literally and keep an empty word as an argument of
// its own. The word must not contain a single quote itself.
std::string Quoted(const std::string& word) { return "'" + word + "'"; }

// What the completion script in dir offers for the words typed so far, the
// last being the one under the cursor, run in dir.
std::set<std::string> Complete(const TempDir& dir, const std::vector<std::string>& words) {
  // The cd happens in the shell that popen starts, so the test's own working directory stays put.
  // The program name comes first because it becomes COMP_WORDS[0].
  std::string cmd = "cd " + Quoted(dir.path().string()) + " && bash ./complete.sh vellicord-cli";
  for (const std::string& w : words) cmd += " " + Quoted(w);
  std::set<std::string> offered;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return offered;
  std::array<char, 4096> line;
  while (std::fgets(line.data(), line.size(), p)) {
    std::string word = line.data();
    if (!word.empty() && word.back() == '\n') word.pop_back();
    // With an empty COMPREPLY, the script's printf still prints one blank line. Skipping it lets
    // "nothing offered" come back as an empty set.
    if (!word.empty()) offered.insert(word);
  }
  pclose(p);
  return offered;
}

TEST(CommandLineTest, CompletionOffersWhatEachCommandDeclares) {
  const cli::CommandLineDeclaration d = cli::DeclaredCommandLine();
  TempDir dir;
  WriteFile(dir / "completion.bash", cli::BashCompletionScript(d));
  // Plays bash's part at a Tab press: the arguments become COMP_WORDS and COMP_CWORD points at the
  // last. For "vellicord-cli render --ta", $# is 3 and the index is 2.
  WriteFile(dir / "complete.sh",
            "source ./completion.bash\n"
            "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1))\n"
            "_vellicord_cli\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
  // Only the name matters to completion; it is the one file here starting with "te", which the
  // operand check below relies on.
  WriteFile(dir / "text.txt", "PARIS");

  std::set<std::string> commands;
  for (const auto& c : d.commands) commands.insert(c.name);
  // The empty word puts the cursor on the first argument. Set equality also rules out anything
  // besides commands being offered there.
  EXPECT_EQ(Complete(dir, {""}), commands);

  for (const auto& c : d.commands) {
    for (const auto& o : c.options) {
      // The option's first letters complete to it, after the command.
      const auto offered = Complete(dir, {c.name, o.name.substr(0, 4)});
      // Four characters are the dashes and two letters, "--ta" for "--table". Other options may
      // share them, so only membership is checked.
      EXPECT_TRUE(offered.count(o.name)) << c.name << " " << o.name;
      if (!o.takes_value) continue;
      const auto values = Complete(dir, {c.name, o.name, ""});
      switch (o.kind) {
        // Membership again, since the two scripts lie in the same directory and may be offered
        // too.
        case cli::ValueKind::kFile: EXPECT_TRUE(values.count("text.txt")) << o.name; break;
        case cli::ValueKind::kChoice:
          EXPECT_EQ(values, std::set<std::string>(o.choices.begin(), o.choices.end())) << o.name;
          break;
        case cli::ValueKind::kOther: EXPECT_TRUE(values.empty()) << o.name; break;
      }
    }
    for (const auto& g : d.global_options) {
      EXPECT_TRUE(Complete(dir, {c.name, g.name}).count(g.name)) << c.name << " " << g.name;
    }
    // No option of another command is offered.
    const auto offered = Complete(dir, {c.name, "--"});
    for (const auto& other : d.commands) {
      for (const auto& o : other.options) {
        // Ownership goes by name, since several commands can declare the same option.
        const bool own = std::any_of(c.options.begin(), c.options.end(),
                                     [&](const auto& mine) { return mine.name == o.name; });
        EXPECT_EQ(offered.count(o.name), own ? 1u : 0u) << c.name << " " << o.name;
      }
    }
    EXPECT_EQ(Complete(dir, {c.name, "te"}).count("text.txt"), c.operand_files ? 1u : 0u) << c.name;
  }
}

// Each command's help lists the options declared for it, and only those.
TEST(CommandLineTest, EachCommandsHelpListsItsOptions) {
  const cli::CommandLineDeclaration d = cli::DeclaredCommandLine();
  std::set<std::string> all;
  for (const auto& c : d.commands) {
    for (const auto& o : c.options) all.insert(o.name);
  }
  for (const auto& c : d.commands) {
    cli::Options options;
    std::string error;
    ASSERT_TRUE(cli::ParseOptions({c.name, "--help"}, &options, &error)) << error;
    ASSERT_TRUE(options.help);
    std::set<std::string> own;
    for (const auto& o : c.options) own.insert(o.name);
    for (const std::string& name : all) {
      // The name must start a line after two spaces and end at a space or newline, so neither a
      // mention in running text nor a longer name such as "--table-x" counts for "--table".
      const bool listed = std::regex_search(options.help_text, std::regex("\n  " + name + "[ \n]"));
      EXPECT_EQ(listed, own.count(name) == 1) << c.name << " " << name;
    }
  }
}

// The man page describes exactly the declared options.
TEST(CommandLineTest, ManPageListsExactlyTheDeclaredOptions) {
  const cli::CommandLineDeclaration d = cli::DeclaredCommandLine();
  std::set<std::string> declared;
  for (const auto& c : d.commands) {
    for (const auto& o : c.options) declared.insert(o.name);
  }
  for (const auto& g : d.global_options) declared.insert(g.name);

  const std::string page = ReadFile(std::string(VELLICORD_SOURCE_DIR) + "/data/man/vellicord-cli.1");
  ASSERT_FALSE(page.empty());
  std::set<std::string> described;
  // The page's source writes each hyphen as "\-". From "\-\-dry\-run" the first group captures
  // "dry\-run"; only lowercase letters and inner hyphens are matched.
  const std::regex option(R"(\\-\\-([a-z]+(\\-[a-z]+)*))");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), option); it != std::sregex_iterator();
       ++it) {
    described.insert("--" + std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
  }
  // Fails both ways: for a declared option the page omits and for one it mentions anywhere that is
  // not declared.
  EXPECT_EQ(described, declared);
}

}  // namespace
}  // namespace vellicord
