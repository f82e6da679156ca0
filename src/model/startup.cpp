#include "model/startup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vellicord {
namespace {

// The seven hundredfold keys of the weight section, in the order they are
// read and written.
struct WeightKey {
  const char* name;
  double KeyingParameters::*field;
  int default_hundreds;
  bool zero_is_valid;
};
constexpr WeightKey kWeightKeys[] = {
    {"Speed", &KeyingParameters::Speed, 100 * kDefaultSpeedWpm, false},
    {"RetioOfDush", &KeyingParameters::DushRatio, 300, true},
    {"RetioOfMarkSpace", &KeyingParameters::MarkSpaceRatio, 100, true},
    {"RetioOfCharSpace", &KeyingParameters::CharSpaceRatio, 300, true},
    {"RetioOfWordSpace", &KeyingParameters::WordSpaceRatio, 700, true},
    {"RiseTime", &KeyingParameters::RiseTime, 200, true},
    {"FallTime", &KeyingParameters::FallTime, 400, true},
};

}  // namespace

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

int SpeedBoxValue(double speed) {
  const double rounded = std::floor(speed + 0.5);
  return std::isnan(rounded) ? kMinSpeedWpm
                             : static_cast<int>(std::clamp<double>(rounded, kMinSpeedWpm, kMaxSpeedWpm));
}

namespace {

bool WriteWeightKey(ProfileFile& settings, const KeyingParameters& params,
                    const WeightKey& k, std::string* error) {
  const std::string text = k.field == &KeyingParameters::Speed
                               ? std::to_string(SpeedBoxValue(params.Speed) * 100)
                               : HundredfoldText(params.*k.field);
  return settings.WriteString(kWeightSection, k.name, text, error);
}

}  // namespace

bool WriteWeightSettings(ProfileFile& settings, const KeyingParameters& params,
                         std::string* error) {
  bool ok = true;
  for (const WeightKey& k : kWeightKeys) {
    std::string why;
    if (!WriteWeightKey(settings, params, k, &why)) {
      if (ok && error) *error = why;
      ok = false;
    }
  }
  return ok;
}

bool WriteSpeedSetting(ProfileFile& settings, const KeyingParameters& params,
                       std::string* error) {
  return WriteWeightKey(settings, params, kWeightKeys[0], error);
}

int EffectiveSpeedValue(std::int64_t wpm) {
  return wpm >= kMinSpeedWpm && wpm <= kMaxSpeedWpm ? static_cast<int>(wpm) : 0;
}

bool WriteEffectiveSpeedSetting(ProfileFile& settings, int wpm, std::string* error) {
  return settings.WriteString(kKeyingSection, kEffectiveSpeedKey,
                              std::to_string(EffectiveSpeedValue(wpm)), error);
}

bool WriteToneSetting(ProfileFile& settings, int tone_hz, std::string* error) {
  return settings.WriteString(kWeightSection, "Tone", std::to_string(tone_hz), error);
}

StartupValues LoadStartupValues(const ProfileFile& settings, WeightModel& weight) {
  KeyingParameters& p = weight.Params();
  for (const WeightKey& k : kWeightKeys) {
    p.*k.field = ReadHundredfold(settings, k.name, k.default_hundreds, k.zero_is_valid);
  }
  weight.LoadTrackBars();

  StartupValues out;
  const std::int64_t tone = settings.GetInt(kWeightSection, "Tone", kDefaultToneHz);
  out.tone_box = static_cast<int>(std::clamp<std::int64_t>(tone, kMinToneHz, kMaxToneHz));
  out.tone_box_changed = out.tone_box != kDefaultToneHz;

  out.speed_box = SpeedBoxValue(p.Speed);
  if (out.speed_box != kDefaultSpeedWpm) {
    // The speed box's change handler: the speed becomes the whole number.
    out.speed_box_changed = true;
    p.Speed = out.speed_box;
    weight.LoadTrackBars();
  }
  p.Tone = out.tone_box;
  p.EffectiveSpeed = EffectiveSpeedValue(settings.GetInt(kKeyingSection, kEffectiveSpeedKey, 0));
  out.producers = KeyingCopy::From(p);
  return out;
}

}  // namespace vellicord
