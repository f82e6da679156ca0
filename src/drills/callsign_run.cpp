/*
 * Prepares and scores a run of callsigns. Settings are clamped when read, when written and again
 * when a run is made, so the run can rely on its limits. LoadCallFile() turns a file into a pool
 * of calls the code table can key, RunCallsFrom() draws the run's calls from that pool or
 * generates them, and CallsignRun walks through them by index. Answer() is what moves a run on: it
 * scores the current call, steps the speed and advances the index.
 */
#include "drills/callsign_run.h"

#include <algorithm>

#include "model/keyer.h"
#include "model/keying.h"
#include "model/settings_names.h"
#include "model/text.h"
#include "model/text_generator.h"
#include "practice/copy_score.h"
#include "practice/practice_text.h"

namespace vellicord {

// The order matters: the minimum is settled first, the maximum is raised to it if lower, and only
// then is the start clamped between them, as std::clamp is undefined when its low bound exceeds
// the high one. A minimum of 30, a maximum of 20 and a start of 25 become 30, 30 and 30.
CallRunSettings CallRunSettings::Clamped() const {
  CallRunSettings c = *this;
  auto speed = [](int wpm) { return std::clamp(wpm, kMinSpeedWpm, kMaxSpeedWpm); };
  c.min_wpm = speed(min_wpm);
  c.max_wpm = std::max(c.min_wpm, speed(max_wpm));
  c.start_wpm = std::clamp(start_wpm, c.min_wpm, c.max_wpm);
  c.step_wpm = std::clamp(step_wpm, 1, 10);
  return c;
}

// A key that is absent takes its value from a default CallRunSettings, and an absent file name
// becomes empty, which means generated calls.
CallRunSettings ReadCallRunSettings(const ProfileFile& settings) {
  const CallRunSettings defaults;
  CallRunSettings run;
  auto get = [&](const char* key, int def) {
    return static_cast<int>(settings.GetInt(kCallRunSection, key, def));
  };
  run.start_wpm = get(kRunStartKey, defaults.start_wpm);
  run.step_wpm = get(kRunStepKey, defaults.step_wpm);
  run.min_wpm = get(kRunMinKey, defaults.min_wpm);
  run.max_wpm = get(kRunMaxKey, defaults.max_wpm);
  run.call_file = settings.GetString(kCallRunSection, kRunCallFileKey).value_or("");
  return run.Clamped();
}

bool WriteCallRunSettings(ProfileFile& settings, const CallRunSettings& run, std::string* error) {
  const CallRunSettings c = run.Clamped();
  // The chain stops at the first write that fails, so the keys after it are not attempted.
  return settings.WriteString(kCallRunSection, kRunStartKey, std::to_string(c.start_wpm), error) &&
         settings.WriteString(kCallRunSection, kRunStepKey, std::to_string(c.step_wpm), error) &&
         settings.WriteString(kCallRunSection, kRunMinKey, std::to_string(c.min_wpm), error) &&
         settings.WriteString(kCallRunSection, kRunMaxKey, std::to_string(c.max_wpm), error) &&
         settings.WriteString(kCallRunSection, kRunCallFileKey, c.call_file, error);
}

namespace {

// Every character of call is in a token the table keys.
bool TableKeys(const CodeTable& table, const std::string& call) {
  // Counts bytes, to compare with call.size(): text that SplitTokens() puts in no token leaves the
  // sum short.
  std::size_t keyed = 0;
  for (const TextToken& t : SplitTokens(call)) {
    if (SoundOf(table, t.token).empty()) return false;
    keyed += t.token.size();
  }
  return keyed == call.size();  // a bracket never closed keys nothing
}

}  // namespace

bool LoadCallFile(const std::filesystem::path& path, const CodeTable& table,
                  std::vector<std::string>* calls, std::string* error, std::string* skipped) {
  std::vector<std::string> lines;
  if (!LoadListFile(path, "file of calls", "call", &lines, error)) return false;
  // Collected aside, so that *calls keeps its old contents on either failure.
  std::vector<std::string> keyed;
  std::string first_left_out;
  std::size_t left_out = 0;
  for (const std::string& line : lines) {
    // A line may carry more after the call (a name, a note): the call is its
    // first word.
    std::string call = line.substr(0, line.find_first_of(" \t"));
    if (TableKeys(table, call)) {
      keyed.push_back(std::move(call));
    } else if (left_out++ == 0) {
      // Only the first call left out is named in the messages; the post-increment makes this
      // branch run once while still counting the rest.
      first_left_out = std::move(call);
    }
  }
  if (keyed.empty()) {
    *error = "'" + path.string() + "' holds no call the code table keys (the first: '" +
             first_left_out + "')";
    return false;
  }
  // A whole sentence for each count, so that a translation can inflect it.
  const std::string first = " (the first: '" + first_left_out + "')";
  std::string note;
  if (left_out == 1) {
    note = "1 call of '" + path.string() + "' left out: the code table does not key it" + first;
  } else if (left_out > 1) {
    note = std::to_string(left_out) + " calls of '" + path.string() +
           "' left out: the code table does not key them" + first;
  }
  // Also set when nothing was left out, which clears a note from an earlier load.
  if (skipped) *skipped = note;
  *calls = std::move(keyed);
  return true;
}

std::vector<std::string> RunCallsFrom(const std::vector<std::string>& pool, int count,
                                      std::uint64_t seed) {
  std::vector<std::string> calls;
  if (pool.empty()) {
    const std::string text = DrawCallsigns(count, seed);
    for (std::size_t pos = 0; pos < text.size();) {
      // After the last call find() returns npos, which min() turns into the text's end. For "K1A
      // K1B" the calls are cut at 0 to 3 and 4 to 7; pos then becomes 8 and the loop ends.
      const std::size_t blank = std::min(text.find(' ', pos), text.size());
      calls.push_back(text.substr(pos, blank - pos));
      pos = blank + 1;
    }
    return calls;
  }
  // Rounds of the whole pool, each shuffled, so that no call comes twice
  // before every call has come once.
  Random31 random(seed);
  std::vector<std::string> round;
  // Seven calls from a pool of three take two full rounds and one call of a third. Rounds are
  // shuffled independently, so the last call of one may also be the first of the next.
  while (static_cast<int>(calls.size()) < count) {
    if (round.empty()) {
      round = pool;
      // A Fisher-Yates shuffle from the back: each place swaps with itself or an earlier one. The
      // draws come in a fixed order, so the same seed and pool give the same run.
      for (std::size_t i = round.size(); i > 1; --i) {
        std::swap(round[i - 1], round[static_cast<std::size_t>(random.Next()) % i]);
      }
    }
    calls.push_back(std::move(round.back()));
    round.pop_back();
  }
  return calls;
}

int CallPoints(std::string_view call, int wpm, bool repeated) {
  int length = 0;
  // Counts characters, not bytes, so a letter of several bytes scores once. Five characters at 25
  // WPM give 125 points, or 62 when repeated.
  ForEachChar(call, [&](std::string_view) { ++length; });
  const int points = length * wpm;
  return repeated ? points / 2 : points;
}

// wpm_ is initialized from the clamped settings_, which works because settings_ is declared before
// it in the class.
CallsignRun::CallsignRun(std::vector<std::string> calls, const CallRunSettings& settings)
    : calls_(std::move(calls)), settings_(settings.Clamped()), wpm_(settings_.start_wpm) {}

std::string CallsignRun::Current() const { return Done() ? std::string() : calls_[index_]; }

// Only marks the call, which halves its points; sending it again is up to the caller. Answer()
// clears the mark for the next call.
bool CallsignRun::Repeat() {
  if (!CanRepeat()) return false;
  repeated_ = true;
  return true;
}

// The record takes the speed and the repeat mark before they are changed for the next call. The
// returned reference points into answers_ and may dangle after the next Answer(), when the vector
// can grow. Once the run is done it refers to a static empty record instead.
const RunCall& CallsignRun::Answer(std::string_view copied) {
  static const RunCall kNone;
  if (Done()) return kNone;
  RunCall a;
  a.call = calls_[index_];
  const auto first = copied.find_first_not_of(" \t\r\n");
  // Input of blanks alone leaves a.copied empty, which counts as a wrong answer.
  if (first != std::string_view::npos) {
    copied = copied.substr(first, copied.find_last_not_of(" \t\r\n") + 1 - first);
    ForEachChar(copied, [&](std::string_view c) { a.copied += UpperToken(c); });
  }
  a.wpm = wpm_;
  a.repeated = repeated_;
  a.right = a.copied == a.call;  // calls are upper-case
  a.points = a.right ? CallPoints(a.call, wpm_, repeated_) : 0;
  // Taken before the step below, so it is the highest speed a call was answered at, rightly or
  // wrongly, and not one merely reached after the last call.
  top_wpm_ = std::max(top_wpm_, wpm_);
  score_ += a.points;
  // With a step of 2 and a top of 27, a right call at 26 leads to 27; a wrong one there then leads
  // to 25.
  wpm_ = std::clamp(wpm_ + (a.right ? settings_.step_wpm : -settings_.step_wpm),
                    settings_.min_wpm, settings_.max_wpm);
  ++index_;
  repeated_ = false;
  answers_.push_back(std::move(a));
  return answers_.back();
}

int CallsignRun::Right() const {
  return static_cast<int>(
      std::count_if(answers_.begin(), answers_.end(), [](const RunCall& a) { return a.right; }));
}

}  // namespace vellicord
