/*
 * Turns copying tallies and session records into plain geometry: bars, label places, curve points
 * and threshold positions inside a given rectangle, with y growing downwards. Nothing is drawn and
 * no state is kept between calls, so a layout depends on its arguments alone. PercentY and SpreadX
 * give the two axes that the plots share, and PlaceBars stands both kinds of bar on the bottom
 * edge. The accuracy chart runs bars, then labels, then bars again, because the label rows take
 * height from the plot; the minimum width is found by repeating that layout at trial widths.
 */
#include "practice/practice_charts.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vellicord {
namespace {

// Equal slots across area, each bar 70 % of its slot but at most
// max_bar_width wide, centred in it, standing on the bottom, at least stub
// tall.
void PlaceBars(const ChartRect& area, double max_bar_width, double stub,
               std::vector<AccuracyBar>* bars) {
  if (bars->empty()) return;
  const double slot = area.w / static_cast<double>(bars->size());
  // With 10 bars in a width of 200 a slot is 20 and a bar 14, unless max_bar_width is smaller.
  const double width = std::min(slot * 0.7, max_bar_width);
  const double bottom = area.y + area.h;
  for (std::size_t i = 0; i < bars->size(); ++i) {
    AccuracyBar& bar = (*bars)[i];
    // The smaller y is the higher top, so a bar at 0 % still shows as a stub. Capping the stub at
    // area.h keeps it from rising out of a very low plot.
    const double top = std::min(PercentY(bar.accuracy, area), bottom - std::min(stub, area.h));
    bar.rect = {area.x + slot * (static_cast<double>(i) + 0.5) - width / 2, top, width,
                bottom - top};
  }
}

}  // namespace

// In an area with y 10 and height 80, 25 % lies at 10 + 80 x 0.75 = 70. Values outside 0 to 100
// land on the edges.
double PercentY(double percent, const ChartRect& area) {
  const double p = std::clamp(percent, 0.0, 100.0);
  return area.y + area.h * (1 - p / 100);
}

// The tokens of first lead in their given order, then the rest follow in the order of the tallies.
// A token never sent is left out even when first names it, and the placed set drops repeats.
std::vector<std::string> ChartOrder(const CharTallies& tallies,
                                    const std::vector<std::string>& first) {
  std::vector<std::string> order;
  std::set<std::string> placed;
  auto sent = [&](const std::string& token) {
    auto it = tallies.find(token);
    return it != tallies.end() && it->second.sent > 0;
  };
  for (const std::string& token : first) {
    if (sent(token) && placed.insert(token).second) order.push_back(token);
  }
  for (const auto& [token, tally] : tallies) {
    if (tally.sent > 0 && placed.insert(token).second) order.push_back(token);
  }
  return order;
}

std::vector<AccuracyBar> LayoutAccuracyBars(const CharTallies& tallies,
                                            const std::vector<std::string>& tokens,
                                            const ChartRect& area, double max_bar_width,
                                            double stub) {
  std::vector<AccuracyBar> bars;
  for (const std::string& token : tokens) {
    auto it = tallies.find(token);
    // Skipping unsent tokens also avoids a division by zero. The bars can therefore be fewer than
    // the tokens, so a bar is matched by its token and not by its index.
    if (it == tallies.end() || it->second.sent <= 0) continue;
    const CharTally& t = it->second;
    AccuracyBar bar;
    bar.token = token;
    bar.sent = t.sent;
    bar.accuracy = 100.0 * static_cast<double>(std::min(t.right, t.sent)) /
                   static_cast<double>(t.sent);
    bars.push_back(std::move(bar));
  }
  PlaceBars(area, max_bar_width, stub, &bars);
  return bars;
}

std::vector<AccuracyBar> LayoutPercentBars(const std::vector<std::string>& tokens,
                                           const std::vector<double>& percents,
                                           const ChartRect& area, double max_bar_width,
                                           double stub) {
  std::vector<AccuracyBar> bars;
  // The shorter of the two lists decides how many bars there are; here bar i does belong to token
  // i.
  for (std::size_t i = 0; i < tokens.size() && i < percents.size(); ++i) {
    AccuracyBar bar;
    bar.token = tokens[i];
    bar.accuracy = std::clamp(percents[i], 0.0, 100.0);
    bars.push_back(std::move(bar));
  }
  PlaceBars(area, max_bar_width, stub, &bars);
  return bars;
}

