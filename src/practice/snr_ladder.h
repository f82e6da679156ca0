// The SNR ladder: groups of a lesson's characters sent at falling
// signal-to-noise ratios, one SNR a step, under the band conditions the
// learner set, to find the SNR at which the learner's copy falls below the
// pass mark: the learner's own hearing threshold.
//
// The steps go from kLadderTopDb down to kLadderBottomDb by kLadderStepDb
// (+10, +8, ..., -10 dB: 11 steps), each with the same number of groups.
// The copy is scored group by group: its blank-separated words are paired
// in order with the groups sent so that the errors (each pair scored as a
// copy of its group, copy_score.h) are fewest, and of pairings as good the
// one with the most pairs, words going to the first groups; a group paired
// with no word was missed whole, and a word paired with no group counts its
// characters as extra against the step of the group before it. The whole
// ladder's score and its aligned text are these pairs one after another, so
// that the text shows each step as the curve counts it. A copy run together
// without blanks pairs badly: the learner types a blank between groups, as
// in every lesson.
//
// Pure functions of values; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conditions/band_conditions.h"
#include "practice/copy_score.h"

namespace vellicord {

inline constexpr double kLadderTopDb = 10;
inline constexpr double kLadderBottomDb = -10;
inline constexpr double kLadderStepDb = 2;
inline constexpr int kLadderSteps = 11;
static_assert(kLadderTopDb - (kLadderSteps - 1) * kLadderStepDb == kLadderBottomDb);
// Groups a step: one by default, a few for a steadier curve.
inline constexpr int kDefaultLadderGroups = 1;
inline constexpr int kMaxLadderGroups = 5;

// The SNR of step (0 is the first and highest), dB.
double LadderSnrDb(int step);

// What step sounds under: the conditions set, with the noise at the step's
// SNR and the seed moved on by the step, so that each step's noise is its
// own and the same ladder sounds the same every time.
BandConditions LadderStepConditions(const BandConditions& base, int step);

// The ladder as one playback: the steps' texts joined by blanks, under
// the first step's conditions, the noise moving to each later step's SNR
// where that step's text begins, so that the band runs on from one step
// into the next. step_first_chars holds where each step begins.
struct LadderPlayback {
  std::string text;
  BandConditions conditions;
  std::vector<SnrChange> snr_changes;
  std::vector<std::int64_t> step_first_chars;
};
LadderPlayback JoinLadderSteps(const std::vector<std::string>& step_texts, const BandConditions& base);

// Which step of a playing ladder is sounding, from the characters the
// player says it has reached: the window shows "step 2 of 11 (+8 dB)" as
// the noise moves. Keeps no time; its owner feeds it what sounds.
class LadderSteps {
 public:
  LadderSteps() = default;  // no ladder: nothing to say
  // step_first_chars: where each step begins (LadderPlayback's), rising.
  explicit LadderSteps(std::vector<std::int64_t> step_first_chars);

  bool Playing() const { return !first_chars_.empty(); }
  // The token sounding now begins at character first_char; a negative
  // one (nothing sounded yet) leaves the step as it was.
  void Sounding(std::int64_t first_char);
  int Step() const { return step_; }  // 0 is the first
  int Steps() const { return static_cast<int>(first_chars_.size()); }
  double SnrDb() const { return LadderSnrDb(step_); }
  // "step 2 of 11 (+8 dB)"; empty when no ladder plays.
  std::string Describe() const;

 private:
  std::vector<std::int64_t> first_chars_;
  int step_ = 0;
};

// The ladder's text split into its steps, groups_per_step blank-separated
// groups each (the last step takes what is left).
std::vector<std::string> LadderStepTexts(const std::string& text, int groups_per_step);

struct LadderStepScore {
  double snr_db = 0;
  int sent = 0;    // characters sent in the step
  int errors = 0;  // wrong, missed and extra
  double accuracy = 100;  // percent, never below 0
  bool operator==(const LadderStepScore&) const = default;
};

// Where the copy crosses the pass mark.
enum class ThresholdKind : std::int8_t {
  kCrossed,      // between two steps: snr_db interpolated
  kAboveTop,     // below the mark at every step: the threshold lies above snr_db, the top
  kBelowBottom,  // at the mark at the lowest step: it lies at snr_db, the bottom, or below
};

struct LadderThreshold {
  ThresholdKind kind = ThresholdKind::kCrossed;
  double snr_db = 0;  // one decimal
  bool operator==(const LadderThreshold&) const = default;
};

struct LadderResult {
  std::vector<LadderStepScore> steps;
  LadderThreshold threshold;
};

// The threshold of steps (falling SNR): from the lowest step up, the first
// one at pass_percent or better, interpolated linearly in dB with the step
// below it, so one group missed higher up does not hide what the learner
// copied further down. Rounded to a tenth of a dB.
LadderThreshold FindThreshold(const std::vector<LadderStepScore>& steps, double pass_percent);

// Scores copy against the step texts: the pairs together into *whole, every
// step and the threshold into *result. False with *error as ScoreCopy.
bool ScoreLadder(const std::vector<std::string>& step_texts, std::string_view copy,
                 double pass_percent, const CodeTable* table, CopyScore* whole,
                 LadderResult* result, std::string* error);

// "-3.4 dB", "above +10 dB", "-10 dB or lower": the threshold as the
// window says it.
std::string DescribeThreshold(const LadderThreshold& threshold);
// "+10", "-3.4", "0": an SNR with its sign, as short as one decimal allows.
std::string FormatSnrDb(double db);

}  // namespace vellicord
