#include "practice/copy_score.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vellicord {
namespace {

// The alignment in short: "K" right, "M>T" M taken for T, "-U" U missed,
// "+X" X extra; steps separated by blanks.
std::string Steps(const CopyScore& s) {
  std::string out;
  for (const AlignedToken& a : s.alignment) {
    if (!out.empty()) out += ' ';
    switch (a.mark) {
      case CopyMark::kRight: out += a.sent; break;
      case CopyMark::kWrong: out += a.sent + ">" + a.copied; break;
      case CopyMark::kMissed: out += "-" + a.sent; break;
      case CopyMark::kExtra: out += "+" + a.copied; break;
    }
  }
  return out;
}

TEST(CopyScoreTest, ErrorsAccuracyAndAlignment) {
  const struct {
    const char* what;
    const char* sent;
    const char* copied;
    int n;
    int errors;
    double accuracy;
    const char* steps;
  } cases[] = {
      {"perfect", "KMURE SNAPT", "KMURE SNAPT", 10, 0, 100, "K M U R E S N A P T"},
      {"case and spacing", "kmu re\r\n s", " K M\tURES ", 6, 0, 100, "K M U R E S"},
      {"one swapped for another", "KMURE", "KMTRE", 5, 1, 80, "K M U>T R E"},
      {"one missed", "KMURE", "KMRE", 5, 1, 80, "K M -U R E"},
      {"one extra", "KMURE", "KMUXRE", 5, 1, 80, "K M U +X R E"},
      // Two neighbours heard in the wrong order: one extra, one missed.
      {"neighbours exchanged", "KMURE", "KMRUE", 5, 2, 60, "K M +R U -R E"},
      {"copy stopped early", "KMURE", "KM", 5, 3, 40, "K M -U -R -E"},
      {"one wrong and one short", "KM", "X", 2, 2, 0, "K>X -M"},
      {"empty copy", "KMURE", "", 5, 5, 0, "-K -M -U -R -E"},
      {"more errors than sent", "KM", "XYZW", 2, 4, 0, "K>X M>Y +Z +W"},
      {"nothing sent, nothing copied", " \n", "", 0, 0, 100, ""},
      {"nothing sent, something copied", "", "E", 0, 1, 0, "+E"},
      // A prosign is one token: copying its letters is one wrong and one extra.
      {"prosign right", "K[AR]M", "k[ar]m", 3, 0, 100, "K [AR] M"},
      {"prosign as letters", "[AR]K", "ARK", 2, 2, 0, "[AR]>A +R K"},
      {"prosign missed", "[SK]E", "E", 2, 1, 50, "-[SK] E"},
      // Spacing inside a bracketed group is whitespace too.
      {"prosign spaced", "[AR]", "[A R]", 1, 0, 100, "[AR]"},
      {"kana", "ｲﾛﾊﾆ", "ｲﾛﾆ", 4, 1, 75, "ｲ ﾛ -ﾊ ﾆ"},
      // A voiced mark is a token of its own.
      {"kana with voiced mark", "ｶﾞｷ", "ｶｷ", 3, 1, 100.0 * 2 / 3, "ｶ -ﾞ ｷ"},
      {"kana taken for another", "ｲﾛﾊ", "ｲﾛﾎ", 3, 1, 100.0 * 2 / 3, "ｲ ﾛ ﾊ>ﾎ"},
      {"full-width space ignored", "ｲﾛ", "ｲ\u3000ﾛ", 2, 0, 100, "ｲ ﾛ"},
      {"lower-case kept only for a to z", "Ä", "ä", 1, 1, 0, "Ä>ä"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CopyScore s;
    std::string error;
    ASSERT_TRUE(ScoreCopy(c.sent, c.copied, &s, &error)) << error;
    EXPECT_EQ(s.sent, c.n);
    EXPECT_EQ(s.errors, c.errors);
    EXPECT_DOUBLE_EQ(s.accuracy, c.accuracy);
    EXPECT_EQ(Steps(s), c.steps);
  }
}

TEST(CopyScoreTest, PerCharacterTotals) {
  CopyScore s;
  std::string error;
  ASSERT_TRUE(ScoreCopy("KMK MKU K", "KTK NKU", &s, &error)) << error;
  // K K K K sent: the last missed; M taken once for T, once for N.
  EXPECT_EQ(s.errors, 3);
  EXPECT_EQ(s.chars.at("K"), (CharTally{4, 3, {}}));
  EXPECT_EQ(s.chars.at("M"), (CharTally{2, 0, {{"N", 1}, {"T", 1}}}));
  EXPECT_EQ(s.chars.at("U"), (CharTally{1, 1, {}}));
  EXPECT_EQ(s.chars.size(), 3u);  // copied-only tokens have no entry
}

// Tokens the table keys alike are one character to a listener: either copy
// is right, and the sent one is recorded right. Without the table, or for
// a token the table lacks, only equal tokens are alike.
TEST(CopyScoreTest, TokensKeyedAlikeCountAsOne) {
  const CodeTable table = testing::ShippedCodeTable();
  const struct {
    const char* what;
    const char* sent;
    const char* copied;
    int errors_by_sound;
    int errors_by_token;
  } cases[] = {
      {"prosigns of one code", "[SK] [VA] [SN]", "[va][sk][ve]", 0, 3},
      {"a letter and a kana", "MﾖM", "ﾖMM", 0, 2},
      {"a prosign and a figure", "[KN] [AR] =", "( + [BT]", 0, 3},
      {"different codes stay wrong", "MK", "NK", 1, 1},
      {"tokens the table lacks compared as they are", "~#E", "~~ﾍ", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CopyScore by_sound, by_token;
    std::string error;
    ASSERT_TRUE(ScoreCopy(c.sent, c.copied, &by_sound, &error, &table)) << error;
    ASSERT_TRUE(ScoreCopy(c.sent, c.copied, &by_token, &error)) << error;
    EXPECT_EQ(by_sound.errors, c.errors_by_sound) << Steps(by_sound);
    EXPECT_EQ(by_token.errors, c.errors_by_token) << Steps(by_token);
  }

  // Lesson 44's [KN] copied as "(": right, tallied under what was sent.
  CopyScore s;
  std::string error;
  ASSERT_TRUE(ScoreCopy("K[KN]", "K(", &s, &error, &table)) << error;
  EXPECT_EQ(s.accuracy, 100);
  EXPECT_EQ(s.alignment[1], (AlignedToken{"[KN]", "(", CopyMark::kRight}));
  EXPECT_EQ(s.chars.at("[KN]"), (CharTally{1, 1, {}}));
  EXPECT_EQ(s.chars.count("("), 0u);
}

TEST(CopyScoreTest, SoundAlikeGroupsOfChosenCharacters) {
  CodeTable table = testing::ShippedCodeTable();
  table.AddEntry(Category::Special, {"[XX]", "x"});  // keys no dot or dash
  table.AddEntry(Category::Special, {"[YY]", "y"});
  using Groups = std::vector<std::vector<std::string>>;
  EXPECT_EQ(SoundAlikeGroups({"[SK]", "M", "E", "[VA]", "ﾖ", "[SK]", "~", "#"}, table),
            (Groups{{"[SK]", "[VA]"}, {"M", "ﾖ"}}));
  EXPECT_EQ(SoundAlikeGroups({"K", "M", "R", "[XX]", "[YY]"}, table), Groups{});
}

TEST(CopyScoreTest, RefusesTextsTooLongToScore) {
  const std::string fine(kMaxScoredTokens, 'E');
  const std::string too_long(kMaxScoredTokens + 1, 'E');
  CopyScore s;
  std::string error;
  EXPECT_TRUE(ScoreCopy(fine, fine + "  \n", &s, &error)) << error;
  EXPECT_EQ(s.errors, 0);
  EXPECT_FALSE(ScoreCopy(too_long, "E", &s, &error));
  EXPECT_EQ(error, "the sent text has more than 5000 characters to score");
  EXPECT_FALSE(ScoreCopy("E", too_long, &s, &error));
  EXPECT_EQ(error, "the copy has more than 5000 characters to score");

  // A huge text is refused by counting, not by splitting it whole first.
  const std::string huge(64u << 20, 'E');
  EXPECT_FALSE(ScoreCopy(huge, "E", &s, &error));
}

// Each group as "SENT/COPIED" with its errors, "^" where a line starts.
std::vector<std::string> Described(const std::vector<AlignedGroup>& groups) {
  std::vector<std::string> out;
  for (const AlignedGroup& g : groups) {
    std::string sent, copied;
    for (const AlignedToken& t : g.steps) {
      sent += t.sent;
      copied += t.copied;
    }
    out.push_back(sent + "/" + copied + std::to_string(g.errors) + (g.line_start ? "^" : ""));
  }
  return out;
}

TEST(CopyScoreTest, TheAlignmentByTheSentTextsGroups) {
  using Groups = std::vector<std::string>;
  const struct {
    const char* sent;
    const char* copied;
    Groups groups;
  } cases[] = {
      {"KMK MMK", "KMKMMK", {"KMK/KMK0^", "MMK/MMK0"}},
      // An extra between two groups goes with the one before.
      {"KMK MMK", "KMKXMMK", {"KMK/KMKX1^", "MMK/MMK0"}},
      {"KM UR ES", "KM ES", {"KM/KM0^", "UR/2", "ES/ES0"}},
      {"KM  UR\tES", "KMURES", {"KM/KM0^", "UR/UR0", "ES/ES0"}},
      {"[AR] K", "[ar]k", {"[AR]/[AR]0^", "K/K0"}},
      // Lines: CR LF, CR or LF, a blank line among them.
      {"CQ DE\r\nK1AB\rK\n\nR", "CQDEK1ABKR",
       {"CQ/CQ0^", "DE/DE0", "K1AB/K1AB0^", "K/K0^", "R/R0^"}},
      {" \r\n KM", "KM", {"KM/KM0^"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    CopyScore score;
    std::string error;
    ASSERT_TRUE(ScoreCopy(c.sent, c.copied, &score, &error)) << error;
    EXPECT_EQ(Described(GroupAlignment(c.sent, score)), c.groups);
  }
  // Not the text scored: one group, nothing lost.
  CopyScore score;
  std::string error;
  ASSERT_TRUE(ScoreCopy("KM UR", "KMUR", &score, &error));
  EXPECT_EQ(Described(GroupAlignment("KM U", score)), Groups{"KMUR/KMUR0^"});
}

TEST(CopyScoreTest, ResultRowsBreakAtTheWidthAndAtEachLine) {
  std::vector<AlignedGroup> groups(6);
  groups[0].line_start = groups[4].line_start = true;
  // Widths 5 5 5 12 3 3 in rows of 11: 5+1+5 fits, the third does not; a
  // group wider than a row stands alone; a line starts a row.
  EXPECT_EQ(ResultRows(groups, {5, 5, 5, 12, 3, 3}, 11),
            (std::vector<std::size_t>{0, 2, 3, 4}));
  EXPECT_TRUE(ResultRows({}, {}, 11).empty());
}

}  // namespace
}  // namespace vellicord
