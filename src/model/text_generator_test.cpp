/*
 * Checks generated text by taking its lines apart again. ShapeOf splits a line into
 * single-character tokens and group sizes; the tests for special codes and for the first hundred
 * entries scan for brackets instead, because their tokens are longer. Seeds are fixed, so the
 * statistical checks give the same outcome on every run.
 */
#include "model/text_generator.h"

#include <gtest/gtest.h>

#include <set>

#include "model/text.h"
#include "test_util.h"

namespace vellicord {
namespace {

// The tokens of a line whose tokens are single characters, and the number of
// tokens before each space.
struct Shape {
  std::vector<std::string> tokens;
  std::vector<int> groups;
};
// A space closes the current group even when it is empty, so a doubled or leading space shows up
// as a 0. "ABCDE FG" gives groups 5 and 2.
Shape ShapeOf(const std::string& line) {
  Shape s;
  int group = 0;
  ForEachChar(line, [&](std::string_view ch) {
    if (ch == " ") {
      s.groups.push_back(group);
      group = 0;
    } else {
      s.tokens.emplace_back(ch);
      ++group;
    }
  });
  if (group > 0) s.groups.push_back(group);
  return s;
}

TEST(TextGeneratorTest, LinesOfFiveGroupsOfFive) {
  const CodeTable table = testing::ShippedCodeTable();
  struct Case {
    int count;
    std::vector<std::vector<int>> groups;  // per line
  };
  // 25 tokens fill a line, so 30 tokens give one line of five groups and a second with a single
  // group of 5.
  const std::vector<int> full = {5, 5, 5, 5, 5};
  const Case cases[] = {
      {500, std::vector<std::vector<int>>(20, full)},  // the dialog's defaults
      {7, {{5, 2}}},
      {30, {full, {5}}},
      {25, {full}},
      {1, {{1}}},
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const GeneratedText text = GenerateText(table, GenChoices{}, c.count, 1234);
    EXPECT_EQ(text.refusal, "");
    // A fatal check, because the loop below indexes both vectors by the same i.
    ASSERT_EQ(text.lines.size(), c.groups.size());
    for (std::size_t i = 0; i < c.groups.size(); ++i) {
      const Shape shape = ShapeOf(text.lines[i]);
      EXPECT_EQ(shape.groups, c.groups[i]) << text.lines[i];
      // A full group is followed by its space; a short last group is not.
      EXPECT_EQ(text.lines[i].back() == ' ', c.groups[i].back() == 5) << text.lines[i];
      for (const std::string& token : shape.tokens) {
        EXPECT_TRUE(token.size() == 1 && token[0] >= 'A' && token[0] <= 'Z') << token;
      }
    }
  }
}

TEST(TextGeneratorTest, SameSeedSameText) {
  const CodeTable table = testing::ShippedCodeTable();
  GenChoices choices;
  choices.ticked = {true, true, true, true, false};
  const auto a = GenerateText(table, choices, 300, 1700000000);
  EXPECT_EQ(GenerateText(table, choices, 300, 1700000000).lines, a.lines);
  EXPECT_NE(GenerateText(table, choices, 300, 1700000001).lines, a.lines);
}

TEST(TextGeneratorTest, WabunStandsAloneAndOtherCategoriesMix) {
  const CodeTable table = testing::ShippedCodeTable();
  GenChoices choices;
  choices.ticked = {true, true, false, false, true};
  const std::array<bool, kCategoryCount> only_wabun = {false, false, false, false, true};
  EXPECT_EQ(SelectedCategories(choices), only_wabun);
  for (const std::string& line : GenerateText(table, choices, 200, 7).lines) {
    // The loop binds to a member of the temporary Shape, which keeps it alive until the loop ends.
    for (const std::string& token : ShapeOf(line).tokens) {
      EXPECT_EQ(token.size(), 3u) << token;  // half-width kana, never a Latin letter
    }
  }

  // Without Wabun, every ticked category is drawn from, special codes whole.
  choices.ticked = {false, true, false, true, false};
  std::set<std::string> seen;
  for (const std::string& line : GenerateText(table, choices, 500, 7).lines) {
    // Each pass moves pos past one space, one whole bracketed code or one digit, so a code split
    // over two lines would fail for want of its closing bracket.
    for (std::size_t pos = 0; pos < line.size();) {
      if (line[pos] == ' ') {
        ++pos;
      } else if (line[pos] == '[') {
        const std::size_t end = line.find(']', pos);
        ASSERT_NE(end, std::string::npos) << line;
        seen.insert(line.substr(pos, end + 1 - pos));
        pos = end + 1;
      } else {
        EXPECT_TRUE(line[pos] >= '0' && line[pos] <= '9') << line;
        seen.insert(line.substr(pos++, 1));
      }
    }
  }
  EXPECT_TRUE(seen.count("[AR]") && seen.count("7")) << seen.size();
  for (const std::string& token : seen) EXPECT_NE(table.FindCode(token), "") << token;
}

TEST(TextGeneratorTest, RandomGroupLengthsNeverDoubleASpace) {
  GenChoices choices;
  choices.exact_groups = false;
  const auto text = GenerateText(testing::ShippedCodeTable(), choices, 2000, 99);
  std::set<int> lengths;
  int tokens = 0;
  for (const std::string& line : text.lines) {
    // The generator adds at most one space after a token and starts each line with a token, so
    // neither check depends on the seed.
    EXPECT_EQ(line.find("  "), std::string::npos) << line;
    EXPECT_NE(line.front(), ' ');
    const Shape shape = ShapeOf(line);
    tokens += static_cast<int>(shape.tokens.size());
    // Line ends cut groups too, so a length here can be shorter than the run between two random
    // spaces.
    lengths.insert(shape.groups.begin(), shape.groups.end());
  }
  EXPECT_EQ(tokens, 2000);
  EXPECT_GT(lengths.size(), 5u);  // 1, 2, 3, ... rather than all fives
}

TEST(TextGeneratorTest, OnlyTheFirstHundredEntriesAreOffered) {
  CodeTable table;
  // Entries 100 to 149 are there only to be left out.
  for (int i = 0; i < 150; ++i) table.AddEntry(Category::Punctuation, {"<" + std::to_string(i) + ">", "."});
  GenChoices choices;
  choices.ticked = {false, false, true, false, false};
  std::set<int> drawn;
  // 5000 tokens over 100 offered entries give about 50 of each, enough to see every one.
  for (const std::string& line : GenerateText(table, choices, 5000, 3).lines) {
    for (std::size_t pos = line.find('<'); pos != std::string::npos; pos = line.find('<', pos + 1)) {
      drawn.insert(std::stoi(line.substr(pos + 1)));
    }
  }
  EXPECT_EQ(drawn.size(), 100u);
  EXPECT_EQ(*drawn.rbegin(), 99);
}

TEST(TextGeneratorTest, NothingToDrawReturnsAtOnceWithAReason) {
  CodeTable letters_only;
  letters_only.AddEntry(Category::Letter, {"E", "."});
  GenChoices none;
  none.ticked = {false, false, false, false, false};
  GenChoices digits;
  digits.ticked = {false, true, false, false, false};
  GenChoices wabun;  // Wabun ticked hides the ticked letters
  wabun.ticked = {true, false, false, false, true};
  for (const GenChoices& choices : {none, digits, wabun}) {
    const GeneratedText text = GenerateText(letters_only, choices, 500, 1);
    EXPECT_TRUE(text.lines.empty());
    EXPECT_NE(text.refusal, "");
  }
  // The refusal names the categories left after selection, so it speaks of Wabun and not of the
  // ticked letters.
  EXPECT_NE(GenerateText(letters_only, wabun, 5, 1).refusal.find("Wabun"), std::string::npos);
  // One entry fills one slot of 500, so these five tokens take about 2500 draws on average. The
  // full group keeps its space even at the end of the text.
  EXPECT_EQ(GenerateText(letters_only, GenChoices{}, 5, 1).lines,
            std::vector<std::string>{"EEEEE "});
}

TEST(TextGeneratorTest, RandomSourceCoversThe31BitRange) {
  Random31 random(42);
  std::vector<int> residues(500);
  std::int32_t low = INT32_MAX, high = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::int32_t r = random.Next();
    ASSERT_GE(r, 0);
    low = std::min(low, r);
    high = std::max(high, r);
    ++residues[r % 500];
  }
  // Of 200000 draws about 6 are expected in the lowest 65536 values, and as many in the highest.
  EXPECT_LT(low, 1 << 16);
  EXPECT_GT(high, INT32_MAX - (1 << 16));
  // 400 expected in each; a fair source stays well within 300 and 500.
  for (int n : residues) EXPECT_TRUE(n > 300 && n < 500) << n;
}

}  // namespace
}  // namespace vellicord
