/*
 * Sizes the practice charts in multiples of the widget's own font and draws their percent lines in
 * its palette, so that both follow the user's settings.
 */
#include "dialogs/chart_style.h"

#include <QPainter>
#include <QWidget>

namespace vellicord {

QSize ChartSizeHint(const QWidget& chart) {
  const QFontMetrics m = chart.fontMetrics();
  return {m.horizontalAdvance("M") * 60, m.height() * 10};
}

QSize ChartMinimumSizeHint(const QWidget& chart) {
  const QFontMetrics m = chart.fontMetrics();
  return {m.horizontalAdvance("M") * 20, m.height() * 6};
}

void PaintPercentGrid(QPainter& p, const QWidget& chart, const ChartRect& area) {
  const QFontMetrics m = chart.fontMetrics();
  const QColor text = chart.palette().color(QPalette::WindowText);
  for (double percent : {0.0, 50.0, kPassPercent, 100.0}) {
    const double y = PercentY(percent, area);
    p.setPen(text);
    // The pass mark's label before the one above it, in a chart too low
    // for both.
    const bool crowded = percent == 100.0 && PercentY(kPassPercent, area) - y < m.height();
    if (!crowded) {
      p.drawText(QRectF(0, y - m.height() / 2.0, area.x - 6, m.height()),
                 Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 %").arg(percent));
    }
    // An exact comparison works here, as percent is a copy of that same constant.
    p.setPen(percent == kPassPercent ? QPen(text, 1, Qt::DashLine)
                                     : QPen(chart.palette().color(QPalette::Mid)));
    p.drawLine(QPointF(area.x, y), QPointF(area.x + area.w, y));
  }
  p.setPen(text);
}

}  // namespace vellicord
