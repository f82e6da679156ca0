/*
 * Checks the chart geometry on small areas with round numbers: which tokens get a bar and in what
 * order, where the bars stand, and how sessions spread from edge to edge. The order ChartOrder
 * returns is fed to LayoutAccuracyBars, as a caller would do.
 */
#include "practice/practice_charts.h"

#include <gtest/gtest.h>

namespace vellicord {
namespace {

TEST(PracticeChartsTest, BarsStandOnTheBottomInEqualSlots) {
  const CharTallies tallies = {
      {"K", {10, 10, {}}}, {"M", {4, 1, {{"T", 3}}}}, {"U", {2, 0, {}}}, {"R", {0, 0, {}}}};
  const ChartRect area{10, 20, 300, 100};
  // R was never sent: no bar; Q has no tally: no bar.
  const auto order = ChartOrder(tallies, {"M", "Q", "R", "K"});
  EXPECT_EQ(order, (std::vector<std::string>{"M", "K", "U"}));

  const auto bars = LayoutAccuracyBars(tallies, order, area, 1000);
  ASSERT_EQ(bars.size(), 3u);
  // Slots of 100: bars 70 wide, centred at 60, 160, 260.
  EXPECT_EQ(bars[0].token, "M");
  EXPECT_DOUBLE_EQ(bars[0].accuracy, 25);
  // 25 % of 100 leaves the top at 20 + 75 = 95, and the bar reaches down to the bottom at 120.
  EXPECT_EQ(bars[0].rect, (ChartRect{25, 95, 70, 25}));
  EXPECT_EQ(bars[1].rect, (ChartRect{125, 20, 70, 100}));
  // A character sent but never right keeps its slot, with a bar of no height on the bottom edge.
  EXPECT_EQ(bars[2].rect, (ChartRect{225, 120, 70, 0}));
  EXPECT_EQ(bars[2].sent, 2);

  // A narrow cap keeps the bars thin, still centred.
  const auto thin = LayoutAccuracyBars(tallies, order, area, 20);
  EXPECT_EQ(thin[1].rect, (ChartRect{150, 20, 20, 100}));
  EXPECT_TRUE(LayoutAccuracyBars({}, order, area, 20).empty());
}

TEST(PracticeChartsTest, SessionsSpreadAcrossAtTheirAccuracy) {
  const ChartRect area{0, 0, 200, 40};
  std::vector<SessionRecord> sessions = {{"", "", 100, 5, 0}};
  EXPECT_EQ(LayoutSessionPlot(sessions, area), (std::vector<PlotPoint>{{100, 0}}));
  sessions.push_back({"", "", 75, 4, 1});
  sessions.push_back({"", "", 0, 10, 12});
  EXPECT_EQ(LayoutSessionPlot(sessions, area),
            (std::vector<PlotPoint>{{0, 0}, {100, 10}, {200, 40}}));
  EXPECT_TRUE(LayoutSessionPlot({}, area).empty());
  // 1 - 0.9 is not exact in binary, hence the tolerance.
  EXPECT_NEAR(PercentY(90, area), 4, 1e-9);
  EXPECT_DOUBLE_EQ(PercentY(150, area), 0);  // kept inside
}

}  // namespace
}  // namespace vellicord
