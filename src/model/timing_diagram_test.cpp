#include "model/timing_diagram.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vellicord {
namespace {

KeyingParameters At(double speed, double mark_space = 1.0) {
  KeyingParameters p;
  p.Speed = speed;
  p.MarkSpaceRatio = mark_space;
  p.ComputeLengths();
  return p;
}

std::vector<int> EdgesOfP(const TimingDiagramLayout& d) {
  std::vector<int> xs;
  for (int i = 0; i < 8; ++i) xs.push_back(d.edges[i].x);
  return xs;
}

TEST(TimingDiagramTest, DefaultLayout) {
  const TimingDiagramLayout d = LayoutTimingDiagram(At(12));
  EXPECT_DOUBLE_EQ(d.word_ms, 5000);
  EXPECT_DOUBLE_EQ(d.left, 146.25);
  EXPECT_EQ(EdgesOfP(d), (std::vector<int>{146, 150, 153, 165, 168, 180, 183, 187}));
  // The square wave: high for marks, low for gaps, each level one pixel longer
  // than its span so that it meets the next edge.
  EXPECT_EQ(d.edges[0], (VLine{146, 40, 64}));
  EXPECT_EQ(d.levels[0], (HLine{146, 4, 40}));   // dot, 3.75 px
  EXPECT_EQ(d.levels[1], (HLine{150, 4, 64}));   // mark space
  EXPECT_EQ(d.levels[2], (HLine{153, 12, 40}));  // dash, 11.25 px
  EXPECT_EQ(d.levels[7], (HLine{187, 12, 64}));  // character space
  EXPECT_EQ(d.levels[27], (HLine{307, 27, 64}));  // word space, 26.25 px, ends at 333.75

  std::vector<int> letters;
  for (const DiagramLabel& l : d.letters) {
    letters.push_back(l.left);
    EXPECT_EQ(l.top, 24);
  }
  EXPECT_EQ(letters, (std::vector<int>{165, 206, 240, 270, 296}));
  EXPECT_EQ(d.letters[2].text, "R");

  const int marker_x[] = {159, 200, 234, 283, 320};
  const char* texts[] = {"300ms", "100ms", "100ms", "300ms", "700ms"};
  for (int i = 0; i < kMeasureCount; ++i) {
    SCOPED_TRACE(i);
    const LengthMarker& m = d.markers[i];
    EXPECT_EQ(m.upper.x, marker_x[i]);
    EXPECT_EQ(m.label.left, marker_x[i] - 25);
    EXPECT_EQ(m.label.width, 50);
    EXPECT_EQ(m.label.text, texts[i]);
  }
  // The dash: blue, two pieces around its label, leader from x 16 to its row.
  const LengthMarker& dush = d.markers[kMeasureDush];
  EXPECT_EQ(dush.colour, kDiagramBlue);
  EXPECT_EQ(dush.upper, (VLine{159, 43, 87}));
  EXPECT_EQ(dush.lower, (VLine{159, 99, 120}));
  EXPECT_EQ(dush.label.top, 88);
  EXPECT_EQ(dush.leader.to_marker, (HLine{16, 143, 120}));
  EXPECT_EQ(dush.leader.down, (VLine{16, 120, 216}));
  EXPECT_EQ(dush.leader.to_panel, (HLine{16, 137, 216}));  // to x 152
  // The dot has a single piece and no leader.
  EXPECT_FALSE(d.markers[kMeasureDot].has_leader);
  EXPECT_LT(d.markers[kMeasureDot].lower.bottom, d.markers[kMeasureDot].lower.top);
  EXPECT_EQ(d.markers[kMeasureWordSpace].leader.down, (VLine{40, 144, 360}));
  EXPECT_EQ(d.markers[kMeasureCharSpace].colour, kDiagramFuchsia);

  // The bracket over the word, label centred on x 240, leader to the speed row.
  EXPECT_EQ(d.bracket_left_tick, (VLine{146, 16, 24}));
  EXPECT_EQ(d.bracket_left_line, (HLine{146, 69, 16}));
  EXPECT_EQ(d.word_label.left, 215);
  EXPECT_EQ(d.word_label.text, "5000ms");
  EXPECT_EQ(d.bracket_right_line, (HLine{265, 69, 16}));
  EXPECT_EQ(d.bracket_right_tick, (VLine{333, 16, 24}));
  EXPECT_EQ(d.word_leader.to_marker, (HLine{8, 138, 24}));
  EXPECT_EQ(d.word_leader.down, (VLine{8, 24, 168}));
  EXPECT_EQ(d.word_leader.to_panel, (HLine{8, 129, 168}));  // to x 136
}

TEST(TimingDiagramTest, SlowestAndFastestSpeeds) {
  struct Case {
    double speed;
    const char* word;
    int left_tick, right_tick, half_line;
    std::vector<int> edges_of_p;
    int dot_level, dush_level, dush_marker;
    const char* dush_text;
  };
  const Case cases[] = {
      // 5 WPM: 240 ms dots of 9 px; the word spans 450 px from x 15.
      {5, "12000ms", 15, 465, 201, {15, 24, 33, 60, 69, 96, 105, 114}, 10, 28, 46, "720ms"},
      // 40 WPM: 30 ms dots of 1.125 px; the word spans 56.25 px from x 211.875.
      {40, "1500ms", 211, 268, 4, {211, 213, 214, 217, 218, 222, 223, 224}, 2, 4, 215, "90ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    const TimingDiagramLayout d = LayoutTimingDiagram(At(c.speed));
    EXPECT_EQ(d.word_label.text, c.word);
    EXPECT_EQ(d.word_label.left, 215);
    EXPECT_EQ(d.bracket_left_tick.x, c.left_tick);
    EXPECT_EQ(d.bracket_right_tick.x, c.right_tick);
    EXPECT_EQ(d.bracket_left_line.width, c.half_line);
    EXPECT_EQ(d.bracket_right_line.width, c.half_line);
    EXPECT_EQ(d.bracket_right_line.left, 265);
    EXPECT_EQ(EdgesOfP(d), c.edges_of_p);
    EXPECT_EQ(d.levels[0].width, c.dot_level);
    EXPECT_EQ(d.levels[2].width, c.dush_level);
    EXPECT_EQ(d.markers[kMeasureDush].upper.x, c.dush_marker);
    EXPECT_EQ(d.markers[kMeasureDush].label.text, c.dush_text);
    EXPECT_EQ(d.word_leader.to_marker.width, c.left_tick - 8);
  }
}

TEST(TimingDiagramTest, WordIsCentredAtEverySpeedAndRatio) {
  // The truncation must not accumulate: the last level ends where the word
  // ends, and the label stays centred on x 240 whatever the ratios are.
  for (int speed = 5; speed <= 40; ++speed) {
    for (double dush : {1.0, 3.0, 5.0}) {
      for (double word : {3.0, 7.0, 11.0}) {
        KeyingParameters p;
        p.Speed = speed;
        p.DushRatio = dush;
        p.WordSpaceRatio = word;
        p.ComputeLengths();
        const TimingDiagramLayout d = LayoutTimingDiagram(p);
        SCOPED_TRACE(testing::Message() << speed << " WPM, dash " << dush << ", word " << word);
        EXPECT_NEAR(d.word_ms, 60000.0 / speed, 1e-9);
        EXPECT_EQ(d.word_label.left, 215);
        const double end = 240 + 60000.0 / speed * 0.0375 / 2;
        EXPECT_EQ(d.bracket_right_tick.x, static_cast<int>(end + 1e-9));
        const HLine& last = d.levels[kParisSegments - 1];
        EXPECT_NEAR(last.left + last.width - 1, static_cast<int>(end + 1e-9), 1);
      }
    }
  }
}

TEST(TimingDiagramTest, ZeroMarkSpaceGivesOnePixelGaps) {
  const TimingDiagramLayout d = LayoutTimingDiagram(At(12, 0.0));
  EXPECT_DOUBLE_EQ(d.word_ms, 5000);
  int gaps = 0;
  for (int i = 0; i + 1 < kParisSegments; ++i) {
    if (d.levels[i].y != 64 || d.levels[i].width != 1) continue;
    ++gaps;
    EXPECT_EQ(d.edges[i].x, d.edges[i + 1].x) << i;  // the edges coincide
  }
  EXPECT_EQ(gaps, 9);
  EXPECT_EQ(d.markers[kMeasureMarkSpace].label.text, "0ms");
  EXPECT_EQ(d.markers[kMeasureMarkSpace].upper.x, d.edges[14].x);  // at the dash's edge
}

TEST(TimingDiagramTest, UnusableLengthsStayInsideTheArea) {
  KeyingParameters p;
  p.DotLen = std::numeric_limits<double>::quiet_NaN();
  p.WordSpaceLen = std::numeric_limits<double>::infinity();
  const TimingDiagramLayout d = LayoutTimingDiagram(p);
  EXPECT_DOUBLE_EQ(d.word_ms, 4 * 300 + 9 * 100 + 4 * 300);
  EXPECT_EQ(d.word_label.text, "3300ms");
  EXPECT_GE(d.word_leader.to_marker.width, 0);
}

}  // namespace
}  // namespace vellicord
