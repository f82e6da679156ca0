// The runner page's settings, in one table: each row is a key of the
// settings file's [RUNNER] section, how the file's text sets its member of
// RunnerSettings and how the member is written back. A settings file without
// a key (or with a value it cannot take) keeps the member's default, which
// is written once, here. A new setting is a member, its key in
// settings_names.h and a row in run_settings.cpp.
// Constant data and pure functions; any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/profile.h"
#include "runner/macros.h"
#include "runner/runner.h"

namespace vellicord {

struct RunModeName {
  RunMode mode;
  const char* stored;  // the file's and the command line's word: "pileup"
  const char* title;   // the page's: "Pile-up"
};

// In the order of RunMode.
inline constexpr RunModeName kRunModeNames[] = {
    {RunMode::kPileUp, "pileup", "Pile-up"},
    {RunMode::kSingle, "single", "Single calls"},
    {RunMode::kCompetition, "competition", "Competition"},
    {RunMode::kHighSpeed, "hst", "High-speed test"},
    {RunMode::kContact, "contact", "Contact"},
};

const RunModeName& NameOf(RunMode mode);
// The mode of a stored word, if any.
std::optional<RunMode> RunModeFromName(std::string_view stored);

struct RunnerSettings {
  std::string my_call = "N0CALL";
  std::string exchange = "5NN $NR";  // the operator's, as $EXCH sends it
  MacroTexts macros = DefaultMacroTexts();
  RunMode mode = RunMode::kPileUp;
  std::string contest = "wpx";  // a Contests() id
  int activity = 3;
  int minutes = kDefaultRunMinutes;
  int wpm = 28;  // the callers' speed
  bool qsk = false;
  bool operator==(const RunnerSettings&) const = default;

  // The run these settings choose (its callers' level and bandwidth are the
  // band's, set by the caller).
  RunnerSetup Setup(std::uint64_t seed) const;
};

struct RunnerSetting {
  const char* key;  // in [RUNNER]
  // Sets the member from the file's (trimmed) text; a text it cannot take
  // leaves the member as it was.
  void (*read)(std::string_view text, RunnerSettings& s);
  std::string (*write)(const RunnerSettings& s);
};

// Every row, in the order the file is read.
std::span<const RunnerSetting> RunnerSettingRows();

// The settings the file holds, the defaults where it holds none.
RunnerSettings ReadRunnerSettings(const ProfileFile& file);
// Writes the keys whose values differ between was and now. False with
// *error when the file could not be written.
bool WriteRunnerSettings(ProfileFile& file, const RunnerSettings& was, const RunnerSettings& now,
                         std::string* error);

}  // namespace vellicord
