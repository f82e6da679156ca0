#include "practice/practice_charts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "practice/lessons.h"
#include "test_util.h"

namespace vellicord {
namespace {

TEST(PracticeChartsTest, BarsStandOnTheBottomInEqualSlots) {
  const CharTallies tallies = {
      {"K", {10, 10, {}}}, {"M", {4, 1, {{"T", 3}}}}, {"U", {2, 0, {}}}, {"R", {0, 0, {}}}};
  const ChartRect area{10, 20, 300, 100};
  // R was never sent: no bar; Q has no tally: no bar.
  const auto order = ChartOrder(tallies, {"M", "Q", "R", "K"});
  EXPECT_EQ(order, (std::vector<std::string>{"M", "K", "U"}));

  const auto bars = LayoutAccuracyBars(tallies, order, area, 1000, 0);
  ASSERT_EQ(bars.size(), 3u);
  // Slots of 100: bars 70 wide, centred at 60, 160, 260.
  EXPECT_EQ(bars[0].token, "M");
  EXPECT_DOUBLE_EQ(bars[0].accuracy, 25);
  EXPECT_EQ(bars[0].rect, (ChartRect{25, 95, 70, 25}));
  EXPECT_EQ(bars[1].rect, (ChartRect{125, 20, 70, 100}));
  EXPECT_EQ(bars[2].rect, (ChartRect{225, 120, 70, 0}));
  EXPECT_EQ(bars[2].sent, 2);

  // A character never copied right stands as a stub, not as no bar.
  const auto stubbed = LayoutAccuracyBars(tallies, order, area, 1000, 3);
  EXPECT_EQ(stubbed[2].rect, (ChartRect{225, 117, 70, 3}));
  EXPECT_EQ(stubbed[0].rect, bars[0].rect);  // taller bars as they were

  // A narrow cap keeps the bars thin, still centred.
  const auto thin = LayoutAccuracyBars(tallies, order, area, 20, 0);
  EXPECT_EQ(thin[1].rect, (ChartRect{150, 20, 20, 100}));
  EXPECT_TRUE(LayoutAccuracyBars({}, order, area, 20, 0).empty());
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

TEST(PracticeChartsTest, LabelsTakeTheFewestRowsAndStayInside) {
  // Two fit one row; a wide middle label needs a second; the last is kept
  // inside the right edge.
  EXPECT_EQ(PlaceLabels({10, 30}, {8, 8}, 0, 40, 3, 2),
            (std::vector<LabelPlace>{{6, 0, true}, {26, 0, true}}));
  EXPECT_EQ(PlaceLabels({10, 20, 38}, {8, 30, 8}, 0, 40, 3, 2),
            (std::vector<LabelPlace>{{6, 0, true}, {5, 1, true}, {32, 0, true}}));
  // No room even in the rows allowed: the crowding ones are left out.
  const auto crowded = PlaceLabels({10, 12, 14}, {8, 8, 8}, 0, 40, 1, 2);
  EXPECT_EQ(crowded[0], (LabelPlace{6, 0, true}));
  EXPECT_FALSE(crowded[1].shown);
  EXPECT_EQ(LabelRows(crowded), 1);
}

// Every character of 45 (the Koch order and a kana) is labelled readably:
// inside the chart, none overlapping another in its row, at the chart's
// least width, at a wide one (one row), and for a font twice as large (a
// screen at 200 %, whose chart is no wider in pixels of that font).
TEST(PracticeChartsTest, FortyFiveCharactersAreAllLabelledReadably) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  std::vector<std::string> order = LessonOrder(LessonKind::kKoch, table);
  order.push_back("ｲ");
  ASSERT_EQ(order.size(), 45u);
  CharTallies tallies;
  for (std::size_t i = 0; i < order.size(); ++i) tallies[order[i]] = {10, static_cast<std::int64_t>(i % 11), {}};

  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ChartMetrics m;
    m.left = 40 * scale;
    m.top = 20 * scale;
    m.right = 4;
    m.line_height = 16 * scale;
    m.max_bar_width = 24 * scale;
    m.stub = 3;
    m.gap = 3 * scale;
    m.min_slot = 5 * scale;
    // A prosign as wide as its four characters, a letter or a kana as one.
    m.label_width = [scale](const std::string& token) {
      return 8.0 * scale * static_cast<double>(token[0] == '[' ? token.size() : 1);
    };
    const double least = MinimumChartWidth(tallies, order, m);
    for (double width : {least, 2000 * scale}) {
      SCOPED_TRACE(width);
      const AccuracyChartLayout layout = LayoutAccuracyChart(tallies, order, width, 200 * scale, m);
      ASSERT_EQ(layout.labels.size(), 45u);
      std::vector<double> row_end(kMaxLabelRows, -1e9);
      for (std::size_t i = 0; i < layout.labels.size(); ++i) {
        const LabelPlace& label = layout.labels[i];
        const double w = m.label_width(layout.bars[i].token);
        EXPECT_TRUE(label.shown) << layout.bars[i].token;
        EXPECT_GE(label.x, 0);
        EXPECT_LE(label.x + w, width);
        ASSERT_LT(label.row, kMaxLabelRows);
        EXPECT_GE(label.x, row_end[label.row] + m.gap) << layout.bars[i].token;
        row_end[label.row] = label.x + w;
      }
      // The plot leaves room for the rows the labels take.
      EXPECT_LE(layout.area.y + layout.area.h + layout.label_rows * m.line_height, 200 * scale);
    }
    EXPECT_EQ(LayoutAccuracyChart(tallies, order, 2000 * scale, 200 * scale, m).label_rows, 1);
    EXPECT_GT(LayoutAccuracyChart(tallies, order, least, 200 * scale, m).label_rows, 1);
    // Narrower than that, a label would crowd another: the chart scrolls.
    const auto narrow = LayoutAccuracyChart(tallies, order, least - 10 * scale, 200 * scale, m);
    EXPECT_TRUE(std::any_of(narrow.labels.begin(), narrow.labels.end(),
                            [](const LabelPlace& l) { return !l.shown; }));
  }
}

TEST(PracticeChartsTest, SessionsInRunsOfWhatTheyPractised) {
  auto at = [](const char* what) { return SessionRecord{"", what, 50, 1, 0}; };
  EXPECT_EQ(SessionSpans({at("Koch 3"), at("Koch 3"), at("Koch 4"), at("Words"), at("Koch 4")}),
            (std::vector<SessionSpan>{{0, 1, "Koch 3"}, {2, 2, "Koch 4"}, {3, 3, "Words"},
                                      {4, 4, "Koch 4"}}));
  EXPECT_TRUE(SessionSpans({}).empty());
  EXPECT_EQ(NearestSession({{0, 0}, {50, 0}, {100, 0}}, 70), 1u);
  EXPECT_EQ(NearestSession({{0, 0}, {50, 0}, {100, 0}}, 80), 2u);
}

}  // namespace
}  // namespace vellicord
