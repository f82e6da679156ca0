/*
 * Shows received audio as a scrolling picture of pitch over time and lets the user pick a pitch in
 * it. Reset must come first, as it sets the geometry and the blank picture; AddRows then scrolls
 * the picture and notes the strongest pitches for ContentText. Clicks and keys move cursor_hz_ and
 * emit PitchPicked, but the followed pitch changes only through SetFollowed. Painting and clicking
 * convert between pitch and x through the same geometry and PlotArea, so a click lands on the
 * pitch seen there.
 */
#include "charts/waterfall_chart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vellicord {
namespace {

// Dark blue through yellow to white: the shade of a value over the floor.
QRgb ShadeColour(float shade) {
  const float s = std::clamp(shade, 0.0f, 1.0f);
  // The formulas below leave the range 0 to 1, so each channel is clamped again. Shade 0 gives red
  // and green below zero and blue 0.25, which is (0, 0, 64); shade 1 puts all three at 1 or more,
  // which is white.
  const auto c = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return qRgb(c(2.2f * s - 0.6f), c(1.6f * s - 0.2f), c(0.25f + 1.5f * s * (1 - s) + std::max(0.0f, 3 * s - 2)));
}

QString Hz(double hz) { return WaterfallChart::tr("%1 Hz").arg(std::lround(hz)); }

}  // namespace

WaterfallChart::WaterfallChart(QWidget* parent)
    : PaintedChart("ListenWaterfall", tr("Waterfall"),
                   {.content_as_tool_tip = false, .hint = {60, 14}, .least = {24, 8}}, parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  setToolTip(tr("Click a signal to follow it, or move the cursor with Left and Right and press Enter"));
  ContentChanged();
}

// The followed pitch and the cursor outlive a reset; the picture, the row count and the strongest
// pitches do not.
void WaterfallChart::Reset(const Waterfall& geometry) {
  geometry_.emplace(geometry.WaterfallSampleRate());
  picture_ = QImage(geometry_->Columns(), kKeptRows, QImage::Format_RGB32);
  picture_.fill(ShadeColour(0));
  rows_ = 0;
  strongest_hz_.clear();
  ContentChanged();
}

void WaterfallChart::AddRows(const std::vector<WaterfallRow>& rows) {
  if (!geometry_ || rows.empty()) return;
  const int columns = geometry_->Columns();
  // More rows than the picture has lines would write past its end. At 600 or more the move below
  // copies nothing and the newest 600 rows fill the picture.
  const int n = std::min<int>(static_cast<int>(rows.size()), kKeptRows);
  // The older lines move down by the rows added; the newest goes on top.
  const int line_bytes = static_cast<int>(picture_.bytesPerLine());
  uchar* bits = picture_.bits();
  // The two ranges overlap, which memmove allows and memcpy does not. Whole lines are moved by
  // bytesPerLine, so any padding is counted.
  std::memmove(bits + static_cast<std::ptrdiff_t>(n) * line_bytes, bits,
               static_cast<std::size_t>(kKeptRows - n) * line_bytes);
  for (int i = 0; i < n; ++i) {
    const WaterfallRow& row = rows[rows.size() - 1 - static_cast<std::size_t>(i)];
    auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(i));
    for (int c = 0; c < columns && c < static_cast<int>(row.db.size()); ++c)
      line[c] = ShadeColour(row.shade[static_cast<std::size_t>(c)]);
  }
  rows_ = std::min(kKeptRows, rows_ + static_cast<int>(rows.size()));
  // The strongest pitches of the newest row, a column apart at least, for
  // the words.
  const WaterfallRow& newest = rows.back();
  std::vector<int> order(newest.db.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return newest.db[a] > newest.db[b]; });
  strongest_hz_.clear();
  for (const int c : order) {
    // Columns come by falling level, so this stops at three pitches or at the first column shaded
    // below one half.
    if (strongest_hz_.size() == 3 || newest.shade[static_cast<std::size_t>(c)] < 0.5f) break;
    const double hz = geometry_->ColumnHz(c);
    // A column within three bins of a stronger pitch is passed over, so that one broad signal does
    // not take all three places.
    if (std::none_of(strongest_hz_.begin(), strongest_hz_.end(),
                     [&](double h) { return std::abs(h - hz) < 3 * Waterfall::kBinHz; }))
      strongest_hz_.push_back(hz);
  }
  ContentChanged();
}

