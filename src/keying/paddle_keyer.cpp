/*
 * Turns paddle or straight key presses into timed key-down and key-up edges. Press, Release and
 * Advance first call RunTo, which moves the clock and starts any marks now due; the edges queue in
 * pending_ until Advance hands them out. current_ covers a mark and the space after it, and
 * ChooseNext picks what follows when that space ends.
 */
#include "keying/paddle_keyer.h"

#include <algorithm>

namespace vellicord {

PaddleKeyer::PaddleKeyer(const KeyingCopy& keying, PaddleSettings settings)
    : keying_(keying), settings_(settings) {}

void PaddleKeyer::SetKeying(const KeyingCopy& keying) { keying_ = keying; }

void PaddleKeyer::SetSettings(PaddleSettings settings) {
  settings_ = settings;
  // What was to come is dropped; a key down now goes up now.
  while (!pending_.empty() && pending_.back().t_ms > now_ms_) pending_.pop_back();
  // The key's state once the edges still queued are played. With a dot from 0 to 60 ms cut at 20,
  // the up edge at 60 is gone, so one at 20 takes its place.
  const bool down_after = pending_.empty() ? key_down_ : pending_.back().down;
  if (down_after) pending_.push_back({now_ms_, false});
  current_ = Mark::kNone;
  last_ = Mark::kNone;
  dot_memory_ = dash_memory_ = squeeze_seen_ = false;
  // A paddle still held must be pressed again before it keys.
  dot_held_ = dash_held_ = straight_held_ = false;
}

bool PaddleKeyer::Busy() const { return current_ != Mark::kNone || !pending_.empty(); }

void PaddleKeyer::Begin(Mark mark, double t_ms) {
  const double length = mark == Mark::kDot ? keying_.DotLen : keying_.DushLen;
  current_ = mark;
  last_ = mark;
  const double up_ms = t_ms + length;
  space_end_ms_ = up_ms + keying_.MarkSpaceLen;
  pending_.push_back({t_ms, true});
  pending_.push_back({up_ms, false});
  // Starting a mark uses up the memories, while a squeeze counts afresh from the paddles held now.
  dot_memory_ = dash_memory_ = false;
  squeeze_seen_ = dot_held_ && dash_held_;
}

PaddleKeyer::Mark PaddleKeyer::ChooseNext() {
  const Mark other = last_ == Mark::kDot ? Mark::kDash : Mark::kDot;
  const bool remembered = other == Mark::kDot ? dot_memory_ : dash_memory_;
  if (dot_held_ && dash_held_) return other;
  // In iambic B a squeeze during the last mark earns one more opposite mark, even if both paddles
  // are up by now.
  if (settings_.mode == KeyerMode::kIambicB && squeeze_seen_) return other;
  if (remembered || Held(other)) return other;
  if (Held(last_)) return last_;
  return Mark::kNone;
}

void PaddleKeyer::RunTo(double t_ms) {
  now_ms_ = std::max(now_ms_, t_ms);
  while (current_ != Mark::kNone && space_end_ms_ <= now_ms_) {
    const Mark next = ChooseNext();
    if (next == Mark::kNone) {
      current_ = Mark::kNone;
    } else {
      // The next mark starts where the space ended, not at the current time, so a late call does
      // not stretch the rhythm and may start several marks in turn.
      Begin(next, space_end_ms_);
    }
  }
}

void PaddleKeyer::Press(KeyInput input, double t_ms) {
  RunTo(t_ms);
  if (settings_.mode == KeyerMode::kStraight) {
    bool& held = HeldFlag(input);
    if (held) return;
    // Any input works the straight key; only the first one down and the last one up make an edge.
    const bool was_down = AnyHeld();
    held = true;
    if (!was_down) pending_.push_back({now_ms_, true});
    return;
  }
  if (input == KeyInput::kStraight) return;
  const Mark mark = input == KeyInput::kDot ? Mark::kDot : Mark::kDash;
  bool& held = HeldFlag(input);
  if (held) return;
  held = true;
  if (current_ == Mark::kNone) {
    Begin(mark, now_ms_);
    return;
  }
  if (dot_held_ && dash_held_) squeeze_seen_ = true;
  // Only the opposite paddle is remembered, so a tap let go before the mark ends still sounds
  // after it.
  if (mark != current_) {
    if (mark == Mark::kDot && settings_.dot_memory) dot_memory_ = true;
    if (mark == Mark::kDash && settings_.dash_memory) dash_memory_ = true;
  }
}

void PaddleKeyer::Release(KeyInput input, double t_ms) {
  RunTo(t_ms);
  if (settings_.mode == KeyerMode::kStraight) {
    bool& held = HeldFlag(input);
    if (!held) return;
    held = false;
    if (!AnyHeld()) pending_.push_back({now_ms_, false});
    return;
  }
  if (input != KeyInput::kStraight) HeldFlag(input) = false;
}

std::vector<KeyEdge> PaddleKeyer::Advance(double t_ms) {
  RunTo(t_ms);
  std::vector<KeyEdge> edges;
  while (!pending_.empty() && pending_.front().t_ms <= now_ms_) {
    edges.push_back(pending_.front());
    key_down_ = pending_.front().down;
    pending_.pop_front();
  }
  return edges;
}

std::optional<double> PaddleKeyer::NextEventMs() const {
  std::optional<double> next;
  if (!pending_.empty()) next = pending_.front().t_ms;
  // With no edge queued, the end of the space still matters, as the next mark is chosen then.
  if (current_ != Mark::kNone) next = next ? std::min(*next, space_end_ms_) : space_end_ms_;
  return next;
}

}  // namespace vellicord
