/*
 * Draws two drill charts: runs as two lines over one plot with a scale on either side, and
 * characters as accuracy bars above reaction-time bars. Each setter stores its data and announces
 * the change; words, parts and painting are then derived from the stored data. The geometry comes
 * from LayoutRunPlot and LayoutRecognitionBars, called with the same areas for the accessible
 * parts as for painting. Points and bars are matched to their records by index, so the stored
 * order must be kept.
 */
#include "charts/drill_charts.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "charts/chart_style.h"
#include "model/keying.h"

namespace vellicord {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Where a drill's plot goes: room for the labels on the left, on the right
// (a second scale, if any) and below.
ChartRect PlotAreaOf(const PaintedChart& chart, const QString& widest_label,
                     const QString& widest_right_label = {}) {
  const QFontMetrics m = chart.fontMetrics();
  const double left = m.horizontalAdvance(widest_label) + 6.0;
  // Without a second scale, 4 pixels remain as a margin.
  const double right =
      widest_right_label.isEmpty() ? 4.0 : m.horizontalAdvance(widest_right_label) + 6.0;
  const double top = m.height() / 2.0;
  // Room for one line of text below the plot; RunPlotChart takes more off its area when its legend
  // needs it.
  const double bottom = m.height() + 6.0;
  return chart.Inside(left, top, right, bottom);
}

}  // namespace

RunPlotChart::RunPlotChart(QWidget* parent)
    : PaintedChart("RunPlot", "Every run's score and top speed", {.antialiased = true}, parent) {
  ContentChanged();
}

void RunPlotChart::SetRuns(std::vector<RunRecord> runs) {
  runs_ = std::move(runs);
  // The score scale's top is needed before the real area is known, because OneLineArea makes room
  // for its label on the right. A layout in a unit square yields it.
  score_top_ = runs_.empty() ? 0 : LayoutRunPlot(runs_, {0, 0, 1, 1}).score_top;
  ContentChanged();
}

QString RunPlotChart::ContentText() const {
  if (IsEmpty()) return QStringLiteral("No runs yet");
  QString said = QStringLiteral("%1 runs; the best scored %2").arg(runs_.size()).arg(score_top_);
  const auto one_speed = static_cast<std::size_t>(
      std::count_if(runs_.begin(), runs_.end(), [](const RunRecord& r) { return r.one_speed; }));
  if (one_speed > 0) {
    said += QStringLiteral(". Hollow points, %1 of the runs: %2")
                .arg(one_speed)
                .arg(Q(OneSpeedNote(one_speed)));
  }
  return said;
}

std::vector<PaintedChart::Part> RunPlotChart::Parts() const {
  std::vector<Part> parts;
  if (IsEmpty()) return parts;
  const RunPlot plot = LayoutRunPlot(runs_, PlotArea());
  // The second bound guards against a layout with fewer points than runs.
  for (std::size_t i = 0; i < runs_.size() && i < plot.score.size(); ++i) {
    const RunRecord& r = runs_[i];
    QString said = QStringLiteral("%1: score %2, up to %3 WPM, %4 of %5 calls right")
                       .arg(Q(r.when))
                       .arg(r.score)
                       .arg(r.top_wpm)
                       .arg(r.right)
                       .arg(r.calls);
    // Says in words what the hollow point shows.
    if (r.one_speed) said += " (sounded at one speed)";
    parts.push_back({said, AroundPoint(plot.score[i].x, plot.score[i].y)});
  }
  return parts;
}

// The plot's area as if the legend took one line. It gives LegendLines a width without asking
// PlotArea, which itself depends on the number of legend lines.
ChartRect RunPlotChart::OneLineArea() const {
  return PlotAreaOf(*this, QString::number(kMaxSpeedWpm) + " WPM",
                    runs_.empty() ? QString() : QString::number(score_top_));
}

ChartRect RunPlotChart::PlotArea() const {
  ChartRect area = OneLineArea();
  // Each legend line after the first is taken from the plot's height: three lines of 16 pixels
  // cost 32. Only the height changes, so wrapping again at area.w when painting gives the same
  // lines. The height stops at zero in a very low widget.
  const auto more = static_cast<double>(std::max<qsizetype>(LegendLines(area.w).size() - 1, 0));
  area.h = std::max(0.0, area.h - more * fontMetrics().height());
  return area;
}

QStringList RunPlotChart::LegendLines() const { return LegendLines(OneLineArea().w); }

