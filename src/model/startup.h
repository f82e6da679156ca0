// The keying values a program starts with, derived from the settings file
// exactly as the desktop program does at start-up, so that the command line
// renders what the desktop program would play.
#pragma once

#include "model/keying.h"
#include "model/profile.h"
#include "model/weight.h"

namespace vellicord {

// Settings file names.
inline constexpr const char* kSettingsFileName = "Vellicord.ini";
inline constexpr const char* kCodeTableFileName = "Vellicord.dat";
inline constexpr const char* kWeightSection = "WAIGHT";
inline constexpr const char* kDisplaySection = "DISP";
// Keying values beyond the weight section's, each under a key of its own.
inline constexpr const char* kKeyingSection = "KEYING";
inline constexpr const char* kEffectiveSpeedKey = "EffectiveSpeed";  // WPM; 0 or none: plain

struct StartupValues {
  int tone_box = kDefaultToneHz;     // Hz, the tone box's value
  int speed_box = kDefaultSpeedWpm;  // WPM, the speed box's value
  bool tone_box_changed = false;  // its change handler ran: "Tone" is written back
  bool speed_box_changed = false; // its change handler ran: "Speed" is written back
  KeyingCopy producers;           // what the renderer and the sender get
};

// Reads the seven hundredfold weight keys into weight (k becomes k × 0.01),
// lets it snap them to its track bars, then applies the tone and speed boxes'
// clamping and rounding. A value that cannot give a valid length (negative,
// or a speed of 0) is replaced by its default; anything else out of range is
// brought into range by the track bars. The effective speed comes from its
// own key: a whole WPM in the speed range, anything else keys plainly.
StartupValues LoadStartupValues(const ProfileFile& settings, WeightModel& weight);

// Reads one hundredfold key ("Speed", "RetioOfDush", ...) as a value:
// stored k gives k × 0.01.
double ReadHundredfold(const ProfileFile& settings, const char* key, int default_hundreds,
                       bool zero_is_valid);

// The speed box's value for a speed in WPM: rounded half up, within
// kMinSpeedWpm to kMaxSpeedWpm.
int SpeedBoxValue(double speed);

// Writes the seven weight keys, in this order: "Speed" as the speed box holds
// it (SpeedBoxValue × 100), then the four ratios and the two ramp times as
// HundredfoldText. Every key is tried; false when any write failed, with the
// first reason in error.
bool WriteWeightSettings(ProfileFile& settings, const KeyingParameters& params,
                         std::string* error = nullptr);

// The speed key alone, as WriteWeightSettings writes it.
bool WriteSpeedSetting(ProfileFile& settings, const KeyingParameters& params,
                       std::string* error = nullptr);
// The effective speed key, in whole WPM (0: plain timing).
bool WriteEffectiveSpeedSetting(ProfileFile& settings, int wpm, std::string* error = nullptr);
// The effective speed a stored or typed value stands for: within the speed
// range, or 0 for plain timing.
int EffectiveSpeedValue(std::int64_t wpm);
// The tone key, in Hz.
bool WriteToneSetting(ProfileFile& settings, int tone_hz, std::string* error = nullptr);

// Text of a hundredfold value as the settings file stores it: value × 100,
// 15 significant digits, no exponent and no trailing zeros (2.3 → "230").
std::string HundredfoldText(double value);

}  // namespace vellicord
