// The paddle keyer: turns presses and releases of a straight key or of two
// paddles into key-down and key-up times, against time given by the caller
// (ms, any origin; the keyer has no clock of its own).
//
// The straight key passes through in every mode: a press is a key-down at
// its time, a release a key-up at its time. It and the paddles work at
// once; the key is down while either holds it (a straight key held over a
// paddle's element, or closed within one, changes nothing until both let
// go).
//
// Modes (what the paddles do):
//   kStraight  each paddle is a straight key too;
//   kIambicA   paddles: a held paddle repeats its element, a squeeze (both
//              held) alternates dots and dashes starting with the paddle
//              closed first; releasing both ends the keying after the
//              element in progress;
//   kIambicB   as A, but a squeeze seen during an element leaves one more
//              element of the other kind to follow it, even when both
//              paddles are released before the element ends (the squeeze
//              memory of the Curtis B keyer).
// Memories (paddles only): with dot memory on, a press of the dot paddle
// during a dash (or during the mark space after it) is remembered, and a
// dot follows even when the paddle was released before the dash ended;
// dash memory likewise for a dash during a dot.
//
// Each element lasts the keying's dot or dash length and is followed by its
// mark space; the next element is chosen when that space ends, from the
// paddles then held and what was remembered. An element, once begun, is
// never cut short. The keying's lengths (KeyingCopy, ms) are read when an
// element begins, so SetKeying takes effect from the next element.
//
// Plain value; one thread at a time (the window's thread).
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "model/keying.h"

namespace vellicord {

enum class KeyerMode : std::int8_t { kStraight, kIambicA, kIambicB };

// What the user closes: the straight key, or one of the two paddles.
enum class KeyInput : std::int8_t { kStraight, kDot, kDash };

struct PaddleSettings {
  KeyerMode mode = KeyerMode::kIambicB;
  bool dot_memory = true;
  bool dash_memory = true;
  bool operator==(const PaddleSettings&) const = default;
};

// One change of the key: down (tone on) or up (tone off) at t_ms.
struct KeyEdge {
  double t_ms = 0;
  bool down = false;
  bool operator==(const KeyEdge&) const = default;
};

class PaddleKeyer {
 public:
  PaddleKeyer(const KeyingCopy& keying, PaddleSettings settings);

  // New lengths, from the next element on.
  void SetKeying(const KeyingCopy& keying);
  // A new mode or memories: the keyer becomes idle (the key up at once if
  // it was down; Advance gives that key-up at the time of the next call).
  void SetSettings(PaddleSettings settings);
  const PaddleSettings& Settings() const { return settings_; }

  // An input closed or opened at t_ms. Times must not go back (an earlier
  // time counts as the latest one seen). In the paddle modes a press while
  // idle begins its element at t_ms. A press of an input already closed, or
  // a release of one open, is ignored.
  void Press(KeyInput input, double t_ms);
  void Release(KeyInput input, double t_ms);

  // Runs the keyer up to t_ms and returns the key's edges from the last
  // call up to and including t_ms, in time order. An element's key-up is
  // known when it begins: it is returned once t_ms reaches it. Advance with
  // a time before the latest event counts as that event's time.
  std::vector<KeyEdge> Advance(double t_ms);

  // When Advance should next be called for the key's next edge or the
  // keyer's next choice of element, ms; empty while nothing is pending (the
  // key up and no element to come until an input changes).
  std::optional<double> NextEventMs() const;

  // The key is down as of the last Advance.
  bool KeyDown() const { return key_down_; }
  // An element is in progress or pending (the keyer is not idle).
  bool Busy() const;

 private:
  enum class Mark : std::int8_t { kNone, kDot, kDash };

  void RunTo(double t_ms);
  Mark ChooseNext();
  void Begin(Mark mark, double t_ms);
  bool Held(Mark m) const { return m == Mark::kDot ? dot_held_ : m == Mark::kDash ? dash_held_ : false; }
  bool& HeldFlag(KeyInput input) {
    return input == KeyInput::kDot ? dot_held_ : input == KeyInput::kDash ? dash_held_ : straight_held_;
  }
  // The inputs that work as a straight key in this mode, held.
  bool StraightHeld() const;
  bool IsStraight(KeyInput input) const {
    return input == KeyInput::kStraight || settings_.mode == KeyerMode::kStraight;
  }

  KeyingCopy keying_;
  PaddleSettings settings_;
  double now_ms_ = -INFINITY;  // the latest time seen; times may start anywhere
  bool dot_held_ = false;
  bool dash_held_ = false;
  bool straight_held_ = false;
  bool key_down_ = false;  // the key as given: the paddles' or the straight key's
  bool paddle_down_ = false;
  bool straight_down_ = false;
  // The element in progress, the last one begun, and when the mark space
  // after the one in progress ends (the next choice).
  Mark current_ = Mark::kNone;
  Mark last_ = Mark::kNone;
  double space_end_ms_ = 0;
  // Remembered during the current element.
  bool dot_memory_ = false;
  bool dash_memory_ = false;
  bool squeeze_seen_ = false;
  // The edges still to give of the paddles' elements and of the straight
  // key, each in time order; Advance merges them into the key's.
  std::deque<KeyEdge> pending_;
  std::deque<KeyEdge> straight_pending_;
};

}  // namespace vellicord
