// A callsign run: a run of calls (generated, or from a file of calls one a
// line), each sent once at the run's current speed. The learner types the
// call and presses Enter; a right call raises the speed one step, a wrong one
// lowers it one step, always within the settings' limits and the keying
// speed range. One repeat per call is allowed, at half the call's points.
//
// Points: a right call scores its length in characters times the speed it
// was sent at (WPM); halved (rounded down) when it was repeated; none when
// wrong. The run's score is their sum.
//
// The run keeps no time and plays nothing: its caller sends Current() at
// Speed() and hands the answer back. Plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/code_table.h"
#include "model/profile.h"

namespace vellicord {

inline constexpr int kRunCalls = 50;
inline constexpr int kMaxRunCalls = 500;

// What a run starts from, stored in the settings file's [CALLRUN] section.
// Limits and speeds are whole WPM within the keying speed range.
struct CallRunSettings {
  int start_wpm = 20;
  int step_wpm = 1;
  int min_wpm = 10;
  int max_wpm = 40;
  std::string call_file;  // empty: generated calls

  // Within range: speeds within the keying range, min <= start <= max,
  // a step of 1 to 10 WPM.
  CallRunSettings Clamped() const;
};

CallRunSettings ReadCallRunSettings(const ProfileFile& settings);
bool WriteCallRunSettings(ProfileFile& settings, const CallRunSettings& run, std::string* error);

// One call of a run, as answered.
struct RunCall {
  std::string call;
  std::string copied;  // as typed, upper-cased and trimmed
  int wpm = 0;         // the speed it was sent at
  bool right = false;
  bool repeated = false;
  int points = 0;
};

// The calls of a file: one a line, trimmed and upper-cased; blank lines
// and lines starting with "#" skipped. A call with a character that table
// does not key would sound as silence, so it is left out; *skipped (when
// given) then says how many and names the first, else it is emptied. False
// with *error naming the file when it cannot be read or holds no call the
// table keys.
bool LoadCallFile(const std::filesystem::path& path, const CodeTable& table,
                  std::vector<std::string>* calls, std::string* error,
                  std::string* skipped = nullptr);

// `count` calls for a run: drawn from `pool` (a file's calls, in random
// order, repeated only when the pool is shorter than the run), or generated
// when the pool is empty. Seeded.
std::vector<std::string> RunCallsFrom(const std::vector<std::string>& pool, int count,
                                      std::uint64_t seed);

// Points for a right call of `call` sent at wpm.
int CallPoints(std::string_view call, int wpm, bool repeated);

class CallsignRun {
 public:
  CallsignRun(std::vector<std::string> calls, const CallRunSettings& settings);

  bool Done() const { return index_ >= calls_.size(); }
  // The call to send now, and at what speed. Empty when Done.
  std::string Current() const;
  int Speed() const { return wpm_; }
  // The number of the current call, from 1, and of all.
  int Number() const { return static_cast<int>(index_) + 1; }
  int Count() const { return static_cast<int>(calls_.size()); }

  // The current call may be sent once more (not yet repeated).
  bool CanRepeat() const { return !Done() && !repeated_; }
  // Marks the current call repeated; false when it may not be.
  bool Repeat();

  // The learner's answer to the current call: scored, the speed stepped,
  // the next call made current. Nothing when Done.
  const RunCall& Answer(std::string_view copied);

  int Score() const { return score_; }
  int TopSpeed() const { return top_wpm_; }
  int Right() const;
  const std::vector<RunCall>& Answers() const { return answers_; }

 private:
  std::vector<std::string> calls_;
  CallRunSettings settings_;
  std::size_t index_ = 0;
  int wpm_;
  int top_wpm_ = 0;
  bool repeated_ = false;
  int score_ = 0;
  std::vector<RunCall> answers_;
};

}  // namespace vellicord
