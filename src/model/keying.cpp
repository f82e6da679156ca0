#include "model/keying.h"

#include <cmath>

#include "model/keying_values.h"

namespace vellicord {

KeyingParameters::KeyingParameters() {
  for (const KeyingValue& v : kKeyingValues) this->*v.member = v.default_value;
  ComputeLengths();
}

double KeyingParameters::ParisUnits() const {
  // P, A, R, I and S hold 10 dots, 4 dashes, 9 gaps within characters and 4
  // between characters; one word gap follows.
  return ((DushRatio * 4 + 10) + MarkSpaceRatio * 9) + CharSpaceRatio * 4 + WordSpaceRatio;
}

double KeyingParameters::SpaceStretch() const {
  if (!(EffectiveSpeed > 0) || !(EffectiveSpeed < Speed)) return 1;
  // PARIS holds four character spaces and one word space.
  const double space_units = CharSpaceRatio * 4 + WordSpaceRatio;
  const double units = ParisUnits();
  if (!(space_units > 0) || !(units > 0)) return 1;
  // The word lasts units dots at Speed; the effective speed adds
  // units × (Speed / EffectiveSpeed − 1) dots, all of them in the spaces.
  const double stretch = 1 + units * (Speed / EffectiveSpeed - 1) / space_units;
  return std::isfinite(stretch) ? stretch : 1;
}

bool KeyingParameters::ComputeLengths() {
  const double units = ParisUnits();
  if (!(Speed > 0) || !(units > 0)) return false;
  const double dot = (60000 / Speed) / units;
  const double lengths[] = {dot, DushRatio * dot, MarkSpaceRatio * dot, CharSpaceRatio * dot,
                            WordSpaceRatio * dot};
  if (!(dot > 0)) return false;
  for (double len : lengths) {
    if (!std::isfinite(len) || len < 0) return false;
  }
  DotLen = lengths[0];
  DushLen = lengths[1];
  MarkSpaceLen = lengths[2];
  CharSpaceLen = lengths[3];
  WordSpaceLen = lengths[4];
  return true;
}

}  // namespace vellicord
