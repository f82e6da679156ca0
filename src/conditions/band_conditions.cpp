/*
 * Checks band settings against their ranges, converts an SNR between bandwidths and supplies the
 * named presets. Check tests each setting on its own and builds its messages with Format, which
 * writes numbers through ShownConditionNumber, so the text does not follow the locale.
 * PresetConditions looks a name up in the list that ConditionsPresets builds on its first call.
 */
#include "conditions/band_conditions.h"

#include <charconv>
#include <cmath>

namespace vellicord {

namespace {

// format with its three "%g" replaced by value, min and max in turn, and
// "%%" by "%".
std::string Format(std::string_view format, double value, double min, double max) {
  // A format may hold at most three "%g": number moves on at each one and is not checked against
  // the end of the array.
  const double numbers[] = {value, min, max};
  const double* number = numbers;
  std::string text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A '%' that ends the format has nothing after it to select, so it is copied as it stands.
    if (format[i] != '%' || i + 1 == format.size()) {
      text += format[i];
    } else if (format[++i] == 'g') {
      text += ShownConditionNumber(*number++);
    } else {
      text += format[i];
    }
  }
  return text;
}

bool Within(double value, double min, double max) {
  // Both limits count as inside. NaN and the infinities are outside whatever the limits are.
  return std::isfinite(value) && value >= min && value <= max;
}

}  // namespace

std::string ShownConditionNumber(double v) {
  char text[32];
  // to_chars ignores the locale and writes no terminating null, hence the string built up to end.
  // Six significant digits turn 1234567 into "1.23457e+06".
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
  if (ec != std::errc()) return "?";
  return std::string(text, end);
}

double SnrInReference(double snr_db, double bandwidth_hz) {
  // The width must be above zero: log10 of 0 gives minus infinity and of a negative number NaN.
  return snr_db + 10 * std::log10(bandwidth_hz / kSnrReferenceHz);
}

double SnrInBandwidth(double snr_in_reference_db, double bandwidth_hz) {
  return snr_in_reference_db - 10 * std::log10(bandwidth_hz / kSnrReferenceHz);
}

std::vector<std::string> BandConditions::Check() const {
  std::vector<std::string> problems;
  // An empty SNR means no noise and has no range to break; fading below is treated likewise.
  if (snr_db && !Within(*snr_db, kMinSnrDb, kMaxSnrDb)) {
    problems.push_back(Format("SNR %g dB is out of range (%g to %g dB)", *snr_db, kMinSnrDb, kMaxSnrDb));
  }
  if (!Within(rit_hz, -kMaxRitHz, kMaxRitHz)) {
    problems.push_back(Format("tuning %g Hz is out of range (%g to %g Hz)", rit_hz, -kMaxRitHz, kMaxRitHz));
  }
  if (!Within(bandwidth_hz, kMinBandwidthHz, kMaxBandwidthHz)) {
    problems.push_back(Format("bandwidth %g Hz is out of range (%g to %g Hz)", bandwidth_hz,
                              kMinBandwidthHz, kMaxBandwidthHz));
  }
  if (fading_hz && !Within(*fading_hz, kMinFadingHz, kMaxFadingHz)) {
    problems.push_back(Format("fading bandwidth %g Hz is out of range (%g to %g Hz)", *fading_hz,
                              kMinFadingHz, kMaxFadingHz));
  }
  if (static_level < 0 || static_level > kMaxStaticLevel) {
    problems.push_back(Format("static level %g is out of range (%g to %g)", static_level, 0,
                              kMaxStaticLevel));
  }
  if (qrm_stations < 0 || qrm_stations > kMaxQrmStations) {
    problems.push_back(Format("%g other stations is out of range (%g to %g)", qrm_stations, 0,
                              kMaxQrmStations));
  }
  if (!Within(chirp_hz, 0, kMaxChirpHz)) {
    problems.push_back(Format("chirp %g Hz is out of range (%g to %g Hz)", chirp_hz, 0, kMaxChirpHz));
  }
  if (!Within(fist.spread_percent, 0, kMaxFistSpreadPercent)) {
    problems.push_back(Format("fist spread %g %% is out of range (%g to %g %%)", fist.spread_percent,
                              0, kMaxFistSpreadPercent));
  }
  return problems;
}

bool BandConditions::ChangesSound() const {
  // The SNR and fading count by being set, not by their value, so an SNR of 0 dB still changes the
  // sound. The filter width, the fist and the seed do not count on their own.
  return snr_db || fading_hz || static_level > 0 || qrm_stations > 0 || chirp_hz > 0 || rit_hz != 0;
}

const std::vector<ConditionsPreset>& ConditionsPresets() {
  // Built once, even when several threads make the first call, and kept until the program ends, so
  // callers may hold on to the reference.
  static const std::vector<ConditionsPreset> presets = [] {
    BandConditions good;
    good.snr_db = 20;
    good.fading_hz = 0.1;
    good.static_level = 1;
    BandConditions weak;
    weak.snr_db = 3;
    weak.fading_hz = 0.4;
    weak.static_level = 2;
    BandConditions contest;
    contest.snr_db = 12;
    contest.fading_hz = 0.2;
    contest.static_level = 1;
    contest.qrm_stations = 4;
    contest.fist = {FistKind::kPercent, 5};
    BandConditions noisy;
    // Tied to the width on the next line: 6 + 10 * log10(2400 / 500) = 12.8, so a new width needs
    // a new SNR here.
    noisy.snr_db = 12.8;  // 6 dB in its 2400 Hz
    noisy.bandwidth_hz = 2400;
    noisy.fading_hz = 0.2;
    noisy.static_level = 7;
    noisy.chirp_hz = 8;
    noisy.fist = {FistKind::kStraight, 8};
    return std::vector<ConditionsPreset>{{"clean", BandConditions{}},
                                         {"good", good},
                                         {"weak and fading", weak},
                                         {"contest", contest},
                                         {"noisy", noisy}};
  }();
  return presets;
}

std::optional<BandConditions> PresetConditions(std::string_view name) {
  for (const ConditionsPreset& p : ConditionsPresets()) {
    // The match is exact, case included, and the caller gets a copy it can change without touching
    // the preset.
    if (p.name == name) return p.conditions;
  }
  return std::nullopt;
}

}  // namespace vellicord
