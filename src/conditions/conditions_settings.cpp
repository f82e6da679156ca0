#include "conditions/conditions_settings.h"

#include <algorithm>
#include <cmath>

#include "conditions/condition_values.h"
#include "model/settings_names.h"

namespace vellicord {

namespace {
// The range of the SNR in the receiver's bandwidth, dB, as files held it.
constexpr double kBandSnrMinDb = -20;
constexpr double kBandSnrMaxDb = 40;
// An SNR converted from one band to the other is kept to a tenth of a dB
// when read (the dialog's step, so that it shows what is held) and to a
// hundredth when written for an older program.
double ToSteps(double db, double per_db) { return std::round(db * per_db) / per_db; }
}  // namespace

BandConditions ReadConditions(const ProfileFile& settings) {
  BandConditions c;
  for (const ConditionValue& v : kConditionValues) {
    const std::optional<std::string> text = settings.GetString(kConditionsSection, v.key);
    if (!text) continue;
    const std::optional<double> number = ParseConditionNumber(*text);
    v.set(c, number ? v.Bring(*number) : v.Default());  // "off", or no number: the default
  }
  // A file from before the noise was a density states its SNR in its own
  // bandwidth: the same density is that SNR in 500 Hz, so it sounds as it did.
  if (!settings.GetString(kConditionsSection, kSnrIn500HzKey)) {
    if (const auto text = settings.GetString(kConditionsSection, kSnrKey)) {
      if (const std::optional<double> in_band = ParseConditionNumber(*text)) {
        const double held = std::clamp(*in_band, kBandSnrMinDb, kBandSnrMaxDb);
        c.snr_db = ToSteps(SnrInReference(held, c.bandwidth_hz), 10);
      }
    }
  }
  if (const auto word = settings.GetString(kConditionsSection, kFistKey)) {
    c.fist.kind = FistFromWord(*word).value_or(FistKind::kSteady);
  }
  if (const auto seed = settings.GetString(kConditionsSection, kConditionsSeedKey)) {
    c.seed = ParseConditionSeed(*seed).value_or(kDefaultConditionsSeed);
  }
  return c;
}

bool WriteConditions(ProfileFile& settings, const BandConditions& now,
                     const BandConditions* before, std::string* error) {
  bool ok = true;
  auto write = [&](const char* key, const std::string& text) {
    std::string why;
    if (settings.WriteString(kConditionsSection, key, text, &why)) return;
    if (ok && error) *error = why;
    ok = false;
  };
  for (const ConditionValue& v : kConditionValues) {
    const std::optional<double> value = v.Of(now);
    if (before && v.Of(*before) == value) continue;
    write(v.key, value ? FormatConditionNumber(*value) : "off");
  }
  // The SNR in the bandwidth as well, for a program from before the noise
  // was a density (it reads only that key).
  if (!before || before->snr_db != now.snr_db || before->bandwidth_hz != now.bandwidth_hz) {
    write(kSnrKey, now.snr_db ? FormatConditionNumber(ToSteps(SnrInBandwidth(*now.snr_db, now.bandwidth_hz), 100))
                              : "off");
  }
  if (!before || before->fist.kind != now.fist.kind) write(kFistKey, FistWord(now.fist.kind));
  if (!before || before->seed != now.seed) write(kConditionsSeedKey, std::to_string(now.seed));
  return ok;
}

ConditionsSettings::ConditionsSettings(ProfileFile& settings)
    : settings_(settings), values_(ReadConditions(settings)) {}

bool ConditionsSettings::Set(const BandConditions& c, std::string* error) {
  const BandConditions now = InRange(c);
  if (now == values_) return true;
  const BandConditions before = values_;
  values_ = now;
  const bool ok = WriteConditions(settings_, values_, &before, error);
  changed_.Notify();
  return ok;
}

}  // namespace vellicord