// No pitch means the strongest signal is followed, and the cursor then stays where it was.
void WaterfallChart::SetFollowed(std::optional<double> pitch_hz) {
  followed_hz_ = pitch_hz;
  if (pitch_hz) cursor_hz_ = *pitch_hz;
  ContentChanged();
}

QString WaterfallChart::ContentText() const {
  if (IsEmpty()) return tr("No audio yet");
  // The keys are told last, after what changes.
  QStringList strong;
  for (const double hz : strongest_hz_) strong << Hz(hz);
  QString text = followed_hz_ ? tr("Following %1").arg(Hz(*followed_hz_))
                              : tr("Following the strongest signal");
  text = tr("%1; cursor at %2").arg(text, Hz(cursor_hz_));
  text = strong.isEmpty() ? tr("%1; no signal stands out").arg(text)
                          : tr("%1; strongest now: %2").arg(text, strong.join(tr(", ")));
  return tr("%1. Left and Right move the cursor, Enter follows the signal there.").arg(text);
}

ChartRect WaterfallChart::PlotArea() const {
  const QFontMetrics m = fontMetrics();
  // Room below for the pitches, and on the right for half of the last one.
  return Inside(2, 2, m.horizontalAdvance("3000") / 2.0 + 2, m.height() + 8.0);
}

void WaterfallChart::PaintAxes(QPainter& p) {
  if (!geometry_) return;
  const ChartRect area = PlotArea();
  p.setPen(Ink());
  const QFontMetrics m = fontMetrics();
  for (int hz = 500; hz <= 3000; hz += 500) {
    const double x = area.x + geometry_->XOfPitch(hz, area.w);
    p.drawLine(QPointF(x, area.y + area.h), QPointF(x, area.y + area.h + 4));
    const QString label = QString::number(hz);
    p.drawText(QPointF(x - m.horizontalAdvance(label) / 2.0, area.y + area.h + 4 + m.ascent()), label);
  }
}

void WaterfallChart::PaintContent(QPainter& p) {
  const ChartRect area = PlotArea();
  const QRectF target(area.x, area.y, area.w, area.h);
  // Only the lines filled so far are drawn, stretched over the whole plot: after 150 rows each
  // takes 1/150 of the height. The minimum of 1 keeps the source from having no height.
  p.drawImage(target, picture_, QRectF(0, 0, picture_.width(), std::max(rows_, 1)));
  // Marks at the top and the bottom edge, so the signal itself stays seen.
  const double tick = std::min(area.h / 4, fontMetrics().height() * 0.8);
  const auto mark = [&](double hz, const QColor& colour) {
    const double x = area.x + geometry_->XOfPitch(hz, area.w);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colour);
    const double half = tick / 2;
    p.drawPolygon(QPolygonF({QPointF(x - half, area.y), QPointF(x + half, area.y), QPointF(x, area.y + tick)}));
    p.drawPolygon(QPolygonF({QPointF(x - half, area.y + area.h), QPointF(x + half, area.y + area.h),
                             QPointF(x, area.y + area.h - tick)}));
  };
  if (hasFocus()) mark(cursor_hz_, Qt::white);
  // Drawn after the cursor's mark, so the followed pitch shows where both stand at one place.
  if (followed_hz_) mark(*followed_hz_, QColor(0x1a, 0xd0, 0x40));
}

void WaterfallChart::mousePressEvent(QMouseEvent* event) {
  if (!geometry_ || event->button() != Qt::LeftButton) return PaintedChart::mousePressEvent(event);
  const ChartRect area = PlotArea();
  cursor_hz_ = geometry_->PitchAtX(event->position().x() - area.x, area.w);
  emit PitchPicked(cursor_hz_);
}

void WaterfallChart::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // On the step's grid, so that the keys reach round pitches.
      const double step = (event->modifiers() & Qt::ShiftModifier ? 10 : 1) * kCursorStepHz;
      // From 703 with a step of 10, Right gives 71 * 10 = 710 and Left 70 * 10 = 700; from 700,
      // Left gives 690. The 1e-9 absorbs rounding, so a quotient a hair off a whole number counts
      // as that number and the key still moves a full step.
      const double grid = event->key() == Qt::Key_Left ? std::ceil(cursor_hz_ / step - 1e-9) - 1
                                                       : std::floor(cursor_hz_ / step + 1e-9) + 1;
      cursor_hz_ = std::clamp(grid * step, Waterfall::kLowHz, Waterfall::kHighHz);
      ContentChanged();
      return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      emit PitchPicked(cursor_hz_);
      return;
    default:
      PaintedChart::keyPressEvent(event);
  }
}

}  // namespace vellicord
