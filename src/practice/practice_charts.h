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
// The same for any series of percentages: left to right at equal steps.
std::vector<PlotPoint> LayoutPercentPlot(const std::vector<double>& percents, const ChartRect& area);

// Bars as LayoutAccuracyBars lays them out, for any value per token (a
// percentage, 0 to 100: the bar's height).
std::vector<AccuracyBar> LayoutPercentBars(const std::vector<std::string>& tokens,
                                           const std::vector<double>& percents,
                                           const ChartRect& area, double max_bar_width);

}  // namespace vellicord
