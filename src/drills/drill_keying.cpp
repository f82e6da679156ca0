/*
 * Derives a drill's keying and band conditions from copies, so the caller's values stay untouched.
 */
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

BandConditions DrillBand(const BandConditions& set, bool same_band, std::uint64_t seed,
                         std::uint64_t n) {
  BandConditions c = set;
  // Seed 7 gives soundings 0 and 1 the seeds 7 and 8.
  if (!same_band) c.seed = seed + n;
  return c;
}

}  // namespace vellicord
