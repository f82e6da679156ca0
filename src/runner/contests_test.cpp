#include "runner/contests.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace vellicord {
namespace {

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// What each field's values look like.
const char* FieldPattern(Field f) {
  switch (f) {
    case Field::kRst: return "599";
    case Field::kSerial: return "[1-9][0-9]*";
    case Field::kCqZone: return "([1-9]|[1-3][0-9]|40)";
    case Field::kItuZone: return "[1-9][0-9]?";
    case Field::kStateOrPower: return "([A-Z]{2}|[0-9]+|KW)";
    case Field::kName: return "[A-Z]{2,6}";
    case Field::kNumberOrRegion: return "([1-9][0-9]*|[A-Z0-9]{1,3})";
    case Field::kStateOrCountry: return "[A-Z0-9]{1,3}";
    case Field::kClass: return "[1-9][A-F]";
    case Field::kSection: return "[A-Z]{2,3}";
    case Field::kPrefecture: return "(0[1-9]|[1-3][0-9]|4[0-7])";
    case Field::kPower: return "[HMLP]";
    case Field::kReport: return "[45][4-9]9";
    case Field::kQth: return "[A-Z]{3,}";
  }
  return "";
}

TEST(ContestsTest, EveryContestDrawsItsExchangeAndAKeyedExchangeCopiedBackChecksGood) {
  ASSERT_GE(Contests().size(), 9u);
  for (const Contest& contest : Contests()) {
    SCOPED_TRACE(std::string(contest.name));
    EXPECT_EQ(FindContest(contest.id), &contest);
    EXPECT_EQ(FindContest(contest.name), &contest);
    Rng rng(4, 0);
    for (int i = 0; i < 200; ++i) {
      const DrawnCall station = DrawCall(rng, nullptr, [&](const CallOrigin& o) {
        return !contest.takes_part || contest.takes_part(o);
      });
      ASSERT_FALSE(station.call.empty());
      const Exchange exchange = DrawExchange(contest, station.origin, 1 + i * 7, rng);
      ASSERT_EQ(exchange.size(), contest.fields.size());
      for (std::size_t f = 0; f < exchange.size(); ++f) {
        EXPECT_TRUE(std::regex_match(exchange[f], std::regex(FieldPattern(contest.fields[f]))))
            << station.call << " field " << f << ": '" << exchange[f] << "'";
      }
      // Keyed, cut or not, and copied back word for word (a joined word
      // split again by the field's length), the exchange checks good.
      for (const bool cut : {false, true}) {
        std::vector<std::string> words = Split(KeyedExchange(contest, exchange, cut));
        if (!contest.joined.empty() && !words.empty()) {
          const std::string last = words.back();
          words.back() = last.substr(0, last.size() - 1);
          words.push_back(last.substr(last.size() - 1));
        }
        ASSERT_EQ(words.size(), exchange.size()) << KeyedExchange(contest, exchange, cut);
        const LogCheck check = CheckLog(contest, {{1000, station.call, words}},
                                        {{1000, station.call, exchange, 30, false}});
        EXPECT_EQ(check.entries[0].verdict, Verdict::kGood) << KeyedExchange(contest, exchange, cut);
      }
    }
  }
  // Who takes part: ALL JA only Japan's stations; the Field Day mostly
  // North America's.
  Rng rng(2, 0);
  const Contest& ja = *FindContest("allja");
  const Contest& fd = *FindContest("ARRL Field Day");
  std::set<std::string> dx_sections;
  for (int i = 0; i < 3000; ++i) {
    const DrawnCall d = DrawCall(rng);
    EXPECT_EQ(ja.takes_part(d.origin), d.origin.country == "Japan");
    // Alaska, Hawaii and Puerto Rico have sections of their own; the rest
    // beyond the United States and Canada send "DX".
    if (fd.takes_part(d.origin) && d.origin.region.empty()) {
      dx_sections.insert(DrawExchange(fd, d.origin, 1, rng)[1]);
    }
    if (d.origin.continent == "EU") {
      EXPECT_FALSE(fd.takes_part(d.origin)) << d.call;
    }
  }
  EXPECT_EQ(dx_sections, (std::set<std::string>{"AK", "PAC", "PR", "DX"}));
}

TEST(ContestsTest, ValuesCompareAsContestersCopyThem) {
  struct Case {
    Field field;
    const char* copied;
    const char* truth;
    bool same;
  };
  const Case cases[] = {
      {Field::kRst, "5NN", "599", true},   {Field::kRst, "579", "599", false},
      {Field::kSerial, "TT7", "7", true},  {Field::kSerial, "007", "7", true},
      {Field::kSerial, "1T", "10", true},  {Field::kSerial, "17", "71", false},
      {Field::kSerial, "A2N", "129", true}, {Field::kCqZone, "T5", "5", true},
      {Field::kStateOrPower, "KW", "1000", true}, {Field::kStateOrPower, "1K", "KW", true},
      {Field::kStateOrPower, "100W", "100", true}, {Field::kStateOrPower, "TN", "TN", true},
      // A state is no cut number: "ON" is not "TN".
      {Field::kStateOrPower, "ON", "TN", false}, {Field::kNumberOrRegion, "ON", "TN", false},
      {Field::kName, "hans", "HANS", true}, {Field::kName, "HANZ", "HANS", false},
      {Field::kSection, "eny", "ENY", true}, {Field::kPrefecture, "1T", "10", true},
      {Field::kPower, "M", "H", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameValue(c.field, c.copied, c.truth), c.same) << c.copied << " / " << c.truth;
  }
}

TEST(ContestsTest, PrefixesCountAsTheWpxRulesCountThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"DL1ABC", "DL1"},     {"K7XY", "K7"},      {"9A3BC", "9A3"},   {"GB70ABC", "GB70"},
      {"DL1ABC/P", "DL1"},   {"K1ABC/4", "K4"},   {"EA8/DL1ABC", "EA8"}, {"F/G4ABC", "F0"},
      {"PU6AUP/QRP", "PU6"}, {"2E5EZ", "2E5"},
  };
  for (const auto& [call, prefix] : cases) EXPECT_EQ(WpxPrefix(call), prefix) << call;
}

