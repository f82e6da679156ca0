#include "sending/keying_decoder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <utility>

namespace vellicord {
namespace {

// The marks the dot and dash are estimated from: about eight characters.
constexpr std::size_t kMarkWindow = 24;
// Two clusters of marks are dots and dashes only when the long one's mean
// is at least this many times the short one's; closer, they are one kind.
constexpr double kLeastDashDots = 1.8;
// A mark shorter than this, ms (the precision of a timings file), counts as
// none: the key never went down.
constexpr double kShortestMarkMs = 0.001;
// How far each gap moves the estimate of its kind of space.
constexpr double kGapWeight = 0.2;
// The character threshold lies between the mark space and the character
// space, nearer the mark space: a geometric mean that weighs the character
// space by this much. A hand's spaces between characters vary more than
// those within (on a straight key, a character space of half its length is
// common; a mark space of one and a half is not). Over 5000 characters at
// 20 WPM keyed by the fist model's straight key and bug (10 %), the plain
// geometric mean (0.5) decoded 96.5 % and 96.7 %, this one 98.0 % and
// 97.6 %.
constexpr double kCharSpaceWeight = 0.4;
// Bounds of the thresholds, in dots: of the character threshold (a gap is
// a character space from it on), and of the word threshold (a word space).
constexpr double kLeastCharThreshold = 1.4;
constexpr double kMostCharThreshold = 2.6;
constexpr double kLeastWordOverChar = 1.4;  // the word threshold over the character one
// At most this many of the character space's dots (8 dots for a character
// space of 3): a hand's word spaces are found even when its character
// spaces run long, and the spaces stretched for an effective speed are
// followed once learnt.
constexpr double kMostWordOverCharSpace = 8.0 / 3;
// A gap this many times the word threshold is a pause, not a word space
// the estimate learns from.
constexpr double kPauseOverWord = 2.5;
// So many word spaces in a row, each after a character of its own, are a
// hand's character spaces keyed long (the spaces of an effective speed):
// the character space is learnt from them at once, and the word space kept
// as far above it as the start has it. Real text has a character space in
// far fewer words.
constexpr std::size_t kLoneCharacterRun = 6;
// So many character spaces in a row with no word space: the word space has
// been learnt too long (the spaces were stretched, and are plain again);
// it goes back to as far above the character space as the start has it.
constexpr std::size_t kNoWordRun = 12;

double Mean(const std::vector<double>& v, std::size_t from, std::size_t to) {
  return std::accumulate(v.begin() + static_cast<std::ptrdiff_t>(from),
                         v.begin() + static_cast<std::ptrdiff_t>(to), 0.0) /
         static_cast<double>(to - from);
}

bool IsCode(const std::string& code) {
  return !code.empty() && code.find_first_not_of(".-") == std::string::npos;
}

}  // namespace

DecoderStart DecoderStart::From(const KeyingParameters& k) {
  // The plain lengths: a hand keys its spaces at the character speed.
  DecoderStart s;
  if (!(k.DotLen > 0) || !std::isfinite(k.DotLen)) return s;
  s.dot_ms = k.DotLen;
  auto dots = [&](double len, double fallback) {
    const double v = len / k.DotLen;
    return std::isfinite(v) && v > 0 ? v : fallback;
  };
  s.dash_dots = std::max(dots(k.DushLen, 3), kLeastDashDots);
  s.mark_space_dots = dots(k.MarkSpaceLen, 1);
  s.char_space_dots = dots(k.CharSpaceLen, 3);
  s.word_space_dots = dots(k.WordSpaceLen, 7);
  return s;
}

KeyingDecoder::KeyingDecoder(const CodeTable& table, DecodeAlphabet alphabet, DecoderStart start,
                             std::size_t history_length)
    : alphabet_(alphabet), start_(start), history_length_(history_length) {
  // The first one wins, and the prosigns come before the punctuation: a
  // learner keying .-.-. means [AR] far more often than "+", and -.--. [KN]
  // more often than "(".
  constexpr Category kOrder[] = {Category::Letter, Category::Figure, Category::Special,
                                 Category::Punctuation, Category::Wabun};
  static_assert(std::size(kOrder) == kCategoryCount);
  for (const Category category : kOrder) {
    auto& map = category == Category::Wabun ? wabun_ : latin_;
    table.ForEachEntry(category, [&](const CodeEntry& e) {
      if (IsCode(e.code) && !e.token.empty()) map.emplace(e.code, e.token);
    });
  }
  Reset();
}

void KeyingDecoder::StartEstimates() {
  if (!(start_.dot_ms > 0) || !std::isfinite(start_.dot_ms)) start_ = DecoderStart{};
  dot_ms_ = start_.dot_ms;
  dash_ms_ = start_.dot_ms * std::max(start_.dash_dots, kLeastDashDots);
  mark_space_dots_ = start_.mark_space_dots;
  char_space_dots_ = start_.char_space_dots;
  word_space_dots_ = start_.word_space_dots;
  recent_marks_ms_.clear();
  lone_run_dots_.clear();
  no_word_run_ = 0;
}

void KeyingDecoder::Restart(const DecoderStart& start) {
  start_ = start;
  StartEstimates();
}

void KeyingDecoder::Reset() {
  StartEstimates();
  down_ = false;
  down_ms_ = 0;
  last_up_ms_.reset();
  last_event_ms_ = -INFINITY;
  pending_marks_.clear();
  char_decided_ = false;
  word_decided_ = false;
  ready_.clear();
  history_.clear();
  unknown_count_ = 0;
}

double KeyingDecoder::MarkThreshold() const { return std::sqrt(dot_ms_ * dash_ms_); }

double KeyingDecoder::CharThreshold() const {
  const double parting = std::pow(mark_space_dots_, 1 - kCharSpaceWeight) *
                        std::pow(char_space_dots_, kCharSpaceWeight);
  return dot_ms_ * std::clamp(parting, kLeastCharThreshold, kMostCharThreshold);
}

double KeyingDecoder::WordThreshold() const {
  const double char_dots = CharThreshold() / dot_ms_;
  const double least = char_dots * kLeastWordOverChar;
  return dot_ms_ * std::clamp(std::sqrt(char_space_dots_ * word_space_dots_), least,
                              std::max(least, kMostWordOverCharSpace * char_space_dots_));
}

void KeyingDecoder::UpdateMarkEstimate() {
  std::vector<double> marks = recent_marks_ms_;
  std::sort(marks.begin(), marks.end());
  const std::size_t n = marks.size();
  // The split into a short and a long cluster with the least spread within
  // each, on a log scale (a dash's spread grows with its length).
  std::vector<double> logs(n);
  for (std::size_t i = 0; i < n; ++i) logs[i] = std::log(marks[i]);
  double best = INFINITY;
  std::size_t split = 0;
  for (std::size_t k = 1; k < n; ++k) {
    const double a = Mean(logs, 0, k);
    const double b = Mean(logs, k, n);
    double within = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = logs[i] - (i < k ? a : b);
      within += d * d;
    }
    if (within < best) {
      best = within;
      split = k;
    }
  }
  if (split > 0) {
    const double low = Mean(marks, 0, split);
    const double high = Mean(marks, split, n);
    if (high >= kLeastDashDots * low) {
      dot_ms_ = low;
      dash_ms_ = high;
      return;
    }
  }
  // One kind only: the one whose estimate the marks lie nearer.
  const double mean = Mean(marks, 0, n);
  const double ratio = dash_ms_ / dot_ms_;
  if (std::fabs(std::log(mean / dot_ms_)) <= std::fabs(std::log(dash_ms_ / mean))) {
    dot_ms_ = mean;
    dash_ms_ = mean * ratio;
  } else {
    dash_ms_ = mean;
    dot_ms_ = mean / ratio;
  }
}

