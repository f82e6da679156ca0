/*
 * Turns the [RUNNER] keys of a settings file into RunnerSettings and back through one table of
 * rows, each pairing a key with a reader and a writer. Reading starts from the defaults and lets
 * each row whose key is present change its own member, so a value refused costs one setting and
 * not the rest. Writing compares the rows' texts for the old and the new settings and stores those
 * that differ. Setup copies the members that shape a run into the RunnerSetup it is made from.
 */
#include "runner/run_settings.h"

#include <cctype>

#include "model/keying.h"
#include "model/numbers.h"
#include "model/settings_names.h"

namespace vellicord {
namespace {

// NameOf finds a mode's row by the enum's value, so a row out of place would silently give one
// mode the name of another. A new RunMode needs its row at the matching position.
constexpr bool InModeOrder() {
  for (std::size_t i = 0; i < std::size(kRunModeNames); ++i) {
    if (static_cast<std::size_t>(kRunModeNames[i].mode) != i) return false;
  }
  return true;
}
static_assert(InModeOrder(), "kRunModeNames is in the order of RunMode");

// A whole number within [low, high], or none.
std::optional<int> WholeIn(std::string_view text, int low, int high) {
  const ParsedNumber<std::int64_t> v = ParseWhole(text, low, high);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

// A call is one word: letters, figures and "/".
bool CallWord(std::string_view text) {
  // The limit keeps a damaged line of the file from becoming the operator's call; an empty text is
  // refused too, since a run needs a call.
  if (text.empty() || text.size() > 20) return false;
  for (const char c : text) {
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/') return false;
  }
  return true;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A row for each macro's text, in the order of Macro.
template <std::size_t I>
RunnerSetting MacroSetting() {
  // The row holds plain function pointers, and a lambda that captures cannot become one, so the
  // macro's index comes in as a template argument.
  return {MacroRows()[I].stored_key, [](std::string_view t, RunnerSettings& s) { s.macros[I] = t; },
          [](const RunnerSettings& s) { return s.macros[I]; }};
}

const RunnerSetting kRows[] = {
    {kRunnerMyCallKey,
     [](std::string_view t, RunnerSettings& s) {
       if (CallWord(t)) s.my_call = Upper(t);
     },
     [](const RunnerSettings& s) { return s.my_call; }},
    {kRunnerExchangeKey, [](std::string_view t, RunnerSettings& s) { s.exchange = t; },
     [](const RunnerSettings& s) { return s.exchange; }},
    MacroSetting<0>(),
    MacroSetting<1>(),
    MacroSetting<2>(),
    MacroSetting<3>(),
    MacroSetting<4>(),
    MacroSetting<5>(),
    MacroSetting<6>(),
    MacroSetting<7>(),
    {kRunnerModeKey,
     [](std::string_view t, RunnerSettings& s) {
       if (const auto m = RunModeFromName(t)) s.mode = *m;
     },
     [](const RunnerSettings& s) { return std::string(NameOf(s.mode).stored); }},
    {kRunnerContestKey,
     [](std::string_view t, RunnerSettings& s) {
       // The id of the contest found is stored, not the file's text, so a name that is unknown
       // never reaches s.contest.
       if (const Contest* c = FindContest(t)) s.contest = c->id;
     },
     [](const RunnerSettings& s) { return s.contest; }},
    {kRunnerActivityKey,
     [](std::string_view t, RunnerSettings& s) {
       if (const auto v = WholeIn(t, kMinActivity, kMaxActivity)) s.activity = *v;
     },
     [](const RunnerSettings& s) { return std::to_string(s.activity); }},
    {kRunnerMinutesKey,
     [](std::string_view t, RunnerSettings& s) {
       // From one minute to a day, 1440 minutes.
       if (const auto v = WholeIn(t, 1, 24 * 60)) s.minutes = *v;
     },
     [](const RunnerSettings& s) { return std::to_string(s.minutes); }},
    {kRunnerSpeedKey,
     [](std::string_view t, RunnerSettings& s) {
       if (const auto v = WholeIn(t, kMinSpeedWpm, kMaxSpeedWpm)) s.wpm = *v;
     },
     [](const RunnerSettings& s) { return std::to_string(s.wpm); }},
    {kRunnerQskKey,
     [](std::string_view t, RunnerSettings& s) {
       if (const auto v = WholeIn(t, 0, 1)) s.qsk = *v != 0;
     },
     [](const RunnerSettings& s) { return std::string(s.qsk ? "1" : "0"); }},
};

}  // namespace

const RunModeName& NameOf(RunMode mode) { return kRunModeNames[static_cast<std::size_t>(mode)]; }

std::optional<RunMode> RunModeFromName(std::string_view stored) {
  for (const RunModeName& n : kRunModeNames) {
    if (stored == n.stored) return n.mode;
  }
  return std::nullopt;
}

RunnerSetup RunnerSettings::Setup(std::uint64_t seed) const {
  RunnerSetup setup;
  setup.mode = mode;
  setup.contest = contest;
  setup.activity = activity;
  setup.minutes = minutes;
  setup.seed = seed;
  setup.my_call = my_call;
  setup.callers.wpm = wpm;
  setup.qsk = qsk;
  return setup;
}

std::span<const RunnerSetting> RunnerSettingRows() { return kRows; }

RunnerSettings ReadRunnerSettings(const ProfileFile& file) {
  RunnerSettings s;
  for (const RunnerSetting& row : kRows) {
    if (const std::optional<std::string> text = file.GetString(kRunnerSection, row.key)) row.read(*text, s);
  }
  return s;
}

bool WriteRunnerSettings(ProfileFile& file, const RunnerSettings& was, const RunnerSettings& now,
                         std::string* error) {
  for (const RunnerSetting& row : kRows) {
    const std::string text = row.write(now);
    // Both sides are compared as the text they would be stored as. The first write that fails ends
    // the loop, and the rows before it have been written by then.
    if (text != row.write(was) && !file.WriteString(kRunnerSection, row.key, text, error)) return false;
  }
  return true;
}

}  // namespace vellicord
