// The keying values the user sets, in one table. Each row gives a value's
// member of KeyingParameters, its default, where the settings file keeps it,
// the controls of the desktop program that show it (a weight dialog track
// bar, a whole-number box) and the command-line flag that overrides it.
// The settings' reading and writing, the start-up derivation, the weight
// dialog's model and the command line loop over it; a new keying value is a
// member of KeyingParameters, its key in settings_names.h and a row here.
// Constant data; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include "model/keying.h"
#include "model/settings_names.h"

namespace vellicord {

// The weight dialog's track bars, top to bottom.
enum class TrackBar { Speed = 0, Dush, MarkSpace, CharSpace, WordSpace, Rise, Fall };
inline constexpr int kTrackBarCount = 7;

// How a settings key holds its value.
enum class Stored {
  kHundredfold,  // value × 100, a whole number: 1200 for 12 WPM, 305 for 3.05
  kWhole,        // the whole value itself: 800 for 800 Hz
};

struct SettingsKey {
  const char* section;
  const char* key;
  Stored stored;
  // Hundredfold keys: the smallest stored number taken; a smaller one reads
  // as the default (so does a missing key, or text that is no number).
  std::int64_t least = 0;
};

// A track bar of the weight dialog. A position stands for the value
// position / per_unit; a bar clamps what it is given to its range.
struct TrackBarScale {
  TrackBar bar;
  int min;  // positions
  int max;
  int per_unit;    // positions per unit of the value: 1 (whole WPM) or 10 (tenths)
  bool truncates;  // a value goes onto the bar truncated, else rounded to nearest
  int initial;     // the position before anything moves the bar
};

// A whole-number box that shows the value, rounded half up.
struct WholeBox {
  int min;
  int max;
  bool off_outside;  // a value out of range becomes 0 ("off"), not the nearest end
  // A box of the main window's tool bar: at start-up, a stored value that
  // moves it from its design value (the default) runs its change handler,
  // which writes the key back.
  bool on_tool_bar;
};

// The command-line flag that overrides the value for one run.
struct Flag {
  const char* name;        // "--wpm"
  const char* value_name;  // "N", as the usage shows it
  const char* help;        // the usage's text, without the default
  double min;              // the values the flag takes, up to max inclusive
  double max;
  bool min_exclusive;

