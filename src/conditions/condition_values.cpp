/*
 * Brings band-condition values into range, looks them up by key or word, and turns them into text
 * and back. InRange and the key lookup walk kConditionValues and reach members only through a
 * row's getter and setter, so a new row there needs no change to either. Parsing does not apply a
 * range: that is left to Bring, which ReadConditions runs between the parser and the setter.
 * DescribeConditions, by contrast, names its members one by one.
 */
#include "conditions/condition_values.h"
#include "model/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace vellicord {
std::optional<double> ConditionValue::Bring(double v) const {
  // Tested first because std::clamp would hand a NaN straight back, and an infinity would pass for
  // a limit.
  if (!std::isfinite(v)) return std::nullopt;
  // Rounding precedes the clamp, so the result cannot leave the range: a Rit of 12.4 becomes 12, a
  // Static of 3.6 becomes 4.
  if (Whole()) v = std::round(v);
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
  // A kind without a row is written as the first row's word, "steady", so the result is never
  // null.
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
    // Only a held value that is not finite gets here without a brought one.
    v.set(c, brought ? brought : v.Default());
  }
  return c;
}

std::optional<std::string_view> PresetNameOf(const BandConditions& c) {
  for (const ConditionsPreset& p : ConditionsPresets()) {
    BandConditions seeded = p.conditions;
    // Borrowing c's seed takes the seed out of the comparison; every other member that == compares
    // must match.
    seeded.seed = c.seed;
    if (seeded == c) return p.name;
  }
  return std::nullopt;
}

std::string DescribeConditions(const BandConditions& c) {
  std::vector<std::string> parts;
  const auto number = ShownConditionNumber;
  if (c.snr_db) {
    // The SNR's band, and the filter when it differs.
    std::string part = "SNR " + number(*c.snr_db) + " dB in " + number(kSnrReferenceHz) + " Hz";
    if (c.bandwidth_hz != kSnrReferenceHz) part += ", " + number(c.bandwidth_hz) + " Hz filter";
    parts.push_back(part);
  } else if (c.ChangesSound()) {
    parts.push_back("no noise, " + number(c.bandwidth_hz) + " Hz filter");
  }
  // Only the plus is added by hand, as a negative number brings its own sign.
  if (c.rit_hz != 0) parts.push_back("tuned " + std::string(c.rit_hz > 0 ? "+" : "") + number(c.rit_hz) + " Hz off");
  if (c.fading_hz) parts.push_back("fading " + number(*c.fading_hz) + " Hz");
  if (c.static_level > 0) parts.push_back("static " + std::to_string(c.static_level));
  if (c.qrm_stations > 0) {
    parts.push_back(std::to_string(c.qrm_stations) +
                    (c.qrm_stations == 1 ? " other station" : " other stations"));
  }
  if (c.chirp_hz > 0) parts.push_back("chirp " + number(c.chirp_hz) + " Hz");
  if (c.fist.kind != FistKind::kSteady) {
    const char* hand = c.fist.kind == FistKind::kStraight ? "straight key "
                       : c.fist.kind == FistKind::kBug    ? "bug "
                                                          : "fist ";
    parts.push_back(hand + number(c.fist.spread_percent) + " %");
  }
  if (parts.empty()) return "none";
  std::string line;
  for (const std::string& p : parts) line += (line.empty() ? "" : ", ") + p;
  return line;
}

std::string FormatConditionNumber(double v) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  if (ec != std::errc()) return "0";
  return std::string(text, end);
}

std::optional<double> ParseConditionNumber(std::string_view text) {
  return ParseDecimal(text).Optional();
}

std::optional<std::uint64_t> ParseConditionSeed(std::string_view text) {
  return ParseUnsigned(text).Optional();
}

}  // namespace vellicord
