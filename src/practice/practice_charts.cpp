#include "practice/practice_charts.h"

#include <algorithm>
#include <set>

namespace vellicord {

double PercentY(double percent, const ChartRect& area) {
  const double p = std::clamp(percent, 0.0, 100.0);
  return area.y + area.h * (1 - p / 100);
}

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
                                            const ChartRect& area, double max_bar_width) {
  std::vector<AccuracyBar> bars;
  for (const std::string& token : tokens) {
    auto it = tallies.find(token);
    if (it == tallies.end() || it->second.sent <= 0) continue;
    const CharTally& t = it->second;
    AccuracyBar bar;
    bar.token = token;
    bar.sent = t.sent;
    bar.accuracy = 100.0 * static_cast<double>(std::min(t.right, t.sent)) /
                   static_cast<double>(t.sent);
    bars.push_back(std::move(bar));
  }
  if (bars.empty()) return bars;
  const double slot = area.w / static_cast<double>(bars.size());
  const double width = std::min(slot * 0.7, max_bar_width);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const double top = PercentY(bars[i].accuracy, area);
    bars[i].rect = {area.x + slot * (static_cast<double>(i) + 0.5) - width / 2, top, width,
                    area.y + area.h - top};
  }
  return bars;
}

namespace {

// The x of the i-th of n points spread from the left to the right edge.
double SpreadX(std::size_t i, std::size_t n, const ChartRect& area) {
  return n == 1 ? area.x + area.w / 2
                : area.x + area.w * static_cast<double>(i) / static_cast<double>(n - 1);
}

}  // namespace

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
  if (t.kind == ThresholdKind::kAboveTop || n == 0) {
    curve.threshold_x = area.x;
  } else if (t.kind == ThresholdKind::kBelowBottom || n == 1) {
    curve.threshold_x = area.x + area.w;
  } else {
    // The steps are equally spaced in dB as on the chart.
    const double top = result.steps.front().snr_db, bottom = result.steps.back().snr_db;
    const double share = top == bottom ? 0 : std::clamp((top - t.snr_db) / (top - bottom), 0.0, 1.0);
    curve.threshold_x = area.x + area.w * share;
  }
  return curve;
}

std::vector<ThresholdPoint> LayoutThresholdPlot(const std::vector<SessionRecord>& sessions,
                                                const ChartRect& area) {
  std::vector<std::size_t> with;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    if (sessions[i].band && sessions[i].band->threshold) with.push_back(i);
  }
  std::vector<ThresholdPoint> points;
  for (std::size_t k = 0; k < with.size(); ++k) {
    const LadderThreshold& t = *sessions[with[k]].band->threshold;
    const double db = t.kind == ThresholdKind::kAboveTop      ? kLadderTopDb
                      : t.kind == ThresholdKind::kBelowBottom ? kLadderBottomDb
                                                              : t.snr_db;
    points.push_back(
        {SpreadX(k, with.size(), area), SnrY(db, kLadderTopDb, kLadderBottomDb, area), t.kind, with[k]});
  }
  return points;
}

}  // namespace vellicord
