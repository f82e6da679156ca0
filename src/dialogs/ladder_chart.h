// The SNR ladder's charts: the accuracy per step of one ladder as a curve,
// the highest SNR on the left, with the pass mark and the threshold marked;
// and the thresholds of the ladder's sessions over time. The geometry comes
// from the core's LayoutLadderCurve and LayoutThresholdPlot.
// User-interface thread only.
#pragma once

#include <optional>
#include <vector>

#include <QWidget>

#include "dialogs/session_chart.h"
#include "practice/practice_charts.h"

namespace vellicord {

class LadderChart : public QWidget {
  Q_OBJECT

 public:
  explicit LadderChart(QWidget* parent = nullptr);

  void SetResult(const LadderResult& result);
  const std::optional<LadderResult>& Result() const { return result_; }
  ChartRect PlotArea() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<LadderResult> result_;
};

class ThresholdChart : public QWidget {
  Q_OBJECT

 public:
  explicit ThresholdChart(QWidget* parent = nullptr);

  // The most recent ladder sessions are shown, as many as the session plot
  // shows.
  static constexpr std::size_t kShownSessions = SessionChart::kShownSessions;
  void SetSessions(const std::vector<SessionRecord>& sessions);
  // The ladder's sessions shown, oldest first.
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
