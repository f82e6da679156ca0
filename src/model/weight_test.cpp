/*
 * Checks that bar positions, held values and derived lengths agree after loading, moving,
 * cancelling and resetting. Each test builds its own model, changes it through Params or
 * SetPosition and reads the results back. The tests that compare lengths before and after a move
 * call LoadTrackBars first to compute them.
 */
#include "model/weight.h"

#include <gtest/gtest.h>

namespace vellicord {
namespace {

TEST(WeightTest, LoadTrackBarsSnapsValuesToTheBars) {
  WeightModel w;
  w.Params().DushRatio = 2.9;
  w.Params().CharSpaceRatio = 3.06;
  w.Params().MarkSpaceRatio = 7;   // out of range
  w.Params().WordSpaceRatio = 7;   // already on its bar's initial position
  w.Params().FallTime = 4.04;
  w.LoadTrackBars();
  EXPECT_EQ(w.Position(TrackBar::Speed), 12);
  EXPECT_EQ(w.Position(TrackBar::Dush), 29);
  EXPECT_DOUBLE_EQ(w.Params().DushRatio, 2.9);
  // 3.06 × 10 = 30.6 rounds to 31, which puts the value at 3.1.
  EXPECT_EQ(w.Position(TrackBar::CharSpace), 31);
  EXPECT_DOUBLE_EQ(w.Params().CharSpaceRatio, 3.1);
  EXPECT_EQ(w.Position(TrackBar::MarkSpace), 20);
  EXPECT_DOUBLE_EQ(w.Params().MarkSpaceRatio, 2.0);
  EXPECT_EQ(w.Params().WordSpaceRatio, 7);
  // A bar already at the requested position leaves the value to the last digit.
  EXPECT_EQ(w.Position(TrackBar::Fall), 40);
  EXPECT_EQ(w.Params().FallTime, 4.04);
  EXPECT_TRUE(w.ParamsChanged());
  // PARIS holds 10 dots, 4 dashes, 9 mark spaces, 4 character spaces and one word space: 59 units
  // here, so a dot lasts 5000 / 59, about 84.7 ms.
  const double units = 10 + 4 * 2.9 + 9 * 2.0 + 4 * 3.1 + 7;
  EXPECT_NEAR(w.Params().DotLen, 60000.0 / 12 / units, 1e-9);
}

TEST(WeightTest, RampBarsDoNotTouchTheLengths) {
  WeightModel w;
  w.LoadTrackBars();
  const double dot = w.Params().DotLen;
  w.SetPosition(TrackBar::Rise, 0);
  w.SetPosition(TrackBar::Fall, 100);
  EXPECT_EQ(w.Params().RiseTime, 0.0);
  EXPECT_EQ(w.Params().FallTime, 10.0);
  // Exact equality holds because ramp moves skip the recomputation.
  EXPECT_EQ(w.Params().DotLen, dot);
  w.SetPosition(TrackBar::Speed, 99);  // clamped to 40
  EXPECT_EQ(w.Params().Speed, 40);
  // 60000 / 40 = 1500 ms per word, over 50 units.
  EXPECT_DOUBLE_EQ(w.Params().DotLen, 30);
}

TEST(WeightTest, CancelRestoresAndDefaultsReset) {
  WeightModel w;
  w.LoadTrackBars();
  w.Show();
  w.SetPosition(TrackBar::Speed, 20);
  w.SetPosition(TrackBar::Dush, 45);
  w.SetPosition(TrackBar::Rise, 55);
  w.Cancel();
  EXPECT_FALSE(w.ParamsChanged());
  EXPECT_EQ(w.Params().Speed, 12);
  EXPECT_EQ(w.Params().DushRatio, 3.0);
  EXPECT_EQ(w.Params().RiseTime, 2.0);
  EXPECT_EQ(w.Position(TrackBar::Dush), 30);
  // Cancel recomputes the lengths too: 5000 ms over 50 units.
  EXPECT_DOUBLE_EQ(w.Params().DotLen, 100);

  w.SetPosition(TrackBar::WordSpace, 110);
  w.SetDefaults();
  EXPECT_TRUE(w.ParamsChanged());
  EXPECT_EQ(w.Params().WordSpaceRatio, 7.0);
  EXPECT_EQ(w.Params().WordSpaceLen, 700);
  EXPECT_EQ(w.Position(TrackBar::WordSpace), 70);
}

}  // namespace
}  // namespace vellicord
