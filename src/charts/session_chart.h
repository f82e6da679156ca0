// A line of the accuracy of each practice session, oldest on the left, with
// a line at the pass mark. Under it, what each run of sessions practised
// ("Koch 4", in two rows, where there is room) and the date and time of the first and
// the last session; pointing at a session tells its time, what and
// accuracy. The geometry comes from the core's LayoutSessionPlot,
// SessionSpans and PlaceLabels. User-interface thread only.
#pragma once

#include <vector>

#include "charts/painted_chart.h"
#include "practice/practice_charts.h"

namespace vellicord {

class SessionChart : public PaintedChart {
  Q_OBJECT

 public:
  explicit SessionChart(QWidget* parent = nullptr);

  // The most recent sessions (at most kShownSessions) are shown.
  static constexpr int kShownSessions = 100;
  // Rows for what the runs practised.
  static constexpr int kWhatRows = 2;
  void SetSessions(const std::vector<SessionRecord>& sessions);
  const std::vector<SessionRecord>& Shown() const { return shown_; }
  ChartRect PlotArea() const override;
  // What each run of sessions practised, under the plot: its label and
  // where it goes (left out where it would crowd the one before).
  struct SpanLabel {
    SessionSpan span;
    QString text;
    LabelPlace place;
  };
  std::vector<SpanLabel> SpanLabels() const;
  // "2026-12-16 10:00, Koch 4: 82.0 %": a session as pointing at it tells;
  // a lesson under band conditions adds them.
  static QString Describe(const SessionRecord& session);
  // "12 sessions; the last, " and the last session as Describe tells it.
  QString ContentText() const override;
  std::vector<Part> Parts() const override;

 protected:
  void PaintAxes(QPainter& p) override;
  void PaintContent(QPainter& p) override;
  bool IsEmpty() const override;
  bool event(QEvent* event) override;

 private:
  std::vector<SessionRecord> shown_;
};

}  // namespace vellicord
