// A key source beside the window's keys: a device that closes and opens the
// straight key or the paddles (a MIDI paddle adapter, a serial port's modem
// lines). It gives each movement with the best time it has for it, on the
// monotonic clock (MonotonicMs, the steady clock in ms), so that the
// sending page lays it onto its clock as it lays the key events of its
// window.
//
// Threads: Start and Stop on the owner's thread (the window's, or the
// command line's main thread), one at a time. The sink's functions run on
// the source's own thread (the MIDI back end's, the serial line's waiter),
// never after Stop has returned; they must not call Start or Stop.
#pragma once

#include <functional>
#include <string>

#include "sending/paddle_keyer.h"

namespace vellicord {

// The monotonic clock, ms (the steady clock's, which the sending page keeps
// time on).
double MonotonicMs();

// One movement of a contact: the straight key or a paddle closed (down) or
// opened, at t_ms on the monotonic clock.
struct KeySourceEdge {
  KeyInput input = KeyInput::kStraight;
  bool down = false;
  double t_ms = 0;
  bool operator==(const KeySourceEdge&) const = default;
};

struct KeySourceSink {
  std::function<void(const KeySourceEdge& edge)> moved;
  // Something the user should know that does not stop the source ("CTS is
  // closed as the port opens: ..."); may be empty.
  std::function<void(const std::string& text)> notice;
  // The source has stopped by itself (the device is gone): every contact it
  // had closed has been opened through moved first, and text says what
  // happened, naming the device. Nothing follows.
  std::function<void(const std::string& text)> failed;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Opens the device and starts giving its movements to sink; false with
  // *error naming the device and the reason.
  virtual bool Start(KeySourceSink sink, std::string* error) = 0;
  // Stops it; a contact still closed is not opened through the sink (the
  // owner lets go of its own keys). Safe when not started.
  virtual void Stop() = 0;
  // What the source is, for messages: "MIDI port \"...\"", "/dev/ttyUSB0".
  virtual std::string Name() const = 0;
};

// Maps a device's own timestamps (ms on any origin) onto the monotonic
// clock by the least delay seen: an event is handled after it happened,
// never before, so the smallest difference between the time it arrives and
// its stamp is the offset between the two clocks. The offset may creep up by
// kDriftAllowance of the time stamped since the last event, so a device
// clock that runs slow is followed rather than left to fall behind.
// Plain value; one thread.
class StampMapper {
 public:
  // The monotonic time of an event stamped stamp_ms that arrived at
  // arrived_ms (monotonic).
  double Map(double stamp_ms, double arrived_ms);
  void Reset() { has_offset_ = false; }

  static constexpr double kDriftAllowance = 1e-3;  // 1000 ppm

 private:
  bool has_offset_ = false;
  double offset_ms_ = 0;
  double last_stamp_ms_ = 0;
};

}  // namespace vellicord