void KeyingDecoder::KeyDown(double t_ms) {
  if (down_) return;
  t_ms = std::max(t_ms, last_event_ms_);
  // What the gap ended is decided now; the gap counts only once the mark is
  // known to be one (at its key-up).
  if (last_up_ms_) DecideGap(t_ms - *last_up_ms_, false, &ready_);
  down_ = true;
  down_ms_ = t_ms;
  last_event_ms_ = t_ms;
}

void KeyingDecoder::KeyUp(double t_ms) {
  if (!down_) return;
  t_ms = std::max(t_ms, last_event_ms_);
  down_ = false;
  last_event_ms_ = t_ms;
  const double length = t_ms - down_ms_;
  if (!(length >= kShortestMarkMs)) return;  // the gap goes on
  if (last_up_ms_) DecideGap(down_ms_ - *last_up_ms_, true, &ready_);
  pending_marks_.push_back({down_ms_, t_ms});
  recent_marks_ms_.push_back(length);
  if (recent_marks_ms_.size() > kMarkWindow) recent_marks_ms_.erase(recent_marks_ms_.begin());
  UpdateMarkEstimate();
  last_up_ms_ = t_ms;
  char_decided_ = false;
  word_decided_ = false;
}

void KeyingDecoder::DecideGap(double gap_ms, bool ended, std::vector<DecodedChar>* out) {
  const double char_threshold = CharThreshold();
  const double word_threshold = WordThreshold();
  if (!char_decided_ && gap_ms >= char_threshold) {
    EmitCharacter(out);
    char_decided_ = true;
  }
  if (char_decided_ && !word_decided_ && gap_ms >= word_threshold) {
    EmitWordSpace(out);
    word_decided_ = true;
  }
  if (!ended) return;
  // The whole gap is known: it teaches the estimate of its kind, and the
  // character before it gets it.
  const double dots = gap_ms / dot_ms_;
  const double word_over_char = start_.word_space_dots / start_.char_space_dots;
  if (gap_ms < char_threshold) {
    mark_space_dots_ += kGapWeight * (dots - mark_space_dots_);
  } else if (gap_ms < word_threshold) {
    char_space_dots_ += kGapWeight * (dots - char_space_dots_);
    lone_run_dots_.clear();
    if (++no_word_run_ >= kNoWordRun) {
      word_space_dots_ = std::min(word_space_dots_, char_space_dots_ * word_over_char);
      no_word_run_ = 0;
    }
  } else if (gap_ms < kPauseOverWord * word_threshold) {
    word_space_dots_ += kGapWeight * (dots - word_space_dots_);
    no_word_run_ = 0;
    lone_run_dots_.push_back(dots);
    if (lone_run_dots_.size() >= kLoneCharacterRun) {
      char_space_dots_ = std::accumulate(lone_run_dots_.begin(), lone_run_dots_.end(), 0.0) /
                         static_cast<double>(lone_run_dots_.size());
      word_space_dots_ = std::max(word_space_dots_, char_space_dots_ * word_over_char);
      lone_run_dots_.clear();
    }
  }  // longer: a pause, which teaches nothing
  if (char_decided_) {
    for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
      if (it->IsWordSpace()) continue;
      if (!it->gap_after_ms) {
        it->gap_after_ms = gap_ms;
        it->pause_after = gap_ms >= kPauseOverWord * word_threshold;
      }
      break;
    }
  }
  char_decided_ = false;
  word_decided_ = false;
}

