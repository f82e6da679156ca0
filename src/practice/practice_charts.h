// Geometry of the practice charts: a bar per character for its accuracy,
// and a line of the sessions' accuracies. Painting is the window's; every
// position is worked out here, in the units of the area given (pixels).
//
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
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
// on the bottom, accuracy / 100 of the height tall.
std::vector<AccuracyBar> LayoutAccuracyBars(const CharTallies& tallies,
                                            const std::vector<std::string>& tokens,
                                            const ChartRect& area, double max_bar_width);

// A point per session, left to right at equal steps from the left to the
// right edge (a single session in the middle), at the height of its accuracy.
struct PlotPoint {
  double x = 0, y = 0;
  bool operator==(const PlotPoint&) const = default;
};
std::vector<PlotPoint> LayoutSessionPlot(const std::vector<SessionRecord>& sessions,
                                         const ChartRect& area);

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

}  // namespace vellicord
