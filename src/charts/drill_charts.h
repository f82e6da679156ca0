// The charts of the drills that adapt: every callsign run's score and top
// speed, and instant recognition's accuracy and reaction time per
// character. The geometry comes from the core (LayoutRunPlot,
// LayoutRecognitionBars); these only paint.
// User-interface thread only.
#pragma once

#include <utility>
#include <vector>

#include <QStringList>

#include "charts/painted_chart.h"
#include "drills/recognition.h"
#include "drills/run_scores.h"

namespace vellicord {

// Every run's score and top speed over time: two lines, the score's scaled
// to the best run (its scale on the right, in the line's colour), the
// speed's to the keying range (its scale on the left, in WPM).
class RunPlotChart : public PaintedChart {
  Q_OBJECT

 public:
  explicit RunPlotChart(QWidget* parent = nullptr);

  void SetRuns(std::vector<RunRecord> runs);
  ChartRect PlotArea() const override;
  // "12 runs; the best scored 4920", and how many are marked as heard at one
  // speed
  QString ContentText() const override;
  std::vector<Part> Parts() const override;
  // The legend under the plot, its entries in as many lines as the plot's
  // width needs.
  QStringList LegendLines() const;

 protected:
  void PaintAxes(QPainter& p) override;
  void PaintContent(QPainter& p) override;
  bool IsEmpty() const override;

 private:
  // The plot's area with room for a legend of one line.
  ChartRect OneLineArea() const;
  QStringList LegendLines(double width) const;

  std::vector<RunRecord> runs_;
  int score_top_ = 0;  // the best run's score, at the top of the right scale
};

// Per character of instant recognition: its accuracy (upper bars) and its
// median reaction time with the limit at the top (lower bars).
class RecognitionChart : public PaintedChart {
  Q_OBJECT

 public:
  explicit RecognitionChart(QWidget* parent = nullptr);

  void SetSummary(std::vector<RecognitionSummary> summary, int limit_ms);
  // The two plots, one above the other.
  std::pair<ChartRect, ChartRect> PlotAreas() const;
  ChartRect PlotArea() const override { return PlotAreas().first; }
  // "E 100 %, 420 ms; T 50 %, 800 ms"
  QString ContentText() const override;
  std::vector<Part> Parts() const override;

 protected:
  void PaintAxes(QPainter& p) override;
  void PaintContent(QPainter& p) override;
  bool IsEmpty() const override;

 private:
  // The character, marked "*" when some of its answers were given while
  // every character sounded at one speed (OneSpeedAnswersNote says so).
  static QString Label(const RecognitionSummary& s);

  std::vector<RecognitionSummary> summary_;
  int limit_ms_ = kDefaultLimitMs;
};

}  // namespace vellicord
