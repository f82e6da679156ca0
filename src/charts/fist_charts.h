// The sending page's pictures of a fist: a histogram of lengths in dots
// (the marks, or the gaps), and the timing strip of a keyed character or
// word above the ideal one. The geometry comes from the core
// (LayoutHistogram, LayoutTimingStrip); these only paint.
// User-interface thread only.
#pragma once

#include <vector>

#include <QString>

#include "charts/painted_chart.h"
#include "sending/fist_measure.h"

namespace vellicord {

class FistHistogramChart : public PaintedChart {
  Q_OBJECT

 public:
  // title names what is counted ("Marks"); marks_at are the lengths in dots
  // a dashed line is drawn at (1 dot, the measured dash).
  FistHistogramChart(QString title, QWidget* parent = nullptr);

  void SetLengths(const std::vector<double>& lengths_dots, std::vector<double> marks_at);
  const Histogram& Counts() const { return histogram_; }
  ChartRect PlotArea() const override;
  // "12 lengths"
  QString ContentText() const override;

 protected:
  void PaintContent(QPainter& p) override;

 private:
  QString title_;
  std::size_t lengths_ = 0;
  Histogram histogram_;
  std::vector<double> marks_at_;
};

class TimingStripChart : public PaintedChart {
  Q_OBJECT

 public:
  explicit TimingStripChart(QWidget* parent = nullptr);

  // The characters to show (a character, or a word's), the dot they were
  // judged by and the ratios of the ideal.
  void SetChars(std::vector<DecodedChar> chars, double dot_ms, const KeyingParameters& ratios);
  TimingStrip Strip() const;
  ChartRect PlotArea() const override;  // the strip
  // "PARIS, keyed at a dot of 60 ms"
  QString ContentText() const override;

 protected:
  void PaintAxes(QPainter& p) override;
  void PaintContent(QPainter& p) override;
  bool IsEmpty() const override;

 private:
  QRect StripArea() const;

  std::vector<DecodedChar> chars_;
  double dot_ms_ = 0;
  KeyingParameters ratios_;
};

}  // namespace vellicord
