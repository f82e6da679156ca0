// A line of the accuracy of each practice session, oldest on the left, with
// a line at the pass mark. The geometry comes from the core's LayoutSessionPlot.
// User-interface thread only.
#pragma once

#include <vector>

#include <QWidget>

#include "practice/practice_charts.h"

namespace vellicord {

class SessionChart : public QWidget {
  Q_OBJECT

 public:
  explicit SessionChart(QWidget* parent = nullptr);

  // The most recent sessions (at most kShownSessions) are shown.
  static constexpr int kShownSessions = 100;
  void SetSessions(const std::vector<SessionRecord>& sessions);
  const std::vector<SessionRecord>& Shown() const { return shown_; }
  ChartRect PlotArea() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<SessionRecord> shown_;
};

}  // namespace vellicord