namespace {

// The x of the i-th of n points spread from the left to the right edge.
double SpreadX(std::size_t i, std::size_t n, const ChartRect& area) {
  // A single point goes in the middle, where n - 1 would divide by zero. Three points in an area
  // from 10 to 110 get 10, 60 and 110.
  return n == 1 ? area.x + area.w / 2
                : area.x + area.w * static_cast<double>(i) / static_cast<double>(n - 1);
}

// Label i in row i % rows, each within [left, right] and centred where it
// can be; false when two of a row come closer than gap.
bool RoundRobin(const std::vector<double>& centres, const std::vector<double>& widths,
                double left, double right, int rows, double gap, std::vector<LabelPlace>* out) {
  out->assign(centres.size(), LabelPlace());
  // The far negative start lets the first label of a row fit wherever it lies.
  std::vector<double> row_end(static_cast<std::size_t>(rows), -1e300);
  bool fits = true;
  for (std::size_t i = 0; i < centres.size(); ++i) {
    LabelPlace& label = (*out)[i];
    label.row = static_cast<int>(i % static_cast<std::size_t>(rows));
    // The left limit is applied last, so a label wider than the whole span starts at left and runs
    // over on the right.
    label.x = std::max(left, std::min(centres[i] - widths[i] / 2, right - widths[i]));
    double& end = row_end[static_cast<std::size_t>(label.row)];
    // A hidden label leaves the row's end where it was, so the next one in that row is measured
    // against the last label shown.
    if (label.x < end + gap) {
      fits = false;
      label.shown = false;
    } else {
      end = label.x + widths[i];
    }
  }
  return fits;
}

}  // namespace

// Takes the fewest rows in which every label fits. The last attempt, with max_rows, is kept even
// when some labels had to be hidden.
std::vector<LabelPlace> PlaceLabels(const std::vector<double>& centres,
                                    const std::vector<double>& widths, double left, double right,
                                    int max_rows, double gap) {
  std::vector<LabelPlace> labels;
  for (int rows = 1; rows < max_rows; ++rows) {
    if (RoundRobin(centres, widths, left, right, rows, gap, &labels)) return labels;
  }
  RoundRobin(centres, widths, left, right, std::max(1, max_rows), gap, &labels);
  return labels;
}

int LabelRows(const std::vector<LabelPlace>& labels) {
  int rows = 0;
  for (const LabelPlace& label : labels) {
    if (label.shown) rows = std::max(rows, label.row + 1);
  }
  return rows;
}

AccuracyChartLayout LayoutAccuracyChart(const CharTallies& tallies,
                                        const std::vector<std::string>& tokens, double width,
                                        double height, const ChartMetrics& m) {
  AccuracyChartLayout layout;
  ChartRect& area = layout.area;
  // The height of 1 is provisional: slots and bar centres depend on the width alone, so the labels
  // can be placed before the height is known.
  area = {m.left, m.top, std::max(1.0, width - m.left - m.right), 1};
  // The bars' slots come first: the labels' rows decide the plot's height.
  layout.bars = LayoutAccuracyBars(tallies, tokens, area, m.max_bar_width, m.stub);
  std::vector<double> centres, widths;
  for (const AccuracyBar& bar : layout.bars) {
    centres.push_back(bar.rect.x + bar.rect.w / 2);
    widths.push_back(m.label_width(bar.token));
  }
  // Labels may reach into the side margins, as their limits are the chart's 0 and width, not the
  // plot's edges.
  layout.labels = PlaceLabels(centres, widths, 0, width, kMaxLabelRows, m.gap);
  layout.label_rows = std::max(1, LabelRows(layout.labels));
  // With height 100, top 10 and two rows of 12, the plot gets 100 - 10 - 24 - 4 = 62. The bars are
  // then laid out anew for that height.
  area.h = std::max(1.0, height - m.top - layout.label_rows * m.line_height - 4);
  layout.bars = LayoutAccuracyBars(tallies, tokens, area, m.max_bar_width, m.stub);
  return layout;
}

double MinimumChartWidth(const CharTallies& tallies, const std::vector<std::string>& tokens,
                         const ChartMetrics& m) {
  // The height of 100 is arbitrary, as it has no effect on which labels are shown.
  const auto all_shown = [&](double width) {
    const AccuracyChartLayout layout = LayoutAccuracyChart(tallies, tokens, width, 100, m);
    return std::all_of(layout.labels.begin(), layout.labels.end(),
                       [](const LabelPlace& l) { return l.shown; });
  };
  // Laid out in an empty area only to count the tokens that get a bar.
  const double n = static_cast<double>(LayoutAccuracyBars(tallies, tokens, {}, 1, 0).size());
  double low = m.left + m.right + n * m.min_slot;
  if (all_shown(low)) return low;
  // Starting from at least 1 lets the doubling grow even when low is 0; the count of 40 bounds the
  // search.
  double high = std::max(1.0, low) * 2;
  for (int doubled = 0; doubled < 40 && !all_shown(high); ++doubled) high *= 2;
  // Halving moves high only to widths that show all labels and low only to widths that do not,
  // until they are within half a unit.
  while (high - low > 0.5) {
    const double mid = (low + high) / 2;
    (all_shown(mid) ? high : low) = mid;
  }
  return high;
}

