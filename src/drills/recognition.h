// Instant character recognition: one character is sent; the learner presses
// its key. Each answer is right or wrong and has a reaction time, from the
// end of the character's last tone by the sound card's clock to the key
// event's own time stamp laid onto that clock (EventStampClock). A key not
// pressed within the time limit is a miss. With adapting on, a right answer
// raises the speed one step and a wrong one or a miss lowers it, so the
// speed settles where the learner just keeps within the limit.
//
// The drill keeps no time of its own and plays nothing: its caller sends
// Current() at Speed(), says when its last tone ends (SetToneEnd), hands
// over keys with their card times (Answer) and asks, as time passes,
// whether the limit is over (Poll). Plain values; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/code_table.h"
#include "model/profile.h"
#include "model/text_generator.h"
#include "practice/practice_charts.h"
#include "practice/practice_session.h"
#include "practice/practice_stats.h"
#include "playback/audio_device.h"

namespace vellicord {

// The time limit: 100 ms steps from kMinLimitMs to kMaxLimitMs.
inline constexpr int kLimitStepMs = 100;
inline constexpr int kMinLimitMs = 200;
inline constexpr int kMaxLimitMs = 5000;
inline constexpr int kDefaultLimitMs = 1000;

// Stored in the settings file's [RECOGNITION] section.
struct RecognitionSettings {
  int limit_ms = kDefaultLimitMs;
  bool adapt = true;
  bool all_chars = false;  // every single character of the table, not the lesson's
  // The drill's speed as it last was, WPM; 0 (none stored): the keying speed.
  int wpm = 0;
  // The limit to its 100 ms step and range, a speed within the keying range.
  RecognitionSettings Clamped() const;
};
RecognitionSettings ReadRecognitionSettings(const ProfileFile& settings);
bool WriteRecognitionSettings(ProfileFile& settings, const RecognitionSettings& drill,
                              std::string* error);

// Lays key events' time stamps onto the sound card's clock. A window
// system stamps its events in whole ms of a clock of its own; X11's is the
// system's monotonic clock (the one the sound card's clock is reckoned
// from) cut to 32 bits, so such a stamp is known to the ms. A stamp on
// another clock is laid on by the quickest delivery seen so far (the
// smallest difference between handling and stamp), which errs late by at
// most that delivery's time; a stamp of 0 (none) counts as the moment the
// event is handled.
class EventStampClock {
 public:
  // Deliveries up to this long are taken for the monotonic clock's stamps.
  static constexpr std::chrono::milliseconds kMaxDelivery{2000};

  // stamp_ms: the event's stamp; handled: the monotonic clock when the
  // event is handled; card_now: the card's clock at that same moment.
  TimePoint ToCard(std::uint64_t stamp_ms, TimePoint handled, TimePoint card_now);

 private:
  std::optional<std::int64_t> least_delivery_ms_;  // handled less stamp, foreign clocks
};

// What the drill draws from, and its name as the page shows it. The
// lesson is the practice mode's shown when that mode has lessons, else the
// Koch lesson's; every character of the table when all_chars is set or the
// lesson has none. One key a character: single code points (blanks left
// out), upper-cased, each once.
struct RecognitionSet {
  std::vector<std::string> chars;
  // "Koch lesson 2: K M", "SNR ladder, lesson 2: K M", "all 62 single
  // characters of the code table".
  std::string name;
  bool lesson = false;  // drawn from a lesson (its newest character more often)
};
RecognitionSet RecognitionCharacters(const PracticeSession& session, const CodeTable& table,
                                     bool all_chars);

// How often each character of the set is drawn: as the practice texts draw
// (DrawWeights), from the copying statistics and the recognition's own
// weakness (RecognitionWeakness).
std::vector<double> RecognitionWeights(const RecognitionSet& set, const PracticeStats& stats);

// One character heard and answered.
struct RecognitionTrial {
  std::string token;
  std::string key;  // as pressed, upper-cased; empty when missed
  RecognitionMark mark = RecognitionMark::kMissed;
  int reaction_ms = 0;  // 0 when missed
  int wpm = 0;
};

class RecognitionDrill {
 public:
  // chars: the characters to draw from (one code point each, upper-case);
  // weights: how often each is drawn (as many, none negative, some
  // positive), or none for all alike.
  RecognitionDrill(std::vector<std::string> chars, const RecognitionSettings& settings,
                   int start_wpm, std::uint64_t seed, std::vector<double> weights = {});

  bool Empty() const { return chars_.empty(); }
  // New weights for the draws to come (as the answers change them).
  void SetWeights(std::vector<double> weights);
  // Draws the next character by weight, each draw on its own (a character
  // may come again at once), and waits for its answer.
  const std::string& Next();
  const std::string& Current() const { return current_; }
  bool Waiting() const { return waiting_; }
  int Speed() const { return wpm_; }
  int LimitMs() const { return settings_.limit_ms; }

  // The end of the current character's last tone, by the card's clock.
  void SetToneEnd(TimePoint end) { tone_end_ = end; }
  bool ToneEndKnown() const { return tone_end_.has_value(); }

  // A key pressed at card time `when`: the trial, or nothing when no
  // character waits. A key before the tone's end counts as 0 ms; one whose
  // time is past the limit is a miss, however soon it arrives. Before the
  // tone's end is known, the trial waits (nothing returned) until it is.
  std::optional<RecognitionTrial> Answer(std::string_view key, TimePoint when);
  // The card's clock now: the miss, once the limit has passed unanswered
  // (or a key held back by Answer, once the tone's end is known).
  std::optional<RecognitionTrial> Poll(TimePoint now);

  const std::vector<RecognitionTrial>& Trials() const { return trials_; }

 private:
  RecognitionTrial Finish(std::string key, std::optional<TimePoint> when);

  std::vector<std::string> chars_;
  std::vector<double> weights_;  // as many as chars_
  RecognitionSettings settings_;
  int wpm_;
  Random31 random_;
  std::string current_;
  bool waiting_ = false;
  std::optional<TimePoint> tone_end_;
  std::optional<std::pair<std::string, TimePoint>> held_key_;  // before the end was known
  std::vector<RecognitionTrial> trials_;
};

// Per character of the drill: its accuracy over the recent answers and the
// median reaction time of the right ones among them.
struct RecognitionSummary {
  std::string token;
  int answers = 0;
  double accuracy = 0;    // percent right
  int median_ms = 0;      // of the right answers; 0 when none
  // Of the answers, those given while every character sounded at one speed
  // (RecognitionTally::one_speed).
  int one_speed = 0;
};
std::vector<RecognitionSummary> SummarizeRecognition(const RecognitionTallies& recognition,
                                                     const std::vector<std::string>& first);
// What the window says under the summary of the characters with one_speed
// answers ("* K, M: 4 of the recent answers were given ..."); empty when none.
std::string OneSpeedAnswersNote(const std::vector<RecognitionSummary>& summary);

// The two bar charts of the summary: accuracy (percent; a character never
// answered right has a bar stub tall), and median reaction time with the
// limit at the top (a bar reaching the top is as slow as the limit).
struct RecognitionBars {
  std::vector<AccuracyBar> accuracy;
  std::vector<AccuracyBar> reaction;  // .accuracy: the median as a percent of the limit
};
RecognitionBars LayoutRecognitionBars(const std::vector<RecognitionSummary>& summary, int limit_ms,
                                      const ChartRect& accuracy_area,
                                      const ChartRect& reaction_area, double max_bar_width,
                                      double stub = 0);

}  // namespace vellicord
