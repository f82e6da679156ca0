#include "practice/practice_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <set>
#include <sstream>

#include "model/code_table.h"
#include "model/data_folder.h"
#include "model/keyer.h"
#include "test_util.h"

namespace vellicord {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::map<std::string, int> CountTokens(const std::string& text) {
  std::map<std::string, int> counts;
  for (const TextToken& t : SplitTokens(text)) {
    if (t.token != " ") ++counts[t.token];
  }
  return counts;
}

// Every token of text has a code in the shipped table.
void ExpectKeyable(const std::string& text) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  for (const TextToken& t : SplitTokens(text)) {
    if (t.token == "\n") continue;
    EXPECT_NE(table.FindCode(t.token), "") << "'" << t.token << "'";
  }
}

TEST(PracticeTextTest, WeightsFollowTheErrorRateWithAFloor) {
  const CharTallies tallies = {
      {"K", {10, 10, {}}},         // (0 + 1) / 12
      {"M", {10, 0, {{"T", 4}}}},  // (10 + 1) / 12
      {"U", {1000, 1000, {}}},     // 1 / 1002: the floor
      {"R", {0, 0, {}}},           // never sent: as unseen
  };
  const auto w = DrawWeights({"K", "M", "U", "R", "E"}, tallies, {}, false);
  ASSERT_EQ(w.size(), 5u);
  EXPECT_DOUBLE_EQ(w[0], 1.0 / 12);
  EXPECT_DOUBLE_EQ(w[1], 11.0 / 12);
  EXPECT_DOUBLE_EQ(w[2], kWeightFloor);
  EXPECT_DOUBLE_EQ(w[3], 0.5);
  EXPECT_DOUBLE_EQ(w[4], 0.5);
  // The newest token of a lesson of 8 weighs three times as much.
  const std::vector<std::string> lesson = {"K", "M", "U", "R", "E", "S", "N", "A"};
  const auto nw = DrawWeights(lesson, {}, {}, true);
  EXPECT_DOUBLE_EQ(nw.back(), 1.5);
  EXPECT_DOUBLE_EQ(nw.front(), 0.5);
}

TEST(PracticeTextTest, RecentAnswersFadeByTheHalfLife) {
  // One wrong answer weighs half after kHalfLifeAnswers right ones.
  RecentTally r;
  AddRecentAnswer(&r, CopyMark::kWrong, "N");
  AddRecentAnswer(&r, CopyMark::kMissed, "");
  for (int i = 0; i < kHalfLifeAnswers; ++i) AddRecentAnswer(&r, CopyMark::kRight, "");
  EXPECT_NEAR(static_cast<double>(r.taken_for.at("N")), kRecentUnit * std::exp2(-21 / 20.0), 5);
  std::int64_t taken = r.taken_for.at("N");
  EXPECT_LE(r.right + taken, r.sent);
  EXPECT_NEAR(static_cast<double>(r.sent - r.right - taken), kRecentUnit / 2.0, 5);  // missed
  // Faded to nothing, a confusion is dropped.
  for (int i = 0; i < 40 * kHalfLifeAnswers; ++i) AddRecentAnswer(&r, CopyMark::kRight, "");
  EXPECT_TRUE(r.taken_for.empty());
  EXPECT_EQ(r.right, r.sent);

  // Totals from before recent answers were kept: their proportions, with at
  // most the weight of an unbroken run (1 / (1 - 2^(-1/20)) = 29.4 answers).
  EXPECT_EQ(RecentFromTotals({10, 4, {{"N", 6}}}), (RecentTally{10000, 4000, {{"N", 6000}}}));
  const RecentTally old = RecentFromTotals({1000, 500, {{"N", 250}}});
  EXPECT_NEAR(static_cast<double>(old.sent), 29360, 10);
  EXPECT_NEAR(static_cast<double>(old.right), 29360 / 2.0, 10);
  EXPECT_NEAR(static_cast<double>(old.taken_for.at("N")), 29360 / 4.0, 10);
  // An entry of its own wins over the totals.
  const CharTallies totals = {{"K", {10, 0, {}}}};
  EXPECT_EQ(RecentOf("K", totals, {}), (RecentTally{10000, 0, {}}));
  EXPECT_EQ(RecentOf("K", totals, {{"K", {3000, 3000, {}}}}), (RecentTally{3000, 3000, {}}));
  EXPECT_EQ(RecentOf("M", totals, {}), RecentTally());
}

