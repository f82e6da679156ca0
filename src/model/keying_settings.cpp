/*
 * Changes the keying values in the weight model, saves them and notifies listeners. A box change
 * does all three at once and reports a failed write to the write-failure listeners. A dialog edit
 * moves the bars first, then saves and announces once when accepted, returning a failure to its
 * caller.
 */
#include "model/keying_settings.h"

#include <cmath>

#include "model/startup.h"

namespace vellicord {

KeyingSettings::KeyingSettings(ProfileFile& settings) : settings_(settings) {
  const StartupValues start = LoadStartupValues(settings_, weight_);
  for (const KeyingValue* moved : start.moved_boxes) {
    std::string error;
    Written(WriteKeyingSetting(settings_, *moved, weight_.Params(), &error), error);
  }
}

int KeyingSettings::SpeedWpm() const { return SpeedBoxValue(weight_.Params().Speed); }

int KeyingSettings::ToneHz() const { return static_cast<int>(weight_.Params().Tone); }

int KeyingSettings::EffectiveSpeedWpm() const {
  return static_cast<int>(weight_.Params().EffectiveSpeed);
}

void KeyingSettings::Set(const KeyingValue& value, double v) {
  KeyingParameters& p = weight_.Params();
  // Needs a row with a box. Rounding comes before the comparison, so 12.4 on a held 12 writes and
  // announces nothing.
  v = BoxValue(*value.box, v);
  if (p.*value.member == v) return;
  p.*value.member = v;
  // Of the boxed values only the speed also has a bar; tone and effective speed take neither
  // branch.
  if (value.bar) {
    weight_.LoadTrackBars();
  } else if (value.shapes_lengths) {
    p.ComputeLengths();
  }
  std::string error;
  Written(WriteKeyingSetting(settings_, value, p, &error), error);
  changed_.Notify();
}

void KeyingSettings::SetSpeed(int wpm) { Set(KeyingValueOf(&KeyingParameters::Speed), wpm); }

void KeyingSettings::SetTone(int hz) { Set(KeyingValueOf(&KeyingParameters::Tone), hz); }

void KeyingSettings::SetEffectiveSpeed(int wpm) {
  Set(KeyingValueOf(&KeyingParameters::EffectiveSpeed), wpm);
}

void KeyingSettings::BeginEdit() { weight_.Show(); }

void KeyingSettings::MoveBar(TrackBar bar, int position) { weight_.SetPosition(bar, position); }

void KeyingSettings::SetDefaults() { weight_.SetDefaults(); }

void KeyingSettings::CancelEdit() { weight_.Cancel(); }

bool KeyingSettings::AcceptEdit(std::string* error) {
  if (!weight_.ParamsChanged()) return true;
  const bool ok = WriteWeightSettings(settings_, weight_.Params(), error);
  // Announced even if the write failed, since the moves have already changed the values.
  changed_.Notify();
  return ok;
}

bool KeyingSettings::TakeValues(const KeyingParameters& values, std::string* error) {
  BeginEdit();
  for (const KeyingValue& v : kKeyingValues) {
    if (!v.bar) continue;
    // Rounds every bar, where BarPosition would truncate the speed: 19.7 gives 20, and a ratio of
    // 3.26 gives position 33.
    MoveBar(v.bar->bar, static_cast<int>(std::lround(values.*v.member * v.bar->per_unit)));
  }
  return AcceptEdit(error);
}

void KeyingSettings::Written(bool ok, const std::string& error) {
  if (ok) return;
  write_failed_.Notify(error);
}

}  // namespace vellicord
