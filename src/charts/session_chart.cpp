/*
 * Keeps the newest session records in shown_ and derives the plotted points, the run labels, the
 * accessible parts and the words from them on demand. SetSessions replaces the records and then
 * calls ContentChanged. Painting, the tool tip and the part rectangles agree because they lay out
 * the same records with LayoutSessionPlot over the same PlotArea. A point and its record share an
 * index, so an index found in one is used in the other. PaintContent reads the first and last
 * record and so needs at least one session.
 */
#include "charts/session_chart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "conditions/condition_values.h"
#include "charts/chart_style.h"

namespace vellicord {
SessionChart::SessionChart(QWidget* parent)
    : PaintedChart("SessionChart", "Accuracy per session",
                   // Room for the rows under the plot besides.
                   {.antialiased = true, .least = {20, 6 + kWhatRows + 1}}, parent) {
  // Called here because virtual calls made in the base constructor would not yet reach this
  // class's overrides. A new chart thus already says "No sessions yet".
  ContentChanged();
}

QString SessionChart::Describe(const SessionRecord& session) {
  QString said = QStringLiteral("%1, %2: %3 %")
                     .arg(QString::fromStdString(session.when), QString::fromStdString(session.what))
                     .arg(QString::fromStdString(FormatAccuracy(session.accuracy)));
  // A lesson heard under band conditions says which (a ladder's steps set
  // its noise: the threshold chart shows it).
  if (session.band && !session.band->threshold) {
    said += ", under band conditions: " +
            QString::fromStdString(DescribeConditions(session.band->conditions));
  }
  return said;
}

void SessionChart::SetSessions(const std::vector<SessionRecord>& sessions) {
  // With 130 sessions this is 30, so records 30 to 129 are kept. Comparing before subtracting
  // keeps the unsigned difference from wrapping on a short list.
  const std::size_t first =
      sessions.size() > kShownSessions ? sessions.size() - kShownSessions : 0;
  shown_.assign(sessions.begin() + static_cast<std::ptrdiff_t>(first), sessions.end());
  ContentChanged();
}

// The count is of the sessions shown, so 130 given sessions read as 100.
QString SessionChart::ContentText() const {
  if (IsEmpty()) return QStringLiteral("No sessions yet");
  return QStringLiteral("%1 sessions; the last, %2").arg(shown_.size()).arg(
      Describe(shown_.back()));
}

std::vector<PaintedChart::Part> SessionChart::Parts() const {
  std::vector<Part> parts;
  if (IsEmpty()) return parts;
  const auto points = LayoutSessionPlot(shown_, PlotArea());
  for (std::size_t i = 0; i < points.size(); ++i) {
    parts.push_back({Describe(shown_[i]), AroundPoint(points[i].x, points[i].y)});
  }
  return parts;
}

ChartRect SessionChart::PlotArea() const {
  const QFontMetrics m = fontMetrics();
  const double left = m.horizontalAdvance("100 %") + 10.0;
  const double top = m.height() / 2.0 + 4;
  // What was practised, in up to kWhatRows rows, then when.
  const double bottom = (kWhatRows + 1) * m.height() + 8.0;
  // With a line height of 15 the bottom margin is 3 * 15 + 8 = 53 pixels. PaintContent starts the
  // date row at 4 + 30 + 2 = 36 and ends it at 51.
  return Inside(left, top, 12, bottom);
}

// Returns an entry for each run, also for one that found no room: place.shown tells them apart.
// The three vectors grow together, so places[i] belongs to labels[i].
std::vector<SessionChart::SpanLabel> SessionChart::SpanLabels() const {
  const ChartRect area = PlotArea();
  const auto points = LayoutSessionPlot(shown_, area);
  const QFontMetricsF m(font());
  std::vector<SpanLabel> labels;
  std::vector<double> centres, widths;
  for (const SessionSpan& span : SessionSpans(shown_)) {
    const QString text = QString::fromStdString(span.what);
    labels.push_back({span, text, {}});
    // Midway between the run's end points: 100 and 160 give 130, and a run of one session is
    // centred on its own point.
    centres.push_back((points[span.first].x + points[span.last].x) / 2);
    widths.push_back(m.horizontalAdvance(text));
  }
  const auto places =
      PlaceLabels(centres, widths, 0, width(), kWhatRows, m.horizontalAdvance("  "));
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i].place = places[i];
  return labels;
}

bool SessionChart::event(QEvent* event) {
  // An empty chart is left to the base class, since the index found below must name a record. Only
  // the pointer's x counts, so pointing above or below the line works too.
  if (event->type() == QEvent::ToolTip && !shown_.empty()) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const auto points = LayoutSessionPlot(shown_, PlotArea());
    const std::size_t i = NearestSession(points, help->pos().x());
    QToolTip::showText(help->globalPos(), Describe(shown_[i]), this);
    return true;
  }
  return PaintedChart::event(event);
}

bool SessionChart::IsEmpty() const { return shown_.empty(); }

void SessionChart::PaintAxes(QPainter& p) { PaintPercentGrid(p, PlotArea()); }

void SessionChart::PaintContent(QPainter& p) {
  const ChartRect area = PlotArea();
  const QFontMetrics m = fontMetrics();
  const QColor text = Ink();
  const auto points = LayoutSessionPlot(shown_, area);
  // A faint line where what was practised changes, and what it was under
  // each run.
  const std::vector<SpanLabel> labels = SpanLabels();
  const double what_y = area.y + area.h + 4;
  for (const SpanLabel& label : labels) {
    // The first run has no session before it to index. Points at 100 and 120 on either side of a
    // change put the line at 110.
    if (label.span.first > 0) {
      const double x = (points[label.span.first - 1].x + points[label.span.first].x) / 2;
      p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
      p.drawLine(QPointF(x, area.y), QPointF(x, area.y + area.h));
    }
    // Skipped only after the dividing line is drawn, so a change of practice stays visible where
    // its label had no room.
    if (!label.place.shown) continue;
    p.setPen(text);
    p.drawText(QPointF(label.place.x, what_y + label.place.row * m.height() + m.ascent()),
               label.text);
  }
  const QColor ink = palette().color(QPalette::Highlight);
  PaintPlotLine(p, points, ink);
  p.setBrush(ink);
  for (const PlotPoint& pt : points) p.drawEllipse(QPointF(pt.x, pt.y), 3, 3);
  // The date and time of the first and the last session under the ends.
  p.setPen(text);
  const double when_y = what_y + kWhatRows * m.height() + 2;
  const QString first = QString::fromStdString(shown_.front().when);
  const QString last = QString::fromStdString(shown_.back().when);
  p.drawText(QRectF(0, when_y, width(), m.height()), Qt::AlignLeft, first);
  if (shown_.size() > 1) {
    p.drawText(QRectF(0, when_y, width() - 4, m.height()), Qt::AlignRight, last);
  }
}

}  // namespace vellicord