TEST(ContestsTest, TheLogCheckMarksEachKindOfMistakeAndScoresWhatIsRight) {
  const Contest& wpx = *FindContest("wpx");
  const std::vector<StationQso> truth = {
      {60000, "DL1ABC", {"599", "12"}, 30, false},
      {120000, "K7XY", {"599", "340"}, 30, false},
      {180000, "JA1ZZZ", {"599", "7"}, 30, false},
      {240000, "G4ABC", {"599", "88"}, 30, false},
  };
  const std::vector<LogEntry> log = {
      {60500, "DL1ABC", {"5NN", "12"}},   // good
      {120400, "K7XV", {"599", "340"}},   // busted call: the contact then was K7XY's
      {180300, "JA1ZZZ", {"599", "1"}},   // busted exchange
      {200000, "OH2XX", {"599", "5"}},    // no such contact
      {240500, "DL1ABC", {"599", "12"}},  // a dupe
      {241000, "G4ABC", {"599", "88"}},   // good: after the dupe, still found
  };
  const LogCheck check = CheckLog(wpx, log, truth);
  ASSERT_EQ(check.entries.size(), log.size());
  const Verdict expected[] = {Verdict::kGood,     Verdict::kBustedCall, Verdict::kBustedExchange,
                              Verdict::kNotInLog, Verdict::kDupe,       Verdict::kGood};
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(check.entries[i].verdict, expected[i]) << log[i].call;
  }
  EXPECT_EQ(check.entries[1].true_call, "K7XY");
  EXPECT_EQ(check.entries[2].wrong, (std::vector<bool>{false, true}));
  EXPECT_EQ(check.entries[2].true_exchange, (Exchange{"599", "7"}));
  // Raw: five claimed (the dupe is not), prefixes DL1 K7 JA1 OH2 G4;
  // verified: two, prefixes DL1 and G4.
  EXPECT_EQ(check.raw_qsos, 5);
  EXPECT_EQ(check.raw_mults, 5);
  EXPECT_EQ(check.RawScore(), 25);
  EXPECT_EQ(check.verified_qsos, 2);
  EXPECT_EQ(check.verified_mults, 2);
  EXPECT_EQ(check.VerifiedScore(), 4);

  // A contest without multipliers scores points alone; one by speed scores
  // each call's length times its speed, halved when it came twice.
  const Contest& fd = *FindContest("fd");
  EXPECT_EQ(CheckLog(fd, {{0, "K1ABC", {"2A", "CT"}}}, {{0, "K1ABC", {"2A", "CT"}, 30, false}})
                .VerifiedScore(),
            2);
  const Contest& hst = *FindContest("hst");
  const LogCheck speed = CheckLog(hst, {{0, "K1ABC", {}}, {9000, "DL2XY", {}}},
                                  {{0, "K1ABC", {}, 30, false}, {9000, "DL2XY", {}, 40, true}});
  EXPECT_EQ(speed.VerifiedScore(), 5 * 30 + 5 * 40 / 2);
}

}  // namespace
}  // namespace vellicord
