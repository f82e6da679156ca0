#include "practice/callsigns.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "model/text.h"

namespace vellicord {
namespace {

// How a country's call area figure gives the region and, where zones
// follow the areas, the zones.
enum class Areas { kNone, kUnitedStates, kCanada, kJapan };

struct Country {
  std::string_view name;
  std::string_view continent;
  int cq_zone;
  int itu_zone;
  std::string_view prefixes;  // blank-separated, the first the country's own
  std::string_view figures;   // the call area figures in use
  int weight;                 // how often it is heard, relative
  Areas areas = Areas::kNone;
};

// Countries heard on the bands, roughly as often as they are. The prefix
// is followed by one of the figures, then the suffix.
constexpr Country kCountries[] = {
    {"United States", "NA", 5, 8, "K W N KA KB KC KD KE KF KG KI KJ KK KM KN KO KQ WA WB WD AA AB AC AD AE AF AG AI AJ AK",
     "0123456789", 30, Areas::kUnitedStates},
    {"Canada", "NA", 5, 9, "VE VA", "1234679", 5, Areas::kCanada},
    {"Alaska", "NA", 1, 1, "KL AL NL WL", "7", 1},
    {"Hawaii", "OC", 31, 61, "KH NH WH AH", "6", 1},
    {"Puerto Rico", "NA", 8, 11, "KP NP WP", "4", 1},
    {"Mexico", "NA", 6, 10, "XE XF", "123", 1},
    {"Cuba", "NA", 8, 11, "CO CM CL", "2678", 1},
    {"Germany", "EU", 14, 28, "DL DK DJ DF DG DH DO DB DM DC DD", "0123456789", 12},
    {"England", "EU", 14, 27, "G M 2E", "0134567", 6},
    {"Scotland", "EU", 14, 27, "GM MM", "0134", 1},
    {"France", "EU", 14, 27, "F", "123456", 4},
    {"Italy", "EU", 15, 28, "I IK IZ IW IU", "0123456789", 6},
    {"Spain", "EU", 14, 37, "EA EB EC", "1234567", 4},
    {"Portugal", "EU", 14, 37, "CT CS", "1247", 1},
    {"Netherlands", "EU", 14, 27, "PA PD PE PH", "0123456789", 3},
    {"Belgium", "EU", 14, 27, "ON OO OR", "1234567", 2},
    {"Switzerland", "EU", 14, 28, "HB", "9", 2},
    {"Austria", "EU", 15, 28, "OE", "1235678", 2},
    {"Denmark", "EU", 14, 18, "OZ OU 5Q", "1234579", 2},
    {"Sweden", "EU", 14, 18, "SM SA SE", "01234567", 3},
    {"Norway", "EU", 14, 18, "LA LB", "123456789", 2},
    {"Finland", "EU", 15, 18, "OH OG", "1234569", 3},
    {"Poland", "EU", 15, 28, "SP SQ SO SN", "1234567", 4},
    {"Czech Republic", "EU", 15, 28, "OK OL", "1279", 3},
    {"Slovakia", "EU", 15, 28, "OM", "23578", 1},
    {"Hungary", "EU", 15, 28, "HA HG", "13578", 2},
    {"Slovenia", "EU", 15, 28, "S5", "0123567", 1},
    {"Croatia", "EU", 15, 28, "9A", "1234567", 2},
    {"Serbia", "EU", 15, 28, "YU YT", "1234", 1},
    {"Romania", "EU", 20, 28, "YO", "2345689", 2},
    {"Bulgaria", "EU", 20, 28, "LZ", "1234", 2},
    {"Greece", "EU", 20, 28, "SV SZ", "123", 1},
    {"Ireland", "EU", 14, 27, "EI EJ", "234589", 1},
    {"Lithuania", "EU", 15, 29, "LY", "12345", 1},
    {"Latvia", "EU", 15, 29, "YL", "23", 1},
    {"Estonia", "EU", 15, 29, "ES", "1257", 1},
    {"Ukraine", "EU", 16, 29, "UR UT UX US UY", "0123456789", 4},
    {"European Russia", "EU", 16, 29, "UA RA RN RV RW RZ R", "1346", 6},
    {"Asiatic Russia", "AS", 17, 30, "UA RA RV RW", "9", 2},
    {"Kazakhstan", "AS", 17, 30, "UN UP", "6789", 1},
    {"Japan", "AS", 25, 45, "JA JH JR JE JF JG JI JJ JK JL JM JN JO JP JQ JS 7K 7L 7M 7N", "0123456789", 10,
     Areas::kJapan},
    {"China", "AS", 24, 44, "BY BG BH BD BA", "1234", 2},
    {"South Korea", "AS", 25, 44, "HL DS", "1234", 2},
    {"India", "AS", 22, 41, "VU", "23", 1},
    {"Thailand", "AS", 26, 49, "HS E2", "0", 1},
    {"Israel", "AS", 20, 39, "4X 4Z", "1456", 1},
    {"Turkey", "AS", 20, 39, "TA TC", "1234", 1},
    {"United Arab Emirates", "AS", 21, 39, "A6", "1", 1},
    {"Brazil", "SA", 11, 15, "PY PU PP PR PT", "1234567", 4},
    {"Argentina", "SA", 13, 14, "LU LW LT", "1234567", 2},
    {"Chile", "SA", 12, 14, "CE CA XQ", "12345678", 1},
    {"Venezuela", "SA", 9, 12, "YV", "1456", 1},
    {"Colombia", "SA", 9, 12, "HK", "13456", 1},
    {"Uruguay", "SA", 13, 14, "CX", "2345", 1},
    {"South Africa", "AF", 38, 57, "ZS ZR", "1256", 2},
    {"Morocco", "AF", 33, 37, "CN", "2358", 1},
    {"Canary Islands", "AF", 33, 36, "EA EC", "8", 1},
    {"Kenya", "AF", 37, 48, "5Z", "4", 1},
    {"Egypt", "AF", 34, 38, "SU", "19", 1},
    {"Australia", "OC", 30, 59, "VK", "1234567", 4},
    {"New Zealand", "OC", 32, 60, "ZL", "1234", 2},
    {"Indonesia", "OC", 28, 51, "YB YC YD", "0123456789", 1},
    {"Philippines", "OC", 27, 50, "DU DV", "1234679", 1},
};

// The states of each US call area, its CQ and ITU zones.
struct UsArea {
  std::string_view states;
  int cq_zone;
  int itu_zone;
};
constexpr UsArea kUsAreas[10] = {
    {"CO IA KS MN MO NE ND SD", 4, 7},   // 0
    {"ME NH VT MA RI CT", 5, 8},         // 1
    {"NY NJ", 5, 8},                     // 2
    {"PA DE MD", 5, 8},                  // 3
    {"AL FL GA KY NC SC TN VA", 5, 8},   // 4
    {"AR LA MS NM OK TX", 4, 7},         // 5
    {"CA", 3, 6},                        // 6
    {"AZ ID MT NV OR UT WA WY", 3, 6},   // 7
    {"MI OH WV", 4, 8},                  // 8
    {"IL IN WI", 4, 8},                  // 9
};

// The province of each Canadian figure (VE1 Nova Scotia ... VO1 Newfoundland
// is drawn as VE1's neighbour), its CQ and ITU zones.
struct CanadaArea {
  std::string_view province;
  int cq_zone;
  int itu_zone;
};
constexpr CanadaArea kCanadaAreas[10] = {
    {"NS", 5, 9}, {"NS", 5, 9}, {"QC", 2, 4}, {"ON", 4, 4}, {"MB", 4, 3},
    {"SK", 4, 3}, {"AB", 4, 2}, {"BC", 3, 2}, {"NB", 5, 9}, {"NB", 5, 9},
};

// The prefecture numbers of each Japanese call area, as the contests of
// that country number them: 01 Hokkaido to 47 Okinawa.
constexpr std::string_view kJapanAreas[10] = {
    "08 09",                    // 0: Niigata, Nagano
    "10 11 12 13 14 15 16 17",  // 1: Tokyo ... Yamanashi
    "18 19 20 21",              // 2: Shizuoka ... Mie
    "22 23 24 25 26 27",        // 3: Kyoto ... Hyogo
    "31 32 33 34 35",           // 4: Okayama ... Hiroshima
    "36 37 38 39",              // 5: Kagawa ... Kochi
    "40 41 42 43 44 45 46 47",  // 6: Fukuoka ... Okinawa
    "02 03 04 05 06 07",        // 7: Aomori ... Fukushima
    "01",                       // 8: Hokkaido
    "28 29 30",                 // 9: Toyama ... Ishikawa
};

// Special event prefixes, each of the country its stations are in.
struct SpecialPrefix {
  std::string_view prefix;
  std::string_view country;
};
constexpr SpecialPrefix kSpecialPrefixes[] = {
    {"GB", "England"}, {"TM", "France"}, {"DR", "Germany"}, {"DP", "Germany"},
    {"II", "Italy"},   {"OP", "Belgium"}, {"HF", "Poland"}, {"8J", "Japan"},
    {"K", "United States"}, {"W", "United States"}, {"N", "United States"},
};

std::string_view PickWord(Rng& rng, std::string_view list) {
  const auto words = BlankSeparatedWords(list);
  return words[rng.Below(words.size())];
}

char Letter(Rng& rng) { return static_cast<char>('A' + rng.Below(26)); }

std::string Letters(Rng& rng, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += Letter(rng);
  return out;
}

const Country& PickCountry(Rng& rng) {
  static const int total = [] {
    int sum = 0;
    for (const Country& c : kCountries) sum += c.weight;
    return sum;
  }();
  int r = static_cast<int>(rng.Below(static_cast<std::uint64_t>(total)));
  for (const Country& c : kCountries) {
    if (r < c.weight) return c;
    r -= c.weight;
  }
  return kCountries[0];
}

const Country& CountryNamed(std::string_view name) {
  for (const Country& c : kCountries) {
    if (c.name == name) return c;
  }
  return kCountries[0];
}

// The origin of a station of country c in call area `figure`.
CallOrigin OriginIn(Rng& rng, const Country& c, char figure) {
  CallOrigin origin{c.name, c.continent, c.cq_zone, c.itu_zone, {}, BlankSeparatedWords(c.prefixes)[0]};
  const int area = figure - '0';
  switch (c.areas) {
    case Areas::kUnitedStates:
      origin.region = PickWord(rng, kUsAreas[area].states);
      origin.cq_zone = kUsAreas[area].cq_zone;
      origin.itu_zone = kUsAreas[area].itu_zone;
      break;
    case Areas::kCanada:
      origin.region = kCanadaAreas[area].province;
      origin.cq_zone = kCanadaAreas[area].cq_zone;
      origin.itu_zone = kCanadaAreas[area].itu_zone;
      break;
    case Areas::kJapan:
      origin.region = PickWord(rng, kJapanAreas[area]);
      break;
    case Areas::kNone:
      break;
  }
  return origin;
}

// Suffix lengths: one, two or three letters, the longer more common.
constexpr int kSuffixLengths[] = {1, 2, 2, 2, 3, 3, 3, 3, 3, 3};

DrawnCall HomeCall(Rng& rng, const Country& c) {
  DrawnCall drawn;
  drawn.call = std::string(PickWord(rng, c.prefixes));
  const char figure = c.figures[rng.Below(c.figures.size())];
  drawn.call += figure;
  drawn.call += Letters(rng, kSuffixLengths[rng.Below(std::size(kSuffixLengths))]);
  drawn.origin = OriginIn(rng, c, figure);
  return drawn;
}

DrawnCall SpecialCall(Rng& rng) {
  const SpecialPrefix& s = kSpecialPrefixes[rng.Below(std::size(kSpecialPrefixes))];
  const Country& c = CountryNamed(s.country);
  DrawnCall drawn;
  drawn.special = true;
  drawn.call = std::string(s.prefix);
  char figure;
  if (s.prefix.size() == 1) {
    // A one-by-one call: K1A.
    figure = static_cast<char>('0' + rng.Below(10));
    drawn.call += figure;
    drawn.call += Letter(rng);
  } else {
    // An anniversary's number (GB70, DR25, HF100) or one figure, then one
    // to four letters.
    const std::uint64_t digits = rng.Below(10) < 6 ? 1 : rng.Below(10) < 7 ? 2 : 3;
    figure = static_cast<char>('1' + rng.Below(9));
    drawn.call += figure;
    for (std::uint64_t i = 1; i < digits; ++i) drawn.call += static_cast<char>('0' + rng.Below(10));
    drawn.call += Letters(rng, 1 + static_cast<int>(rng.Below(4)));
  }
  drawn.origin = OriginIn(rng, c, c.areas == Areas::kNone ? '1' : figure);
  return drawn;
}

DrawnCall AnyCall(Rng& rng) {
  const std::uint64_t form = rng.Below(100);
  if (form < 3) return SpecialCall(rng);
  DrawnCall drawn = HomeCall(rng, PickCountry(rng));
  if (form < 10) {
    drawn.portable = true;
    drawn.call += "/P";
  } else if (form < 12) {
    drawn.portable = true;
    drawn.call += rng.Below(3) == 0 ? "/QRP" : "/M";
  } else if (form < 14 && (drawn.origin.country == "United States" || drawn.origin.country == "Japan")) {
    // Away from home in another call area: K1ABC/4, the region that area's.
    const char figure = static_cast<char>('0' + rng.Below(10));
    drawn.portable = true;
    drawn.call += '/';
    drawn.call += figure;
    drawn.origin = OriginIn(rng, CountryNamed(drawn.origin.country), figure);
  } else if (form < 16) {
    // In a visited country: EA8/DL1ABC.
    const Country& visited = PickCountry(rng);
    if (visited.name != drawn.origin.country) {
      const char figure = visited.figures[rng.Below(visited.figures.size())];
      const std::string_view prefix = BlankSeparatedWords(visited.prefixes)[0];
      drawn.portable = true;
      drawn.call = std::string(prefix) + (visited.figures.size() == 1 || visited.areas != Areas::kNone ? std::string(1, figure) : "") +
                   "/" + drawn.call;
      drawn.origin = OriginIn(rng, visited, figure);
    }
  }
  return drawn;
}

}  // namespace

bool TableKeys(const CodeTable& table, std::string_view text) {
  for (const char ch : text) {
    if (table.FindCode(std::string(1, ch)).empty()) return false;
  }
  return !text.empty();
}

bool LooksLikeCall(std::string_view word) {
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto figure = [](char c) { return c >= '0' && c <= '9'; };
  // The home part: prefix, figures, suffix.
  const auto home = [&](std::string_view w) {
    std::size_t i = 0;
    const auto run = [&](auto is, std::size_t most) {
      std::size_t n = 0;
      while (i < w.size() && n < most && is(w[i])) ++i, ++n;
      return n;
    };
    // A figure first ("9A", "3DA"); "E5" and "A6" are a letter and the
    // area's figures like any other.
    if (!w.empty() && figure(w[0])) ++i;
    if (run(letter, 2) == 0 || run(figure, 4) == 0) return false;
    return run(letter, 4) > 0 && i == w.size();
  };
  const auto part = [&](std::string_view p) {
    return !p.empty() && p.size() <= 4 &&
           std::all_of(p.begin(), p.end(), [&](char c) { return letter(c) || figure(c); });
  };
  const std::size_t first = word.find('/');
  if (first == std::string_view::npos) return home(word);
  const std::size_t second = word.find('/', first + 1);
  if (second != std::string_view::npos) {
    return part(word.substr(0, first)) && home(word.substr(first + 1, second - first - 1)) &&
           part(word.substr(second + 1));
  }
  const std::string_view before = word.substr(0, first), after = word.substr(first + 1);
  return (home(before) && part(after)) || (part(before) && home(after));
}

DrawnCall DrawCall(Rng& rng, const CodeTable* table, const OriginFilter& wanted) {
  // Each try is a fresh draw, so what the table or the filter refuses is
  // only drawn less, never bent into another shape; the tries are enough
  // for any filter that keeps one country of the table in a thousand.
  constexpr int kTries = 5000;
  for (int i = 0; i < kTries; ++i) {
    DrawnCall drawn = AnyCall(rng);
    if (table && !TableKeys(*table, drawn.call)) continue;
    if (wanted && !wanted(drawn.origin)) continue;
    return drawn;
  }
  return {};
}

}  // namespace vellicord
