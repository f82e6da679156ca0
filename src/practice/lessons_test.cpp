/*
 * Checks the two lesson orders against the shipped code table and a small hand-made one: tokens
 * are whole to the keyer and no two in an order share a code, tokens without a code drop out, and
 * a lesson is a prefix of its order. LessonOrder filters the documented order by a table, and
 * LessonTokens cuts the result at the lesson number.
 */
#include "practice/lessons.h"

#include <gtest/gtest.h>

#include <map>

#include "model/keyer.h"
#include "test_util.h"

namespace vellicord {
namespace {

TEST(LessonsTest, OrdersAreWholeTokensTheShippedTableKeysApart) {
  const CodeTable table = testing::ShippedCodeTable();
  for (LessonKind kind : {LessonKind::kKoch, LessonKind::kWabun}) {
    SCOPED_TRACE(kind == LessonKind::kKoch ? "Koch" : "Wabun");
    const auto& order = DocumentedOrder(kind);
    // The shipped table holds every token, so nothing is dropped.
    EXPECT_EQ(LessonOrder(kind, table), order);
    std::map<std::string, std::string> by_code;
    for (const std::string& token : order) {
      // One token by the keyer's rule.
      const auto split = SplitTokens(token);
      ASSERT_EQ(split.size(), 1u) << token;
      EXPECT_EQ(split[0].token, token);
      // No two characters of a lesson sound alike.
      const std::string code = table.FindCode(token);
      // emplace leaves an existing entry alone, so on a clash it->second is still the earlier
      // token and the message names both.
      auto [it, fresh] = by_code.emplace(code, token);
      EXPECT_TRUE(fresh) << token << " sounds like " << it->second;
    }
  }
  const auto& koch = DocumentedOrder(LessonKind::kKoch);
  EXPECT_EQ(koch.size(), 44u);
  EXPECT_EQ(koch[0] + koch[1] + koch[2], "KMU");
  EXPECT_EQ(DocumentedOrder(LessonKind::kWabun).size(), 51u);
}

TEST(LessonsTest, OnlyTokensTheTableKeys) {
  CodeTable table;
  table.AddEntry(Category::Letter, {"M", "--"});
  table.AddEntry(Category::Letter, {"R", ".-."});
  table.AddEntry(Category::Letter, {"K", ""});       // no code: left out
  table.AddEntry(Category::Special, {"[SK]", "...-.-"});
  EXPECT_EQ(LessonOrder(LessonKind::kKoch, table), (std::vector<std::string>{"M", "R", "[SK]"}));
  // The lookup is by token, not by sound: ﾖ is keyed like M in the shipped table, yet M's entry
  // here does not bring it in.
  EXPECT_TRUE(LessonOrder(LessonKind::kWabun, table).empty());
}

TEST(LessonsTest, LessonNIsTheFirstNTokens) {
  const auto order = LessonOrder(LessonKind::kKoch, testing::ShippedCodeTable());
  std::vector<std::string> tokens;
  std::string error;
  ASSERT_TRUE(LessonTokens(order, 2, &tokens, &error)) << error;
  EXPECT_EQ(tokens, (std::vector<std::string>{"K", "M"}));
  ASSERT_TRUE(LessonTokens(order, 44, &tokens, &error)) << error;
  EXPECT_EQ(tokens.back(), "[KN]");
  for (int n : {1, 0, -3, 45}) {
    EXPECT_FALSE(LessonTokens(order, n, &tokens, &error)) << n;
    EXPECT_EQ(error, "there are lessons 2 to 44, not " + std::to_string(n));
  }
  // An order of one token fails on its size before n is looked at, so lesson 2 gets this message
  // and not the one about the range.
  EXPECT_FALSE(LessonTokens({"K"}, 2, &tokens, &error));
  EXPECT_NE(error.find("fewer than two"), std::string::npos) << error;
}

}  // namespace
}  // namespace vellicord
