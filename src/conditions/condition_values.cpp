#include "conditions/condition_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vellicord {
std::optional<double> ConditionValue::Bring(double v) const {
  if (!std::isfinite(v)) return std::nullopt;
  if (whole) v = std::round(v);
  return std::clamp(v, min, max);
}

const ConditionValue* ConditionValueOfKey(std::string_view key) {
  for (const ConditionValue& v : kConditionValues) {
    if (key == v.key) return &v;
  }
  return nullptr;
}

const char* FistWord(FistKind kind) {
  for (const FistKindName& n : kFistKindNames) {
    if (n.kind == kind) return n.word;
  }
  return kFistKindNames[0].word;
}

std::optional<FistKind> FistFromWord(std::string_view word) {
  for (const FistKindName& n : kFistKindNames) {
    if (word == n.word) return n.kind;
  }
  return std::nullopt;
}

BandConditions InRange(BandConditions c) {
  for (const ConditionValue& v : kConditionValues) {
    const std::optional<double> held = v.Of(c);
    if (!held) continue;  // off
    const std::optional<double> brought = v.Bring(*held);
    v.set(c, brought ? brought : v.Default());
  }
  return c;
}

std::string FormatConditionNumber(double v) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  if (ec != std::errc()) return "0";
  return std::string(text, end);
}

std::optional<double> ParseConditionNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

std::optional<std::uint64_t> ParseConditionSeed(std::string_view text) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace vellicord
