#include "model/keying.h"

#include <gtest/gtest.h>

namespace vellicord {
namespace {

TEST(KeyingTest, ComputesLengthsFromSpeedAndRatios) {
  struct Case {
    double speed, dush, mark, chr, word;
    double units, dot;
  };
  // With a dash of 4 dots the word has 10 + 16 + 9 + 12 + 7 = 54 dots, so at 12 WPM a dot is 5000
  // / 54 = 92.59 ms.
  const Case cases[] = {
      {12, 3, 1, 3, 7, 50, 100},
      {20, 3, 1, 3, 7, 50, 60},
      {5, 3, 1, 3, 7, 50, 240},
      {40, 3, 1, 3, 7, 50, 30},
      {12, 4, 1, 3, 7, 54, 92.5925925925926},
      {40, 5, 2, 5, 11, 79, 18.9873417721519},
      {5, 1, 0, 1, 3, 21, 571.428571428571},
  };
  for (const Case& c : cases) {
    KeyingParameters p;
    p.Speed = c.speed;
    p.DushRatio = c.dush;
    p.MarkSpaceRatio = c.mark;
    p.CharSpaceRatio = c.chr;
    p.WordSpaceRatio = c.word;
    ASSERT_TRUE(p.ComputeLengths());
    EXPECT_DOUBLE_EQ(p.ParisUnits(), c.units);
    EXPECT_NEAR(p.DotLen, c.dot, 1e-9) << c.speed << " WPM";
    EXPECT_DOUBLE_EQ(p.DushLen, c.dush * p.DotLen);
    EXPECT_DOUBLE_EQ(p.MarkSpaceLen, c.mark * p.DotLen);
    EXPECT_DOUBLE_EQ(p.CharSpaceLen, c.chr * p.DotLen);
    EXPECT_DOUBLE_EQ(p.WordSpaceLen, c.word * p.DotLen);
    // One PARIS word with its gap lasts 60000 / speed ms whatever the ratios.
    EXPECT_NEAR(10 * p.DotLen + 4 * p.DushLen + 9 * p.MarkSpaceLen + 4 * p.CharSpaceLen +
                    p.WordSpaceLen,
                60000 / c.speed, 1e-9);
  }
}

TEST(KeyingTest, ValuesWithoutAValidLengthLeaveTheLengthsAlone) {
  for (double speed : {0.0, -12.0}) {
    KeyingParameters p;
    p.Speed = speed;
    EXPECT_FALSE(p.ComputeLengths());
    // The constructor's defaults remain: 12 WPM and 50 dots give 5000 / 50 = 100 ms.
    EXPECT_EQ(p.DotLen, 100);
    EXPECT_EQ(p.WordSpaceLen, 700);
  }
  KeyingParameters p;
  p.DushRatio = -10;  // a word of 0 dots... or fewer
  p.MarkSpaceRatio = 0;
  p.CharSpaceRatio = 0;
  p.WordSpaceRatio = 0;
  EXPECT_FALSE(p.ComputeLengths());
  EXPECT_EQ(p.DotLen, 100);
}

TEST(KeyingTest, EffectiveSpeedStretchesOnlyTheCharacterAndWordSpaces) {
  struct Case {
    double speed, effective, chr, word;
    double stretch;  // 1: plain
  };
  // In the last row the word has 62 dots, 31 of them in spaces; halving the speed adds 62 dots, so
  // the spaces grow by 1 + 62 / 31 = 3.
  const Case cases[] = {
      {20, 10, 3, 7, 1 + 50.0 / 19},  // the extra time all in the 19 dots of spaces
      {20, 20, 3, 7, 1},              // equal: plain
      {20, 0, 3, 7, 1},               // none
      {20, 25, 3, 7, 1},              // above the speed: plain
      {18, 5, 3, 7, 1 + 50.0 * (18.0 / 5 - 1) / 19},
      {20, 10, 0, 0, 1},  // no spaces to stretch
      {12, 6, 5, 11, 1 + 62.0 / 31},
  };
  for (const Case& c : cases) {
    KeyingParameters p;
    p.Speed = c.speed;
    p.EffectiveSpeed = c.effective;
    p.CharSpaceRatio = c.chr;
    p.WordSpaceRatio = c.word;
    ASSERT_TRUE(p.ComputeLengths());
    EXPECT_NEAR(p.SpaceStretch(), c.stretch, 1e-12) << c.speed << "/" << c.effective;
    const KeyingCopy k = KeyingCopy::From(p);
    // Marks and mark spaces keep the character speed; the word takes longer.
    EXPECT_EQ(k.DotLen, p.DotLen);
    EXPECT_EQ(k.DushLen, p.DushLen);
    EXPECT_EQ(k.MarkSpaceLen, p.MarkSpaceLen);
    // Cross-multiplied rather than divided, so the row with zero spaces needs no special case.
    EXPECT_NEAR(k.CharSpaceLen * c.word, k.WordSpaceLen * c.chr, 1e-9);  // still 3 : 7
    const double paris =
        10 * k.DotLen + 4 * k.DushLen + 9 * k.MarkSpaceLen + 4 * k.CharSpaceLen + k.WordSpaceLen;
    // Where nothing can be stretched, the word keeps the duration of the plain speed, even with an
    // effective speed set below it.
    const bool stretched = c.stretch != 1;
    EXPECT_NEAR(paris, 60000 / (stretched ? c.effective : c.speed), 1e-9);
  }
}

}  // namespace
}  // namespace vellicord

namespace vellicord {
namespace {

// The plain keying of a speed keys PARIS with its word space in 60000 / wpm ms.
TEST(KeyingCopyTest, PlainKeyingKeysParisAtItsSpeed) {
  for (const double wpm : {5.0, 12.0, 20.0, 45.0}) {
    const KeyingCopy k = KeyingCopy::Plain(wpm, 650);
    // PARIS: 10 dots, 4 dashes, 9 mark spaces, 4 character spaces, 1 word space.
    const double paris = 10 * k.DotLen + 4 * k.DushLen + 9 * k.MarkSpaceLen + 4 * k.CharSpaceLen + k.WordSpaceLen;
    EXPECT_DOUBLE_EQ(paris, 60000 / wpm) << wpm;
    EXPECT_DOUBLE_EQ(k.Tone, 650);
  }
}

}  // namespace
}  // namespace vellicord
