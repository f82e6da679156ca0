// Geometry of the practice charts: a bar per character for its accuracy,
// and a line of the sessions' accuracies. Painting is the window's; every
// position is worked out here, in the units of the area given (pixels).
//
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "practice/practice_stats.h"
#include "practice/snr_ladder.h"

namespace vellicord {

struct ChartRect {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ChartRect&) const = default;
};

struct AccuracyBar {
  std::string token;
  double accuracy = 0;  // percent copied right
  std::int64_t sent = 0;
  ChartRect rect;  // the bar; its slot's centre is rect.x + rect.w / 2
};

// The y of a percentage in area: 100 at the top, 0 at the bottom.
double PercentY(double percent, const ChartRect& area);

// The characters of tallies in chart order: those of `first` in its order,
// then the others by their bytes. Characters never sent are left out.
std::vector<std::string> ChartOrder(const CharTallies& tallies,
                                    const std::vector<std::string>& first);

// A bar for each of tokens with a tally: equal slots across area, each bar
// 70 % of its slot but at most max_bar_width wide, centred in it, standing
// on the bottom, accuracy / 100 of the height tall but at least stub tall,
// so that a character never copied right shows a bar, unlike one with no
// answers.
std::vector<AccuracyBar> LayoutAccuracyBars(const CharTallies& tallies,
                                            const std::vector<std::string>& tokens,
                                            const ChartRect& area, double max_bar_width,
                                            double stub);

// Where labels go on a line under points at centres: each label width[i]
// wide, centred under its point where it can be, kept within [left, right],
// and at least gap from the label before it in its row. The fewest rows up
// to max_rows in which label i goes into row i % rows and every label fits;
// when none do, max_rows rows, and a label that would overlap the one before
// it in its row is left out.
struct LabelPlace {
  double x = 0;  // the left edge
  int row = 0;
  bool shown = true;
  bool operator==(const LabelPlace&) const = default;
};
std::vector<LabelPlace> PlaceLabels(const std::vector<double>& centres,
                                    const std::vector<double>& widths, double left, double right,
                                    int max_rows, double gap);
// How many rows the labels take: the highest row shown, plus one.
int LabelRows(const std::vector<LabelPlace>& labels);

// The accuracy chart as a whole: the bars, and under them the characters
// as labels in up to kMaxLabelRows rows, so that every one is readable
// however many there are, as long as the chart is at least MinimumWidth
// wide (narrower, it scrolls).
inline constexpr int kMaxLabelRows = 3;
struct ChartMetrics {
  double left = 0;           // room for the percent labels
  double top = 0;            // room above 100 % (the legend)
  double right = 0;
  double line_height = 0;    // of a label row
  double max_bar_width = 0;
  double stub = 0;           // the least height of a bar
  double gap = 0;            // between two labels of a row
  double min_slot = 0;       // the narrowest slot of a bar
  std::function<double(const std::string&)> label_width;
};
struct AccuracyChartLayout {
  ChartRect area;  // the plot, 0 % at its bottom
  std::vector<AccuracyBar> bars;
  std::vector<LabelPlace> labels;  // one a bar, rows of line_height under area
  int label_rows = 0;
};
AccuracyChartLayout LayoutAccuracyChart(const CharTallies& tallies,
                                        const std::vector<std::string>& tokens, double width,
                                        double height, const ChartMetrics& metrics);
// The least width at which every label of the chart is shown.
double MinimumChartWidth(const CharTallies& tallies, const std::vector<std::string>& tokens,
                         const ChartMetrics& metrics);

// A point per session, left to right at equal steps from the left to the
// right edge (a single session in the middle), at the height of its accuracy.
struct PlotPoint {
  double x = 0, y = 0;
  bool operator==(const PlotPoint&) const = default;
};
std::vector<PlotPoint> LayoutSessionPlot(const std::vector<SessionRecord>& sessions,
                                         const ChartRect& area);
// The same for any series of percentages: left to right at equal steps.
std::vector<PlotPoint> LayoutPercentPlot(const std::vector<double>& percents, const ChartRect& area);

// Bars as LayoutAccuracyBars lays them out, for any value per token (a
// percentage, 0 to 100: the bar's height).
// A bar of 0 % is stub tall, so that it shows.
std::vector<AccuracyBar> LayoutPercentBars(const std::vector<std::string>& tokens,
                                           const std::vector<double>& percents,
                                           const ChartRect& area, double max_bar_width,
                                           double stub = 0);

// The y of an SNR in area: top_db at the top, bottom_db at the bottom
// (kept inside).
double SnrY(double db, double top_db, double bottom_db, const ChartRect& area);

// An SNR ladder's result: a point per step at its accuracy, the steps at
// equal distances from the highest SNR on the left edge to the lowest on
// the right (a single step in the middle), and where the threshold lies
// across: interpolated between the steps' x, or the edge beyond which it
// lies (left when above the top, right when at the bottom or below).
struct LadderCurve {
  std::vector<PlotPoint> points;
  double threshold_x = 0;
};
LadderCurve LayoutLadderCurve(const LadderResult& result, const ChartRect& area);

// The thresholds of the SNR ladder's sessions, oldest on the left at equal
// steps (a single one in the middle), at the height of their SNR from
// kLadderBottomDb at the bottom to kLadderTopDb at the top; one beyond the
// ladder (above the top, at the bottom or below) sits on that edge.
struct ThresholdPoint {
  double x = 0, y = 0;
  ThresholdKind kind = ThresholdKind::kCrossed;
  std::size_t session = 0;  // its index in the sessions given
  bool operator==(const ThresholdPoint&) const = default;
};
std::vector<ThresholdPoint> LayoutThresholdPlot(const std::vector<SessionRecord>& sessions,
                                                const ChartRect& area);

// The runs of sessions one after another that practised the same ("Koch 4"),
// first to last, as indices of sessions.
struct SessionSpan {
  std::size_t first = 0, last = 0;
  std::string what;
  bool operator==(const SessionSpan&) const = default;
};
std::vector<SessionSpan> SessionSpans(const std::vector<SessionRecord>& sessions);

// The session whose point is nearest to x; sessions must not be empty.
std::size_t NearestSession(const std::vector<PlotPoint>& points, double x);

}  // namespace vellicord
