/*
 * Reads the steady clock in milliseconds and places device stamps on it, using an offset that each
 * call leaves for the next.
 */
#include "keysource/key_source.h"

#include <chrono>

namespace vellicord {

double MonotonicMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double StampMapper::Map(double stamp_ms, double arrived_ms) {
  const double offset = arrived_ms - stamp_ms;
  // Stamps 100 ms apart let the offset rise 0.1 ms; an equal or earlier stamp adds nothing.
  if (has_offset_ && stamp_ms > last_stamp_ms_) {
    offset_ms_ += (stamp_ms - last_stamp_ms_) * kDriftAllowance;
  }
  if (!has_offset_ || offset < offset_ms_) {
    offset_ms_ = offset;
    has_offset_ = true;
  }
  last_stamp_ms_ = stamp_ms;
  return stamp_ms + offset_ms_;
}

}  // namespace vellicord
