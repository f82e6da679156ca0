#include "drills/drill_keying.h"

#include <algorithm>

namespace vellicord {

KeyingCopy DrillKeying(const KeyingParameters& values, int wpm) {
  KeyingParameters p = values;
  p.Speed = std::clamp(wpm, kMinSpeedWpm, kMaxSpeedWpm);
  p.EffectiveSpeed = 0;
  if (!p.ComputeLengths()) return KeyingCopy::From(values);
  return KeyingCopy::From(p);
}

}  // namespace vellicord
