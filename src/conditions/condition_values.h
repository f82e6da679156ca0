// The band-condition values the user sets, in one table: each row names its
// member of BandConditions (through a getter and a setter), its range, its
// key in the settings file's [CONDITIONS] section, its command-line flag and
// its label in the band conditions dialog. The settings file, the command
// line and the dialog loop over it; the fist's kind and the seed, which are
// no plain numbers, have their own few lines beside it.
// Constant data and pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "conditions/band_conditions.h"
#include "model/settings_names.h"

namespace vellicord {

struct ConditionValue {
  const char* key;         // in [CONDITIONS]
  const char* flag;        // "--snr"; nullptr: set by another flag (the fist's spread)
  const char* value_name;  // "DB", as the usage shows it
  const char* help;        // the usage's text, without the range
  const char* label;       // the dialog's, with its mnemonic
  const char* unit;        // "dB", "Hz", "%" or ""
  double min;
  double max;
  double step;   // the dialog's step
  int decimals;  // the dialog's decimals; 0 for a whole number
  bool can_be_off;  // empty ("off") is a value: no noise, no fading
  std::optional<double> (*get)(const BandConditions&);
  void (*set)(BandConditions&, std::optional<double>);

  bool Whole() const { return decimals == 0; }
  // v brought into the range (and rounded when whole); empty for a value
  // that is no finite number.
  std::optional<double> Bring(double v) const;
  // The value held by c; empty only where the row can be off.
  std::optional<double> Of(const BandConditions& c) const { return get(c); }
  // The default, from a default BandConditions.
  std::optional<double> Default() const { return get(BandConditions{}); }
};

inline constexpr ConditionValue kConditionValues[] = {
    {kSnrIn500HzKey, "--snr", "DB",
     "noise: the signal-to-noise ratio in 500 Hz, dB, or 'off'; the noise heard depends on the "
     "filter (3 dB less in 250 Hz)",
     "&Noise, SNR in 500 Hz", "dB", kMinSnrDb, kMaxSnrDb, 1, 1, true,
     [](const BandConditions& c) { return c.snr_db; },
     [](BandConditions& c, std::optional<double> v) { c.snr_db = v; }},
    {kBandwidthKey, "--bandwidth", "HZ",
     "the receiver filter's width around the tone, Hz", "Receiver &bandwidth", "Hz", kMinBandwidthHz, kMaxBandwidthHz, 50, 0, false,
     [](const BandConditions& c) { return std::optional<double>(c.bandwidth_hz); },
     [](BandConditions& c, std::optional<double> v) { c.bandwidth_hz = v.value_or(kDefaultBandwidthHz); }},
    {kRitKey, "--rit", "HZ",
     "the receiver tuned this far off the wanted station (RIT), Hz: it sounds that much higher "
     "(lower when negative) and off the filter's centre", "T&uning (RIT)", "Hz", -kMaxRitHz,
     kMaxRitHz, 10, 0, false,
     [](const BandConditions& c) { return std::optional<double>(c.rit_hz); },
     [](BandConditions& c, std::optional<double> v) { c.rit_hz = v.value_or(0); }},
    {kFadingKey, "--fading", "HZ",
     "fading (QSB) with this fading bandwidth, Hz: 0.1 to 0.5 is slow fading, above 3 flutter; "
     "or 'off'",
     "&Fading bandwidth", "Hz", kMinFadingHz, kMaxFadingHz, 0.05, 2, true,
     [](const BandConditions& c) { return c.fading_hz; },
     [](BandConditions& c, std::optional<double> v) { c.fading_hz = v; }},
    {kStaticKey, "--static", "LEVEL", "static crashes and bursts (QRN), 0 for none", "&Static",
     "", 0, kMaxStaticLevel, 1, 0, false,
     [](const BandConditions& c) { return std::optional<double>(c.static_level); },
     [](BandConditions& c, std::optional<double> v) { c.static_level = static_cast<int>(v.value_or(0)); }},
    {kOtherStationsKey, "--qrm", "N",
     "other stations (QRM) within the filter, at other pitches and speeds", "Other s&tations", "",
     0, kMaxQrmStations, 1, 0, false,
     [](const BandConditions& c) { return std::optional<double>(c.qrm_stations); },
     [](BandConditions& c, std::optional<double> v) { c.qrm_stations = static_cast<int>(v.value_or(0)); }},
    {kChirpKey, "--chirp", "HZ", "the tone starts this much high at key-down and settles, Hz",
     "C&hirp", "Hz", 0, kMaxChirpHz, 1, 1, false,
     [](const BandConditions& c) { return std::optional<double>(c.chirp_hz); },
     [](BandConditions& c, std::optional<double> v) { c.chirp_hz = v.value_or(0); }},
    {kFistSpreadKey, nullptr, "PERCENT",
     "how much the hand varies the lengths (one standard deviation), %", "Sp&read", "%", 0,
     kMaxFistSpreadPercent, 1, 1, false,
     [](const BandConditions& c) { return std::optional<double>(c.fist.spread_percent); },
     [](BandConditions& c, std::optional<double> v) { c.fist.spread_percent = v.value_or(0); }},
};
inline constexpr std::size_t kConditionValueCount = std::size(kConditionValues);

// The row whose key is key; nullptr when none is.
const ConditionValue* ConditionValueOfKey(std::string_view key);

// The fist's kinds as the settings file and the command line write them,
// and as the dialog labels them.
struct FistKindName {
  FistKind kind;
  const char* word;   // "straight"
  const char* label;  // "Straight key"
};
inline constexpr FistKindName kFistKindNames[] = {
    {FistKind::kSteady, "steady", "Steady (machine keying)"},
    {FistKind::kPercent, "percent", "Every length varies alike"},
    {FistKind::kStraight, "straight", "Straight key"},
    {FistKind::kBug, "bug", "Bug (dots fixed, dashes by hand)"},
};
// The spread a straight key or a bug gets when only its kind is given.
inline constexpr double kDefaultHandSpreadPercent = 10;

const char* FistWord(FistKind kind);
std::optional<FistKind> FistFromWord(std::string_view word);

// Every value brought into its range; a value that is no number takes its
// default.
BandConditions InRange(BandConditions c);

// The preset c is, whatever its seed ("weak and fading"); empty when none.
std::optional<std::string_view> PresetNameOf(const BandConditions& c);
// The conditions in a line: "SNR 3 dB in 500 Hz, fading 0.4 Hz, static 2,
// 2 other stations, chirp 5 Hz, straight key 8 %", or "none" when plain.
std::string DescribeConditions(const BandConditions& c);

// Numbers as the settings file holds them: with a point whatever the
// locale, as short as gives the value back.
std::string FormatConditionNumber(double v);
// The number that is the whole text (a settings value comes trimmed), or
// empty.
std::optional<double> ParseConditionNumber(std::string_view text);
std::optional<std::uint64_t> ParseConditionSeed(std::string_view text);

}  // namespace vellicord
