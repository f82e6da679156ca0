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

#include <QWidget>

#include "practice/practice_charts.h"

namespace vellicord {

class AccuracyChart : public QWidget {
  Q_OBJECT

 public:
  explicit AccuracyChart(QWidget* parent = nullptr);

  // The characters of tallies, in the order given (see ChartOrder).
  void SetTallies(const CharTallies& tallies, const std::vector<std::string>& order);
  // Where the bars and labels go, for the current size and font.
  AccuracyChartLayout Layout() const;
  ChartMetrics Metrics() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CharTallies tallies_;
  std::vector<std::string> order_;
};

}  // namespace vellicord
