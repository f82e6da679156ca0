// A bar chart of each character's accuracy in practice: one bar per
// character, 0 to 100 %, the character under its bar, a line at the pass mark.
// The geometry comes from the core's LayoutAccuracyBars; this only paints.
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
  // Where the bars go, for the current size and font.
  ChartRect PlotArea() const;
  std::vector<AccuracyBar> Bars() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CharTallies tallies_;
  std::vector<std::string> order_;
};

}  // namespace vellicord
