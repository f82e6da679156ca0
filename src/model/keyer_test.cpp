#include "model/keyer.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vellicord {
namespace {

// Elements as letters: "." dot, "-" dash, "m" mark space, "c" character
// space, "w" word space; each keyed token as "TOKEN@first+count".
struct Keyed {
  std::string elements;
  std::vector<std::string> tokens;
};

Keyed Key(Keyer& keyer, std::string_view text, bool per_char) {
  Keyed out;
  auto on_element = [&](Element e, const TextToken& t) {
    static constexpr char kLetters[] = {'.', '-', 'm', 'c', 'w'};
    out.elements += kLetters[static_cast<int>(e)];
    const std::string name = t.token + "@" + std::to_string(t.first_char) + "+" +
                             std::to_string(t.end_char - t.first_char);
    if (out.tokens.empty() || out.tokens.back() != name) out.tokens.push_back(name);
    return true;
  };
  if (per_char) {
    ForEachChar(text, [&](std::string_view c) { keyer.Feed(c, on_element); });
  } else {
    keyer.Feed(text, on_element);
  }
  return out;
}

TEST(KeyerTest, TextsGiveTheirElementsAndSpans) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  const struct {
    const char* text;
    const char* elements;
    std::vector<std::string> tokens;
  } cases[] = {
      {"ET", ".c-", {"E@0+1", "T@1+1"}},
      {"e t", ".w-", {"E@0+1", " @1+1", "T@2+1"}},
      {" E", "w.", {" @0+1", "E@1+1"}},  // a blank keys its word space even first
      {"E  T", ".ww-", {"E@0+1", " @1+1", " @2+1", "T@3+1"}},
      // A line break after a character keys a word space, as a blank would;
      // CR, LF and CR LF alike, the CR of CR LF carrying it.
      {"E\r\nT", ".w-", {"E@0+1", "\r@1+1", "T@3+1"}},
      {"E\rT", ".w-", {"E@0+1", "\r@1+1", "T@2+1"}},
      {"E\nT", ".w-", {"E@0+1", "\n@1+1", "T@2+1"}},
      // Several line breaks, or blanks beside them, give one word space...
      {"E\r\n\r\nT", ".w-", {"E@0+1", "\r@1+1", "T@5+1"}},
      {"E \r\nT", ".w-", {"E@0+1", " @1+1", "T@4+1"}},
      {"E\r\n T", ".w-", {"E@0+1", "\r@1+1", "T@4+1"}},
      // ...and each further blank its own, as without the line break.
      {"E\r\n  T", ".ww-", {"E@0+1", "\r@1+1", " @4+1", "T@5+1"}},
      {"E \r\n T", ".ww-", {"E@0+1", " @1+1", " @4+1", "T@5+1"}},
      // Nothing keyed before: a line break keys nothing, at the start or after a blank.
      {"\r\nE\r\n", ".w", {"E@2+1", "\r@3+1"}},
      {"~\nE", ".", {"E@2+1"}},
      // A prosign is one token, lower case looked up in upper case.
      {"E[ar]", ".c.m-m.m-m.", {"E@0+1", "[AR]@1+4"}},
      // A second "[" starts the group again; the first one's span is dropped.
      {"[[AR]", ".m-m.m-m.", {"[AR]@1+4"}},
      // Unknown group and character key nothing, nor their letters; no gap either.
      {"E[ZZ]~E", ".c.", {"E@0+1", "E@6+1"}},
      // A group never closed keys nothing.
      {"E[SK", ".", {"E@0+1"}},
      // A stray "]" is an ordinary character (no code here).
      {"]E", ".", {"E@1+1"}},
      // Kana are one character each, a voiced mark a token of its own.
      {"ｲﾞ", ".m-c.m.", {"ｲ@0+1", "ﾞ@1+1"}},
  };
  for (const auto& c : cases) {
    for (bool per_char : {false, true}) {
      Keyer keyer(table, BlankCode::kExactlyBlank);
      const Keyed got = Key(keyer, c.text, per_char);
      EXPECT_EQ(got.elements, c.elements) << c.text << (per_char ? " (per character)" : "");
      EXPECT_EQ(got.tokens, c.tokens) << c.text;
    }
  }
}

TEST(KeyerTest, OddCodesAndTheBlankRule) {
  CodeTable t;
  t.AddEntry(Category::Letter, {"E", "."});
  t.AddEntry(Category::Letter, {"X", "x"});    // no "." or "-"
  t.AddEntry(Category::Letter, {"B", " .-"});  // an edited code with a leading blank
  t.AddEntry(Category::Special, {"[A R]", "."});
  const struct {
    const char* text;
    const char* rendered;  // exactly " " is a word space
    const char* sent;      // a leading blank is
  } cases[] = {
      {"EXE", ".c.", ".c."},  // a code without marks: its gap only, once
      {"[a r]", ".", "."},    // a blank inside a group is no word space
      {"EBE", ".c.m-c.", ".w."},
      // After a code without marks a line break still parts the words.
      {"EX\nE", ".cw.", ".cw."},
      {"X\nE", ".", "."},
  };
  for (const auto& c : cases) {
    Keyer render(t, BlankCode::kExactlyBlank), send(t, BlankCode::kLeadingBlank);
    EXPECT_EQ(Key(render, c.text, false).elements, c.rendered) << c.text;
    EXPECT_EQ(Key(send, c.text, true).elements, c.sent) << c.text;
  }
}

TEST(KeyerTest, StopsAtAFailedElementAndResetsForANewText) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  Keyer keyer(table, BlankCode::kExactlyBlank);
  int budget = 1;  // the character space before T fails
  EXPECT_FALSE(keyer.Feed("ET", [&](Element, const TextToken&) { return budget-- > 0; }));
  EXPECT_TRUE(keyer.MarkBefore());  // still the dot of E
  keyer.Feed("[A", [](Element, const TextToken&) { return true; });
  keyer.Reset();
  EXPECT_FALSE(keyer.MarkBefore());
  // The open group did not survive: R and E are keyed as themselves.
  EXPECT_EQ(Key(keyer, "R]E", false).elements, ".m-m.c.");
  EXPECT_EQ(keyer.CharsTaken(), 3);
}

TEST(KeyerTest, SplitTokensKeepsEveryCompleteToken) {
  std::vector<std::string> got;
  for (const TextToken& t : SplitTokens("a[sk] ~[bt")) got.push_back(t.token);
  EXPECT_EQ(got, (std::vector<std::string>{"A", "[SK]", " ", "~"}));
}

}  // namespace
}  // namespace vellicord
