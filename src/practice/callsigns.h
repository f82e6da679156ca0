// Callsigns of real shape, and where their stations are: the one generator
// of calls for the practice texts, the callsign run, the sending page's
// echo and the runner's callers.
//
// A call is drawn from a table of countries, each with its prefixes, its
// continent, its CQ and ITU zones and how often it is heard on the air;
// the call area's figure picks the region (a US state, a Canadian
// province, a Japanese prefecture) where a country has them. Most calls
// are a prefix, a figure and a suffix of one to three letters (DL1ABC,
// K7XY, JA1ZZZ, 9A3BC); some are portable (G4ABC/P, K1ABC/M, K1ABC/4,
// EA8/DL1ABC, the station then being where the first part says); a few are
// special event calls with a longer number or suffix (GB70ABC, TM5FI,
// DR25HAM, K1A).
//
// Drawn with a code table, a call holds only characters the table keys; a
// form the table cannot key ("/" missing, say) is not drawn.
//
// Pure functions over a caller's Rng; one thread at a time per Rng.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "conditions/random.h"
#include "model/code_table.h"

namespace vellicord {

// Where a station is, as contest exchanges state it.
struct CallOrigin {
  std::string_view country;    // "Germany", "United States"...
  std::string_view continent;  // "EU", "NA", "SA", "AS", "AF", "OC"
  int cq_zone = 0;             // 1 to 40
  int itu_zone = 0;            // 1 to 90
  // The US state or Canadian province (two letters), the Japanese
  // prefecture (its two-figure number), or empty.
  std::string_view region;
  // The country's usual prefix, as exchanges that name a country send it
  // ("DL", "G", "JA").
  std::string_view country_prefix;
  bool operator==(const CallOrigin&) const = default;
};

struct DrawnCall {
  std::string call;  // empty when the table keys no form at all
  CallOrigin origin;
  bool special = false;   // a special event call
  bool portable = false;  // "/P", "/M", "/QRP", "/4" or a visited country's prefix
};

// Which stations to draw: true for an origin wanted (all when empty).
using OriginFilter = std::function<bool(const CallOrigin&)>;

// One call; `table`, when given, keys every character of it.
DrawnCall DrawCall(Rng& rng, const CodeTable* table = nullptr, const OriginFilter& wanted = {});

// Every character of text (ASCII) has a code in the table.
bool TableKeys(const CodeTable& table, std::string_view text);

// A word has the shape of a call: a prefix (one or two letters, a letter
// and a figure, or a figure and one or two letters), one to four figures,
// and a suffix of one to four letters; before it, a visited country's
// prefix and "/" ("EA8/"), and after it "/" and a portable mark ("/P",
// "/QRP", "/4"), of one to four letters or figures. Every call DrawCall
// draws has it; words of the air such as "5NN", "599", "CQ", "73" do not.
bool LooksLikeCall(std::string_view word);

}  // namespace vellicord
