#include "practice/practice_session.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "model/keyer.h"
#include "test_util.h"

namespace vellicord {
namespace {

TEST(PracticeSessionTest, EachChoiceMakesItsTextOrSaysWhyNot) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  const std::vector<std::string> words = {"QTH", "TNX"};
  const struct {
    PracticeChoice choice;
    std::string described;
    std::string only;   // every token of the text is one of these ("" = any)
    std::string error;  // "" = works
  } cases[] = {
      {{PracticeMode::kKoch, 3, {}, 4, 5}, "Koch 3", "KMU ", ""},
      {{PracticeMode::kWabun, 2, {}, 4, 5}, "Wabun 2", "ｲﾉ ", ""},
      {{PracticeMode::kChosen, 2, {"[AR]", "5"}, 4, 5}, "Chosen [AR]5", "[AR]5 ", ""},
      {{PracticeMode::kWords, 2, {}, 4, 5}, "Words", "QTHNX ", ""},
      {{PracticeMode::kCallsigns, 2, {}, 4, 5}, "Callsigns", "", ""},
      {{PracticeMode::kQso, 2, {}, 4, 5}, "QSO", "", ""},
      {{PracticeMode::kKoch, 45, {}, 4, 5}, "Koch 45", "", "there are lessons 2 to 44, not 45"},
      {{PracticeMode::kChosen, 2, {}, 4, 5}, "Chosen ", "", "no character is ticked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.described);
    EXPECT_EQ(DescribeChoice(c.choice), c.described);
    std::string text, error;
    const bool ok = MakePracticeText(c.choice, table, {}, words, 3, &text, &error);
    EXPECT_EQ(ok, c.error.empty()) << error;
    EXPECT_EQ(error, c.error);
    if (!ok) continue;
    EXPECT_FALSE(text.empty());
    const auto allowed = SplitTokens(c.only);
    for (const TextToken& t : SplitTokens(text)) {
      if (c.only.empty()) break;
      EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                              [&](const TextToken& a) { return a.token == t.token; }))
          << t.token;
    }
  }
  std::string text, error;
  EXPECT_FALSE(MakePracticeText({PracticeMode::kWords, 2, {}, 4, 5}, table, {}, {}, 3, &text,
                                &error));
  EXPECT_EQ(error, "the word list holds no word");
}

TEST(PracticeSessionTest, MinutesKeepTheGroupsThatSoundInTime) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  KeyingParameters p;  // 12 WPM: PARIS with its word space lasts 5 s
  ASSERT_TRUE(p.ComputeLengths());
  const KeyingCopy keying = KeyingCopy::From(p);
  std::string paris;
  for (int i = 0; i < 20; ++i) paris += i ? " PARIS" : "PARIS";
  auto groups = [](const std::string& text) {
    return text.empty() ? 0 : static_cast<int>(std::count(text.begin(), text.end(), ' ')) + 1;
  };
  // The 12th PARIS ends at 59.3 s, the 13th at 64.3 s.
  EXPECT_EQ(groups(KeepMinutes(paris, table, keying, 1)), 12);
  EXPECT_EQ(groups(KeepMinutes(paris, table, keying, 0.5)), 6);
  EXPECT_EQ(KeepMinutes(paris, table, keying, 0.01), "PARIS");  // at least one group
  EXPECT_EQ(KeepMinutes(paris, table, keying, 10), paris);      // all there is
  // Slower spaces (an effective speed) keep fewer groups.
  p.EffectiveSpeed = 6;
  EXPECT_EQ(groups(KeepMinutes(paris, table, KeyingCopy::From(p), 1)), 6);

  // Enough groups are drawn for the fastest speed.
  PracticeChoice choice{PracticeMode::kChosen, 2, {"E"}, GroupsForMinutes(1), 1};
  std::string text, error;
  ASSERT_TRUE(MakePracticeText(choice, table, {}, {}, 1, &text, &error));
  p = KeyingParameters();
  p.Speed = kMaxSpeedWpm;
  ASSERT_TRUE(p.ComputeLengths());
  const std::string kept = KeepMinutes(text, table, KeyingCopy::From(p), 1);
  EXPECT_LT(kept.size(), text.size());
}

}  // namespace
}  // namespace vellicord
