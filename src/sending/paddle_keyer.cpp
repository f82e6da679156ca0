/*
 * Turns paddle and straight-key movements into timed key edges. Each movement first runs the keyer
 * up to its own time, then changes what is held; marks begun on the way queue their down and up
 * edges ahead of time, while straight-key edges go into a second queue. Advance merges both queues
 * into one key state and hands out the edges that are due.
 */
#include "sending/paddle_keyer.h"

#include <algorithm>

namespace vellicord {

PaddleKeyer::PaddleKeyer(const KeyingCopy& keying, PaddleSettings settings)
    : keying_(keying), settings_(settings) {}

void PaddleKeyer::SetKeying(const KeyingCopy& keying) { keying_ = keying; }

void PaddleKeyer::SetSettings(PaddleSettings settings) {
  settings_ = settings;
  // What was to come is dropped; a key down now goes up now.
  while (!pending_.empty() && pending_.back().t_ms > now_ms_) pending_.pop_back();
  // The last edge left in the queue, or with none left the state already handed out, tells whether
  // the key would stay down; if so, a key-up now closes it.
  const bool down_after = pending_.empty() ? paddle_down_ : pending_.back().down;
  if (down_after) pending_.push_back({now_ms_, false});
  const bool straight_after =
      straight_pending_.empty() ? straight_down_ : straight_pending_.back().down;
  if (straight_after) straight_pending_.push_back({now_ms_, false});
  current_ = Mark::kNone;
  last_ = Mark::kNone;
  dot_memory_ = dash_memory_ = squeeze_seen_ = false;
  dot_held_ = dash_held_ = straight_held_ = false;
}

bool PaddleKeyer::Busy() const {
  return current_ != Mark::kNone || !pending_.empty() || !straight_pending_.empty();
}

bool PaddleKeyer::StraightHeld() const {
  return straight_held_ || (settings_.mode == KeyerMode::kStraight && (dot_held_ || dash_held_));
}

void PaddleKeyer::Begin(Mark mark, double t_ms) {
  const double length = mark == Mark::kDot ? keying_.DotLen : keying_.DushLen;
  current_ = mark;
  last_ = mark;
  const double up_ms = t_ms + length;
  // The mark's space belongs to it: with a 60 ms dot and space, a dot begun at 1000 goes up at
  // 1060 and the next mark is chosen at 1120.
  space_end_ms_ = up_ms + keying_.MarkSpaceLen;
  pending_.push_back({t_ms, true});
  pending_.push_back({up_ms, false});
  dot_memory_ = dash_memory_ = false;
  squeeze_seen_ = dot_held_ && dash_held_;
}

PaddleKeyer::Mark PaddleKeyer::ChooseNext() {
  const Mark other = last_ == Mark::kDot ? Mark::kDash : Mark::kDot;
  const bool remembered = other == Mark::kDot ? dot_memory_ : dash_memory_;
  if (dot_held_ && dash_held_) return other;
  // Both paddles let go during a dot still bring one dash here; Begin then finds neither held and
  // clears the flag, so the keying stops after it.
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
      // Begins where the last space ended, not at now_ms_, so the rhythm does not depend on how
      // often the keyer is run, and one late call catches up on several marks.
      Begin(next, space_end_ms_);
    }
  }
}

void PaddleKeyer::Press(KeyInput input, double t_ms) {
  RunTo(t_ms);
  if (IsStraight(input)) {
    bool& held = HeldFlag(input);
    if (held) return;
    const bool was_down = StraightHeld();
    held = true;
    // Several inputs can hold the straight key; only the first one down queues an edge, as only
    // the last one released does.
    if (!was_down) straight_pending_.push_back({now_ms_, true});
    return;
  }
  const Mark mark = input == KeyInput::kDot ? Mark::kDot : Mark::kDash;
  bool& held = HeldFlag(input);
  if (held) return;
  held = true;
  if (current_ == Mark::kNone) {
    Begin(mark, now_ms_);
    return;
  }
  if (dot_held_ && dash_held_) squeeze_seen_ = true;
  // Only the opposite paddle is remembered, so a dash tapped during a dot still follows it, while
  // another tap of the dot adds nothing.
  if (mark != current_) {
    if (mark == Mark::kDot && settings_.dot_memory) dot_memory_ = true;
    if (mark == Mark::kDash && settings_.dash_memory) dash_memory_ = true;
  }
}

void PaddleKeyer::Release(KeyInput input, double t_ms) {
  RunTo(t_ms);
  bool& held = HeldFlag(input);
  if (!held) return;
  held = false;
  if (IsStraight(input) && !StraightHeld()) straight_pending_.push_back({now_ms_, false});
}

std::vector<KeyEdge> PaddleKeyer::Advance(double t_ms) {
  RunTo(t_ms);
  std::vector<KeyEdge> edges;
  // The two in time order; the edges of one moment are taken together, so
  // that a paddle's key-up as the straight key goes down gives no edge.
  const auto due = [this](const std::deque<KeyEdge>& q) {
    return !q.empty() && q.front().t_ms <= now_ms_;
  };
  while (due(pending_) || due(straight_pending_)) {
    double t = INFINITY;
    if (due(pending_)) t = pending_.front().t_ms;
    if (due(straight_pending_)) t = std::min(t, straight_pending_.front().t_ms);
    while (!pending_.empty() && pending_.front().t_ms <= t) {
      paddle_down_ = pending_.front().down;
      pending_.pop_front();
    }
    while (!straight_pending_.empty() && straight_pending_.front().t_ms <= t) {
      straight_down_ = straight_pending_.front().down;
      straight_pending_.pop_front();
    }
    const bool down = paddle_down_ || straight_down_;
    // The key is down while either source is: a paddle mark from 1000 to 1060 and a straight key
    // from 1030 to 1100 give one down at 1000 and one up at 1100.
    if (down != key_down_) edges.push_back({t, down});
    key_down_ = down;
  }
  return edges;
}

std::optional<double> PaddleKeyer::NextEventMs() const {
  std::optional<double> next;
  if (!pending_.empty()) next = pending_.front().t_ms;
  if (!straight_pending_.empty()) {
    next = next ? std::min(*next, straight_pending_.front().t_ms) : straight_pending_.front().t_ms;
  }
  // The end of the space counts too, as the next mark is chosen only then and has no edge queued
  // yet.
  if (current_ != Mark::kNone) next = next ? std::min(*next, space_end_ms_) : space_end_ms_;
  return next;
}

}  // namespace vellicord
