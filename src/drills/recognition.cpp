/*
 * Scores recognition trials and prepares what surrounds them: settings, the character set, draw
 * weights, key times and charts. A trial opens in Next, needs its tone end set before it can be
 * scored, and closes in Finish, reached from Answer or Poll. A key that arrives before the tone
 * end is known is held for a later Poll. Finish may also move the speed, which then applies to the
 * next character. Summaries are built from stored tallies rather than the drill's own trials, and
 * feed both the note and the bars.
 */
#include "drills/recognition.h"

#include <algorithm>
#include <cmath>

#include "model/keying.h"
#include "model/settings_names.h"
#include "model/text.h"
#include "model/text_generator.h"
#include "practice/lessons.h"
#include "practice/practice_charts.h"
#include "practice/practice_text.h"

namespace vellicord {
namespace {

constexpr const char* kAllChars = "all";
constexpr const char* kLessonChars = "lesson";

std::int64_t WholeMs(TimePoint t) {
  return std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

RecognitionSettings RecognitionSettings::Clamped() const {
  RecognitionSettings c = *this;
  // Rounds to the nearest step before the range is applied: 840 becomes 8 steps, so 800 ms, while
  // 850 becomes 900.
  const int steps = static_cast<int>(std::lround(static_cast<double>(limit_ms) / kLimitStepMs));
  c.limit_ms = std::clamp(steps * kLimitStepMs, kMinLimitMs, kMaxLimitMs);
  // Zero is kept as the mark for no stored speed; clamping it would turn it into the slowest
  // speed.
  if (wpm != 0) c.wpm = std::clamp(wpm, kMinSpeedWpm, kMaxSpeedWpm);
  return c;
}

RecognitionSettings ReadRecognitionSettings(const ProfileFile& settings) {
  RecognitionSettings drill;
  drill.limit_ms = static_cast<int>(
      settings.GetInt(kRecognitionSection, kLimitKey, kDefaultLimitMs));
  drill.adapt = settings.GetInt(kRecognitionSection, kAdaptKey, 1) != 0;
  // Any stored value other than the exact word, a missing one included, selects the lesson.
  drill.all_chars = settings.GetString(kRecognitionSection, kCharactersKey) == kAllChars;
  drill.wpm = static_cast<int>(settings.GetInt(kRecognitionSection, kSpeedKey, 0));
  return drill.Clamped();
}

bool WriteRecognitionSettings(ProfileFile& settings, const RecognitionSettings& drill,
                              std::string* error) {
  const RecognitionSettings c = drill.Clamped();
  // The chain stops at the first failed write, leaving the keys before it written. A speed of 0 is
  // not written, so a speed stored earlier stays in the file.
  return settings.WriteString(kRecognitionSection, kLimitKey, std::to_string(c.limit_ms), error) &&
         settings.WriteString(kRecognitionSection, kAdaptKey, c.adapt ? "1" : "0", error) &&
         settings.WriteString(kRecognitionSection, kCharactersKey,
                              c.all_chars ? kAllChars : kLessonChars, error) &&
         (c.wpm == 0 ||
          settings.WriteString(kRecognitionSection, kSpeedKey, std::to_string(c.wpm), error));
}

RecognitionSet RecognitionCharacters(const PracticeSession& session, const CodeTable& table,
                                     bool all_chars) {
  // One key a character: single characters a key types, each once.
  auto keys = [](const std::vector<std::string>& tokens) {
    std::vector<std::string> chars;
    for (const std::string& token : tokens) {
      // Counts the token's characters, not its bytes, so a multi-byte letter passes and a sign
      // spelled with several letters does not.
      int count = 0;
      ForEachChar(token, [&](std::string_view) { ++count; });
      const std::string upper = UpperToken(token);
      if (count == 1 && token != " " &&
          std::find(chars.begin(), chars.end(), upper) == chars.end()) {
        chars.push_back(upper);
      }
    }
    return chars;
  };
  RecognitionSet set;
  if (!all_chars) {
    const PracticeMode mode =
        session.Mode().lessons ? session.Choice().mode : PracticeMode::kKoch;
    const PracticeModeInfo& info = ModeInfo(mode);
    std::vector<std::string> order = LessonOrder(*info.lessons, table);
    // The inner max keeps the upper bound from falling below the lower one when the order is
    // empty, which std::clamp requires.
    const int lesson = std::clamp(session.LessonOf(mode), kFirstLesson,
                                  std::max(kFirstLesson, static_cast<int>(order.size())));
    // The lesson number is the count of leading entries kept: lesson 4 of an order starting K M U
    // R keeps those four. Filtering comes afterwards, so the set can be smaller than the lesson
    // number.
    order.resize(std::min(order.size(), static_cast<std::size_t>(lesson)));
    set.chars = keys(order);
    // A lesson left with no usable character falls through to the whole table, and the lesson flag
    // stays false.
    if (!set.chars.empty()) {
      set.lesson = true;
      set.name = (info.snr_ladder ? std::string(info.title) + ", lesson "
                                  : std::string(info.title) + " ") +
                 std::to_string(lesson) + ":";
      for (const std::string& c : set.chars) set.name += " " + c;
      return set;
    }
  }
  std::vector<std::string> tokens;
  table.ForEachEntry([&](Category, const CodeEntry& e) { tokens.push_back(e.token); });
  set.chars = keys(tokens);
  set.name = "all " + std::to_string(set.chars.size()) + " single characters of the code table";
  return set;
}

std::vector<double> RecognitionWeights(const RecognitionSet& set, const PracticeStats& stats) {
  const auto weak = RecognitionWeakness(stats.recognition);
  return DrawWeights(set.chars, stats.chars, stats.recent, set.lesson, &weak);
}

TimePoint EventStampClock::ToCard(std::uint64_t stamp_ms, TimePoint handled, TimePoint card_now) {
  // The offset between the two clocks at this moment; adding it carries a monotonic time over to
  // the card's clock.
  const DeviceClock::duration to_card = card_now - handled;
  if (stamp_ms == 0) return card_now;
  const std::int64_t handled_ms = WholeMs(handled);
  // The monotonic clock's ms in 32 bits: how long ago, modulo 2^32.
  const auto ago = static_cast<std::uint32_t>(static_cast<std::uint64_t>(handled_ms) -
                                              static_cast<std::uint32_t>(stamp_ms));
  // A stamp of 1230 handled at 2^32 + 1234 is 4 ms old, and subtracting that from the full time
  // restores the bits cut off. A stamp slightly ahead of the handling time wraps to a huge age and
  // takes the path below.
  if (ago <= kMaxDelivery.count()) {
    return TimePoint(std::chrono::milliseconds(handled_ms - ago)) + to_card;
  }
  const std::int64_t delivery = handled_ms - static_cast<std::int64_t>(stamp_ms);
  // Stamps 100 and 200 handled at 9 and 112 ms differ by -91 and -88. The smaller, -91, is kept
  // and lays the second stamp at 109.
  if (!least_delivery_ms_ || delivery < *least_delivery_ms_) least_delivery_ms_ = delivery;
  const TimePoint stamped(std::chrono::milliseconds(static_cast<std::int64_t>(stamp_ms) +
                                                    *least_delivery_ms_));
  return std::min(stamped, handled) + to_card;
}

RecognitionDrill::RecognitionDrill(std::vector<std::string> chars,
                                   const RecognitionSettings& settings, int start_wpm,
                                   std::uint64_t seed, std::vector<double> weights)
    : chars_(std::move(chars)),
      settings_(settings.Clamped()),
      wpm_(std::clamp(start_wpm, kMinSpeedWpm, kMaxSpeedWpm)),
      random_(seed) {
  SetWeights(std::move(weights));
}

void RecognitionDrill::SetWeights(std::vector<double> weights) {
  // NaN fails the comparison with zero, so it also makes the weights unusable. One bad weight
  // replaces the whole list with equal ones.
  const bool usable = weights.size() == chars_.size() &&
                      std::all_of(weights.begin(), weights.end(),
                                  [](double w) { return w >= 0 && std::isfinite(w); }) &&
                      std::any_of(weights.begin(), weights.end(), [](double w) { return w > 0; });
  weights_ = usable ? std::move(weights) : std::vector<double>(chars_.size(), 1.0);
}

const std::string& RecognitionDrill::Next() {
  // With nothing to draw from, no trial opens, so Answer and Poll keep returning nothing.
  if (chars_.empty()) return current_;
  // One draw of one character, by weight, as the practice texts draw.
  current_ = DrawGroups(chars_, weights_, 1, 1, static_cast<std::uint64_t>(random_.Next()));
  waiting_ = true;
  // The previous character's tone end must go, or a quick key would be timed against it.
  tone_end_.reset();
  held_key_.reset();
  return current_;
}

// Closes the trial; an empty time means a miss. When a time is given the tone end must already be
// set, which Answer and Poll check first.
RecognitionTrial RecognitionDrill::Finish(std::string key, std::optional<TimePoint> when) {
  RecognitionTrial t;
  t.token = current_;
  // Taken before the speed is adapted, so the trial records the speed its character was sent at.
  t.wpm = wpm_;
  const auto reaction = when ? std::chrono::round<std::chrono::milliseconds>(*when - *tone_end_)
                             : std::chrono::milliseconds(0);
  if (!when || reaction.count() > settings_.limit_ms) {
    t.mark = RecognitionMark::kMissed;
  } else {
    t.key = std::move(key);
    // A key 40 ms before the tone's end gives -40, stored as 0.
    t.reaction_ms = static_cast<int>(std::max<std::int64_t>(0, reaction.count()));
    t.mark = t.key == t.token ? RecognitionMark::kRight : RecognitionMark::kWrong;
  }
  if (settings_.adapt) {
    wpm_ = std::clamp(wpm_ + (t.mark == RecognitionMark::kRight ? 1 : -1), kMinSpeedWpm,
                      kMaxSpeedWpm);
  }
  waiting_ = false;
  held_key_.reset();
  trials_.push_back(t);
  return t;
}

std::optional<RecognitionTrial> RecognitionDrill::Answer(std::string_view key, TimePoint when) {
  // The first key held wins; later ones are dropped until the trial closes.
  if (!waiting_ || held_key_) return std::nullopt;
  std::string upper;
  ForEachChar(key, [&](std::string_view c) { upper += UpperToken(c); });
  if (!tone_end_) {
    // The press time is held with the key, so the wait for the tone end does not lengthen the
    // reaction.
    held_key_.emplace(std::move(upper), when);
    return std::nullopt;
  }
  return Finish(std::move(upper), when);
}

std::optional<RecognitionTrial> RecognitionDrill::Poll(TimePoint now) {
  if (!waiting_ || !tone_end_) return std::nullopt;
  // Held keys come before the limit check: a press at 250 ms still counts when this poll runs
  // after the limit.
  if (held_key_) {
    auto [key, when] = std::move(*held_key_);
    return Finish(std::move(key), when);
  }
  // The limit itself is still in time: with 800 ms, a poll at 800 gives nothing and one at 801
  // gives the miss.
  if (now - *tone_end_ <= std::chrono::milliseconds(settings_.limit_ms)) return std::nullopt;
  return Finish({}, std::nullopt);
}

std::vector<RecognitionSummary> SummarizeRecognition(const RecognitionTallies& recognition,
                                                     const std::vector<std::string>& first) {
  std::vector<std::string> order;
  for (const std::string& token : first) {
    // Tokens without a tally are skipped here, since the lookup with at() below would throw for
    // them.
    if (recognition.count(token) && std::find(order.begin(), order.end(), token) == order.end()) {
      order.push_back(token);
    }
  }
  for (const auto& [token, q] : recognition) {
    if (std::find(order.begin(), order.end(), token) == order.end()) order.push_back(token);
  }
  std::vector<RecognitionSummary> summary;
  for (const std::string& token : order) {
    const RecognitionTally& q = recognition.at(token);
    // An empty tally gets no row, which also keeps the accuracy from dividing by zero.
    if (q.recent.empty()) continue;
    RecognitionSummary s;
    s.token = token;
    s.answers = static_cast<int>(q.recent.size());
    s.one_speed = static_cast<int>(std::min(q.one_speed, q.recent.size()));
    std::vector<int> right;
    for (const RecognitionAnswer& a : q.recent) {
      if (a.mark == RecognitionMark::kRight) right.push_back(a.reaction_ms);
    }
    s.accuracy = 100.0 * static_cast<double>(right.size()) / s.answers;
    if (!right.empty()) {
      std::sort(right.begin(), right.end());
      const std::size_t n = right.size();
      // Right answers of 300, 400, 500 and 900 ms give (400 + 500) / 2 = 450; integer division
      // drops a half.
      s.median_ms = n % 2 ? right[n / 2] : (right[n / 2 - 1] + right[n / 2]) / 2;
    }
    summary.push_back(std::move(s));
  }
  return summary;
}

std::string OneSpeedAnswersNote(const std::vector<RecognitionSummary>& summary) {
  std::string tokens;
  int answers = 0;
  for (const RecognitionSummary& s : summary) {
    if (s.one_speed == 0) continue;
    tokens += (tokens.empty() ? "" : ", ") + s.token;
    answers += s.one_speed;
  }
  if (answers == 0) return {};
  // A whole sentence for each count, so that a translation can inflect it.
  if (answers == 1) {
    return "* " + tokens +
           ": 1 of the recent answers was given before the characters sounded at the speed the "
           "drill shows (each sounded at the keying speed)";
  }
  return "* " + tokens + ": " + std::to_string(answers) +
         " of the recent answers were given before the characters sounded at the speed the drill "
         "shows (each sounded at the keying speed)";
}

RecognitionBars LayoutRecognitionBars(const std::vector<RecognitionSummary>& summary, int limit_ms,
                                      const ChartRect& accuracy_area,
                                      const ChartRect& reaction_area, double max_bar_width,
                                      double stub) {
  std::vector<std::string> tokens;
  std::vector<double> accuracy, reaction;
  for (const RecognitionSummary& s : summary) {
    tokens.push_back(s.token);
    accuracy.push_back(s.accuracy);
    // A median of 450 ms under a 900 ms limit gives 50 percent. A character with no right answer
    // has a median of 0 and so gives 0.
    reaction.push_back(limit_ms > 0 ? 100.0 * s.median_ms / limit_ms : 0);
  }
  return {LayoutPercentBars(tokens, accuracy, accuracy_area, max_bar_width, stub),
          LayoutPercentBars(tokens, reaction, reaction_area, max_bar_width)};
}

}  // namespace vellicord
