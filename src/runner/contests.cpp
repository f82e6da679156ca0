/*
 * Holds the table of contests and does the two jobs that rest on it: making up what a station
 * sends, and scoring the operator's log. DrawExchange yields one value per contest field,
 * KeyedExchange turns the values into text to key, and CheckLog compares logged values with the
 * true ones through SameValue. Position in Contest::fields ties the three together, so values must
 * stay in field order. Number fields are brought to a common form before comparing, so cut figures
 * and leading zeros are no errors. Apart from the contest table, built on first use, nothing is
 * kept between calls.
 */
#include "runner/contests.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "drills/callsign_run.h"
#include "model/text.h"

namespace vellicord {
namespace {

bool InUsOrCanada(const CallOrigin& o) {
  return o.country == "United States" || o.country == "Canada";
}
bool InJapan(const CallOrigin& o) { return o.country == "Japan"; }
// Most who call in a Field Day are in the United States and Canada; a few
// others call as "DX".
bool FieldDayStation(const CallOrigin& o) {
  return InUsOrCanada(o) || o.continent == "NA" || o.country == "Hawaii";
}

constexpr std::string_view kNames[] = {
    "AL",   "ANN",  "BOB",  "BILL", "CARL", "DAN",  "DAVE", "ED",   "ERIK", "FRED", "GARY",
    "HANS", "IVAN", "JACK", "JIM",  "JOE",  "JOHN", "KEN",  "LUC",  "MARK", "MIKE", "NICK",
    "OLGA", "PAT",  "PAUL", "PETE", "RICK", "ROB",  "ROSA", "SAM",  "STEVE", "TOM", "TONY",
    "VIC",  "WALT", "YUKI", "ZOLI", "MARIA", "LARS", "JAN"};

// The sections of the states that have more than one; elsewhere the
// section is the state's or province's own letters.
struct Sections {
  std::string_view region;
  std::string_view sections;
};
// A single word stands for a region whose section has other letters than its own: MD is sent as
// MDC, and NS and NB both as MAR.
constexpr Sections kSections[] = {
    {"NY", "ENY NLI NNY WNY"}, {"NJ", "NNJ SNJ"}, {"PA", "EPA WPA"},
    {"CA", "EB LAX ORG SB SCV SDG SF SJV SV"}, {"TX", "NTX STX WTX"},
    {"FL", "NFL SFL WCF"}, {"WA", "EWA WWA"}, {"MA", "EMA WMA"},
    {"MD", "MDC"}, {"ON", "ONE ONN ONS GH"}, {"NS", "MAR"}, {"NB", "MAR"},
};

// Transmitter categories: A club or group, B one or two people, C mobile,
// D home on mains, E home on emergency power, F an emergency centre.
constexpr std::string_view kClassLetters = "AAAAAABDDDDEEF";
// Repeats are weights, as the pick is even over the list: 100 comes up three times in eight.
constexpr std::string_view kPowers[] = {"100", "100", "100", "KW", "500", "400", "50", "5"};
constexpr std::string_view kJaPowers[] = {"H", "M", "M", "L", "P"};

// Towns of the countries a contact partner may be in, by country (and for
// the United States by state).
struct Towns {
  std::string_view country;
  std::string_view region;  // empty: any
  // Split at blanks when drawn, so a town must be a single word here.
  std::string_view towns;
};
constexpr Towns kTowns[] = {
    {"Germany", "", "BERLIN HAMBURG MUNICH KOELN BREMEN DRESDEN"},
    {"England", "", "LONDON LEEDS BRISTOL YORK OXFORD"},
    {"France", "", "PARIS LYON NANTES LILLE"},
    {"Italy", "", "ROMA MILANO TORINO NAPOLI"},
    {"Spain", "", "MADRID SEVILLA VALENCIA BILBAO"},
    {"Netherlands", "", "AMSTERDAM UTRECHT LEIDEN"},
    {"Sweden", "", "STOCKHOLM UPPSALA MALMO"},
    {"Finland", "", "HELSINKI TAMPERE OULU"},
    {"Poland", "", "WARSZAWA KRAKOW GDANSK"},
    {"Czech Republic", "", "PRAHA BRNO"},
    {"Japan", "", "TOKYO OSAKA KOBE SAPPORO"},
    {"Australia", "", "SYDNEY PERTH MELBOURNE"},
    {"Canada", "", "TORONTO OTTAWA QUEBEC CALGARY"},
    {"United States", "MA", "BOSTON SALEM"},
    {"United States", "NY", "ALBANY BUFFALO"},
    {"United States", "CA", "FRESNO SACRAMENTO"},
    {"United States", "TX", "AUSTIN DALLAS"},
    {"United States", "OH", "DAYTON TOLEDO"},
    {"United States", "FL", "TAMPA MIAMI"},
};

// An origin without a region is named by its country's prefix instead.
std::string Region(const CallOrigin& o) {
  return std::string(o.region.empty() ? o.country_prefix : o.region);
}

// Must accept exactly the origins DrawTown finds a town for. The "qso" contest uses it to filter
// stations, so a mismatch would leave a partner with an empty QTH.
bool HasTowns(const CallOrigin& o) {
  for (const Towns& t : kTowns) {
    if (t.country == o.country && (t.region.empty() || t.region == o.region)) return true;
  }
  return false;
}

// Alaska, Hawaii and Puerto Rico count as countries of their own in the origin, so they have to be
// tested before the check that sends everyone outside the United States and Canada as "DX".
std::string SectionOf(const CallOrigin& o, Rng& rng) {
  // Sections of their own beyond the states and provinces.
  if (o.country == "Alaska") return "AK";
  if (o.country == "Hawaii") return "PAC";
  if (o.country == "Puerto Rico") return "PR";
  if (!InUsOrCanada(o)) return "DX";
  for (const Sections& s : kSections) {
    if (s.region == o.region) {
      const auto words = BlankSeparatedWords(s.sections);
      return std::string(words[rng.Below(words.size())]);
    }
  }
  return std::string(o.region);
}

// kPower is left out because its values are letters such as "H". SameValue handles kStateOrPower
// and kNumberOrRegion before asking here, since those may hold either a number or letters.
bool IsNumeric(Field f) {
  return f == Field::kRst || f == Field::kReport || f == Field::kSerial || f == Field::kCqZone || f == Field::kItuZone ||
         f == Field::kPrefecture;
}

// A number as copied, with cut figures read and leading zeros dropped;
// the text unchanged (upper-cased) when it is no number.
std::string Numeral(std::string_view text) {
  std::string digits;
  for (const char c : UpperToken(text)) {
    if (c == 'T' || c == 'O') {
      digits += '0';
    } else if (c == 'N') {
      digits += '9';
    } else if (c == 'A') {
      digits += '1';
    } else if (c >= '0' && c <= '9') {
      digits += c;
    } else {
      // One character that is no figure, cut or plain, makes the whole text a word, and the
      // figures gathered so far are dropped.
      return UpperToken(text);
    }
  }
  // "TT7" has become "007" and gives "7"; "TTT" gives "0". Empty text stays empty, so a field left
  // blank never equals a zero.
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? (digits.empty() ? "" : "0") : digits.substr(first);
}

std::string Power(std::string_view text) {
  const std::string up = UpperToken(text);
  // Kilowatts go first: taking the W off "1KW" below would leave "1K", which is no number.
  if (up == "KW" || up == "1K" || up == "1KW") return "1000";
  if (up.ends_with("W") && up.size() > 1) return Numeral(up.substr(0, up.size() - 1));
  return Numeral(up);
}

}  // namespace

// Takes the first row that fits, where an empty region fits the whole country. Without a fitting
// row the result is empty and nothing is drawn from rng.
std::string_view DrawTown(const CallOrigin& origin, Rng& rng) {
  for (const Towns& t : kTowns) {
    if (t.country == origin.country && (t.region.empty() || t.region == origin.region)) {
      const auto towns = BlankSeparatedWords(t.towns);
      return towns[rng.Below(towns.size())];
    }
  }
  return {};
}

const std::vector<Contest>& Contests() {
  using F = Field;
  // Built once and never changed, so the pointers FindContest hands out stay valid. The designated
  // initialisers must follow the order in which Contest declares its members.
  static const std::vector<Contest> kContests = {
      {.id = "wpx", .name = "CQ WPX", .fields = {F::kRst, F::kSerial}, .mult = Mult::kPrefix},
      {.id = "cqww", .name = "CQ WW", .fields = {F::kRst, F::kCqZone}, .mult = Mult::kField1},
      {.id = "arrldx", .name = "ARRL DX", .fields = {F::kRst, F::kStateOrPower}, .points_per_qso = 3,
       .mult = Mult::kField1},
      {.id = "iaru", .name = "IARU HF", .fields = {F::kRst, F::kItuZone}, .mult = Mult::kField1},
      {.id = "cwt", .name = "CWops CWT", .fields = {F::kName, F::kNumberOrRegion}, .mult = Mult::kCall},
      {.id = "sst", .name = "K1USN SST", .fields = {F::kName, F::kStateOrCountry}, .mult = Mult::kField1},
      {.id = "fd", .name = "ARRL Field Day", .fields = {F::kClass, F::kSection},
       .takes_part = FieldDayStation, .points_per_qso = 2},
      {.id = "pota", .name = "POTA", .fields = {F::kRst, F::kStateOrCountry}},
      {.id = "allja", .name = "ALL JA", .fields = {F::kRst, F::kPrefecture, F::kPower}, .takes_part = InJapan,
       .mult = Mult::kField1, .joined = {F::kPower}},
      {.id = "hst", .name = "High-speed test", .points_per_qso = 0, .speed_points = true},
      {.id = "qso", .name = "Contact", .fields = {F::kReport, F::kName, F::kQth}, .takes_part = HasTowns},
  };
  return kContests;
}

// Takes the id or the full name in either letter case. The result is null when nothing fits, so a
// caller with text from outside must check it.
const Contest* FindContest(std::string_view id_or_name) {
  const std::string wanted = UpperToken(id_or_name);
  for (const Contest& c : Contests()) {
    if (UpperToken(c.id) == wanted || UpperToken(c.name) == wanted) return &c;
  }
  return nullptr;
}

// A contest without fields, such as "hst", gives an empty exchange. How many numbers are taken
// from rng depends on the fields and, for some of them, on the origin.
Exchange DrawExchange(const Contest& contest, const CallOrigin& origin, int serial, Rng& rng) {
  Exchange exchange;
  for (const Field f : contest.fields) {
    switch (f) {
      case Field::kRst:
        exchange.push_back("599");
        break;
      case Field::kSerial:
        // Serials start at 1, so zero or less is raised to it.
        exchange.push_back(std::to_string(std::max(1, serial)));
        break;
      case Field::kCqZone:
        exchange.push_back(std::to_string(origin.cq_zone));
        break;
      case Field::kItuZone:
        exchange.push_back(std::to_string(origin.itu_zone));
        break;
      case Field::kStateOrPower:
        // Only stations outside the United States and Canada take a draw here.
        exchange.push_back(InUsOrCanada(origin) ? std::string(origin.region)
                                                : std::string(kPowers[rng.Below(std::size(kPowers))]));
        break;
      case Field::kName:
        exchange.push_back(std::string(kNames[rng.Below(std::size(kNames))]));
        break;
      case Field::kNumberOrRegion:
        // Most who take part are members and send their number.
        exchange.push_back(rng.Below(10) < 7 ? std::to_string(1 + rng.Below(3700)) : Region(origin));
        break;
      case Field::kStateOrCountry:
        exchange.push_back(Region(origin));
        break;
      case Field::kClass:
        // The lower of two draws favours small stations: 2 and 7 give three transmitters, and the
        // count never passes four. The letter list is weighted by repetition, with A in six places
        // of fourteen.
        exchange.push_back(std::to_string(1 + std::min<std::uint64_t>(rng.Below(4), rng.Below(12))) +
                           kClassLetters[rng.Below(kClassLetters.size())]);
        break;
      case Field::kSection:
        exchange.push_back(SectionOf(origin, rng));
        break;
      case Field::kPrefecture:
        exchange.push_back(origin.region.empty() ? "10" : std::string(origin.region));
        break;
      case Field::kPower:
        exchange.push_back(std::string(kJaPowers[rng.Below(std::size(kJaPowers))]));
        break;
      case Field::kReport: {
        static constexpr std::string_view kReports[] = {"599", "589", "579", "579", "569", "559", "449"};
        exchange.push_back(std::string(kReports[rng.Below(std::size(kReports))]));
        break;
      }
      case Field::kQth:
        exchange.push_back(std::string(DrawTown(origin, rng)));
        break;
    }
  }
  return exchange;
}

// The report goes out as "5NN" even without cut_numbers. With it, serial 7 becomes "5NN TT7" and
// 190 ends in "1NT"; without it, serial 7 is "5NN 7". Zones are cut but not padded.
std::string KeyedExchange(const Contest& contest, const Exchange& exchange, bool cut_numbers) {
  std::string text;
  for (std::size_t i = 0; i < exchange.size() && i < contest.fields.size(); ++i) {
    const Field f = contest.fields[i];
    std::string value = exchange[i];
    if (f == Field::kRst) {
      value = "5NN";
    } else if (cut_numbers && (f == Field::kSerial || f == Field::kCqZone || f == Field::kItuZone)) {
      // Leading zeros to three figures for a serial, as contesters send it.
      if (f == Field::kSerial && value.size() < 3) value.insert(0, 3 - value.size(), '0');
      for (char& c : value) c = c == '0' ? 'T' : c == '9' ? 'N' : c;
    }
    // A joined field follows the one before without a space: prefecture 10 and power H are keyed
    // "5NN 10H".
    const bool joined = std::find(contest.joined.begin(), contest.joined.end(), f) != contest.joined.end();
    if (!text.empty() && !joined) text += ' ';
    text += value;
  }
  return text;
}

// The true value decides how the two are compared, not the copied one.
bool SameValue(Field field, std::string_view copied, std::string_view truth) {
  if (field == Field::kStateOrPower || field == Field::kNumberOrRegion) {
    // A number (a power, a member's number) or letters (a state, which
    // is compared as written: "TN" is no cut number).
    const std::string real = UpperToken(truth);
    const bool number = real == "KW" || real.find_first_not_of("0123456789") == std::string::npos;
    // With "KW" as the truth, "1KW" and "1000" are right as well; with "100", so is "1TT".
    return number ? Power(copied) == Power(truth) : UpperToken(copied) == real;
  }
  if (IsNumeric(field)) return Numeral(copied) == Numeral(truth);
  return UpperToken(copied) == UpperToken(truth);
}

// Splits at the first slash and chooses the part that names the prefix: DL1ABC gives DL1,
// HB9/DL1ABC gives HB9, and DL1ABC/P stays DL1.
std::string WpxPrefix(std::string_view call) {
  const std::string c = UpperToken(call);
  auto is_digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  // Up to the last figure that has letters after it.
  auto own = [&](const std::string& home) {
    std::size_t end = home.size();
    while (end > 0 && !is_digit(home[end - 1])) --end;
    return end == 0 ? home + "0" : home.substr(0, end);
  };
  const std::size_t slash = c.find('/');
  if (slash == std::string::npos) return own(c);
  const std::string before = c.substr(0, slash), after = c.substr(slash + 1);
  // Has to come before the comparison of lengths, which would pass over a single figure as a mere
  // suffix.
  if (after.size() == 1 && is_digit(after[0])) {
    // Another call area: K1ABC/4 counts as K4.
    std::string prefix = own(before);
    // own() ends its result in a figure, added if need be, so the last character is the one to
    // replace.
    prefix.back() = after[0];
    return prefix;
  }
  // A visited country's prefix is the shorter part; one without a figure
  // counts with a 0 (F/DL1ABC as F0). "/P", "/M" and "/QRP" add nothing.
  if (before.size() < after.size()) return is_digit(before.back()) ? before : before + "0";
  return own(before);
}

// Works in passes: mark dupes, match by call, match the rest by time, then judge and count. Raw
// totals take the entries as logged, verified totals only those whose call and exchange both agree
// with the record. check.entries keeps the order and length of log.
LogCheck CheckLog(const Contest& contest, const std::vector<LogEntry>& log,
                  const std::vector<StationQso>& truth) {
  LogCheck check;
  // Marks the contacts already claimed, so that one contact cannot confirm two entries.
  std::vector<bool> used(truth.size(), false);
  // A call logged before makes a dupe, which is matched with nothing.
  std::vector<bool> dupe(log.size(), false);
  std::set<std::string> calls_logged;
  // The insert fails for a call already in the set, so the first entry of a call is the one that
  // counts, even if its exchange proves wrong.
  for (std::size_t i = 0; i < log.size(); ++i) dupe[i] = !calls_logged.insert(UpperToken(log[i].call)).second;
  // Each entry's record, where one was found.
  std::vector<int> matched(log.size(), -1);

  // First the entries that name a station's call, so that a busted call
  // is matched only with a contact no right entry claims.
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (dupe[i]) continue;
    for (std::size_t t = 0; t < truth.size(); ++t) {
      // Time plays no part here: a right call is matched however late it was logged.
      if (!used[t] && UpperToken(truth[t].call) == UpperToken(log[i].call)) {
        used[t] = true;
        matched[i] = static_cast<int>(t);
        break;
      }
    }
  }
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (dupe[i] || matched[i] >= 0) continue;
    int best = -1;
    for (std::size_t t = 0; t < truth.size(); ++t) {
      const double gap = std::abs(truth[t].time_ms - log[i].time_ms);
      if (used[t] || gap > kMatchWindowMs) continue;
      // The nearest contact in time wins, and on a tie the earlier in truth. Entries choose in log
      // order, so an earlier entry may take a contact that a later one lies closer to.
      if (best < 0 || gap < std::abs(truth[static_cast<std::size_t>(best)].time_ms - log[i].time_ms)) {
        best = static_cast<int>(t);
      }
    }
    if (best >= 0) {
      used[static_cast<std::size_t>(best)] = true;
      matched[i] = best;
    }
  }

  std::set<std::string> raw_mults, verified_mults;
  // An empty result means no multiplier, and both places that use it leave it out of their set.
  auto mult_of = [&](const std::string& call, const Exchange& exchange) -> std::string {
    switch (contest.mult) {
      case Mult::kNone:
        return "";
      case Mult::kPrefix:
        return WpxPrefix(call);
      case Mult::kCall:
        return UpperToken(call);
      case Mult::kField1: {
        // The first field after the report.
        std::size_t k = !contest.fields.empty() && contest.fields[0] == Field::kRst ? 1 : 0;
        // A name is no multiplier, so the field after it counts: in "sst" that is the state or
        // country.
        if (contest.fields.size() > 1 && contest.fields[0] == Field::kName) k = 1;
        if (k >= exchange.size()) return "";
        // Brings zones copied as "05" and "5" to one multiplier instead of two.
        return IsNumeric(contest.fields[k]) ? Numeral(exchange[k]) : UpperToken(exchange[k]);
      }
    }
    return "";
  };
  auto points_of = [&](const std::string& call, int wpm, bool repeated) {
    return contest.speed_points ? CallPoints(call, wpm, repeated) : contest.points_per_qso;
  };

  for (std::size_t i = 0; i < log.size(); ++i) {
    const LogEntry& entry = log[i];
    EntryCheck e;
    // One flag per contest field. They stay false for dupes and for entries without a record, so
    // look at the verdict before reading them as correct copy.
    e.wrong.assign(contest.fields.size(), false);
    const StationQso* qso = matched[i] >= 0 ? &truth[static_cast<std::size_t>(matched[i])] : nullptr;
    if (qso) {
      e.true_call = qso->call;
      e.true_exchange = qso->exchange;
    }
    if (dupe[i]) {
      // A dupe earns nothing, raw or verified, but still gets its place in the result so that
      // indices match the log.
      e.verdict = Verdict::kDupe;
      check.entries.push_back(std::move(e));
      continue;
    }
    // Claimed: the entry as logged earns its points and multiplier.
    ++check.raw_qsos;
    // Without a record there is no speed to go by, so 0 is passed; contests with flat points
    // ignore it.
    check.raw_points += points_of(entry.call, qso ? qso->wpm : 0, qso && qso->repeated);
    if (const std::string m = mult_of(entry.call, entry.exchange); !m.empty()) raw_mults.insert(m);

    if (!qso) {
      e.verdict = Verdict::kNotInLog;
    } else {
      bool exchange_right = true;
      for (std::size_t f = 0; f < contest.fields.size(); ++f) {
        // A field missing on either side is compared as empty, so a short entry is marked wrong
        // rather than read past its end.
        const std::string copied = f < entry.exchange.size() ? entry.exchange[f] : "";
        const std::string real = f < qso->exchange.size() ? qso->exchange[f] : "";
        e.wrong[f] = !SameValue(contest.fields[f], copied, real);
        exchange_right = exchange_right && !e.wrong[f];
      }
      // A wrong call outranks a wrong exchange in the verdict, while e.wrong still shows which
      // fields were miscopied.
      if (UpperToken(qso->call) != UpperToken(entry.call)) {
        e.verdict = Verdict::kBustedCall;
      } else if (!exchange_right) {
        e.verdict = Verdict::kBustedExchange;
      } else {
        e.verdict = Verdict::kGood;
        e.points = points_of(qso->call, qso->wpm, qso->repeated);
        ++check.verified_qsos;
        check.verified_points += e.points;
        // Taken from the record, not the log, so both sides of a cut figure count as the same
        // multiplier.
        if (const std::string m = mult_of(qso->call, qso->exchange); !m.empty()) verified_mults.insert(m);
      }
    }
    check.entries.push_back(std::move(e));
  }
  // The sets hold a multiplier once however many contacts gave it.
  check.raw_mults = static_cast<int>(raw_mults.size());
  check.verified_mults = static_cast<int>(verified_mults.size());
  return check;
}

}  // namespace vellicord
