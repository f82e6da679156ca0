/*
 * Draws the accuracy of the latest practice sessions as a line with a dot at each point, over a
 * percent grid. SetSessions copies the end of the list into shown_, derives the tool tip and
 * accessible description from it and asks for a repaint. paintEvent then lays out that copy inside
 * PlotArea, so the caller's vector need not outlive the call.
 */
#include "dialogs/session_chart.h"

#include <QPainter>
#include <QPainterPath>

#include "dialogs/chart_style.h"

namespace vellicord {

SessionChart::SessionChart(QWidget* parent) : QWidget(parent) {
  setObjectName("SessionChart");
  setAccessibleName("Accuracy per session");
}

void SessionChart::SetSessions(const std::vector<SessionRecord>& sessions) {
  // Comparing before subtracting keeps the unsigned difference from wrapping: 130 sessions give
  // first = 30, while 40 sessions give 0.
  const std::size_t first =
      sessions.size() > kShownSessions ? sessions.size() - kShownSessions : 0;
  shown_.assign(sessions.begin() + static_cast<std::ptrdiff_t>(first), sessions.end());
  QString summary;
  if (!shown_.empty()) {
    const SessionRecord& last = shown_.back();
    summary = QStringLiteral("%1 sessions; the last, %2 on %3: %4 %")
                  .arg(shown_.size())
                  .arg(QString::fromStdString(last.what), QString::fromStdString(last.when))
                  .arg(last.accuracy, 0, 'f', 1);
  }
  setAccessibleDescription(summary);
  setToolTip(summary.isEmpty() ? "No sessions yet" : summary);
  update();
}

// The margins come from the widget's font, so they grow with it. With a 20-pixel line height, top
// is 14 and bottom 28, which leaves 158 of a height of 200. The lower limit of 1 keeps the area
// positive in a very small widget.
ChartRect SessionChart::PlotArea() const {
  const QFontMetrics m = fontMetrics();
  const double left = m.horizontalAdvance("100 %") + 10.0;
  const double top = m.height() / 2.0 + 4;
  const double bottom = m.height() + 8.0;
  return {left, top, std::max(1.0, width() - left - 12), std::max(1.0, height() - top - bottom)};
}

QSize SessionChart::sizeHint() const { return ChartSizeHint(*this); }

QSize SessionChart::minimumSizeHint() const { return ChartMinimumSizeHint(*this); }

void SessionChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ChartRect area = PlotArea();
  const QFontMetrics m = fontMetrics();
  const QColor text = palette().color(QPalette::WindowText);
  PaintPercentGrid(p, *this, area);
  if (shown_.empty()) {
    p.drawText(QRectF(area.x, area.y, area.w, area.h), Qt::AlignCenter, "No sessions yet");
    // Leaving here also protects the code below, which reads the first point and the front and
    // back of shown_.
    return;
  }
  const auto points = LayoutSessionPlot(shown_, area);
  QPainterPath line;
  line.moveTo(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) line.lineTo(points[i].x, points[i].y);
  const QColor ink = palette().color(QPalette::Highlight);
  p.setPen(QPen(ink, 2));
  p.drawPath(line);
  p.setBrush(ink);
  for (const PlotPoint& pt : points) p.drawEllipse(QPointF(pt.x, pt.y), 3, 3);
  // The dates of the first and the last session under the ends.
  p.setPen(text);
  const double label_y = area.y + area.h + 4;
  const QString first = QString::fromStdString(shown_.front().when).left(10);
  const QString last = QString::fromStdString(shown_.back().when).left(10);
  p.drawText(QRectF(area.x, label_y, area.w, m.height()), Qt::AlignLeft, first);
  // A single session is both first and last, so its date is drawn once, on the left.
  if (shown_.size() > 1) {
    p.drawText(QRectF(area.x, label_y, area.w, m.height()), Qt::AlignRight, last);
  }
}

}  // namespace vellicord
