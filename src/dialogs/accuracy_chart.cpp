/*
 * Draws accuracy bars for practised characters over a percent grid, coloured by whether they reach
 * the pass mark. SetTallies stores the data and its order, writes the figures as text for screen
 * readers and the tooltip, and asks for a repaint; paintEvent then lays the bars out afresh from
 * the current size and font.
 */
#include "dialogs/accuracy_chart.h"

#include <QPainter>

#include "dialogs/chart_style.h"

namespace vellicord {

AccuracyChart::AccuracyChart(QWidget* parent) : QWidget(parent) {
  setObjectName("AccuracyChart");
  setAccessibleName("Accuracy per character");
}

void AccuracyChart::SetTallies(const CharTallies& tallies, const std::vector<std::string>& order) {
  tallies_ = tallies;
  order_ = ChartOrder(tallies, order);
  QString summary;
  // Only the tokens and accuracies are used here, so a unit rectangle does for the plot area.
  for (const AccuracyBar& bar : LayoutAccuracyBars(tallies_, order_, {0, 0, 1, 1}, 1)) {
    summary += QStringLiteral("%1 %2 %, ").arg(QString::fromStdString(bar.token)).arg(
        bar.accuracy, 0, 'f', 0);
  }
  setAccessibleDescription(summary);
  setToolTip(summary.isEmpty() ? "No characters practised yet" : summary.chopped(2));
  update();
}

ChartRect AccuracyChart::PlotArea() const {
  const QFontMetrics m = fontMetrics();
  const double left = m.horizontalAdvance("100 %") + 6.0;
  const double top = m.height() / 2.0;
  const double bottom = m.height() + 6.0;
  // The floor of 1 keeps the plot's size positive when the widget is smaller than its margins.
  return {left, top, std::max(1.0, width() - left - 4), std::max(1.0, height() - top - bottom)};
}

std::vector<AccuracyBar> AccuracyChart::Bars() const {
  return LayoutAccuracyBars(tallies_, order_, PlotArea(), fontMetrics().horizontalAdvance("MMM"));
}

QSize AccuracyChart::sizeHint() const { return ChartSizeHint(*this); }

QSize AccuracyChart::minimumSizeHint() const { return ChartMinimumSizeHint(*this); }

void AccuracyChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ChartRect area = PlotArea();
  const QFontMetrics m = fontMetrics();
  PaintPercentGrid(p, *this, area);
  if (order_.empty()) {
    p.drawText(QRectF(area.x, area.y, area.w, area.h), Qt::AlignCenter,
               "No characters practised yet");
    return;
  }
  for (const AccuracyBar& bar : Bars()) {
    p.fillRect(QRectF(bar.rect.x, bar.rect.y, bar.rect.w, bar.rect.h),
               bar.accuracy >= kPassPercent ? kRightColour : kWrongColour);
    const double centre = bar.rect.x + bar.rect.w / 2;
    // The label starts 3 below the plot, within the line height plus 6 that PlotArea leaves there.
    p.drawText(QRectF(centre - 30, area.y + area.h + 3, 60, m.height()), Qt::AlignHCenter,
               QString::fromStdString(bar.token));
  }
}

}  // namespace vellicord
