// The runner's callers: who each station is (its call and where it is),
// how it sounds (speed, pitch within the receiver, level, fading, fist)
// and how it behaves (skill, patience, reaction time, manners), all drawn
// from one seeded stream per caller, so that the same seed gives the same
// callers whatever else is drawn.
//
// A caller's transmission carries what a sound stage needs to key it
// through the band stage: text, speed, pitch offset, level as an SNR,
// fading, fist and start time, and a seed for its fist and fading.
//
// Plain values and pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "conditions/band_conditions.h"
#include "conditions/random.h"
#include "model/code_table.h"
#include "practice/callsigns.h"
#include "runner/contests.h"

namespace vellicord {

// The ranges callers are drawn from.
inline constexpr double kCallerSnrSpreadDb = 15;  // strongest to weakest
inline constexpr double kMinQsbHz = 0.1;
inline constexpr double kMaxQsbHz = 0.6;
inline constexpr double kMinFlutterHz = 3;
inline constexpr double kMaxFlutterHz = 30;
inline constexpr double kFlutterShare = 0.1;  // of callers with flutter
inline constexpr double kLidShare = 0.08;     // of callers who call out of turn
// The pitch offsets lie within this share of the receiver's bandwidth
// either side of its centre.
inline constexpr double kPitchSpreadShare = 0.4;

// What the band and the run give the callers.
struct CallerRange {
  double wpm = 28;           // the run's speed: callers within ±15 % of it
  double snr_db = 10;        // the middle of the callers' levels, in the reference 500 Hz
  double bandwidth_hz = kDefaultBandwidthHz;
};

// How a station's signal fades: Rayleigh QSB with a fading bandwidth of
// qsb_hz (as BandConditions::fading_hz states one), and flutter (a fast
// fade, as over the poles) of flutter_hz where that is not 0.
struct CallerFading {
  double qsb_hz = 0;
  double flutter_hz = 0;
  bool operator==(const CallerFading&) const = default;
};

// What a contact partner tells of itself beyond its exchange.
struct ContactDetails {
  std::string rig;      // "KIT TCVR 5W"
  std::string antenna;  // "DIPOLE"
  std::string weather;  // "SUNNY TEMP 12C"
  bool operator==(const ContactDetails&) const = default;
};

ContactDetails DrawContactDetails(Rng& rng);

struct Caller {
  DrawnCall station;        // call and origin
  Exchange exchange;        // what it sends in the contest
  int wpm = 28;             // within the keying speed range
  double pitch_offset_hz = 0;  // from the receiver's centre
  double snr_db = 10;       // in the reference 500 Hz, as the band's noise is stated
  CallerFading fading;
  Fist fist;
  double skill = 1;         // 0 to 1: how well it copies the operator
  int patience = 3;         // how many times it calls before leaving
  double reaction_ms = 300;  // from the operator's last element to its first
  bool lid = false;         // calls out of turn and sends its call twice
  bool tail_ender = false;  // calls right after a TU
  bool cut_numbers = false;  // sends its numbers cut ("TT7")
  std::uint64_t sound_seed = 0;  // for its fist and fading
  ContactDetails details;        // a contact partner's
};

// One caller, drawn from rng; its call keyed by the table and of a
// station that takes part in the contest. The call is empty when the
// table keys none.
Caller DrawCaller(const CallerRange& range, const Contest& contest, int serial, const CodeTable& table,
                  Rng& rng);

}  // namespace vellicord
