// The Listen window's waterfall: the newest row at the top, older ones
// flowing down, pitch across (200 to 3000 Hz, a scale below), the pitch
// followed marked. A click, or Left and Right to move the cursor and Enter,
// picks the pitch to follow. Its words for a screen reader say the pitch
// followed, the cursor's and the strongest pitches of the latest rows.
//
// User-interface thread only.
#pragma once

#include <optional>
#include <vector>

#include <QImage>

#include "charts/painted_chart.h"
#include "receive/waterfall.h"

namespace vellicord {

class WaterfallChart : public PaintedChart {
  Q_OBJECT

 public:
  // The rows kept: 24 s at a row each 40 ms.
  static constexpr int kKeptRows = 600;
  static constexpr double kCursorStepHz = 10;

  explicit WaterfallChart(QWidget* parent = nullptr);

  // A new picture with the waterfall's columns (their pitches and shades).
  void Reset(const Waterfall& geometry);
  void AddRows(const std::vector<WaterfallRow>& rows);
  void SetFollowed(std::optional<double> pitch_hz);
  std::optional<double> Followed() const { return followed_hz_; }
  double CursorHz() const { return cursor_hz_; }
  int RowsShown() const { return rows_; }

  QString ContentText() const override;
  ChartRect PlotArea() const override;

 signals:
  void PitchPicked(double pitch_hz);

 protected:
  void PaintAxes(QPainter& p) override;
  void PaintContent(QPainter& p) override;
  bool IsEmpty() const override { return !geometry_ || rows_ == 0; }
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::optional<Waterfall> geometry_;
  QImage picture_;   // a column a pixel, a row a line, the newest at the top
  int rows_ = 0;
  std::vector<double> strongest_hz_;  // of the newest row, strongest first
  std::optional<double> followed_hz_;
  double cursor_hz_ = 700;
};

}  // namespace vellicord
