#include "drills/drill_keying.h"

#include <gtest/gtest.h>

namespace vellicord {
namespace {

// A drill sounds at the speed it shows: every length follows the drill's
// speed, not the keying speed set, and an effective speed set for texts
// does not stretch a call's spaces. Speeds outside the range are brought in.
TEST(DrillKeyingTest, LengthsFollowTheDrillsSpeedPlainly) {
  KeyingParameters values;  // 12 WPM: a 100 ms dot
  values.EffectiveSpeed = 8;
  values.RiseTime = 3;
  const struct {
    int wpm;
    double dot_ms;
  } cases[] = {{20, 60}, {21, 60.0 * 20 / 21}, {40, 30}, {5, 240}, {60, 30}, {1, 240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wpm);
    const KeyingCopy k = DrillKeying(values, c.wpm);
    EXPECT_DOUBLE_EQ(k.DotLen, c.dot_ms);
    EXPECT_DOUBLE_EQ(k.DushLen, 3 * c.dot_ms);
    EXPECT_DOUBLE_EQ(k.MarkSpaceLen, c.dot_ms);
    EXPECT_DOUBLE_EQ(k.CharSpaceLen, 3 * c.dot_ms);
    EXPECT_DOUBLE_EQ(k.WordSpaceLen, 7 * c.dot_ms);
    EXPECT_EQ(k.Tone, values.Tone);
    EXPECT_EQ(k.RiseTime, 3);
  }
  // The values set are left as they were.
  EXPECT_DOUBLE_EQ(values.DotLen, 100);
}

}  // namespace
}  // namespace vellicord
