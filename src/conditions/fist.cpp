#include "conditions/fist.h"

#include <algorithm>
#include <cmath>

namespace vellicord {

namespace {
constexpr double kCutOff = 3;       // standard deviations
constexpr double kShortest = 0.1;   // of the nominal length
// Above this spread the normal law, cut off at kShortest, would lose some
// of its spread (at 0.8 a third of its variance): a log-normal law of the
// same mean and spread takes over, which never reaches 0.
constexpr double kWidestNormal = (1 - kShortest) / kCutOff;
// The log-normal's draws are cut off further out: at 3 its long tail would
// lose a tenth of its variance, at 4 about one per cent.
constexpr double kLogNormalCutOff = 4;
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
  if (spread == 0) return length_ms;
  if (spread <= kWidestNormal) {
    const double z = std::clamp(rng_.Gaussian(), -kCutOff, kCutOff);
    return length_ms * std::max(1 + spread * z, kShortest);
  }
  // exp(σz − σ²/2) has mean 1 and spread √(exp σ² − 1) = spread.
  const double sigma = std::sqrt(std::log1p(spread * spread));
  const double z = std::clamp(rng_.Gaussian(), -kLogNormalCutOff, kLogNormalCutOff);
  return length_ms * std::max(std::exp(sigma * z - sigma * sigma / 2), kShortest);
}

}  // namespace vellicord
