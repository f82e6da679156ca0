/*
 * Plots accuracy per practice session as a line with dots, labels each run of the same practice
 * under it, and answers hovering with the nearest session. SetSessions copies the newest sessions
 * into shown_, which painting, labels and tool tips all read. Geometry isn't stored: each paint or
 * hover lays the points out again from shown_ and PlotArea, so both follow the current size and
 * font. Points and spans are indexed by position in shown_, so they must come from the same list.
 */
#include "dialogs/session_chart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "conditions/condition_values.h"
#include "dialogs/chart_style.h"

namespace vellicord {

SessionChart::SessionChart(QWidget* parent) : QWidget(parent) {
  setObjectName("SessionChart");
  setAccessibleName("Accuracy per session");
}

// Serves both the tool tip of a point and the accessible summary, so the two word a session alike.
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
  // Keeps the tail of the list: 130 sessions with a limit of 100 give first = 30. The comparison
  // comes first because the unsigned subtraction would wrap for a shorter list.
  const std::size_t first =
      sessions.size() > kShownSessions ? sessions.size() - kShownSessions : 0;
  shown_.assign(sessions.begin() + static_cast<std::ptrdiff_t>(first), sessions.end());
  QString summary;
  if (!shown_.empty()) {
    summary = QStringLiteral("%1 sessions; the last, %2").arg(shown_.size()).arg(
        Describe(shown_.back()));
  }
  setAccessibleDescription(summary);
  setToolTip(summary.isEmpty() ? "No sessions yet" : summary);
  update();
}

ChartRect SessionChart::PlotArea() const {
  const QFontMetrics m = fontMetrics();
  const double left = m.horizontalAdvance("100 %") + 10.0;
  const double top = m.height() / 2.0 + 4;
  // What was practised, in up to kWhatRows rows, then when.
  const double bottom = (kWhatRows + 1) * m.height() + 8.0;
  // A widget smaller than its margins still gets a plot of at least 1 by 1: width 50 with left 45
  // would otherwise give -7.
  return {left, top, std::max(1.0, width() - left - 12), std::max(1.0, height() - top - bottom)};
}

std::vector<SessionChart::SpanLabel> SessionChart::SpanLabels() const {
  const ChartRect area = PlotArea();
  const auto points = LayoutSessionPlot(shown_, area);
  const QFontMetricsF m(font());
  std::vector<SpanLabel> labels;
  std::vector<double> centres, widths;
  for (const SessionSpan& span : SessionSpans(shown_)) {
    const QString text = QString::fromStdString(span.what);
    labels.push_back({span, text, {}});
    // Midway between the run's end points: x 100 and 160 give 130. A run of one session is centred
    // on its own point.
    centres.push_back((points[span.first].x + points[span.last].x) / 2);
    widths.push_back(m.horizontalAdvance(text));
  }
  const auto places =
      PlaceLabels(centres, widths, 0, width(), kWhatRows, m.horizontalAdvance("  "));
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i].place = places[i];
  return labels;
}

QSize SessionChart::sizeHint() const { return ChartSizeHint(*this); }

QSize SessionChart::minimumSizeHint() const {
  // Room for the rows under the plot besides.
  return ChartMinimumSizeHint(*this) + QSize(0, (kWhatRows + 1) * fontMetrics().height());
}

bool SessionChart::event(QEvent* event) {
  // An empty chart falls through to QWidget, which shows the text SetSessions left; this also
  // keeps shown_[i] off an empty list.
  if (event->type() == QEvent::ToolTip && !shown_.empty()) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const auto points = LayoutSessionPlot(shown_, PlotArea());
    const std::size_t i = NearestSession(points, help->pos().x());
    QToolTip::showText(help->globalPos(), Describe(shown_[i]), this);
    return true;
  }
  return QWidget::event(event);
}

void SessionChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ChartRect area = PlotArea();
  const QFontMetrics m = fontMetrics();
  const QColor text = palette().color(QPalette::WindowText);
  PaintPercentGrid(p, *this, area);
  // The grid is already painted, so an empty chart keeps its scale. Returning here protects the
  // front() and back() calls below.
  if (shown_.empty()) {
    p.drawText(QRectF(area.x, area.y, area.w, area.h), Qt::AlignCenter, "No sessions yet");
    return;
  }
  const auto points = LayoutSessionPlot(shown_, area);
  // A faint line where what was practised changes, and what it was under
  // each run.
  const std::vector<SpanLabel> labels = SpanLabels();
  const double what_y = area.y + area.h + 4;
  for (const SpanLabel& label : labels) {
    // The first run has no predecessor, and first - 1 would wrap. The line is drawn before the
    // label is checked, so a change stays marked even where its text found no place.
    if (label.span.first > 0) {
      const double x = (points[label.span.first - 1].x + points[label.span.first].x) / 2;
      p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
      p.drawLine(QPointF(x, area.y), QPointF(x, area.y + area.h));
    }
    if (!label.place.shown) continue;
    p.setPen(text);
    // drawText at a point takes the baseline, hence the ascent added to the row's top.
    p.drawText(QPointF(label.place.x, what_y + label.place.row * m.height() + m.ascent()),
               label.text);
  }
  const QColor ink = palette().color(QPalette::Highlight);
  PaintPlotLine(p, points, ink);
  p.setBrush(ink);
  for (const PlotPoint& pt : points) p.drawEllipse(QPointF(pt.x, pt.y), 3, 3);
  // The date and time of the first and the last session under the ends.
  p.setPen(text);
  // The offsets 4 and 2 plus kWhatRows + 1 text rows must stay within the bottom margin PlotArea
  // reserves, which has 8 pixels besides those rows.
  const double when_y = what_y + kWhatRows * m.height() + 2;
  const QString first = QString::fromStdString(shown_.front().when);
  const QString last = QString::fromStdString(shown_.back().when);
  p.drawText(QRectF(0, when_y, width(), m.height()), Qt::AlignLeft, first);
  if (shown_.size() > 1) {
    p.drawText(QRectF(0, when_y, width() - 4, m.height()), Qt::AlignRight, last);
  }
}

}  // namespace vellicord
