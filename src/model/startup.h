// The keying values a program starts with, derived from the settings file
// exactly as the desktop program does at start-up, so that the command line
// renders what the desktop program would play; and the writing of their
// keys. Both follow the keying values' table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/keying.h"
#include "model/keying_values.h"
#include "model/profile.h"
#include "model/settings_names.h"
#include "model/weight.h"

namespace vellicord {

struct StartupValues {
  // The tool bar boxes that the stored values moved from their design
  // values (tone before speed): their change handlers ran, so their keys are
  // written back.
  std::vector<const KeyingValue*> moved_boxes;
  KeyingCopy producers;  // what the renderer and the sender get

  bool Moved(double KeyingParameters::*member) const;
};

// Reads every keying value's key into weight (a hundredfold k becomes
// k × 0.01), lets it snap the values to its track bars, then applies the
// boxes' rounding and ranges. A stored value that cannot give a valid length
// (negative, or a speed of 0) is replaced by its default; anything else out
// of range is brought into range by the track bars and the boxes.
StartupValues LoadStartupValues(const ProfileFile& settings, WeightModel& weight);

// The speed box's value for a speed in WPM: rounded half up, within
// kMinSpeedWpm to kMaxSpeedWpm.
int SpeedBoxValue(double speed);
// The effective speed a stored or typed value stands for: within the speed
// range, or 0 for plain timing.
int EffectiveSpeedValue(std::int64_t wpm);

// Writes value's key from params: a value shown in a whole-number box as the
// box holds it, then hundredfold (HundredfoldText) or whole. False when the
// write failed, with the reason in error.
bool WriteKeyingSetting(ProfileFile& settings, const KeyingValue& value,
                        const KeyingParameters& params, std::string* error = nullptr);

// Writes the keys of the values the weight dialog's track bars set, in its
// order ("Speed", the four ratios, the two ramp times). Every key is tried;
// false when any write failed, with the first reason in error.
bool WriteWeightSettings(ProfileFile& settings, const KeyingParameters& params,
                         std::string* error = nullptr);

// Text of a hundredfold value as the settings file stores it: value × 100,
// 15 significant digits, no exponent and no trailing zeros (2.3 → "230").
std::string HundredfoldText(double value);

}  // namespace vellicord
