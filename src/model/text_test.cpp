#include "model/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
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

TEST(TextTest, DecodesOnlyWhatIsWhollyShiftJis) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF~1", "~1"},
      {"ｲﾛﾊ", "ｲﾛﾊ"},
      // CP932: half-width ｲ is the single byte B2; full-width あ is 82 A0.
      {"\xB2\r\n\x82\xA0", "ｲ\r\nあ"},
      // Not CP932 either (80 is no CP932 character): the bytes stay.
      {"\xB2\x80\xB2", "\xB2\x80\xB2"},
      // UTF-8 kana with one Latin-1 byte: the kana stay UTF-8.
      {"ｲ\r\ncaf\xE9\r\n", "ｲ\r\ncaf\xE9\r\n"},
      // A NUL ends the text before anything is decided.
      {std::string("ｲ\r\n\0\xFF\xB2", 8), "ｲ\r\n"},
      {std::string("\xB2\0ｲ", 5), "ｲ"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeTextBytes(c.bytes), c.text) << c.bytes;
}

// What DecodeTextBytes could not read is counted, one per byte kept.
TEST(TextTest, CountsTheCharactersNeitherUtf8NorShiftJisCouldRead) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"plain ASCII\r\n", 0},
      {"ｲﾛﾊ and é", 0},
      {"\xB2\r\n\x82\xA0", 0},               // Shift-JIS, decoded
      {"caf\xE9 na\xEFve", 2},                 // Latin-1
      {"ｲ\r\ncaf\xE9\r\n", 1},                // UTF-8 with one Latin-1 byte
      {"\xB2\x80\xB2", 3},                     // neither
      {"\xED\xA0\x80", 3},                      // a UTF-16 surrogate
  };
  for (const auto& [bytes, unreadable] : cases) {
    EXPECT_EQ(CountUnreadableChars(DecodeTextBytes(bytes)), unreadable) << bytes;
  }
}

TEST(TextTest, NormalizesLineBreaksToCrLf) {
  EXPECT_EQ(NormalizeLineBreaks("a\nb\r\nc\rd\n\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
  EXPECT_EQ(NormalizeLineBreaks("\r\r\n\n\r"), "\r\n\r\n\r\n\r\n");
  EXPECT_EQ(NormalizeLineBreaks("\nx\r"), "\r\nx\r\n");
  EXPECT_EQ(NormalizeLineBreaks("x\r\ny"), "x\r\ny");
}

}  // namespace
}  // namespace vellicord
