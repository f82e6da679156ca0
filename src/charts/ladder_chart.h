// The SNR ladder's charts: the accuracy per step of one ladder as a curve,
// the highest SNR on the left, with the pass mark and the threshold marked;
// and the thresholds of the ladder's sessions over time. The geometry comes
// from the core's LayoutLadderCurve and LayoutThresholdPlot.
// User-interface thread only.
#pragma once

#include <optional>
#include <vector>

#include "charts/painted_chart.h"
#include "charts/session_chart.h"
#include "practice/practice_charts.h"

namespace vellicord {

class LadderChart : public PaintedChart {
  Q_OBJECT

 public:
  explicit LadderChart(QWidget* parent = nullptr);

  void SetResult(const LadderResult& result);
  const std::optional<LadderResult>& Result() const { return result_; }
  ChartRect PlotArea() const override;
  // "Threshold 4 dB; +10 dB: 100 %, +5 dB: 95 %, ..."
  QString ContentText() const override;
  std::vector<Part> Parts() const override;

 protected:
  void PaintAxes(QPainter& p) override;
  void PaintContent(QPainter& p) override;
  bool IsEmpty() const override;

 private:
  std::optional<LadderResult> result_;
};

class ThresholdChart : public PaintedChart {
  Q_OBJECT

 public:
  explicit ThresholdChart(QWidget* parent = nullptr);

  // The most recent ladder sessions are shown, as many as the session plot
  // shows.
  static constexpr std::size_t kShownSessions = SessionChart::kShownSessions;
  void SetSessions(const std::vector<SessionRecord>& sessions);
  // The ladder's sessions shown, oldest first.
  const std::vector<SessionRecord>& Shown() const { return shown_; }
  ChartRect PlotArea() const override;
  // "3 ladders; the last, on 2026-12-16 10:00: 4 dB"
  QString ContentText() const override;
  std::vector<Part> Parts() const override;

 protected:
  void PaintAxes(QPainter& p) override;
  void PaintContent(QPainter& p) override;
  bool IsEmpty() const override;

 private:
  std::vector<SessionRecord> shown_;
};

}  // namespace vellicord