std::string KeyingDecoder::PendingCode() const {
  const double threshold = MarkThreshold();
  std::string code;
  for (const KeySpan& m : pending_marks_) code += m.Length() < threshold ? '.' : '-';
  return code;
}

std::string KeyingDecoder::Lookup(const std::string& code) const {
  if (alphabet_ == DecodeAlphabet::kWabun) {
    if (auto it = wabun_.find(code); it != wabun_.end()) return it->second;
  }
  if (auto it = latin_.find(code); it != latin_.end()) return it->second;
  return {};
}

void KeyingDecoder::EmitCharacter(std::vector<DecodedChar>* out) {
  if (pending_marks_.empty()) return;
  // The estimates may have moved since the gaps within were judged (the
  // first characters, a change of speed): a gap that is a character space
  // by now parts the marks into characters, and one that is a word space
  // by now gives a word space too.
  const double char_threshold = CharThreshold();
  const double word_threshold = WordThreshold();
  const double mark_threshold = MarkThreshold();
  std::vector<KeySpan> marks = std::move(pending_marks_);
  pending_marks_.clear();
  std::size_t from = 0;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const bool last = i + 1 == marks.size();
    const double gap = last ? 0 : marks[i + 1].down_ms - marks[i].up_ms;
    if (!last && gap < char_threshold) continue;
    DecodedChar c;
    c.marks.assign(marks.begin() + static_cast<std::ptrdiff_t>(from),
                   marks.begin() + static_cast<std::ptrdiff_t>(i + 1));
    for (const KeySpan& m : c.marks) c.code += m.Length() < mark_threshold ? '.' : '-';
    c.text = Lookup(c.code);
    if (c.text.empty()) {
      c.text = kUnknownCharacter;
      c.unknown = true;
      ++unknown_count_;
    }
    c.dot_ms = dot_ms_;
    if (!last) c.gap_after_ms = gap;
    out->push_back(c);
    Record(std::move(c));
    if (!last && gap >= word_threshold) EmitWordSpace(out);
    from = i + 1;
  }
}

void KeyingDecoder::EmitWordSpace(std::vector<DecodedChar>* out) {
  DecodedChar space;
  space.text = " ";
  space.dot_ms = dot_ms_;
  out->push_back(space);
  Record(std::move(space));
}

void KeyingDecoder::Record(DecodedChar c) {
  history_.push_back(std::move(c));
  while (history_.size() > history_length_) history_.pop_front();
}

std::vector<DecodedChar> KeyingDecoder::Poll(double t_ms) {
  t_ms = std::max(t_ms, last_event_ms_);
  // While the key is down, the gap ended at its key-down.
  if (last_up_ms_) DecideGap((down_ ? down_ms_ : t_ms) - *last_up_ms_, false, &ready_);
  return std::exchange(ready_, {});
}

std::vector<DecodedChar> KeyingDecoder::Flush() {
  if (!down_ && !char_decided_) EmitCharacter(&ready_);
  char_decided_ = true;
  word_decided_ = true;
  return std::exchange(ready_, {});
}

std::string DecodeAll(KeyingDecoder& decoder, std::span<const KeySpan> spans) {
  std::string text;
  for (const KeySpan& s : spans) {
    decoder.Key(s);
    for (const DecodedChar& c : decoder.Poll(s.up_ms)) text += c.text;
  }
  for (const DecodedChar& c : decoder.Flush()) text += c.text;
  return text;
}

}  // namespace vellicord
