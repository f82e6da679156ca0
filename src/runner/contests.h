// Contests as a table: each row names its exchange's fields, which
// stations call in it, how a caller draws its exchange, and how the run's
// log is scored. A new contest is one row (and its tests).
//
// The log check compares each entry with what the stations really logged:
// a dupe (the call already in the log), a busted call (no station of that
// call, but one that worked the operator then), a busted exchange (a field
// copied wrong), or not in their log (no station logged that contact).
// Points and multipliers are counted over the entries that are not dupes:
// as logged for the raw score, over the good entries for the verified one.
//
// Plain values and pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conditions/random.h"
#include "practice/callsigns.h"

namespace vellicord {

// A field of an exchange.
enum class Field : std::int8_t {
  kRst,             // "599", sent "5NN"
  kSerial,          // the station's serial number
  kCqZone,          // 1 to 40
  kItuZone,         // 1 to 90
  kStateOrPower,    // a US or Canadian station's state or province, others' power
  kName,            // the operator's first name
  kNumberOrRegion,  // a member's number; a non-member's state, province or country prefix
  kStateOrCountry,  // a state or province, elsewhere the country prefix
  kClass,           // transmitters and category: "2A", "1D"
  kSection,         // the station's section ("ENY", "ONS"), "DX" elsewhere
  kPrefecture,      // a Japanese prefecture's number, "01" to "47"
  kPower,           // a power letter: "H", "M", "L", "P"
  kReport,          // a contact's signal report, "449" to "599"
  kQth,             // a contact's town: "BERLIN"
};

// What a multiplier is counted by.
enum class Mult : std::int8_t {
  kNone,
  kPrefix,       // the call's prefix up to its last figure: "DL1", "K1", "EA8"
  kField1,       // the first field after the report (a zone, a state, a prefecture)
  kCall,         // each call once
};

struct Contest {
  std::string_view id;    // "wpx": how the command line names it
  std::string_view name;  // "CQ WPX"
  std::vector<Field> fields = {};
  // Which stations call: true for those who take part (all when null).
  bool (*takes_part)(const CallOrigin&) = nullptr;
  int points_per_qso = 1;
  Mult mult = Mult::kNone;
  // Fields sent as one word with the one before them (ALL JA's "10M").
  std::vector<Field> joined = {};
  // Points by the call's length times the speed it came at (halved when
  // it was sent again), as the callsign run scores, instead of per contact.
  bool speed_points = false;
};

// A contact partner's town, or empty for a country the table has no
// towns of.
std::string_view DrawTown(const CallOrigin& origin, Rng& rng);

// The table, in the order shown.
const std::vector<Contest>& Contests();
// The row of that id or name (any case), or null.
const Contest* FindContest(std::string_view id_or_name);

// A caller's exchange: one value per field of the contest, as the station
// would write it in its own log ("599", "123", "ENY").
using Exchange = std::vector<std::string>;

// The exchange a station of that origin sends. `serial` is its serial
// number (used by kSerial); names and classes come from rng.
Exchange DrawExchange(const Contest& contest, const CallOrigin& origin, int serial, Rng& rng);

// The exchange as keyed: fields separated by a blank (or joined where the
// row says), "599" as "5NN", and with cut numbers the zeros of a serial
// as "T" and nines as "N" ("TT7" for 007; "5N" for 59).
std::string KeyedExchange(const Contest& contest, const Exchange& exchange, bool cut_numbers);

// Copied and true value of a field are the same: case, cut numbers
// ("T" 0, "N" 9, "A" 1 in numbers), leading zeros, "KW" for 1000 and
// "5NN" for 599 all allowed for.
bool SameValue(Field field, std::string_view copied, std::string_view truth);

// The call's prefix as a prefix multiplier counts it: up to and including
// the last figure before the suffix, from the part before "/" where that
// names a visited country ("EA8/DL1ABC" -> "EA8", "DL1ABC/P" -> "DL1").
std::string WpxPrefix(std::string_view call);

// One contact as the operator logged it.
struct LogEntry {
  double time_ms = 0;  // since the run began
  std::string call;
  Exchange exchange;  // as copied, one per field
};

// One contact as a station logged it: what it really sent.
struct StationQso {
  double time_ms = 0;
  std::string call;
  Exchange exchange;
  int wpm = 0;            // its speed
  bool repeated = false;  // it had to send its call again
};

enum class Verdict : std::int8_t { kGood, kBustedCall, kBustedExchange, kNotInLog, kDupe };

struct EntryCheck {
  Verdict verdict = Verdict::kGood;
  std::string true_call;       // the station's call, where one was found
  Exchange true_exchange;      // what it sent, where one was found
  std::vector<bool> wrong;     // per field: copied wrong
  int points = 0;              // as verified
};

struct LogCheck {
  std::vector<EntryCheck> entries;  // one per log entry, in the log's order
  int raw_qsos = 0, raw_points = 0, raw_mults = 0;
  int verified_qsos = 0, verified_points = 0, verified_mults = 0;
  // Points times multipliers (or points alone when the contest has none).
  int RawScore() const { return raw_points * (raw_mults > 0 ? raw_mults : 1); }
  int VerifiedScore() const { return verified_points * (verified_mults > 0 ? verified_mults : 1); }
};

// A log entry is matched with the station's record of the same call, or,
// failing that, with the nearest contact in time (within kMatchWindowMs)
// that no entry names: then the call was busted.
inline constexpr double kMatchWindowMs = 120000;

LogCheck CheckLog(const Contest& contest, const std::vector<LogEntry>& log,
                  const std::vector<StationQso>& truth);

}  // namespace vellicord
