/*
 * Turns a seeded random stream into the stations that answer the operator, and into the small talk
 * of a contact partner. DrawCaller settles the call first, because the exchange depends on the
 * call's origin, then the sound and last the manners. Its draws share the one stream, so adding,
 * dropping or moving one can change what is drawn after it for the same seed.
 */
#include "runner/callers.h"

#include <algorithm>
#include <cmath>

#include "model/keying.h"

namespace vellicord {

ContactDetails DrawContactDetails(Rng& rng) {
  static constexpr std::string_view kRigs[] = {"HOMEBREW TCVR", "KIT TCVR", "TCVR", "QRP TCVR", "OLD TCVR"};
  static constexpr std::string_view kPowers[] = {"5W", "10W", "50W", "100W", "400W"};
  static constexpr std::string_view kAntennas[] = {"DIPOLE", "VERTICAL", "YAGI", "LOOP", "LONG WIRE", "G5RV"};
  static constexpr std::string_view kWeather[] = {"SUNNY", "CLOUDY", "RAIN", "SNOW", "FOG", "WINDY"};
  auto pick = [&](const auto& list) { return std::string(list[rng.Below(std::size(list))]); };
  ContactDetails d;
  d.rig = pick(kRigs) + " " + pick(kPowers);
  d.antenna = pick(kAntennas);
  d.weather = pick(kWeather) + " TEMP " + std::to_string(rng.Below(36)) + "C";
  return d;
}

Caller DrawCaller(const CallerRange& range, const Contest& contest, int serial, const CodeTable& table,
                  Rng& rng) {
  Caller c;
  OriginFilter wanted;
  if (contest.takes_part) wanted = [&](const CallOrigin& o) { return contest.takes_part(o); };
  c.station = DrawCall(rng, &table, wanted);
  c.exchange = DrawExchange(contest, c.station.origin, serial, rng);
  // At 28 WPM this gives 24 to 32. The clamp keeps a run speed near either limit within what can
  // be keyed.
  c.wpm = std::clamp(static_cast<int>(std::lround(range.wpm * rng.Uniform(0.85, 1.15))), kMinSpeedWpm,
                     kMaxSpeedWpm);
  const double spread_hz = kPitchSpreadShare * range.bandwidth_hz;
  c.pitch_offset_hz = std::round(rng.Uniform(-spread_hz, spread_hz));
  c.snr_db = range.snr_db + rng.Uniform(-kCallerSnrSpreadDb / 2, kCallerSnrSpreadDb / 2);
  c.fading.qsb_hz = rng.Uniform(kMinQsbHz, kMaxQsbHz);
  // A caller with flutter takes one more number from the stream than one without.
  if (rng.Uniform() < kFlutterShare) c.fading.flutter_hz = rng.Uniform(kMinFlutterHz, kMaxFlutterHz);

  // Most call from a keyer; some key by hand, a few with a bug.
  const double hand = rng.Uniform();
  if (hand < 0.6) {
    c.fist = {FistKind::kSteady, 0};
  } else if (hand < 0.85) {
    c.fist = {FistKind::kPercent, rng.Uniform(3, 10)};
  } else if (hand < 0.95) {
    c.fist = {FistKind::kStraight, rng.Uniform(8, 20)};
  } else {
    c.fist = {FistKind::kBug, rng.Uniform(8, 15)};
  }

  c.skill = rng.Uniform(0.5, 1);
  c.lid = rng.Uniform() < kLidShare;
  // Two to six calls, or five to nine for a lid.
  c.patience = static_cast<int>(2 + rng.Below(5)) + (c.lid ? 3 : 0);
  // The skilled answer sooner: 200 ms at best, about a second at worst.
  c.reaction_ms = 200 + (1 - c.skill) * 500 + rng.Uniform(0, 300);
  // The short circuit skips the draw for a lid.
  c.tail_ender = c.lid || rng.Uniform() < 0.25;
  c.cut_numbers = rng.Uniform() < 0.6;
  c.sound_seed = rng.Next();
  return c;
}

}  // namespace vellicord
