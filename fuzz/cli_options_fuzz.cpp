// Command-line options: any argument list parses or is refused with a reason,
// a parse keeps every number in its range, the keying values it resolves
// are usable lengths, and the band conditions it resolves are in range.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "cli/command_line.h"
#include "fuzz_util.h"

using namespace vellicord;

namespace {

// A settings file for --settings to point at, so that the fuzzer never reads
// a file it names.
const std::filesystem::path& SettingsFile() {
  // The lambda runs on the first call only, so the file is written once per process and later
  // inputs reuse the same path.
  static const std::filesystem::path path = [] {
    auto p = fuzz::ScratchDir() / "Vellicord.ini";
    fuzz::WriteBytes(p, "[WAIGHT]\nSpeed=2500\nRetioOfDush=350\nTone=650\n");
    return p;
  }();
  return path;
}

// An option that was not given passes. The finite test is needed because the fuzzer can spell out
// infinities and NaN as well as plain numbers. The upper bound is inclusive, while min_exclusive
// decides the lower one: with a minimum of 0, a Speed of 0 fails but a MarkSpaceRatio of 0 passes.
bool InRange(const std::optional<double>& v, double min, double max, bool min_exclusive) {
  if (!v) return true;
  return std::isfinite(*v) && (min_exclusive ? *v > min : *v >= min) && *v <= max;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Arguments are separated by NUL bytes, as in a process's argument block.
  std::vector<std::string> args;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start <= input.size() && args.size() < 64;) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    args.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }

  cli::Options options;
  std::string error;
  if (!cli::ParseOptions(args, &options, &error)) {
    FUZZ_CHECK(!error.empty(), "a refusal without a reason");
    return 0;
  }
  auto flag = [&options](double KeyingParameters::*member) {
    return cli::KeyingFlag(options, member);
  };
  FUZZ_CHECK(InRange(flag(&KeyingParameters::Speed), 0, 200, true) &&
                 InRange(flag(&KeyingParameters::Tone), 0, 20000, true) &&
                 InRange(flag(&KeyingParameters::DushRatio), 0, 100, true) &&
                 InRange(flag(&KeyingParameters::MarkSpaceRatio), 0, 100, false) &&
                 InRange(flag(&KeyingParameters::CharSpaceRatio), 0, 100, false) &&
                 InRange(flag(&KeyingParameters::WordSpaceRatio), 0, 100, false) &&
                 InRange(flag(&KeyingParameters::RiseTime), 0, 1000, false) &&
                 InRange(flag(&KeyingParameters::FallTime), 0, 1000, false),
             "an option value outside its range was accepted");
  if (options.help || options.version) return 0;
  if (options.command == "lesson" || options.command == "score") {
    FUZZ_CHECK(options.groups >= 1 && options.groups <= cli::kMaxGroups && options.group_size >= 0 &&
                   options.group_size <= cli::kMaxGroupSize,
               "a lesson shape outside its range was accepted");
    FUZZ_CHECK(options.command == "score" || options.list || options.lesson >= 0,
               "a lesson without a number");
    FUZZ_CHECK(options.command == "lesson" || !(options.input == "-" && options.copied == "-"),
               "both score texts from standard input");
    return 0;
  }
  static const cli::CommandLineDeclaration declaration = cli::DeclaredCommandLine();
  FUZZ_CHECK(std::any_of(declaration.commands.begin(), declaration.commands.end(),
                         [&options](const cli::DeclaredCommand& c) { return c.name == options.command; }),
             options.command);
  FUZZ_CHECK(options.command == "render" || options.output.empty(), "an output file for " + options.command);
  FUZZ_CHECK(options.command != "decode-keying" || !options.fist, "decode-keying with a fist");

  options.settings = options.settings_given ? SettingsFile() : fuzz::ScratchDir() / "absent.ini";
  KeyingCopy k;
  if (!cli::ResolveKeying(options, &k, &error)) {
    FUZZ_CHECK(!error.empty(), "a refusal without a reason");
    return 0;
  }
  FUZZ_CHECK(std::isfinite(k.DotLen) && k.DotLen > 0 && std::isfinite(k.DushLen) && k.DushLen > 0,
             "no usable element lengths");
  FUZZ_CHECK(std::isfinite(k.MarkSpaceLen) && k.MarkSpaceLen >= 0 &&
                 std::isfinite(k.CharSpaceLen) && k.CharSpaceLen >= 0 &&
                 std::isfinite(k.WordSpaceLen) && k.WordSpaceLen >= 0,
             "no usable gap lengths");
  FUZZ_CHECK(std::isfinite(k.Tone) && k.Tone > 0, "no usable tone");
  const std::vector<std::string> problems = cli::ResolveConditions(options).Check();
  FUZZ_CHECK(problems.empty(), "band conditions out of range: " + problems.front());
  return 0;
}
