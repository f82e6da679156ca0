/*
 * Plays the edges of a hand's key late by the PTT's lead. Key queues each edge with its due time;
 * Run plays those due and ends the PTT after its tail. Without a PTT the shift is 0, so Key's own
 * call to Run plays the edge at once.
 */
#include "radio/pass_through.h"

#include <chrono>

namespace vellicord {
namespace {

double Ms(std::chrono::milliseconds ms) { return static_cast<double>(ms.count()); }

// The key line's calls take device times; this keying has none to give.
constexpr TimePoint kUntimed{};

}  // namespace

PassThrough::PassThrough(KeyLine& line) : line_(line), ptt_(line.Ptt()) {}

PassThrough::~PassThrough() { End(); }

void PassThrough::Key(bool down, double t_ms) {
  if (down && ptt_.used && !ptt_on_) {
    Run(t_ms);  // a tail still running ends first
    line_.PttOn(kUntimed);
    ptt_on_ = true;
    shift_ms_ = Ms(ptt_.lead);
    last_up_ms_ = t_ms;
  }
  held_.push_back({t_ms + shift_ms_, down});
  Run(t_ms);
}

void PassThrough::Run(double now_ms) {
  while (!held_.empty() && held_.front().at_ms <= now_ms) {
    const Edge e = held_.front();
    held_.pop_front();
    if (e.down == key_down_) continue;
    key_down_ = e.down;
    if (e.down) {
      line_.KeyDown(kUntimed);
    } else {
      line_.KeyUp(kUntimed);
      // The edge's due time, not now_ms, so a late Run does not lengthen the tail.
      last_up_ms_ = e.at_ms;
    }
  }
  // A waiting edge keeps the PTT on: with lead 20 and tail 100, after an up played at 80, a down
  // at 170 (due at 190) outlasts the end at 180.
  if (ptt_on_ && held_.empty() && !key_down_ && now_ms >= last_up_ms_ + Ms(ptt_.tail)) {
    line_.PttOff(kUntimed);
    ptt_on_ = false;
    shift_ms_ = 0;
  }
}

std::optional<double> PassThrough::NextMs() const {
  if (!held_.empty()) return held_.front().at_ms;
  if (ptt_on_ && !key_down_) return last_up_ms_ + Ms(ptt_.tail);
  return std::nullopt;
}

void PassThrough::End() {
  held_.clear();
  if (key_down_) line_.KeyUp(kUntimed);
  key_down_ = false;
  if (ptt_on_) line_.PttOff(kUntimed);
  ptt_on_ = false;
  shift_ms_ = 0;
}

}  // namespace vellicord
