// Band conditions: what the air does to the wanted signal between the
// sender's key and the listener's ear. Plain settings with their ranges, a
// check that names what is out of range, and named presets. The sound is
// made by BandStage (band_stage.h); the fist is applied by the keyer through
// FistModel (fist.h). Plain values; thread-safe as values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellicord {

// Ranges of the settings. The SNR is stated in kSnrReferenceHz, so it
// reaches as far as an SNR of -20 to 40 dB in any receiver bandwidth does.
inline constexpr double kMinSnrDb = -30;
inline constexpr double kMaxSnrDb = 50;
// The band the SNR is stated in, Hz, whatever the receiver's filter: the
// noise is a density, as the skimmer networks' spots state it.
inline constexpr double kSnrReferenceHz = 500;
inline constexpr double kMinBandwidthHz = 100;
inline constexpr double kMaxBandwidthHz = 3000;
inline constexpr double kDefaultBandwidthHz = 500;
// The receiver band's lower edge never goes below this: a band that would
// reach lower is moved up.
inline constexpr double kLowestBandEdgeHz = 100;
inline constexpr double kMinFadingHz = 0.05;
inline constexpr double kMaxFadingHz = 30;
inline constexpr int kMaxStaticLevel = 10;
inline constexpr int kMaxQrmStations = 6;
inline constexpr double kMaxChirpHz = 50;
inline constexpr double kMaxRitHz = 1000;
inline constexpr double kMaxFistSpreadPercent = 40;
inline constexpr std::uint64_t kDefaultConditionsSeed = 1;

// A number as the conditions' messages and summaries show it: as printf's
// %g would in the C locale, with a point whatever the user's locale (the
// window's C library follows it, and printf would write "0,4" in some), so
// that it reads as the settings file, the command line and the rest of the
// window write numbers.
std::string ShownConditionNumber(double v);

// How a hand keys: kSteady is machine-perfect; kPercent varies every
// element and space by spread_percent (one standard deviation); kStraight
// (a straight key) varies dots by that much and dashes and spaces more;
// kBug (a semi-automatic key) keeps dots and the spaces after them exact
// and varies the hand-made dashes and spaces.
enum class FistKind : std::int8_t { kSteady, kPercent, kStraight, kBug };

struct Fist {
  FistKind kind = FistKind::kSteady;
  double spread_percent = 0;  // %, one standard deviation
  bool operator==(const Fist&) const = default;
};

struct BandConditions {
  // White Gaussian noise whose density gives the wanted signal this
  // signal-to-noise ratio in kSnrReferenceHz, dB; none when empty. The
  // receiver's filter decides how much of it is heard: in 250 Hz 3 dB
  // less than in 500.
  std::optional<double> snr_db;
  // The receiver filter's width, Hz: a band-pass centred on the tone (moved
  // up to start at kLowestBandEdgeHz).
  double bandwidth_hz = kDefaultBandwidthHz;
  // Rayleigh fading of the signals with this fading bandwidth (the two-sigma
  // width of the Doppler spectrum), Hz; none when empty.
  std::optional<double> fading_hz;
  int static_level = 0;   // 0 (none) to kMaxStaticLevel: crashes and bursts
  // Other stations: the first two within the filter, the rest spread over
  // the band around it and heard through its skirts.
  int qrm_stations = 0;
  double chirp_hz = 0;    // the wanted tone starts this much high at key-down, Hz
  Fist fist;              // timing; the only one that changes the keying
  // The receiver tuned this far off the wanted station (its RIT), Hz: every
  // signal sounds this much higher (lower when negative), and the wanted
  // one moves off the filter's centre, which stays at the tone's pitch.
  double rit_hz = 0;
  std::uint64_t seed = kDefaultConditionsSeed;

  bool operator==(const BandConditions&) const = default;

  // One message per setting out of range (naming it, its value and the
  // range); empty when all are in range.
  std::vector<std::string> Check() const;
  // Something changes the sound (noise, fading, static, other stations,
  // chirp or tuning), so the signal goes through BandStage and its receiver filter.
  bool ChangesSound() const;
  // Nothing at all is set: the plain path, exactly as without conditions.
  bool IsPlain() const { return !ChangesSound() && fist.kind == FistKind::kSteady; }
};

// An SNR stated in bandwidth_hz as the same noise density states it in
// kSnrReferenceHz, and back: the same noise spreads more power over a wider
// band, so 0 dB in 2400 Hz is 6.8 dB in 500 Hz.
double SnrInReference(double snr_db, double bandwidth_hz);
double SnrInBandwidth(double snr_in_reference_db, double bandwidth_hz);

// A change of the noise within one playback: from the text's character
// first_char on (counted as the sender counts its tokens' characters), the
// noise is at snr_db. The rest of the band runs on unchanged.
struct SnrChange {
  std::int64_t first_char = 0;
  double snr_db = 0;
  bool operator==(const SnrChange&) const = default;
};

struct ConditionsPreset {
  std::string_view name;
  BandConditions conditions;  // with kDefaultConditionsSeed
};

// "clean", "good", "weak and fading", "contest", "noisy", in that order.
const std::vector<ConditionsPreset>& ConditionsPresets();
// The preset of that name, or nothing.
std::optional<BandConditions> PresetConditions(std::string_view name);

}  // namespace vellicord
