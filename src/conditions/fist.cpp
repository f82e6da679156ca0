/*
 * Scales one seeded Gaussian draw by the element's factor to vary its nominal length. Calls must
 * come in keying order, since a mark space's factor can depend on the mark before it.
 */
#include "conditions/fist.h"

#include <algorithm>

namespace vellicord {

namespace {
constexpr double kCutOff = 3;       // standard deviations
constexpr double kShortest = 0.1;   // of the nominal length
}  // namespace

FistModel::FistModel(const Fist& fist, std::uint64_t seed, std::uint64_t stream)
    : fist_(fist), rng_(seed, stream) {}

double FistModel::Factor(Element e) const {
  switch (fist_.kind) {
    case FistKind::kSteady: return 0;
    case FistKind::kPercent: return 1;
    case FistKind::kStraight:
      if (e == Element::kDot) return 1;
      if (e == Element::kDash || e == Element::kMarkSpace) return 1.5;
      return 2;
    case FistKind::kBug:
      if (e == Element::kDot) return 0;
      if (e == Element::kMarkSpace) return last_mark_was_dot_ ? 0 : 1.5;
      if (e == Element::kDash) return 1.5;
      return 2;
  }
  return 0;
}

double FistModel::Length(Element e, double length_ms) {
  const double spread = Factor(e) * fist_.spread_percent / 100;
  if (IsMark(e)) last_mark_was_dot_ = e == Element::kDot;
  // With no spread nothing is drawn, so exact elements leave the random sequence where it was.
  if (spread == 0) return length_ms;
  const double z = std::clamp(rng_.Gaussian(), -kCutOff, kCutOff);
  // The floor keeps lengths positive: at 30 % spread and factor 2, z = -3 gives 1 - 1.8 = -0.8,
  // raised to 0.1.
  return length_ms * std::max(1 + spread * z, kShortest);
}

}  // namespace vellicord
