/*
 * Paints two pictures of a fist: how often each length occurs, and a keyed strip above an ideal
 * one. A setter stores the data and calls ContentChanged(), which renews the words and asks for a
 * repaint. Positions are worked out afresh from the stored data and the widget's size at each
 * painting, so a resize needs no extra step. The histogram draws its axis even with no lengths,
 * while the strip shows its words instead.
 */
#include "charts/fist_charts.h"

#include <algorithm>

#include <QPainter>

#include "charts/chart_style.h"
#include "charts/timing_diagram_widget.h"

namespace vellicord {
namespace {

// Bins of a quarter dot, up to ten dots (a longer gap counts in the last).
constexpr double kBinDots = 0.25;
constexpr double kMaxDots = 10;

}  // namespace

// The base is initialised before title_, so it reads title before the move empties it.
// ContentChanged() is called here because the base's own constructor cannot reach ContentText().
FistHistogramChart::FistHistogramChart(QString title, QWidget* parent)
    : PaintedChart({}, title, {.content_as_tool_tip = false, .hint = {30, 7}, .least = {16, 5}},
                   parent),
      title_(std::move(title)) {
  histogram_ = MakeHistogram({}, kBinDots, kMaxDots);
  ContentChanged();
}

void FistHistogramChart::SetLengths(const std::vector<double>& lengths_dots,
                                    std::vector<double> marks_at) {
  histogram_ = MakeHistogram(lengths_dots, kBinDots, kMaxDots);
  // The count is kept beside the bins for ContentText(), so it must be set before ContentChanged()
  // asks for the words.
  lengths_ = lengths_dots.size();
  marks_at_ = std::move(marks_at);
  ContentChanged();
}

QString FistHistogramChart::ContentText() const {
  return QStringLiteral("%1 lengths").arg(lengths_);
}

ChartRect FistHistogramChart::PlotArea() const {
  const QFontMetrics m = fontMetrics();
  const double top = m.height() + 4.0;
  // The ticks reach 3 pixels below the plot and their numbers take one line from there, so one
  // pixel stays free.
  const double bottom = m.height() + 4.0;
  // Room for half of the labels under the ends.
  const double side = m.horizontalAdvance("10") / 2.0 + 2;
  return Inside(side, top, side, bottom);
}

void FistHistogramChart::PaintContent(QPainter& p) {
  const ChartRect area = PlotArea();
  const QFontMetrics m = fontMetrics();
  const QColor text = Ink();
  p.setPen(text);
  p.drawText(QRectF(area.x, 0, area.w, m.height()), Qt::AlignLeft, title_ + " (dots)");
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(QPointF(area.x, area.y + area.h), QPointF(area.x + area.w, area.y + area.h));
  for (const ChartRect& bar : LayoutHistogram(histogram_, area)) {
    // One pixel of the width is left off as a gap: a bar 5.5 wide is painted 4.5 wide, one 1.4
    // wide still 1.
    p.fillRect(QRectF(bar.x, bar.y, std::max(1.0, bar.w - 1), bar.h), palette().color(QPalette::Highlight));
  }
  p.setPen(text);
  for (int dots = 0; dots <= static_cast<int>(kMaxDots); ++dots) {
    const double x = HistogramX(histogram_, dots, area);
    p.drawLine(QPointF(x, area.y + area.h), QPointF(x, area.y + area.h + 3));
    // Each whole dot gets a tick, but only the even ones get a number: 0, 2, 4 and on to 10.
    if (dots % 2 == 1) continue;
    p.drawText(QRectF(x - 20, area.y + area.h + 3, 40, m.height()), Qt::AlignHCenter,
               QString::number(dots));
  }
  p.setPen(QPen(WrongColour(), 1, Qt::DashLine));
  for (double dots : marks_at_) {
    const double x = HistogramX(histogram_, dots, area);
    p.drawLine(QPointF(x, area.y), QPointF(x, area.y + area.h));
  }
}

TimingStripChart::TimingStripChart(QWidget* parent)
    : PaintedChart({}, "Timing strip",
                   {.content_as_tool_tip = false, .hint = {50, 4}, .least = {20, 3}}, parent) {
  ContentChanged();
}

void TimingStripChart::SetChars(std::vector<DecodedChar> chars, double dot_ms,
                                const KeyingParameters& ratios) {
  chars_ = std::move(chars);
  dot_ms_ = dot_ms;
  ratios_ = ratios;
  ContentChanged();
}

QString TimingStripChart::ContentText() const {
  if (IsEmpty()) return QStringLiteral("Nothing keyed yet");
  QString keyed;
  for (const DecodedChar& c : chars_) keyed += QString::fromStdString(c.text);
  return QStringLiteral("%1, keyed at a dot of %2 ms").arg(keyed).arg(dot_ms_, 0, 'f', 0);
}

QRect TimingStripChart::StripArea() const {
  const int label = fontMetrics().horizontalAdvance("Keyed") + fontMetrics().horizontalAdvance("M");
  // Four pixels stay free above and below, so a chart 60 high gives a strip of 52. The floor of 2
  // leaves each label in PaintAxes() a half of at least one pixel.
  return QRect(label, 4, std::max(1, width() - label - 6), std::max(2, height() - 8));
}

TimingStrip TimingStripChart::Strip() const {
  const QRect a = StripArea();
  return LayoutTimingStrip(chars_, dot_ms_, ratios_, a.left(), a.top(), a.width(), a.height());
}

// A dot of 0 ms or less counts as empty too, so PaintContent() is not called with one.
bool TimingStripChart::IsEmpty() const { return chars_.empty() || dot_ms_ <= 0; }

ChartRect TimingStripChart::PlotArea() const {
  const QRect a = StripArea();
  return {double(a.x()), double(a.y()), double(a.width()), double(a.height())};
}

void TimingStripChart::PaintAxes(QPainter& p) {
  const QRect a = StripArea();
  p.setPen(Ink());
  p.drawText(QRect(0, a.top(), a.left(), a.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
             "Keyed");
  p.drawText(QRect(0, a.top() + a.height() / 2, a.left(), a.height() / 2),
             Qt::AlignLeft | Qt::AlignVCenter, "Ideal");
}

void TimingStripChart::PaintContent(QPainter& p) {
  const TimingStrip strip = Strip();
  // The mask drops the alpha byte: 0xFF202020 becomes 0x202020.
  const std::uint32_t ink = Ink().rgb() & 0xFFFFFF;
  for (const VLine& l : strip.keyed.edges) Fill(p, l, ink);
  for (const HLine& l : strip.keyed.levels) Fill(p, l, ink);
  for (const VLine& l : strip.ideal.edges) Fill(p, l, kDiagramBlue);
  for (const HLine& l : strip.ideal.levels) Fill(p, l, kDiagramBlue);
}

}  // namespace vellicord
