#include "model/startup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vellicord {

double ReadHundredfold(const ProfileFile& settings, const char* key, int default_hundreds,
                       bool zero_is_valid) {
  std::int64_t k = settings.GetInt(kWeightSection, key, default_hundreds);
  if (k < 0 || (k == 0 && !zero_is_valid)) k = default_hundreds;
  return static_cast<double>(static_cast<long double>(k) * 0.01L);
}

std::string HundredfoldText(double value) {
  char buf[64];
  long double scaled = static_cast<long double>(value) * 100;
  std::snprintf(buf, sizeof buf, "%.15Lg", scaled);
  std::string text = buf;
  if (text.find('e') != std::string::npos) {  // never an exponent
    std::snprintf(buf, sizeof buf, "%.0Lf", scaled);
    text = buf;
  }
  return text;
}

StartupValues LoadStartupValues(const ProfileFile& settings, WeightModel& weight) {
  KeyingParameters& p = weight.Params();
  p.Speed = ReadHundredfold(settings, "Speed", 1200, false);
  p.DushRatio = ReadHundredfold(settings, "RetioOfDush", 300, true);
  p.MarkSpaceRatio = ReadHundredfold(settings, "RetioOfMarkSpace", 100, true);
  p.CharSpaceRatio = ReadHundredfold(settings, "RetioOfCharSpace", 300, true);
  p.WordSpaceRatio = ReadHundredfold(settings, "RetioOfWordSpace", 700, true);
  p.RiseTime = ReadHundredfold(settings, "RiseTime", 200, true);
  p.FallTime = ReadHundredfold(settings, "FallTime", 400, true);
  weight.LoadTrackBars();

  StartupValues out;
  const std::int64_t tone = settings.GetInt(kWeightSection, "Tone", 800);
  out.tone_box = static_cast<int>(std::clamp<std::int64_t>(tone, 100, 3000));
  out.tone_box_changed = out.tone_box != 800;

  const double rounded = std::floor(p.Speed + 0.5);
  out.speed_box = static_cast<int>(std::clamp(rounded, 5.0, 40.0));
  if (out.speed_box != 12) {
    // The speed box's change handler: the speed becomes the whole number.
    out.speed_box_changed = true;
    p.Speed = out.speed_box;
    weight.LoadTrackBars();
  }
  p.Tone = out.tone_box;
  out.producers = KeyingCopy::From(p);
  return out;
}

}  // namespace vellicord
