#include "model/spoken_answers.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vellicord {
namespace {

// The elements of text with each answer where it falls: "." dot, "-" dash,
// " " character space, " / " word space (mark spaces left out), <said> an
// answer.
std::string Answered(const CodeTable& table, std::string_view text, SpeakUnit unit) {
  Keyer keyer(table, BlankCode::kExactlyBlank);
  AnswerCutter cutter(unit);
  std::string out;
  const auto said = [&](const std::optional<std::string>& s) {
    if (s) out += "<" + *s + ">";
  };
  // One character per call, as the window hands the text over.
  ForEachChar(text, [&](std::string_view c) {
    keyer.Feed(c, [&](Element e, const TextToken& token) {
      said(cutter.Before(e, token));
      static constexpr const char* kShown[] = {".", "-", "", " ", " / "};
      out += kShown[static_cast<int>(e)];
      return true;
    });
  });
  said(cutter.Finish());
  return out;
}

TEST(SpokenAnswersTest, EachUnitIsSaidAfterItsCodeAndBeforeTheGapThatFollows) {
  const CodeTable table = testing::ShippedCodeTable();
  const struct {
    const char* text;
    SpeakUnit unit;
    const char* answered;
  } cases[] = {
      {"KM 5", SpeakUnit::kChar, "-.-<K> --<M> / .....<5>"},
      {"km 5", SpeakUnit::kGroup, "-.- --<K M> / .....<5>"},
      {"paris", SpeakUnit::kWord, ".--. .- .-. .. ...<paris>"},
      // A procedural sign is one character, said letter by letter; a sign
      // by its name.
      {"[AR]?", SpeakUnit::kChar, ".-.-.<A R> ..--..<question mark>"},
      {"K/5", SpeakUnit::kWord, "-.- -..-. .....<K slash 5>"},
      // A line break parts groups as a blank does.
      {"K\r\nM", SpeakUnit::kGroup, "-.-<K> / --<M>"},
      // A character the table lacks keys nothing and is said by nobody.
      {"K#M", SpeakUnit::kChar, "-.-<K> --<M>"},
      // Blanks before, after and in a row: no empty answer.
      {" K  ", SpeakUnit::kGroup, " / -.-<K> /  / "},
      // Kana run together as one word of their own language.
      {"ｱｲ", SpeakUnit::kWord, "--.-- .-<ｱｲ>"},
      {"ｱｲ", SpeakUnit::kGroup, "--.-- .-<ｱ ｲ>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Answered(table, c.text, c.unit), c.answered) << c.text;
  }
}

TEST(SpokenAnswersTest, UnitNamesReadBackAndRefuseOthers) {
  for (const SpeakUnitName& n : kSpeakUnitNames) {
    EXPECT_EQ(SpeakUnitFromName(n.stored), n.unit);
    EXPECT_STREQ(SpeakUnitStored(n.unit), n.stored);
  }
  EXPECT_EQ(SpeakUnitFromName("Char"), std::nullopt);
  EXPECT_EQ(SpeakUnitFromName(""), std::nullopt);
}

}  // namespace
}  // namespace vellicord