TEST(PracticeTextTest, AConfusionPartnerComesMore) {
  // M is taken for N half the time; N itself is always copied right, as K is.
  const std::vector<std::string> tokens = {"K", "M", "N", "R"};
  const RecentTally known{20000, 20000, {}};
  const RecentTallies recent = {
      {"K", known}, {"N", known}, {"R", known}, {"M", {20000, 10000, {{"N", 10000}}}}};
  const auto w = DrawWeights(tokens, {}, recent, false);
  EXPECT_DOUBLE_EQ(w[0], kWeightFloor);
  EXPECT_DOUBLE_EQ(w[1], 11.0 / 22);
  EXPECT_DOUBLE_EQ(w[2], 1.0 / 22 + 10.0 / 22);
  EXPECT_DOUBLE_EQ(w[3], kWeightFloor);
  // Without M in the list, N has no partner to come with.
  EXPECT_DOUBLE_EQ(DrawWeights({"K", "N"}, {}, recent, false)[1], kWeightFloor);
}

TEST(PracticeTextTest, TheNewestIsAtMostAThirdOfALesson) {
  // The lesson's old characters all known, the newest never heard: without a
  // bound the newest would be 0.5 * (1 + n / 4) against 0.05 for each other.
  for (const int n : {2, 3, 4, 10, 40}) {
    SCOPED_TRACE(n);
    std::vector<std::string> lesson;
    CharTallies known;
    for (int i = 0; i < n; ++i) {
      lesson.push_back(std::string(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,/?"[i]));
      if (i + 1 < n) known[lesson.back()] = {500, 500, {}};
    }
    const auto w = DrawWeights(lesson, known, {}, true);
    const double share = w.back() / std::accumulate(w.begin(), w.end(), 0.0);
    EXPECT_NEAR(share, std::max(1.0 / 3, 1.0 / n), 1e-9);
  }
}

TEST(PracticeTextTest, GroupsHaveTheirShapeAndRepeatBySeed) {
  const std::vector<std::string> tokens = {"K", "M", "[AR]", "ﾞ"};
  const std::vector<double> weights(4, 1.0);
  const std::string text = DrawGroups(tokens, weights, 20, 5, 42);
  const auto groups = Words(text);
  ASSERT_EQ(groups.size(), 20u);
  EXPECT_EQ(text.find("  "), std::string::npos);
  EXPECT_NE(text.back(), ' ');
  for (const std::string& g : groups) EXPECT_EQ(SplitTokens(g).size(), 5u) << g;
  for (const auto& [token, n] : CountTokens(text)) {
    EXPECT_TRUE(std::count(tokens.begin(), tokens.end(), token)) << token;
  }
  EXPECT_EQ(CountTokens(text).size(), 4u);
  EXPECT_EQ(DrawGroups(tokens, weights, 20, 5, 42), text);
  EXPECT_NE(DrawGroups(tokens, weights, 20, 5, 43), text);

  std::set<std::size_t> sizes;
  for (const std::string& g : Words(DrawGroups(tokens, weights, 300, kRandomGroupSize, 7))) {
    sizes.insert(SplitTokens(g).size());
  }
  EXPECT_EQ(sizes, (std::set<std::size_t>{2, 3, 4, 5, 6, 7}));

  // Nothing to draw from gives nothing.
  EXPECT_EQ(DrawGroups({}, {}, 5, 5, 1), "");
  EXPECT_EQ(DrawGroups(tokens, std::vector<double>(4, 0.0), 5, 5, 1), "");
}

TEST(PracticeTextTest, DrawsFollowTheWeights) {
  // Lesson 10 without statistics: the newest comes about 3.5 times as often
  // as each of the others.
  const std::vector<std::string> lesson = {"K", "M", "U", "R", "E", "S", "N", "A", "P", "T"};
  auto counts = CountTokens(DrawGroups(lesson, DrawWeights(lesson, {}, {}, true), 2000, 5, 1));
  EXPECT_GT(counts["T"], 2.5 * counts["K"]);
  EXPECT_LT(counts["T"], 4.5 * counts["K"]);

  // A character often missed comes back more; one always right still comes.
  const CharTallies tallies = {{"K", {100, 20, {{"R", 60}}}}, {"M", {5000, 5000, {}}}};
  counts = CountTokens(DrawGroups(lesson, DrawWeights(lesson, tallies, {}, false), 2000, 5, 1));
  EXPECT_GT(counts["K"], counts["U"]);
  EXPECT_GT(counts["U"], counts["M"]);
  EXPECT_GT(counts["M"], 50);  // about 100 of 10000 draws at 0.05 / 4.84
}

// Perhaps a visited country's prefix and "/"; a prefix of one letter, two
// letters, or a letter and a figure either way; one to three figures; one
// to four letters; perhaps "/P", "/M", "/QRP" or "/" and a call area.
bool CallsignShape(std::string call) {
  auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (const char* tail : {"/P", "/M", "/QRP"}) {
    if (call.ends_with(tail)) call.resize(call.size() - std::string_view(tail).size());
  }
  if (call.size() > 2 && call[call.size() - 2] == '/' && digit(call.back())) call.resize(call.size() - 2);
  if (const std::size_t slash = call.find('/'); slash != std::string::npos) {
    const std::string visited = call.substr(0, slash);
    if (visited.empty() || visited.size() > 3 || (!letter(visited[0]) && !digit(visited[0]))) return false;
    call = call.substr(slash + 1);
  }
  std::size_t suffix = call.size();
  while (suffix > 0 && letter(call[suffix - 1])) --suffix;
  const std::size_t letters = call.size() - suffix;
  std::size_t number = suffix;
  while (number > 0 && digit(call[number - 1])) --number;
  const std::size_t figures = suffix - number;
  if (letters < 1 || letters > 4 || figures < 1 || figures > 3 || number < 1) return false;
  const std::string prefix = call.substr(0, number);
  if (prefix.size() == 1) return letter(prefix[0]);
  return prefix.size() == 2 && (letter(prefix[0]) || letter(prefix[1]));
}

TEST(PracticeTextTest, CallsignsHaveRealShape) {
  for (const char* good : {"DL1ABC", "K7XY", "JA1ZZZ", "9A3BC/P", "S51A", "G4ABC", "EA8/DL1ABC",
                           "GB70ABC", "K1A", "K1ABC/4", "DL1ABC/M", "F/G4ABC"}) {
    EXPECT_TRUE(CallsignShape(good)) << good;
  }
  for (const char* bad : {"DL1", "DLX1ABC", "K7ABCDE", "71ABC", "DL1ABC/X", "DLA", "DL1234A"}) {
    EXPECT_FALSE(CallsignShape(bad)) << bad;
  }
  const std::string text = DrawCallsigns(300, 5);
  const auto calls = Words(text);
  ASSERT_EQ(calls.size(), 300u);
  std::set<std::size_t> lengths;
  int portable = 0;
  for (const std::string& call : calls) {
    EXPECT_TRUE(CallsignShape(call)) << call;
    lengths.insert(call.size());
    portable += call.find('/') != std::string::npos;
  }
  EXPECT_GT(portable, 0);
  EXPECT_LT(portable, 100);
  EXPECT_GE(lengths.size(), 4u);
  EXPECT_EQ(DrawCallsigns(300, 5), text);
  EXPECT_NE(DrawCallsigns(300, 6), text);
  ExpectKeyable(text);
}

TEST(PracticeTextTest, TheShippedWordListLoadsAndKeys) {
  std::vector<std::string> words;
  std::string error;
  ASSERT_TRUE(LoadWordList(std::filesystem::path(VELLICORD_SOURCE_DIR) / "data" / kWordListFileName,
                           &words, &error))
      << error;
  EXPECT_GT(words.size(), 200u);
  for (const char* w : {"THE", "QTH", "73", "TNX"}) {
    EXPECT_TRUE(std::count(words.begin(), words.end(), w)) << w;
  }
  const std::string text = DrawWords(words, 100, 3);
  EXPECT_EQ(Words(text).size(), 100u);
  for (const std::string& w : Words(text)) EXPECT_TRUE(std::count(words.begin(), words.end(), w));
  ExpectKeyable(text);
}

TEST(PracticeTextTest, WordListFileRules) {
  testing::TempDir dir;
  testing::WriteFile(dir / "w.txt", "# note\r\n\r\n  qth \r\nTnx\n\t73\n");
  std::vector<std::string> words;
  std::string error;
  ASSERT_TRUE(LoadWordList(dir / "w.txt", &words, &error)) << error;
  EXPECT_EQ(words, (std::vector<std::string>{"QTH", "TNX", "73"}));

  testing::WriteFile(dir / "empty.txt", "# only a note\n\n");
  EXPECT_FALSE(LoadWordList(dir / "empty.txt", &words, &error));
  EXPECT_NE(error.find("empty.txt' holds no word"), std::string::npos) << error;
  EXPECT_FALSE(LoadWordList(dir / "missing.txt", &words, &error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
}

TEST(PracticeTextTest, QsoIsAFullExchange) {
  const std::string qso = DrawQso(11);
  EXPECT_TRUE(qso.starts_with("CQ CQ CQ DE ")) << qso;
  for (const char* part : {" RST ", " NAME ", " QTH ", " RIG ", " WX ", " 73 ", "[SK]"}) {
    EXPECT_NE(qso.find(part), std::string::npos) << part << "\n" << qso;
  }
  EXPECT_EQ(std::count(qso.begin(), qso.end(), '\n'), 4);
  EXPECT_EQ(DrawQso(11), qso);
  EXPECT_NE(DrawQso(12), qso);
  ExpectKeyable(qso);
}

}  // namespace
}  // namespace vellicord