QStringList RunPlotChart::LegendLines(double width) const {
  QStringList entries = {"score (solid, right)", "top speed (dashed, left)"};
  // The entry for hollow points appears only when there is at least one such run, which can add a
  // line and so lower the plot.
  if (std::any_of(runs_.begin(), runs_.end(), [](const RunRecord& r) { return r.one_speed; })) {
    entries << "hollow: marked *";
  }
  // As many entries a line as fit, three blanks apart; one too wide on its
  // own still has a line.
  const QFontMetrics m = fontMetrics();
  const QString gap = "   ";
  QStringList lines;
  for (const QString& entry : entries) {
    // Entries are placed greedily, in order. With widths of 120, 150 and 100, a gap of 12 and 300
    // to fill, the first two share a line (282) and the third, which would make 394, starts
    // another.
    if (!lines.isEmpty() && m.horizontalAdvance(lines.back() + gap + entry) <= width) {
      lines.back() += gap + entry;
    } else {
      lines << entry;
    }
  }
  return lines;
}

bool RunPlotChart::IsEmpty() const { return runs_.empty(); }

void RunPlotChart::PaintAxes(QPainter& p) { PaintPlotFrame(p, PlotArea()); }

void RunPlotChart::PaintContent(QPainter& p) {
  const ChartRect area = PlotArea();
  const QFontMetrics m = fontMetrics();
  const QColor text = Ink();
  const RunPlot plot = LayoutRunPlot(runs_, area);
  // The speed's scale on the left, the score's on the right.
  const QColor score = palette().color(QPalette::Highlight);
  for (const double part : {0.0, 0.5, 1.0}) {
    // Pixels grow downwards, so part 0 is the foot of the plot and part 1 its top: with area.y 10
    // and height 200, 0.5 lies at 110.
    const double y = area.y + area.h * (1 - part);
    p.setPen(text);
    // Both scales share these three heights. The speed's runs to the fixed kMaxSpeedWpm, the
    // score's to the top the layout chose, each label in its scale's own terms.
    PaintScaleLabel(p, Side::kLeft, area.x - 4, y,
                    QStringLiteral("%1 WPM").arg(std::lround(part * kMaxSpeedWpm)));
    p.setPen(score);
    PaintScaleLabel(p, Side::kRight, area.x + area.w + 4, y,
                    QString::number(std::lround(part * plot.score_top)));
  }
  // A run whose calls sounded at one speed has hollow points.
  auto line = [&](const std::vector<PlotPoint>& points, const QColor& ink, Qt::PenStyle style) {
    // Needs at least one point, and points in the order of runs_, which is read by the same index
    // below.
    QPainterPath path;
    path.moveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
    p.setPen(QPen(ink, 2, style));
    p.drawPath(path);
    p.setPen(QPen(ink, 1.5));
    // The points come after the path so that they cover it: a hollow one is filled with the
    // background's colour, which hides the line inside it.
    for (std::size_t i = 0; i < points.size(); ++i) {
      const bool hollow = runs_[i].one_speed;
      p.setBrush(hollow ? QBrush(palette().color(QPalette::Base)) : QBrush(ink));
      p.drawEllipse(QPointF(points[i].x, points[i].y), hollow ? 3.5 : 2.5, hollow ? 3.5 : 2.5);
    }
    // Cleared for the next call, whose path would otherwise be filled with the last point's brush.
    p.setBrush(Qt::NoBrush);
  };
  line(plot.score, score, Qt::SolidLine);
  line(plot.speed, RightColour(), Qt::DashLine);
  p.setPen(text);
  // The legend starts 3 pixels below the plot, in the room that PlotArea left for it.
  double y = area.y + area.h + 3;
  for (const QString& line : LegendLines(area.w)) {
    p.drawText(QRectF(area.x, y, area.w, m.height()), Qt::AlignLeft, line);
    y += m.height();
  }
}

RecognitionChart::RecognitionChart(QWidget* parent)
    : PaintedChart("RecognitionChart",
                   "Recognition per character: accuracy and median reaction time",
                   {.hint = {60, 15}}, parent) {
  ContentChanged();
}

void RecognitionChart::SetSummary(std::vector<RecognitionSummary> summary, int limit_ms) {
  summary_ = std::move(summary);
  limit_ms_ = limit_ms;
  ContentChanged();
}

QString RecognitionChart::ContentText() const {
  QStringList said;
  for (const RecognitionSummary& s : summary_) {
    // In "%%3" the first sign stays as the percent sign and %3 takes the words for a value below
    // the pass mark. With a mark of 90, an accuracy of 85 and a median of 420 read "K 85 % (below
    // 90 %), 420 ms".
    said << QStringLiteral("%1 %2 %%3, %4 ms")
                .arg(Label(s))
                .arg(s.accuracy, 0, 'f', 0)
                .arg(BelowPassWords(s.accuracy))
                .arg(s.median_ms);
  }
  return IsEmpty() ? QStringLiteral("No characters answered yet") : said.join("; ");
}

