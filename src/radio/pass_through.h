// The learner's own keying passed through to a key line, a keyer for a real
// rig: the key follows the edges the sending page keys, within the line's
// PTT. The PTT goes on at the first key down, and that transmission's
// edges follow the hand by the PTT's lead, so the key never goes down on a
// relay still moving and the rhythm stays the hand's; the PTT goes off its
// tail after the last key up, unless the hand keys on.
//
// A passive object: it keeps no time. The caller gives each edge with its
// time (ms, on any one clock), calls Run when NextMs says, and End when the
// keying stops (the page closes): key up and PTT off at once.
//
// Threads: one thread, the caller's (the sending page's window thread).
#pragma once

#include <deque>
#include <optional>

#include "playback/key_line.h"

namespace vellicord {

class PassThrough {
 public:
  explicit PassThrough(KeyLine& line);
  ~PassThrough();  // as End
  PassThrough(const PassThrough&) = delete;
  PassThrough& operator=(const PassThrough&) = delete;

  // An edge of the hand's key at t_ms; runs what is due by then.
  void Key(bool down, double t_ms);
  // Does what is due by now_ms: the edges held for the lead, the PTT's end.
  void Run(double now_ms);
  // When Run is due next, ms; none while idle.
  std::optional<double> NextMs() const;
  // Key up and PTT off now; edges held back are dropped.
  void End();

 private:
  struct Edge {
    double at_ms;
    bool down;
  };
  KeyLine& line_;
  const PttTiming ptt_;
  std::deque<Edge> held_;  // edges due later, in order
  bool ptt_on_ = false;
  bool key_down_ = false;
  double shift_ms_ = 0;    // of this transmission's edges
  double last_up_ms_ = 0;  // the key's last up, shifted
};

}  // namespace vellicord
