/*
 * Draws 2000 callers from one fixed seed, checks each against the limits DrawCaller should keep,
 * then checks the whole set for its spread and its shares.
 */
#include "runner/callers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "test_util.h"

namespace vellicord {
namespace {

TEST(CallersTest, CallersAreDrawnWithinTheirRanges) {
  const CodeTable table = testing::ShippedCodeTable();
  const Contest& wpx = *FindContest("wpx");
  CallerRange range;
  range.wpm = 30;
  range.snr_db = 10;
  range.bandwidth_hz = 500;
  Rng rng(6, 0);
  double lowest = 100, highest = -100;
  int flutter = 0, lids = 0;
  std::set<FistKind> fists;
  constexpr int kDraws = 2000;
  for (int i = 0; i < kDraws; ++i) {
    const Caller c = DrawCaller(range, wpx, 1 + i, table, rng);
    ASSERT_FALSE(c.station.call.empty());
    EXPECT_TRUE(TableKeys(table, c.station.call));
    // 30 WPM times 0.85 to 1.15 is 25.5 to 34.5 before rounding.
    EXPECT_GE(c.wpm, 25);
    EXPECT_LE(c.wpm, 35);
    // The pitch share of 0.4 of 500 Hz is 200 Hz either side.
    EXPECT_LE(std::abs(c.pitch_offset_hz), 200);
    EXPECT_LE(std::abs(c.snr_db - 10), kCallerSnrSpreadDb / 2);
    lowest = std::min(lowest, c.snr_db);
    highest = std::max(highest, c.snr_db);
    EXPECT_GE(c.fading.qsb_hz, kMinQsbHz);
    EXPECT_LE(c.fading.qsb_hz, kMaxQsbHz);
    if (c.fading.flutter_hz != 0) {
      ++flutter;
      EXPECT_GE(c.fading.flutter_hz, kMinFlutterHz);
      EXPECT_LE(c.fading.flutter_hz, kMaxFlutterHz);
    }
    fists.insert(c.fist.kind);
    EXPECT_LE(c.fist.spread_percent, kMaxFistSpreadPercent);
    EXPECT_GE(c.skill, 0.5);
    EXPECT_LE(c.skill, 1);
    EXPECT_GE(c.patience, 2);
    EXPECT_GE(c.reaction_ms, 200);
    EXPECT_LE(c.reaction_ms, 1000);
    lids += c.lid;
    // This contest's exchange is a report and a serial.
    EXPECT_EQ(c.exchange.size(), 2u);
  }
  EXPECT_GT(highest - lowest, 0.9 * kCallerSnrSpreadDb) << "spread over the range";
  // About 200 of the 2000, give or take 60; for the lids below, about 160 with the same margin.
  EXPECT_NEAR(flutter, kFlutterShare * kDraws, 0.03 * kDraws);
  EXPECT_NEAR(lids, kLidShare * kDraws, 0.03 * kDraws);
  // The rarest kind, the bug, has a share of 5 %, so 2000 draws should show all four.
  EXPECT_EQ(fists.size(), 4u);
}

}  // namespace
}  // namespace vellicord
