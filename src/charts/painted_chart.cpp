/*
 * Does the work the charts have in common: words for screen readers, size, painting order, and
 * moving through parts by key. A change of data comes in through ContentChanged(), which renews
 * the words, keeps the current part in range and asks for a repaint; paintEvent() then calls the
 * chart's own hooks. Parts are not stored: each question about them calls Parts() again, so they
 * follow the present data and size. The one thing remembered between events is the current part's
 * index, -1 for none.
 */
#include "charts/painted_chart.h"

#include <algorithm>

#include <QKeyEvent>
#include <QPainter>

namespace vellicord {
namespace {

// The focus frame: as wide as a plot's line, in the colour of the focus.
constexpr int kFocusFramePixels = 2;

}  // namespace

// ContentChanged() cannot be called from here: ContentText() is pure virtual until the derived
// class is under construction, so each chart's constructor calls it.
PaintedChart::PaintedChart(const QString& object_name, const QString& accessible_name, Look look,
                           QWidget* parent)
    : QWidget(parent), look_(look) {
  setObjectName(object_name);
  setAccessibleName(accessible_name);
  // Reached by Tab, not by a click: pointing at a chart to read its tool
  // tip leaves the focus where the learner types.
  setFocusPolicy(Qt::TabFocus);
}

void PaintedChart::ContentChanged() {
  const QString words = ContentText();
  setAccessibleDescription(words);
  if (look_.content_as_tool_tip) setToolTip(words);
  // Keeps the current part valid when the list shrinks: index 4 becomes 2 if three parts are left,
  // and -1 if none are. An index of -1 stays as it is.
  current_part_ = std::min(current_part_, PartCount() - 1);
  updateGeometry();
  update();
}

QSize PaintedChart::sizeHint() const { return InText(look_.hint); }

QSize PaintedChart::minimumSizeHint() const { return InText(look_.least); }

QSize PaintedChart::InText(TextSize size) const {
  const QFontMetrics m = fontMetrics();
  return {m.horizontalAdvance("M") * size.ems, m.height() * size.lines};
}

ChartRect PaintedChart::Inside(double left, double top, double right, double bottom) const {
  // Margins wider than the chart would give a negative size: 100 wide less 60 and 50 is -10, which
  // becomes 1.
  return {left, top, std::max(1.0, width() - left - right),
          std::max(1.0, height() - top - bottom)};
}

QColor PaintedChart::Ink() const { return palette().color(QPalette::WindowText); }

void PaintedChart::PaintPercentGrid(QPainter& p, const ChartRect& area) const {
  const QFontMetrics m = fontMetrics();
  const QColor text = Ink();
  for (double percent : {0.0, 50.0, kPassPercent, 100.0}) {
    const double y = PercentY(percent, area);
    p.setPen(text);
    // The pass mark's label before the one above it, in a chart too low
    // for both.
    const bool crowded = percent == 100.0 && PercentY(kPassPercent, area) - y < m.height();
    if (!crowded) {
      PaintScaleLabel(p, Side::kLeft, area.x - 6, y, QStringLiteral("%1 %").arg(percent));
    }
    p.setPen(percent == kPassPercent ? QPen(text, 1, Qt::DashLine)
                                     : QPen(palette().color(QPalette::Mid)));
    p.drawLine(QPointF(area.x, y), QPointF(area.x + area.w, y));
  }
  p.setPen(text);
}

void PaintedChart::PaintScaleLabel(QPainter& p, Side side, double x, double y,
                                   const QString& text) const {
  const double h = fontMetrics().height();
  if (side == Side::kLeft) {
    p.drawText(QRectF(0, y - h / 2.0, x, h), Qt::AlignRight | Qt::AlignVCenter, text);
  } else {
    p.drawText(QRectF(x, y - h / 2.0, width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
  }
}

void PaintedChart::PaintPlotFrame(QPainter& p, const ChartRect& area) const {
  p.setPen(QPen(palette().color(QPalette::Mid), 1));
  p.drawRect(ToQRectF(area));
}

void PaintedChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Saved here and restored before the focus frame, so that no pen, brush, clip or antialiasing
  // set by a chart carries over to the frame.
  p.save();
  if (look_.antialiased) p.setRenderHint(QPainter::Antialiasing);
  PaintAxes(p);
  if (IsEmpty()) {
    p.setPen(Ink());
    p.drawText(ToQRectF(PlotArea()), Qt::AlignCenter, ContentText());
  } else {
    PaintContent(p);
  }
  p.restore();
  if (!hasFocus()) return;
  const int half = kFocusFramePixels / 2;
  p.setPen(QPen(palette().color(QPalette::Highlight), kFocusFramePixels));
  p.setBrush(Qt::NoBrush);
  // A pen is centred on the line it draws, so the frame is moved in by half its width, 1 pixel, to
  // keep it from being cut off at the chart's edge.
  p.drawRect(FocusFrameRect().adjusted(half, half, -half, -half));
  // The part the keys are on, in a frame of its own a little outside it.
  if (current_part_ >= 0) {
    p.setPen(QPen(palette().color(QPalette::Highlight), kFocusFramePixels, Qt::DotLine));
    p.drawRect(QRectF(PartRect(current_part_)).adjusted(-2, -2, 2, 2));
  }
}

QString PaintedChart::PartText(int index) const {
  const std::vector<Part> parts = Parts();
  return index >= 0 && index < static_cast<int>(parts.size()) ? parts[index].text : QString();
}

QRect PaintedChart::PartRect(int index) const {
  const std::vector<Part> parts = Parts();
  if (index < 0 || index >= static_cast<int>(parts.size())) return {};
  // Rounds outwards to whole pixels, so the part is not cut: an extent from 10.4 to 20.4 becomes
  // 10 to 21.
  return parts[index].rect.toAlignedRect();
}

void PaintedChart::GoToPart(int index) {
  // The index is not checked here; keyPressEvent() passes only ones in range. It is stored first,
  // so CurrentPart() is already right when SayPartFocused() runs.
  current_part_ = index;
  update();
  SayPartFocused(this, index);
}

void PaintedChart::keyPressEvent(QKeyEvent* event) {
  const int count = PartCount();
  if (count == 0) {
    // The base class ignores the key, which lets it go on to the parent widget.
    QWidget::keyPressEvent(event);
    return;
  }
  const int last = count - 1;
  switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
      // With no part current, forward keys start at the first part and backward keys at the last.
      // At either end the index stays put, without wrapping, and the part is announced again.
      GoToPart(current_part_ < 0 ? 0 : std::min(current_part_ + 1, last));
      break;
    case Qt::Key_Left:
    case Qt::Key_Up:
      GoToPart(current_part_ < 0 ? last : std::max(current_part_ - 1, 0));
      break;
    case Qt::Key_Home:
      GoToPart(0);
      break;
    case Qt::Key_End:
      GoToPart(last);
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

void PaintedChart::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // paintEvent() draws the frame according to hasFocus(), so a change of focus needs a repaint.
  update();
}

void PaintedChart::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

}  // namespace vellicord
