#include "drills/recognition.h"

#include <algorithm>
#include <cmath>

#include "model/keying.h"
#include "model/settings_names.h"
#include "model/text.h"
#include "model/text_generator.h"
#include "practice/practice_charts.h"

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
  const int steps = static_cast<int>(std::lround(static_cast<double>(limit_ms) / kLimitStepMs));
  c.limit_ms = std::clamp(steps * kLimitStepMs, kMinLimitMs, kMaxLimitMs);
  return c;
}

RecognitionSettings ReadRecognitionSettings(const ProfileFile& settings) {
  RecognitionSettings drill;
  drill.limit_ms = static_cast<int>(
      settings.GetInt(kRecognitionSection, kLimitKey, kDefaultLimitMs));
  drill.adapt = settings.GetInt(kRecognitionSection, kAdaptKey, 1) != 0;
  drill.all_chars = settings.GetString(kRecognitionSection, kCharactersKey) == kAllChars;
  return drill.Clamped();
}

bool WriteRecognitionSettings(ProfileFile& settings, const RecognitionSettings& drill,
                              std::string* error) {
  const RecognitionSettings c = drill.Clamped();
  return settings.WriteString(kRecognitionSection, kLimitKey, std::to_string(c.limit_ms), error) &&
         settings.WriteString(kRecognitionSection, kAdaptKey, c.adapt ? "1" : "0", error) &&
         settings.WriteString(kRecognitionSection, kCharactersKey,
                              c.all_chars ? kAllChars : kLessonChars, error);
}

TimePoint EventStampClock::ToCard(std::uint64_t stamp_ms, TimePoint handled, TimePoint card_now) {
  const DeviceClock::duration to_card = card_now - handled;
  if (stamp_ms == 0) return card_now;
  const std::int64_t handled_ms = WholeMs(handled);
  // The monotonic clock's ms in 32 bits: how long ago, modulo 2^32.
  const auto ago = static_cast<std::uint32_t>(static_cast<std::uint64_t>(handled_ms) -
                                              static_cast<std::uint32_t>(stamp_ms));
  if (ago <= kMaxDelivery.count()) {
    return TimePoint(std::chrono::milliseconds(handled_ms - ago)) + to_card;
  }
  const std::int64_t delivery = handled_ms - static_cast<std::int64_t>(stamp_ms);
  if (!least_delivery_ms_ || delivery < *least_delivery_ms_) least_delivery_ms_ = delivery;
  const TimePoint stamped(std::chrono::milliseconds(static_cast<std::int64_t>(stamp_ms) +
                                                    *least_delivery_ms_));
  return std::min(stamped, handled) + to_card;
}

RecognitionDrill::RecognitionDrill(std::vector<std::string> chars,
                                   const RecognitionSettings& settings, int start_wpm,
                                   std::uint64_t seed)
    : chars_(std::move(chars)),
      settings_(settings.Clamped()),
      wpm_(std::clamp(start_wpm, kMinSpeedWpm, kMaxSpeedWpm)),
      state_(seed) {}

const std::string& RecognitionDrill::Next() {
  if (chars_.empty()) return current_;
  Random31 random(state_++);
  std::string next;
  do {
    next = chars_[static_cast<std::size_t>(random.Next()) % chars_.size()];
  } while (chars_.size() > 1 && next == current_);
  current_ = std::move(next);
  waiting_ = true;
  tone_end_.reset();
  held_key_.reset();
  return current_;
}

RecognitionTrial RecognitionDrill::Finish(std::string key, std::optional<TimePoint> when) {
  RecognitionTrial t;
  t.token = current_;
  t.wpm = wpm_;
  const auto reaction = when ? std::chrono::round<std::chrono::milliseconds>(*when - *tone_end_)
                             : std::chrono::milliseconds(0);
  if (!when || reaction.count() > settings_.limit_ms) {
    t.mark = RecognitionMark::kMissed;
  } else {
    t.key = std::move(key);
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
  if (!waiting_ || held_key_) return std::nullopt;
  std::string upper;
  ForEachChar(key, [&](std::string_view c) { upper += UpperToken(c); });
  if (!tone_end_) {
    held_key_.emplace(std::move(upper), when);
    return std::nullopt;
  }
  return Finish(std::move(upper), when);
}

std::optional<RecognitionTrial> RecognitionDrill::Poll(TimePoint now) {
  if (!waiting_ || !tone_end_) return std::nullopt;
  if (held_key_) {
    auto [key, when] = std::move(*held_key_);
    return Finish(std::move(key), when);
  }
  if (now - *tone_end_ <= std::chrono::milliseconds(settings_.limit_ms)) return std::nullopt;
  return Finish({}, std::nullopt);
}

std::vector<RecognitionSummary> SummarizeRecognition(const RecognitionTallies& recognition,
                                                     const std::vector<std::string>& first) {
  std::vector<std::string> order;
  for (const std::string& token : first) {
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
  return "* " + tokens + ": " + std::to_string(answers) + " of the recent answers " +
         (answers == 1 ? "was" : "were") +
         " given before the characters sounded at the speed the drill shows (each sounded at the "
         "keying speed)";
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
    reaction.push_back(limit_ms > 0 ? 100.0 * s.median_ms / limit_ms : 0);
  }
  return {LayoutPercentBars(tokens, accuracy, accuracy_area, max_bar_width, stub),
          LayoutPercentBars(tokens, reaction, reaction_area, max_bar_width)};
}

}  // namespace vellicord
