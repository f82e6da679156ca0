/*
 * Paints one SNR ladder's accuracy curve, and the thresholds of past ladders. Each chart keeps
 * only its data; Parts() and PaintContent() both lay the points out anew with the same layout
 * function and PlotArea(), so a part's frame matches the point on screen. PaintContent() reads the
 * optional result, or the first and last session, without a check, because the base calls it only
 * when IsEmpty() is false. Parts() and ContentText() are also called while a chart is empty and
 * check for themselves.
 */
#include "charts/ladder_chart.h"

#include <QPainter>

#include "charts/chart_style.h"

namespace vellicord {
namespace {

QString Snr(double db) { return QString::fromStdString(FormatSnrDb(db)); }

QString StepWords(const LadderStepScore& s) {
  // The accuracy is rounded for show, 94.6 to 95, while BelowPassWords() gets it unrounded.
  return QStringLiteral("%1 dB: %2 %").arg(Snr(s.snr_db)).arg(s.accuracy, 0, 'f', 0) +
         BelowPassWords(s.accuracy);
}

}  // namespace

LadderChart::LadderChart(QWidget* parent)
    : PaintedChart("LadderChart", "Accuracy per step of the SNR ladder",
                   // Room for the percent grid's labels apart, the threshold's
                   // and the SNRs'.
                   {.antialiased = true, .least = {20, 11}}, parent) {
  ContentChanged();
}

void LadderChart::SetResult(const LadderResult& result) {
  result_ = result;
  ContentChanged();
}

QString LadderChart::ContentText() const {
  if (IsEmpty()) return QStringLiteral("No ladder yet");
  QStringList steps;
  for (const LadderStepScore& s : result_->steps) {
    steps << StepWords(s);
  }
  // Both strings go into one arg() call, which fills the places in a single pass, so the percent
  // signs in the steps' words are not searched for place markers.
  return QStringLiteral("Threshold %1; %2")
      .arg(QString::fromStdString(DescribeThreshold(result_->threshold)), steps.join(", "));
}

std::vector<PaintedChart::Part> LadderChart::Parts() const {
  std::vector<Part> parts;
  if (IsEmpty()) return parts;
  const LadderCurve curve = LayoutLadderCurve(*result_, PlotArea());
  // Point i belongs to step i, and the loop stops at the shorter of the two lists.
  for (std::size_t i = 0; i < curve.points.size() && i < result_->steps.size(); ++i) {
    const LadderStepScore& s = result_->steps[i];
    parts.push_back({StepWords(s), AroundPoint(curve.points[i].x, curve.points[i].y)});
  }
  return parts;
}

ChartRect LadderChart::PlotArea() const {
  const QFontMetrics m = fontMetrics();
  const double left = m.horizontalAdvance("100 %") + 10.0;
  // Room above for the threshold's label, below for the steps' SNRs and the axis's name.
  const double top = m.height() + 8.0;
  // PaintContent() starts the SNRs 4 pixels below the plot and the axis's name 2 pixels below
  // them, so two lines and 6 pixels are used and 4 stay free.
  const double bottom = 2 * m.height() + 10.0;
  // The box of an SNR label reaches half of "+10" and 4 pixels past its point, so even at the
  // plot's right edge it ends 4 pixels inside the chart.
  const double right = m.horizontalAdvance("+10") / 2.0 + 8;
  return Inside(left, top, right, bottom);
}

bool LadderChart::IsEmpty() const { return !result_ || result_->steps.empty(); }

void LadderChart::PaintAxes(QPainter& p) { PaintPercentGrid(p, PlotArea()); }

void LadderChart::PaintContent(QPainter& p) {
  const ChartRect area = PlotArea();
  const QFontMetrics m = fontMetrics();
  const QColor text = Ink();
  const LadderCurve curve = LayoutLadderCurve(*result_, area);
  // Each step's SNR under its point, and what they are.
  const double label_y = area.y + area.h + 4;
  const double half = m.horizontalAdvance("+10") / 2.0 + 4;
  p.setPen(text);
  for (std::size_t i = 0; i < curve.points.size(); ++i) {
    p.drawText(QRectF(curve.points[i].x - half, label_y, 2 * half, m.height()), Qt::AlignHCenter,
               Snr(result_->steps[i].snr_db));
  }
  p.drawText(QRectF(area.x, label_y + m.height() + 2, area.w, m.height()), Qt::AlignHCenter,
             "SNR (dB) in 500 Hz");

  // The threshold: a line across the plot where the copy crosses the mark.
  const QColor mark = palette().color(QPalette::Link);
  p.setPen(QPen(mark, 2, Qt::DashLine));
  p.drawLine(QPointF(curve.threshold_x, area.y), QPointF(curve.threshold_x, area.y + area.h));
  const QString said =
      "Threshold " + QString::fromStdString(DescribeThreshold(result_->threshold));
  const double said_w = m.horizontalAdvance(said) + 8;
  // The label is centred on the line but kept inside the chart. In a chart 300 wide with a label
  // of 120, a line at 40 would start it at -20 and gives 0; a line at 290 would start it at 230
  // and gives 180. The inner max keeps the upper bound from falling below 0, which std::clamp does
  // not allow.
  const double said_x =
      std::clamp(curve.threshold_x - said_w / 2, 0.0, std::max(0.0, width() - said_w));
  p.setPen(mark);
  p.drawText(QRectF(said_x, 2, said_w, m.height()), Qt::AlignCenter, said);

  PaintPlotLine(p, curve.points, palette().color(QPalette::Highlight));
  // A step copied at the mark is a round dot, one below it a square, each
  // in its colour.
  p.setPen(Qt::NoPen);
  // Painted after the curve, so the marks cover it. Dot and square are both 8 pixels across, which
  // fits the 10 pixel box of AroundPoint().
  for (std::size_t i = 0; i < curve.points.size(); ++i) {
    const QPointF at(curve.points[i].x, curve.points[i].y);
    if (result_->steps[i].accuracy >= kPassPercent) {
      p.setBrush(RightColour());
      p.drawEllipse(at, 4, 4);
    } else {
      p.setBrush(WrongColour());
      p.drawRect(QRectF(at.x() - 4, at.y() - 4, 8, 8));
    }
  }
}

ThresholdChart::ThresholdChart(QWidget* parent)
    : PaintedChart("ThresholdChart", "SNR ladder threshold per session", {.antialiased = true},
                   parent) {
  ContentChanged();
}

void ThresholdChart::SetSessions(const std::vector<SessionRecord>& sessions) {
  shown_.clear();
  for (const SessionRecord& s : sessions) {
    // Every session kept has a band and a threshold; ContentText() and Parts() dereference both on
    // the strength of this test.
    if (s.band && s.band->threshold) shown_.push_back(s);
  }
  // Trimming comes after the filter, so sessions without a threshold take up no places. The oldest
  // go from the front, which needs the sessions passed in oldest first: were the limit 3, five
  // ladders would lose their first two. Without the size test, the end of the range would lie
  // before its beginning.
  if (shown_.size() > kShownSessions) {
    shown_.erase(shown_.begin(), shown_.end() - static_cast<std::ptrdiff_t>(kShownSessions));
  }
  ContentChanged();
}

QString ThresholdChart::ContentText() const {
  if (IsEmpty()) return QStringLiteral("No SNR ladder yet");
  const SessionRecord& last = shown_.back();
  return QStringLiteral("%1 ladders; the last, on %2: %3")
      .arg(shown_.size())
      .arg(QString::fromStdString(last.when),
           QString::fromStdString(DescribeThreshold(*last.band->threshold)));
}

std::vector<PaintedChart::Part> ThresholdChart::Parts() const {
  std::vector<Part> parts;
  if (IsEmpty()) return parts;
  for (const ThresholdPoint& pt : LayoutThresholdPlot(shown_, PlotArea())) {
    // pt.session is an index into shown_, the list that was laid out, not into the list given to
    // SetSessions().
    const SessionRecord& s = shown_[pt.session];
    parts.push_back({QStringLiteral("%1: %2").arg(
                         QString::fromStdString(s.when),
                         QString::fromStdString(DescribeThreshold(*s.band->threshold))),
                     AroundPoint(pt.x, pt.y)});
  }
  return parts;
}

ChartRect ThresholdChart::PlotArea() const {
  const QFontMetrics m = fontMetrics();
  const double left = m.horizontalAdvance("+10 dB") + 10.0;
  // The scale's labels are centred on their lines, so one on the top edge needs half a line of
  // text above the plot.
  const double top = m.height() / 2.0 + 4;
  const double bottom = m.height() + 8.0;
  return Inside(left, top, 12, bottom);
}

bool ThresholdChart::IsEmpty() const { return shown_.empty(); }

void ThresholdChart::PaintAxes(QPainter& p) {
  const ChartRect area = PlotArea();
  const QColor text = Ink();
  // The scale starts at the bottom of the ladder and goes up in steps of 5 dB. It is drawn for an
  // empty chart too.
  for (double db = kLadderBottomDb; db <= kLadderTopDb; db += 5) {
    const double y = SnrY(db, kLadderTopDb, kLadderBottomDb, area);
    p.setPen(text);
    PaintScaleLabel(p, Side::kLeft, area.x - 6, y, Snr(db) + " dB");
    p.setPen(QPen(palette().color(QPalette::Mid)));
    p.drawLine(QPointF(area.x, y), QPointF(area.x + area.w, y));
  }
}

void ThresholdChart::PaintContent(QPainter& p) {
  const ChartRect area = PlotArea();
  const QFontMetrics m = fontMetrics();
  const QColor text = Ink();
  const std::vector<ThresholdPoint> points = LayoutThresholdPlot(shown_, area);
  const QColor ink = palette().color(QPalette::Highlight);
  PaintPlotLine(p, points, ink);
  // A threshold beyond the ladder is a hollow dot on the edge it lies beyond.
  for (const ThresholdPoint& pt : points) {
    const bool beyond = pt.kind != ThresholdKind::kCrossed;
    p.setPen(QPen(ink, 2));
    // The hollow dot is filled with the background colour rather than left unfilled, so the plot
    // line does not show through it.
    p.setBrush(beyond ? palette().color(QPalette::Base) : ink);
    p.drawEllipse(QPointF(pt.x, pt.y), beyond ? 4 : 3, beyond ? 4 : 3);
  }
  p.setPen(text);
  const double label_y = area.y + area.h + 4;
  p.drawText(QRectF(area.x, label_y, area.w, m.height()), Qt::AlignLeft,
             QString::fromStdString(shown_.front().when).left(10));
  // With a single session both ends would name the same day, so only the left label is drawn.
  if (shown_.size() > 1) {
    p.drawText(QRectF(area.x, label_y, area.w, m.height()), Qt::AlignRight,
               QString::fromStdString(shown_.back().when).left(10));
  }
}

}  // namespace vellicord
