/*
 * Converts keying values between the settings file and the weight model, driven by the
 * kKeyingValues table. LoadStartupValues reads every value, passes them through the track bars and
 * then the boxes, and copies the result for the producers last. The write functions go the other
 * way, rounding through a value's box where it has one.
 */
#include "model/startup.h"

#include <cmath>
#include <cstdio>

namespace vellicord {
namespace {

// The default in the file's own unit: 3.0 stored hundredfold is 300.
std::int64_t StoredDefault(const KeyingValue& v) {
  return std::llround(v.setting.stored == Stored::kHundredfold ? v.default_value * 100
                                                               : v.default_value);
}

double ReadKeyingSetting(const ProfileFile& settings, const KeyingValue& v) {
  const SettingsKey& s = v.setting;
  std::int64_t k = settings.GetInt(s.section, s.key, StoredDefault(v));
  if (s.stored == Stored::kWhole) return static_cast<double>(k);
  // Values stored hundredfold fall back to the default when below their least; whole ones have
  // already returned and are left to their box.
  if (k < s.least) k = StoredDefault(v);
  return static_cast<double>(static_cast<long double>(k) * 0.01L);
}

}  // namespace

bool StartupValues::Moved(double KeyingParameters::*member) const {
  for (const KeyingValue* v : moved_boxes) {
    if (v->member == member) return true;
  }
  return false;
}

std::string HundredfoldText(double value) {
  char buf[64];
  // At fifteen digits 2.3 gives "230" although its double lies just below 2.3. From 1e15 up this
  // format uses an exponent, which ParseLeadingInt would cut short, hence the second format.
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
  return static_cast<int>(BoxValue(*KeyingValueOf(&KeyingParameters::Speed).box, speed));
}

int EffectiveSpeedValue(std::int64_t wpm) {
  return static_cast<int>(BoxValue(*KeyingValueOf(&KeyingParameters::EffectiveSpeed).box,
                                   static_cast<double>(wpm)));
}

bool WriteKeyingSetting(ProfileFile& settings, const KeyingValue& value,
                        const KeyingParameters& params, std::string* error) {
  double v = params.*value.member;
  if (value.box) v = BoxValue(*value.box, v);
  const std::string text = value.setting.stored == Stored::kHundredfold
                               ? HundredfoldText(v)
                               : std::to_string(static_cast<std::int64_t>(v));
  return settings.WriteString(value.setting.section, value.setting.key, text, error);
}

bool WriteWeightSettings(ProfileFile& settings, const KeyingParameters& params,
                         std::string* error) {
  bool ok = true;
  for (int i = 0; i < kTrackBarCount; ++i) {
    std::string why;
    if (!WriteKeyingSetting(settings, KeyingValueOf(static_cast<TrackBar>(i)), params, &why)) {
      // Keeps the first failure's message, while the remaining keys are still tried.
      if (ok && error) *error = why;
      ok = false;
    }
  }
  return ok;
}

StartupValues LoadStartupValues(const ProfileFile& settings, WeightModel& weight) {
  KeyingParameters& p = weight.Params();
  // All values must be in place before the bars load, since the boxes below start from what the
  // bars leave.
  for (const KeyingValue& v : kKeyingValues) p.*v.member = ReadKeyingSetting(settings, v);
  weight.LoadTrackBars();

  // The boxes take the values as the bars left them. A box's change handler
  // sets the value to the box's whole number; the speed's moves its bar.
  StartupValues out;
  for (const KeyingValue& v : kKeyingValues) {
    if (!v.box) continue;
    const double boxed = BoxValue(*v.box, p.*v.member);
    // The pointer refers to the table's own entry, so it stays valid after this function returns.
    if (v.box->on_tool_bar && boxed != v.default_value) out.moved_boxes.push_back(&v);
    if (boxed == p.*v.member) continue;
    p.*v.member = boxed;
    // Rounding in the box changed a value that also has a bar, so the bars are loaded again to
    // agree with it.
    if (v.bar) weight.LoadTrackBars();
  }
  out.producers = KeyingCopy::From(p);
  return out;
}

}  // namespace vellicord
