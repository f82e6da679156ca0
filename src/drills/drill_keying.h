// What the drills that adapt key with: the keying values set, at the
// drill's own speed. The speed a drill shows and scores by is the one it
// sounds at, so the element and gap lengths are derived again from it, and
// the character and word spaces are not stretched for an effective speed
// (that would sound the calls slower than the speed shown). Pure function.
#pragma once

#include "model/keying.h"

namespace vellicord {

// values keyed at wpm (brought into the keying speed range). Values whose
// ratios give no lengths keep the lengths they have.
KeyingCopy DrillKeying(const KeyingParameters& values, int wpm);

}  // namespace vellicord
