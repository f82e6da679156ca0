/*
 * Draws calls in bulk and holds each against what it claims: its origin against the figure in the
 * call, its shape against LooksLikeCall, its characters against a reduced code table. TableWithout
 * makes the reduced tables and AreaFigure reads the call area back out of the text. Every test
 * seeds its own Rng, so none depends on another's draws.
 */
#include "practice/callsigns.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "test_util.h"

namespace vellicord {
namespace {

// The table without its entry of `token`.
CodeTable TableWithout(CodeTable table, const std::string& token) {
  for (int c = 0; c < kCategoryCount; ++c) {
    const auto category = static_cast<Category>(c);
    for (int i = 0; i < table.EntryCount(category); ++i) {
      if (table.Entry(category, i).token == token) {
        table.SetCell(category, i, 0, "");
        table.SetCell(category, i, 1, "");
        return table;
      }
    }
  }
  // An absent token fails the test, or the caller would go on with a full table and prove nothing.
  ADD_FAILURE() << "no entry " << token;
  return table;
}

// The first figure of a call's home part (after a visited prefix's "/").
char AreaFigure(const std::string& call) {
  const std::size_t slash = call.find('/');
  // A slash this early ends a visited prefix: EA8/DL1ABC has it at 3 and leaves DL1ABC, while
  // G4ABC/P has it at 5 and stays whole.
  const std::string home = slash != std::string::npos && slash < 4 ? call.substr(slash + 1) : call;
  // Index 0 is skipped because a prefix may begin with a figure: 7K1ABC gives 1, not 7.
  for (std::size_t i = 1; i < home.size(); ++i) {
    if (home[i] >= '0' && home[i] <= '9') return home[i];
  }
  return 0;
}

TEST(CallsignsTest, CallsComeFromEveryContinentWithZonesAndRegionsThatFitThem) {
  Rng rng(3, 0);
  std::map<std::string_view, int> continents;
  std::set<std::string_view> countries;
  int us = 0, special = 0, portable = 0;
  constexpr int kDraws = 4000;
  // Japan's call areas and the prefectures numbered in each.
  const std::map<char, std::pair<int, int>> japan = {{'1', {10, 17}}, {'8', {1, 1}}, {'6', {40, 47}}};
  for (int i = 0; i < kDraws; ++i) {
    const DrawnCall d = DrawCall(rng);
    ASSERT_FALSE(d.call.empty());
    ++continents[d.origin.continent];
    countries.insert(d.origin.country);
    special += d.special;
    portable += d.portable;
    EXPECT_GE(d.origin.cq_zone, 1);
    EXPECT_LE(d.origin.cq_zone, 40);
    EXPECT_GE(d.origin.itu_zone, 1);
    EXPECT_LE(d.origin.itu_zone, 90);
    EXPECT_FALSE(d.origin.country_prefix.empty());
    if (d.origin.country == "United States" || d.origin.country == "Canada") {
      us += d.origin.country == "United States";
      EXPECT_EQ(d.origin.region.size(), 2u) << d.call;
    } else if (d.origin.country == "Japan") {
      ASSERT_EQ(d.origin.region.size(), 2u) << d.call;
      const int prefecture = std::stoi(std::string(d.origin.region));
      EXPECT_TRUE(prefecture >= 1 && prefecture <= 47) << d.call;
      const std::string call = d.call;
      // Portable calls are left out because their region follows the new area: JA1ABC/6 has a
      // prefecture from 40 to 47, yet AreaFigure reads 1.
      if (!d.portable && !d.special && japan.count(AreaFigure(call))) {
        const auto [lo, hi] = japan.at(AreaFigure(call));
        EXPECT_TRUE(prefecture >= lo && prefecture <= hi) << call << " " << prefecture;
      }
    } else {
      EXPECT_TRUE(d.origin.region.empty()) << d.call;
    }
    if (d.origin.country == "United States" && !d.special && !d.portable) {
      // California is the sixth call area and only it.
      EXPECT_EQ(AreaFigure(d.call) == '6', d.origin.region == "CA") << d.call;
      EXPECT_EQ(d.origin.cq_zone, AreaFigure(d.call) == '6' || AreaFigure(d.call) == '7' ? 3
                                  : std::string("05890").find(AreaFigure(d.call)) != std::string::npos
                                      ? 4
                                      : 5)
          << d.call;
    }
  }
  for (const char* c : {"EU", "NA", "SA", "AS", "AF", "OC"}) EXPECT_GT(continents[c], 20) << c;
  EXPECT_GE(countries.size(), 50u);
  // The bounds are wide around the expected share: the United States has weight 30 of 172, so
  // about 700 of the 4000 draws.
  EXPECT_GT(us, kDraws / 10);
  EXPECT_LT(us, kDraws / 2);
  EXPECT_GT(special, 0);
  EXPECT_LT(special, kDraws / 10);
  EXPECT_GT(portable, kDraws / 20);
  EXPECT_LT(portable, kDraws / 4);
}

// The rule that marks calls in decoded text knows every call drawn, and
// none of the words around them.
TEST(CallsignsTest, EveryCallDrawnLooksLikeACallAndTheAirsWordsDoNot) {
  Rng rng(21, 0);
  for (int i = 0; i < 5000; ++i) {
    const DrawnCall d = DrawCall(rng);
    EXPECT_TRUE(LooksLikeCall(d.call)) << d.call;
  }
  for (const char* call : {"K1A", "9A3BC", "3DA0XY", "2E0ABC", "E51ABC", "GB70ABC", "EA8/DL1ABC", "G4ABC/P",
                           "K1ABC/QRP", "PA/DL1ABC/P"}) {
    EXPECT_TRUE(LooksLikeCall(call)) << call;
  }
  // Each word breaks one of the rules: 5NN has no figure after its letters, K1 has no suffix,
  // K1ABCDE has a fifth suffix letter, and the mark in DL1ABC/PORTA is longer than four
  // characters.
  for (const char* word : {"", "CQ", "DE", "TEST", "5NN", "599", "73", "K", "R5", "QRZ?", "1ABC", "K1", "ABC1",
                           "K1ABCDE", "DL1ABC/", "/DL1ABC", "DL1ABC/PORTA", "DL1ABC//P", "dl1abc", "A/B/C/D"}) {
    EXPECT_FALSE(LooksLikeCall(word)) << word;
  }
}

TEST(CallsignsTest, OnlyWhatTheTableKeysIsDrawn) {
  for (const std::string missing : {"/", "Q", "5"}) {
    const CodeTable table = TableWithout(testing::ShippedCodeTable(), missing);
    Rng rng(8, 0);
    for (int i = 0; i < 1500; ++i) {
      const DrawnCall d = DrawCall(rng, &table);
      ASSERT_FALSE(d.call.empty()) << "other forms are still keyable";
      EXPECT_EQ(d.call.find(missing), std::string::npos) << d.call;
      EXPECT_TRUE(TableKeys(table, d.call)) << d.call;
    }
  }
  // Without any figure no call can be made: none is made up.
  CodeTable no_figures = testing::ShippedCodeTable();
  // Each pass starts from the previous result, so the gaps add up. Every form of call holds a
  // figure, so DrawCall uses up its tries and returns an empty call.
  for (char f = '0'; f <= '9'; ++f) no_figures = TableWithout(no_figures, std::string(1, f));
  Rng rng(8, 0);
  EXPECT_TRUE(DrawCall(rng, &no_figures).call.empty());
}

TEST(CallsignsTest, AFilterPicksTheStationsAContestWants) {
  Rng rng(5, 0);
  for (int i = 0; i < 300; ++i) {
    // The filter sees the final origin, so a visitor such as JA1/DL1ABC counts as Japan and also
    // carries a prefecture.
    const DrawnCall d = DrawCall(rng, nullptr, [](const CallOrigin& o) { return o.country == "Japan"; });
    EXPECT_EQ(d.origin.country, "Japan") << d.call;
    EXPECT_EQ(d.origin.region.size(), 2u) << d.call;
  }
  const DrawnCall none = DrawCall(rng, nullptr, [](const CallOrigin&) { return false; });
  EXPECT_TRUE(none.call.empty());
}

}  // namespace
}  // namespace vellicord
