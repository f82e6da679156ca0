// Where a run's random choices start when nobody gave a seed: the practice
// session, the drills, the sending page's groups and the command line all
// draw from here, so a run can be given a seed (tests, --seed) or take a
// fresh one in the same way everywhere.
//
// Thread-safe.
#pragma once

#include <cstdint>

namespace vellicord {

// A fresh 64-bit seed from the system's entropy source.
std::uint64_t DrawSeed();

}  // namespace vellicord
