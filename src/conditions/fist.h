// An imperfect fist: a seeded model that varies the lengths of the keyed
// elements and spaces the way a hand does. The keyer asks it for each
// element's length in turn; the same fist and seed give the same lengths.
//
// Each length is the nominal one times 1 + s·z, z standard normal cut off
// at ±3, s the spread times the element's factor:
//   kPercent   1 for every element and space;
//   kStraight  1 for dots, 1.5 for dashes and mark spaces, 2 for character
//              and word spaces;
//   kBug       0 for dots and for the mark space after a dot (the key makes
//              them), 1.5 for dashes and the mark space after a dash, 2 for
//              character and word spaces.
// No length falls below a tenth of the nominal one. Where s is above 0.3
// (a normal law would reach that floor within its ±3), the length is the
// nominal one times a log-normal factor of mean 1 and spread s instead, so
// that a wide spread still varies the lengths as set (a straight key at
// 40 % varies its character spaces by 80 %). kSteady returns the nominal
// lengths. Plain value; one thread at a time.
#pragma once

#include <cstdint>

#include "conditions/band_conditions.h"
#include "conditions/random.h"
#include "model/keyer.h"

namespace vellicord {

class FistModel {
 public:
  FistModel(const Fist& fist, std::uint64_t seed, std::uint64_t stream);
  // The wanted signal's fist under the conditions, on its own stream.
  explicit FistModel(const BandConditions& conditions)
      : FistModel(conditions.fist, conditions.seed, static_cast<std::uint64_t>(Stream::kFist)) {}

  // The length to key element e with, ms, for its nominal length_ms.
  double Length(Element e, double length_ms);

 private:
  double Factor(Element e) const;

  Fist fist_;
  Rng rng_;
  bool last_mark_was_dot_ = false;
};

}  // namespace vellicord
