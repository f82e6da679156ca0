#include "conditions/conditions_settings.h"

#include "conditions/condition_values.h"
#include "model/settings_names.h"

namespace vellicord {

BandConditions ReadConditions(const ProfileFile& settings) {
  BandConditions c;
  for (const ConditionValue& v : kConditionValues) {
    const std::optional<std::string> text = settings.GetString(kConditionsSection, v.key);
    if (!text) continue;
    const std::optional<double> number = ParseConditionNumber(*text);
    v.set(c, number ? v.Bring(*number) : v.Default());  // "off", or no number: the default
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