std::vector<PaintedChart::Part> RecognitionChart::Parts() const {
  std::vector<Part> parts;
  if (IsEmpty()) return parts;
  const auto [upper, lower] = PlotAreas();
  const QFontMetrics m = fontMetrics();
  // The arguments match those in PaintContent and must change together with them, or the parts
  // would no longer lie over the painted bars.
  const RecognitionBars bars = LayoutRecognitionBars(summary_, limit_ms_, upper, lower,
                                                     m.horizontalAdvance("MMM"),
                                                     std::max(3.0, m.height() / 5.0));
  for (std::size_t i = 0; i < summary_.size() && i < bars.accuracy.size(); ++i) {
    const RecognitionSummary& s = summary_[i];
    const QString said = QStringLiteral("%1: %2 %%3, %4 ms")
                             .arg(Label(s))
                             .arg(s.accuracy, 0, 'f', 0)
                             .arg(BelowPassWords(s.accuracy))
                             .arg(s.median_ms);
    // Its column through both plots.
    const ChartRect& a = bars.accuracy[i].rect;
    // From the top of the upper plot to the foot of the lower: y 8, and a lower plot at 120 of
    // height 90, give a height of 202. Even a character with a tiny bar is thus easy to point at.
    parts.push_back({said, QRectF(a.x, upper.y, a.w, lower.y + lower.h - upper.y)});
  }
  return parts;
}

QString RecognitionChart::Label(const RecognitionSummary& s) {
  // One answer at a single speed is enough for the star, which appears in the painted labels and
  // in the words alike.
  return Q(s.token) + (s.one_speed > 0 ? "*" : "");
}

std::pair<ChartRect, ChartRect> RecognitionChart::PlotAreas() const {
  // Measured with the highest limit and not the current one, so the plots keep their left edge
  // when the limit changes.
  const ChartRect all = PlotAreaOf(*this, QString::number(kMaxLimitMs) + " ms");
  const double gap = fontMetrics().height() * 1.5;
  // The gap holds the upper plot's labels. With a height of 224 and a gap of 24 each plot gets
  // 100, and the lower starts 124 below the upper's top. At least one pixel stays for each.
  const double h = std::max(1.0, (all.h - gap) / 2);
  return {{all.x, all.y, all.w, h}, {all.x, all.y + h + gap, all.w, h}};
}

bool RecognitionChart::IsEmpty() const { return summary_.empty(); }

void RecognitionChart::PaintAxes(QPainter& p) {
  const auto [upper, lower] = PlotAreas();
  PaintPercentGrid(p, upper);
  PaintPlotFrame(p, lower);
  p.setPen(Ink());
  for (const int ms : {0, limit_ms_}) {
    // Zero is at the foot of the lower plot and the limit at its top.
    const double y = ms == 0 ? lower.y + lower.h : lower.y;
    PaintScaleLabel(p, Side::kLeft, lower.x - 4, y, QStringLiteral("%1 ms").arg(ms));
  }
}

void RecognitionChart::PaintContent(QPainter& p) {
  const auto [upper, lower] = PlotAreas();
  const QFontMetrics m = fontMetrics();
  const QColor text = Ink();
  const RecognitionBars bars = LayoutRecognitionBars(summary_, limit_ms_, upper, lower,
                                                     m.horizontalAdvance("MMM"),
                                                     std::max(3.0, m.height() / 5.0));
  for (std::size_t i = 0; i < bars.accuracy.size(); ++i) {
    const AccuracyBar& a = bars.accuracy[i];
    const AccuracyBar& r = bars.reaction[i];
    // Hatching marks accuracy below the pass mark; reaction bars have one colour, as no mark
    // applies to them.
    PaintPercentBar(p, ToQRectF(a.rect), a.accuracy >= kPassPercent,
                    palette().color(QPalette::Base));
    p.fillRect(ToQRectF(r.rect), palette().color(QPalette::Highlight));
    const double centre = a.rect.x + a.rect.w / 2;
    p.setPen(text);
    // The label's box is 60 pixels wide around the accuracy bar's centre: a centre of 100 gives 70
    // to 130. The same centre serves below the lower plot, keeping the two labels in line.
    p.drawText(QRectF(centre - 30, upper.y + upper.h + 2, 60, m.height()), Qt::AlignHCenter,
               Label(summary_[i]));
    p.drawText(QRectF(centre - 30, lower.y + lower.h + 2, 60, m.height()), Qt::AlignHCenter,
               Label(summary_[i]));
  }
}

}  // namespace vellicord
