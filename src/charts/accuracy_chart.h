// A bar chart of each character's accuracy in practice: one bar per
// character, 0 to 100 %, the character under its bar (in up to three rows
// when they crowd), a line at the pass mark, the bars below it in a colour
// of their own with a legend that says so, and a stub for a character never
// copied right. The geometry comes from the core's LayoutAccuracyChart; this
// only paints. Its least width shows every label: put it in a scroll area.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "charts/painted_chart.h"
#include "practice/practice_charts.h"

namespace vellicord {

class AccuracyChart : public PaintedChart {
  Q_OBJECT

 public:
  explicit AccuracyChart(QWidget* parent = nullptr);

  // The characters of tallies, in the order given (see ChartOrder).
  void SetTallies(const CharTallies& tallies, const std::vector<std::string>& order);
  // Where the bars and labels go, for the current size and font.
  AccuracyChartLayout Layout() const;
  ChartMetrics Metrics() const;
  ChartRect PlotArea() const override { return Layout().area; }
  // "K 95 %, M 80 %": each character's accuracy, floored.
  QString ContentText() const override;
  std::vector<Part> Parts() const override;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void PaintAxes(QPainter& p) override;
  void PaintContent(QPainter& p) override;
  bool IsEmpty() const override;

 private:
  CharTallies tallies_;
  std::vector<std::string> order_;
};

}  // namespace vellicord
