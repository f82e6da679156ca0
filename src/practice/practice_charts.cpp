#include "practice/practice_charts.h"

#include <algorithm>
#include <set>

namespace vellicord {
namespace {

// Equal slots across area, each bar 70 % of its slot but at most
// max_bar_width wide, centred in it, standing on the bottom.
void PlaceBars(const ChartRect& area, double max_bar_width, std::vector<AccuracyBar>* bars) {
  if (bars->empty()) return;
  const double slot = area.w / static_cast<double>(bars->size());
  const double width = std::min(slot * 0.7, max_bar_width);
  for (std::size_t i = 0; i < bars->size(); ++i) {
    AccuracyBar& bar = (*bars)[i];
    const double top = PercentY(bar.accuracy, area);
    bar.rect = {area.x + slot * (static_cast<double>(i) + 0.5) - width / 2, top, width,
                area.y + area.h - top};
  }
}

}  // namespace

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
  PlaceBars(area, max_bar_width, &bars);
  return bars;
}

std::vector<AccuracyBar> LayoutPercentBars(const std::vector<std::string>& tokens,
                                           const std::vector<double>& percents,
                                           const ChartRect& area, double max_bar_width) {
  std::vector<AccuracyBar> bars;
  for (std::size_t i = 0; i < tokens.size() && i < percents.size(); ++i) {
    AccuracyBar bar;
    bar.token = tokens[i];
    bar.accuracy = std::clamp(percents[i], 0.0, 100.0);
    bars.push_back(std::move(bar));
  }
  PlaceBars(area, max_bar_width, &bars);
  return bars;
}

std::vector<PlotPoint> LayoutSessionPlot(const std::vector<SessionRecord>& sessions,
                                         const ChartRect& area) {
  std::vector<double> percents;
  for (const SessionRecord& s : sessions) percents.push_back(s.accuracy);
  return LayoutPercentPlot(percents, area);
}

std::vector<PlotPoint> LayoutPercentPlot(const std::vector<double>& percents, const ChartRect& area) {
  std::vector<PlotPoint> points;
  const std::size_t n = percents.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double x = n == 1 ? area.x + area.w / 2
                            : area.x + area.w * static_cast<double>(i) / static_cast<double>(n - 1);
    points.push_back({x, PercentY(percents[i], area)});
  }
  return points;
}

}  // namespace vellicord
