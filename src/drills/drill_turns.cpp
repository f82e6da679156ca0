/*
 * Keeps an answer given during a sounding pending until that sounding ends, and works out the
 * allowed controls.
 */
#include "drills/drill_turns.h"

#include <utility>

namespace vellicord {

bool DrillTurns::PauseNow(bool sounding) {
  if (!sounding) return true;
  answered_ = true;
  return false;
}

// Reading clears the flag, so one answer starts one pause.
bool DrillTurns::SoundEnded() { return std::exchange(answered_, false); }

DrillActions DrillTurns::Actions(bool running, bool output_busy, bool sounding,
                                 bool repeat_left) const {
  DrillActions a;
  a.start = !running && !output_busy;
  a.stop = running;
  a.settings = !running;
  a.repeat = repeat_left && !answered_ && !sounding;
  return a;
}

}  // namespace vellicord