std::vector<PlotPoint> LayoutPercentPlot(const std::vector<double>& percents, const ChartRect& area) {
  std::vector<PlotPoint> points;
  for (std::size_t i = 0; i < percents.size(); ++i) {
    points.push_back({SpreadX(i, percents.size(), area), PercentY(percents[i], area)});
  }
  return points;
}

std::vector<PlotPoint> LayoutSessionPlot(const std::vector<SessionRecord>& sessions,
                                         const ChartRect& area) {
  std::vector<PlotPoint> points;
  const std::size_t n = sessions.size();
  for (std::size_t i = 0; i < n; ++i) {
    points.push_back({SpreadX(i, n, area), PercentY(sessions[i].accuracy, area)});
  }
  return points;
}

double SnrY(double db, double top_db, double bottom_db, const ChartRect& area) {
  // Equal ends give no scale to divide by, so the middle is used.
  if (top_db == bottom_db) return area.y + area.h / 2;
  const double share = std::clamp((top_db - db) / (top_db - bottom_db), 0.0, 1.0);
  return area.y + area.h * share;
}

LadderCurve LayoutLadderCurve(const LadderResult& result, const ChartRect& area) {
  LadderCurve curve;
  const std::size_t n = result.steps.size();
  for (std::size_t i = 0; i < n; ++i) {
    curve.points.push_back({SpreadX(i, n, area), PercentY(result.steps[i].accuracy, area)});
  }
  const LadderThreshold& t = result.threshold;
  // The order of these tests matters: an empty result stops here, before front() and back() are
  // called on its steps.
  if (t.kind == ThresholdKind::kAboveTop || n == 0) {
    curve.threshold_x = area.x;
  } else if (t.kind == ThresholdKind::kBelowBottom || n == 1) {
    curve.threshold_x = area.x + area.w;
  } else {
    // The steps are equally spaced in dB as on the chart.
    const double top = result.steps.front().snr_db, bottom = result.steps.back().snr_db;
    // With steps from 10 down to -20 dB, a threshold at 1 dB gives 9 / 30, so 0.3 of the width.
    const double share = top == bottom ? 0 : std::clamp((top - t.snr_db) / (top - bottom), 0.0, 1.0);
    curve.threshold_x = area.x + area.w * share;
  }
  return curve;
}

std::vector<ThresholdPoint> LayoutThresholdPlot(const std::vector<SessionRecord>& sessions,
                                                const ChartRect& area) {
  // Points are spread over the sessions that have a threshold, without gaps for the others; each
  // point carries its session's index in the full list.
  std::vector<std::size_t> with;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    if (sessions[i].band && sessions[i].band->threshold) with.push_back(i);
  }
  std::vector<ThresholdPoint> points;
  for (std::size_t k = 0; k < with.size(); ++k) {
    const LadderThreshold& t = *sessions[with[k]].band->threshold;
    // A threshold outside the ladder is drawn at that end of the scale, and its snr_db is not
    // read.
    const double db = t.kind == ThresholdKind::kAboveTop      ? kLadderTopDb
                      : t.kind == ThresholdKind::kBelowBottom ? kLadderBottomDb
                                                              : t.snr_db;
    points.push_back(
        {SpreadX(k, with.size(), area), SnrY(db, kLadderTopDb, kLadderBottomDb, area), t.kind, with[k]});
  }
  return points;
}

// Only neighbours are joined: sessions A A B A give the spans 0-1, 2-2 and 3-3, with last
// inclusive.
std::vector<SessionSpan> SessionSpans(const std::vector<SessionRecord>& sessions) {
  std::vector<SessionSpan> spans;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    if (!spans.empty() && spans.back().what == sessions[i].what) {
      spans.back().last = i;
    } else {
      spans.push_back({i, i, sessions[i].what});
    }
  }
  return spans;
}

// On a tie the earlier point wins. The result is also 0 for no points, so check for an empty list
// before using it as an index.
std::size_t NearestSession(const std::vector<PlotPoint>& points, double x) {
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (std::abs(points[i].x - x) < std::abs(points[nearest].x - x)) nearest = i;
  }
  return nearest;
}

}  // namespace vellicord
