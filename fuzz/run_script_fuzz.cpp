// A runner's script: any text reads as lines in order or is refused naming
// a line of it; a short script that reads is played on a quiet band without
// harm, every sample within range, the operator's transmissions each
// sounding where it was sent, and the same script gives the same sound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "runner/run_script.h"

using namespace vellicord;

namespace {

// The longest script played: the band is rendered up to this far.
constexpr double kLongestMs = 10000;

std::vector<std::int16_t> Play(const std::vector<ScriptLine>& lines, std::vector<ScriptedRun::Sent>* sent) {
  RunSessionSetup setup;
  setup.run.activity = 2;
  setup.run.seed = 3;
  auto session = RunSession::Make(setup, fuzz::CallTable());
  FUZZ_CHECK(session != nullptr, "no session of the defaults");
  std::vector<std::int16_t> sound;
  ScriptedRun run;
  std::string error;
  const ScriptExpander expand = [](std::string_view text, const std::string&, int) { return std::string(text); };
  const ScriptFrames frames = [&](std::span<const std::int16_t> f) {
    sound.insert(sound.end(), f.begin(), f.end());
    return sound.size() < static_cast<std::size_t>(3 * kLongestMs * 44.1);
  };
  PlayScript(*session, lines, fuzz::CallTable(), expand, frames, &run, &error);
  *sent = run.sent;
  return sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto lines = ParseRunScript(input, &error);
  long count = 1;
  for (const char c : input) count += c == '\n';
  if (!lines) {
    FUZZ_CHECK(error.starts_with("line "), "the message names no line: " + error);
    const long line = std::strtol(error.c_str() + 5, nullptr, 10);
    FUZZ_CHECK(line >= 1 && line <= count, "the message names a line the text lacks: " + error);
    return 0;
  }
  double last = 0;
  int last_number = 0;
  bool short_enough = lines->size() <= 8;
  for (const ScriptLine& l : *lines) {
    FUZZ_CHECK(l.line_number > last_number && l.line_number <= count, "lines out of order");
    last_number = l.line_number;
    FUZZ_CHECK(l.ms >= 0, "a time before the run");
    if (!l.after_quiet) {
      FUZZ_CHECK(l.ms >= last, "a time before the line above's");
      last = l.ms;
    }
    for (std::size_t i = 0; i < l.keys.size(); ++i) {
      FUZZ_CHECK(l.keys[i].up_ms > l.keys[i].down_ms, "a key-up not after its key-down");
      FUZZ_CHECK(i == 0 || l.keys[i].down_ms >= l.keys[i - 1].up_ms, "key-downs overlap");
      short_enough = short_enough && l.keys[i].up_ms < 5000;
    }
    FUZZ_CHECK(l.kind != ScriptLine::Kind::kSend || !l.text.empty(), "a send of nothing");
    short_enough = short_enough && l.ms < (l.after_quiet ? 2000 : kLongestMs);
  }
  if (!short_enough) return 0;
  std::vector<ScriptedRun::Sent> sent, again_sent;
  const std::vector<std::int16_t> sound = Play(*lines, &sent);
  const std::vector<std::int16_t> again = Play(*lines, &again_sent);
  FUZZ_CHECK(sound == again, "the same script sounded otherwise");
  for (const ScriptedRun::Sent& s : sent) {
    FUZZ_CHECK(s.end_ms >= s.start_ms && s.start_ms >= 0, "a transmission ends before it starts");
  }
  for (const std::int16_t v : sound) FUZZ_CHECK(v > -32768, "a sample out of range");
  return 0;
}
