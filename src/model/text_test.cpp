#include "model/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellicord {
namespace {

std::vector<std::string> Chars(std::string_view text) {
  std::vector<std::string> out;
  ForEachChar(text, [&](std::string_view c) { out.emplace_back(c); });
  return out;
}

TEST(TextTest, SplitsIntoCodePointsAndKeepsStrayBytesApart) {
  // ASCII, half-width kana (3 bytes), a 2-byte letter, a 4-byte emoji, then
  // a stray continuation byte and a truncated sequence at the end.
  const std::string text = "A\xEF\xBD\xB2\xC3\xA9\xF0\x9F\x93\xBB\x80\xE3\x81";
  EXPECT_EQ(Chars(text), (std::vector<std::string>{"A", "\xEF\xBD\xB2", "\xC3\xA9",
                                                   "\xF0\x9F\x93\xBB", "\x80", "\xE3", "\x81"}));
  EXPECT_EQ(CountChars("ｲﾛﾊ [AR]\r\n"), 10u);
  EXPECT_FALSE(IsValidUtf8(text));
  EXPECT_TRUE(IsValidUtf8("ｲﾛﾊ é"));
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // a UTF-16 surrogate
}

TEST(TextTest, UpperTokenFoldsOnlyAsciiLetters) {
  EXPECT_EQ(UpperToken("[ar]"), "[AR]");
  EXPECT_EQ(UpperToken("é"), "é");
  EXPECT_EQ(UpperToken("ｲ"), "ｲ");
}

TEST(TextTest, DecodesBomUtf8AndShiftJis) {
  EXPECT_EQ(DecodeTextBytes("\xEF\xBB\xBF~1"), "~1");
  EXPECT_EQ(DecodeTextBytes("ｲﾛﾊ"), "ｲﾛﾊ");
  // CP932: half-width ｲ is the single byte B2; full-width あ is 82 A0.
  EXPECT_EQ(DecodeTextBytes("\xB2\r\n\x82\xA0"), "ｲ\r\nあ");
  // A byte CP932 cannot decode either is kept, and decoding goes on.
  EXPECT_EQ(DecodeTextBytes("\xB2\x80\xB2"), "ｲ\x80ｲ");
}

TEST(TextTest, NormalizesLineBreaksToCrLf) {
  EXPECT_EQ(NormalizeLineBreaks("a\nb\r\nc\rd\n\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
}

}  // namespace
}  // namespace vellicord
