// What the drills that adapt key with and sound under: the keying values
// set, at the drill's own speed, and the band conditions set, each sounding
// with a band of its own. The speed a drill shows and scores by is the one it
// sounds at, so the element and gap lengths are derived again from it, and
// the character and word spaces are not stretched for an effective speed
// (that would sound the calls slower than the speed shown). Pure functions.
#pragma once

#include <cstdint>

#include "conditions/band_conditions.h"
#include "model/keying.h"

namespace vellicord {

// values keyed at wpm (brought into the keying speed range). Values whose
// ratios give no lengths keep the lengths they have.
KeyingCopy DrillKeying(const KeyingParameters& values, int wpm);

// The band the drill's nth sounding (a call, a repeat, a character) is
// heard under: the conditions set, with noise, fading and other stations of
// its own, drawn from the drill's seed and n, so that no two calls of a run
// sound alike and the same seed sounds the same again; with same_band, the
// conditions' own seed every time.
BandConditions DrillBand(const BandConditions& set, bool same_band, std::uint64_t seed,
                         std::uint64_t n);

}  // namespace vellicord
