#include "playback/pace_tracker.h"

#include <algorithm>
#include <cmath>

namespace vellicord {

double PaceTracker::Least() const { return *std::min_element(paces_.begin(), paces_.end()); }

PaceTracker::Change PaceTracker::Add(double pace_s) {
  const int k = count_++;
  const bool after_stall = stalled_left_ > 0;
  if (after_stall) --stalled_left_;
  paces_[static_cast<std::size_t>(k % kWindow)] = pace_s;
  if (k < kWarmUp) {
    if (k + 1 >= kWindow) ref_s_ = Least();
    return {};
  }
  const double change = Least() - ref_s_;
  // Only a later sound is a step: an output never plays ahead of itself, and
  // callbacks that come earlier than before (a sound server that took more
  // at once) leave the sound where it was.
  if (settling_ > 0 || (after_stall && change > kStepS)) {
    // The least pace moves over a few callbacks as the ones from before the
    // step leave the window: report it once, when it has settled.
    if (settling_ == 0) settling_ = kSettle;
    if (--settling_ > 0 || change <= kStepS) return {};
    ref_s_ += change;
    return {change, 0};
  }
  if (std::abs(change) <= kDeadBandS) return {};
  const double drift =
      std::copysign(std::min(std::abs(change) - kDeadBandS, kDriftPerCallbackS), change);
  ref_s_ += drift;
  return {0, drift};
}

}  // namespace vellicord
