// Writes vellicord-cli's bash completion script, made from the declared
// command line, to the file named (the build runs it).
#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "model/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vellicord-completion FILE\n");
    return 2;
  }
  const std::string script =
      vellicord::cli::BashCompletionScript(vellicord::cli::DeclaredCommandLine());
  std::string error;
  if (!vellicord::WriteFileAtomically(argv[1], script, &error)) {
    std::fprintf(stderr, "vellicord-completion: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
