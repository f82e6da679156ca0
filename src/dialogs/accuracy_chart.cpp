#include "dialogs/accuracy_chart.h"

#include <QPainter>

namespace vellicord {
namespace {

const QColor kGood(0x1a, 0x7f, 0x37);  // at or above 90 %
const QColor kWeak(0xcf, 0x22, 0x2e);

}  // namespace

AccuracyChart::AccuracyChart(QWidget* parent) : QWidget(parent) {
  setObjectName("AccuracyChart");
  setAccessibleName("Accuracy per character");
}

void AccuracyChart::SetTallies(const CharTallies& tallies, const std::vector<std::string>& order) {
  tallies_ = tallies;
  order_ = ChartOrder(tallies, order);
  QString summary;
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
  return {left, top, std::max(1.0, width() - left - 4), std::max(1.0, height() - top - bottom)};
}

std::vector<AccuracyBar> AccuracyChart::Bars() const {
  return LayoutAccuracyBars(tallies_, order_, PlotArea(), fontMetrics().horizontalAdvance("MMM"));
}

QSize AccuracyChart::sizeHint() const {
  const QFontMetrics m = fontMetrics();
  return {m.horizontalAdvance("M") * 60, m.height() * 10};
}

QSize AccuracyChart::minimumSizeHint() const {
  const QFontMetrics m = fontMetrics();
  return {m.horizontalAdvance("M") * 20, m.height() * 6};
}

void AccuracyChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ChartRect area = PlotArea();
  const QFontMetrics m = fontMetrics();
  const QColor text = palette().color(QPalette::WindowText);
  p.setPen(text);
  for (int percent : {0, 50, 90, 100}) {
    const int y = static_cast<int>(PercentY(percent, area));
    p.drawText(QRect(0, y - m.height() / 2, static_cast<int>(area.x) - 4, m.height()),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 %").arg(percent));
    p.setPen(percent == 90 ? QPen(text, 1, Qt::DashLine) : QPen(palette().color(QPalette::Mid)));
    p.drawLine(QPointF(area.x, y), QPointF(area.x + area.w, y));
    p.setPen(text);
  }
  if (order_.empty()) {
    p.drawText(QRectF(area.x, area.y, area.w, area.h), Qt::AlignCenter,
               "No characters practised yet");
    return;
  }
  for (const AccuracyBar& bar : Bars()) {
    p.fillRect(QRectF(bar.rect.x, bar.rect.y, bar.rect.w, bar.rect.h),
               bar.accuracy >= 90 ? kGood : kWeak);
    const double centre = bar.rect.x + bar.rect.w / 2;
    p.drawText(QRectF(centre - 30, area.y + area.h + 3, 60, m.height()), Qt::AlignHCenter,
               QString::fromStdString(bar.token));
  }
}

}  // namespace vellicord
