/*
 * Shows character tallies as percent bars, both painted and in words. SetTallies stores the
 * tallies and their order; everything else is worked out from those two when asked, together with
 * the current size and font. Painting and the accessible parts take their geometry from the same
 * Layout(), so a part lies where its bar is drawn.
 */
#include "charts/accuracy_chart.h"

#include <cmath>

#include <QPainter>

#include "charts/chart_style.h"

namespace vellicord {
namespace {

QString Legend(bool pass) {
  return pass ? QStringLiteral("%1 % or more").arg(kPassPercent)
              : QStringLiteral("below %1 %").arg(kPassPercent);
}

}  // namespace

AccuracyChart::AccuracyChart(QWidget* parent)
    : PaintedChart("AccuracyChart", "Accuracy per character", {}, parent) {
  ContentChanged();
}

void AccuracyChart::SetTallies(const CharTallies& tallies, const std::vector<std::string>& order) {
  tallies_ = tallies;
  order_ = ChartOrder(tallies, order);
  ContentChanged();  // the least width follows the characters too
}

namespace {

// Whole percent, never rounded up to the pass mark; a bar below it says so,
// as its colour and hatching show.
QString Percent(const AccuracyBar& bar) {
  // The words get the unfloored value: with a pass mark of 90, 89.7 reads "89 % (below 90 %)",
  // where rounding would have said 90.
  return QStringLiteral("%1 %").arg(std::floor(bar.accuracy), 0, 'f', 0) +
         BelowPassWords(bar.accuracy);
}

}  // namespace

QString AccuracyChart::ContentText() const {
  QStringList bars;
  // Only the tokens and accuracies are used here, so a unit square serves as the area and the
  // words do not depend on the widget's size.
  for (const AccuracyBar& bar : LayoutAccuracyBars(tallies_, order_, {0, 0, 1, 1}, 1, 0)) {
    bars << QString::fromStdString(bar.token) + " " + Percent(bar);
  }
  return bars.isEmpty() ? QStringLiteral("No characters practised yet") : bars.join(", ");
}

std::vector<PaintedChart::Part> AccuracyChart::Parts() const {
  if (IsEmpty()) return {};
  std::vector<Part> parts;
  const AccuracyChartLayout layout = Layout();
  for (const AccuracyBar& bar : layout.bars) {
    // The whole slot, up to 100 %: a bar of 0 % is still a place to point at.
    const double top = PercentY(100, layout.area);
    // The height reaches from the 100 % line to the bar's foot: with top at 10 and a bar at y 60
    // of height 50, it is 60 + 50 - 10 = 100.
    parts.push_back({QStringLiteral("%1: %2, %3 sent")
                         .arg(QString::fromStdString(bar.token), Percent(bar))
                         .arg(bar.sent),
                     QRectF(bar.rect.x, top, bar.rect.w, bar.rect.y + bar.rect.h - top)});
  }
  return parts;
}

ChartMetrics AccuracyChart::Metrics() const {
  const QFontMetricsF m(font());
  ChartMetrics metrics;
  metrics.left = m.horizontalAdvance("100 %") + 6.0;
  metrics.top = m.height() * 1.5;  // the legend
  metrics.right = 4;
  metrics.line_height = m.height();
  metrics.max_bar_width = m.horizontalAdvance("MMM");
  // The lower bounds here and for min_slot keep stubs and slots visible with a very small font.
  metrics.stub = std::max(3.0, m.height() / 5);
  metrics.gap = m.horizontalAdvance(' ') / 2;
  metrics.min_slot = std::max(4.0, m.horizontalAdvance('M') / 2);
  // The font metrics are captured by value because the function is returned inside metrics and
  // outlives this call.
  metrics.label_width = [m](const std::string& token) {
    return m.horizontalAdvance(QString::fromStdString(token));
  };
  return metrics;
}

AccuracyChartLayout AccuracyChart::Layout() const {
  return LayoutAccuracyChart(tallies_, order_, width(), height(), Metrics());
}

QSize AccuracyChart::sizeHint() const {
  // Keeps the preferred size from falling below the least size, which grows with the characters.
  return PaintedChart::sizeHint().expandedTo(minimumSizeHint());
}

QSize AccuracyChart::minimumSizeHint() const {
  const QSize least = PaintedChart::minimumSizeHint();
  const ChartMetrics metrics = Metrics();
  const int rows = kMaxLabelRows - 1;  // room for the rows the labels may take beyond one
  // Rounded up, since a fraction of a pixel too little could cost a label its room: 240.2 becomes
  // 241.
  return {std::max(least.width(),
                   static_cast<int>(std::ceil(MinimumChartWidth(tallies_, order_, metrics)))),
          least.height() + static_cast<int>(rows * metrics.line_height)};
}

bool AccuracyChart::IsEmpty() const { return order_.empty(); }

void AccuracyChart::PaintAxes(QPainter& p) { PaintPercentGrid(p, PlotArea()); }

void AccuracyChart::PaintContent(QPainter& p) {
  const AccuracyChartLayout layout = Layout();
  const ChartRect& area = layout.area;
  const QFontMetricsF m(font());
  // The legend, right-aligned above the plot: a swatch and its words each.
  double x = width() - 4;
  // Laid out from right to left, each step moving x back by what it is about to draw. The entry
  // for bars below the mark comes first and so stands at the far right.
  for (bool pass : {false, true}) {
    const QString words = Legend(pass);
    x -= m.horizontalAdvance(words);
    p.drawText(QPointF(x, m.ascent()), words);
    const double swatch = m.ascent() * 0.8;
    x -= swatch + 4;
    // The swatch stands on the text's baseline, which is at m.ascent().
    PaintPercentBar(p, QRectF(x, m.ascent() - swatch, swatch, swatch), pass,
                    palette().color(QPalette::Base));
    x -= m.horizontalAdvance("   ");
  }
  for (std::size_t i = 0; i < layout.bars.size(); ++i) {
    const AccuracyBar& bar = layout.bars[i];
    // Tests the unfloored accuracy, as Percent does, so hatching and words agree.
    PaintPercentBar(p, ToQRectF(bar.rect), bar.accuracy >= kPassPercent,
                    palette().color(QPalette::Base));
    // Bars and labels run in parallel: index i is the same character in both. A label that is not
    // shown still leaves its bar painted.
    const LabelPlace& label = layout.labels[i];
    if (!label.shown) continue;
    // Row 0 starts 2 pixels below the plot, each further row one line lower: area.y 20, height
    // 100, row 1 and a line of 16 give 138.
    const double top = area.y + area.h + 2 + label.row * m.height();
    p.drawText(QPointF(label.x, top + m.ascent()), QString::fromStdString(bar.token));
  }
}

}  // namespace vellicord
