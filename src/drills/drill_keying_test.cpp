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

// Each sounding of a drill has a band of its own: the conditions set with a
// seed drawn from the drill's and the sounding's number, so two soundings
// differ and the same drill seed gives the same bands again; asked for the
// same band, every sounding has the conditions' own seed.
TEST(DrillKeyingTest, EachSoundingHasABandOfItsOwnUnlessTheSameIsAskedFor) {
  BandConditions set;
  set.snr_db = 3;
  set.qrm_stations = 2;
  set.seed = 99;
  const BandConditions first = DrillBand(set, false, 7, 0);
  const BandConditions second = DrillBand(set, false, 7, 1);
  EXPECT_NE(first.seed, second.seed);
  EXPECT_EQ(DrillBand(set, false, 7, 1), second);
  EXPECT_NE(DrillBand(set, false, 8, 0).seed, first.seed) << "another drill, other bands";
  BandConditions unseeded = first;
  unseeded.seed = set.seed;
  EXPECT_EQ(unseeded, set) << "only the seed is the sounding's own";
  for (const std::uint64_t n : {0u, 1u, 40u}) EXPECT_EQ(DrillBand(set, true, 7, n), set);
}

}  // namespace
}  // namespace vellicord