  // Whether the flag takes v.
  constexpr bool Takes(double v) const {
    return (min_exclusive ? v > min : v >= min) && v <= max;
  }
};

struct KeyingValue {
  double KeyingParameters::*member;
  const char* name;  // in messages: "the speed"
  const char* unit;  // "WPM", "Hz", "dots", "ms"
  double default_value;
  SettingsKey setting;
  std::optional<TrackBarScale> bar;
  std::optional<WholeBox> box;
  bool shapes_lengths;  // ComputeLengths reads it
  Flag flag;
  // A flag value above this value is refused (nullptr: no such limit).
  double KeyingParameters::*at_most = nullptr;
};

// In the order the settings are taken in at start-up: the tone box before
// the speed box; the weight dialog's values in its order.
inline constexpr KeyingValue kKeyingValues[] = {
    {.member = &KeyingParameters::Tone,
     .name = "the tone",
     .unit = "Hz",
     .default_value = kDefaultToneHz,
     .setting = {kWeightSection, kToneKey, Stored::kWhole},
     .bar = std::nullopt,
     .box = WholeBox{kMinToneHz, kMaxToneHz, false, true},
     .shapes_lengths = false,
     .flag = {"--tone", "HZ", "tone frequency in Hz", 0, 20000, true}},
    {.member = &KeyingParameters::Speed,
     .name = "the speed",
     .unit = "WPM",
     .default_value = kDefaultSpeedWpm,
     .setting = {kWeightSection, kSpeedKey, Stored::kHundredfold, 1},
     .bar = TrackBarScale{TrackBar::Speed, kMinSpeedWpm, kMaxSpeedWpm, 1, true, 24},
     .box = WholeBox{kMinSpeedWpm, kMaxSpeedWpm, false, true},
     .shapes_lengths = true,
     .flag = {"--wpm", "N", "speed in words per minute, counted in PARIS", 0, 200, true}},
    {.member = &KeyingParameters::DushRatio,
     .name = "the dash ratio",
     .unit = "dots",
     .default_value = 3.0,
     .setting = {kWeightSection, kDushRatioKey, Stored::kHundredfold},
     .bar = TrackBarScale{TrackBar::Dush, 10, 50, 10, false, 30},
     .box = std::nullopt,
     .shapes_lengths = true,
     .flag = {"--dash-ratio", "R", "dash length in dots", 0, 100, true}},
    {.member = &KeyingParameters::MarkSpaceRatio,
     .name = "the mark space",
     .unit = "dots",
     .default_value = 1.0,
     .setting = {kWeightSection, kMarkSpaceRatioKey, Stored::kHundredfold},
     .bar = TrackBarScale{TrackBar::MarkSpace, 0, 20, 10, false, 10},
     .box = std::nullopt,
     .shapes_lengths = true,
     .flag = {"--mark-space", "R", "gap between elements of a character, in dots", 0, 100, false}},
    {.member = &KeyingParameters::CharSpaceRatio,
     .name = "the character space",
     .unit = "dots",
     .default_value = 3.0,
     .setting = {kWeightSection, kCharSpaceRatioKey, Stored::kHundredfold},
     .bar = TrackBarScale{TrackBar::CharSpace, 10, 50, 10, false, 30},
     .box = std::nullopt,
     .shapes_lengths = true,
     .flag = {"--char-space", "R", "gap between characters, in dots", 0, 100, false}},
    {.member = &KeyingParameters::WordSpaceRatio,
     .name = "the word space",
     .unit = "dots",
     .default_value = 7.0,
     .setting = {kWeightSection, kWordSpaceRatioKey, Stored::kHundredfold},
     .bar = TrackBarScale{TrackBar::WordSpace, 30, 110, 10, false, 70},
     .box = std::nullopt,
     .shapes_lengths = true,
     .flag = {"--word-space", "R", "gap of a word space, in dots", 0, 100, false}},
    {.member = &KeyingParameters::RiseTime,
     .name = "the rise time",
     .unit = "ms",
     .default_value = 2.0,
     .setting = {kWeightSection, kRiseTimeKey, Stored::kHundredfold},
     .bar = TrackBarScale{TrackBar::Rise, 0, 100, 10, false, 20},
     .box = std::nullopt,
     .shapes_lengths = false,
     .flag = {"--rise", "MS", "rise time of each tone in ms", 0, 1000, false}},
    {.member = &KeyingParameters::FallTime,
     .name = "the fall time",
     .unit = "ms",
     .default_value = 4.0,
     .setting = {kWeightSection, kFallTimeKey, Stored::kHundredfold},
     .bar = TrackBarScale{TrackBar::Fall, 0, 100, 10, false, 40},
     .box = std::nullopt,
     .shapes_lengths = false,
     .flag = {"--fall", "MS", "fall time of each tone in ms", 0, 1000, false}},
    // Character and word spaces stretched so that PARIS takes 60000 / E ms;
    // 0 keys plainly.
    {.member = &KeyingParameters::EffectiveSpeed,
     .name = "the effective speed",
     .unit = "WPM",
     .default_value = 0,
     .setting = {kKeyingSection, kEffectiveSpeedKey, Stored::kWhole},
     .bar = std::nullopt,
     .box = WholeBox{kMinSpeedWpm, kMaxSpeedWpm, true, false},
     .shapes_lengths = false,
     .flag = {"--effective-wpm", "E",
              "effective (Farnsworth) speed: character and word spaces stretched so that "
              "PARIS takes 60000 / E ms; at most the speed",
              0, 200, true},
     .at_most = &KeyingParameters::Speed},
};
inline constexpr std::size_t kKeyingValueCount = std::size(kKeyingValues);

// The row of a member; a member without one does not compile where the row
// is needed as a constant.
constexpr std::size_t KeyingIndex(double KeyingParameters::*member) {
  for (std::size_t i = 0; i < kKeyingValueCount; ++i) {
    if (kKeyingValues[i].member == member) return i;
  }
  throw "not a keying value";
}
constexpr const KeyingValue& KeyingValueOf(double KeyingParameters::*member) {
  return kKeyingValues[KeyingIndex(member)];
}

// The row of the value a track bar sets.
constexpr const KeyingValue& KeyingValueOf(TrackBar bar) {
  for (const KeyingValue& v : kKeyingValues) {
    if (v.bar && v.bar->bar == bar) return v;
  }
  throw "no value for this track bar";
}

// The value a bar's position stands for. Tenths are scaled in extended
// precision, so that 30 gives exactly 3.0.
double BarValue(const TrackBarScale& scale, int position);
// The position a value asks of its bar (truncated or rounded to nearest,
// ties to even), clamped to the bar's range; NaN asks for the minimum.
int BarPosition(const TrackBarScale& scale, double value);
// The value a whole-number box holds for value: rounded half up, then
// clamped to the box's range, or 0 out of it where the box says so.
double BoxValue(const WholeBox& box, double value);

}  // namespace vellicord
