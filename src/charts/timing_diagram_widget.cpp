/*
 * Paints a finished TimingDiagramLayout and puts its lengths into words. SetLayout stores the
 * layout and calls ContentChanged; PaintContent, ContentText and FocusFrameRect then read the
 * stored copy and work out no timing themselves. Lines go through the Fill overloads as rectangles
 * one pixel thick, and text through Draw. Lines are painted before the labels, so the text lies on
 * top.
 */
#include "charts/timing_diagram_widget.h"

#include <algorithm>
#include <array>

#include <QPainter>

namespace vellicord {
namespace {

constexpr int kLabelPixels = 12;

// What each length marker measures, in the order of Measure.
constexpr std::array<const char*, kMeasureCount> kMeasureNames{
    "dash", "dot", "gap in a character", "gap between characters", "gap between words"};

void Fill(QPainter& p, const Leader& l, std::uint32_t rgb) {
  Fill(p, l.to_marker, rgb);
  Fill(p, l.down, rgb);
  Fill(p, l.to_panel, rgb);
}

void Draw(QPainter& p, const DiagramLabel& label) {
  const QString text = QString::fromStdString(label.text);
  const int height = p.fontMetrics().height();
  // A width of 0 means the text starts at left and takes what room it needs; otherwise it is
  // centred in the given width. Neither case clips text that is too long.
  if (label.width == 0) {
    p.drawText(QRect(label.left, label.top, p.fontMetrics().horizontalAdvance(text), height),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
  } else {
    p.drawText(QRect(label.left, label.top, label.width, height),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text);
  }
}

}  // namespace

void Fill(QPainter& p, const VLine& l, std::uint32_t rgb) {
  // Both ends are painted, hence the + 1: top 10 and bottom 12 fill three pixels. A bottom above
  // the top paints nothing.
  if (l.bottom >= l.top) p.fillRect(l.x, l.top, 1, l.bottom - l.top + 1, QColor::fromRgb(rgb));
}

void Fill(QPainter& p, const HLine& l, std::uint32_t rgb) {
  if (l.width > 0) p.fillRect(l.left, l.y, l.width, 1, QColor::fromRgb(rgb));
}

TimingDiagramWidget::TimingDiagramWidget(QWidget* parent)
    : PaintedChart({}, "Timing diagram of PARIS", {.content_as_tool_tip = false}, parent) {
  // The layout's coordinates are pixels of this widget, so it must not be stretched by a window's
  // layout.
  setFixedSize(sizeHint());
  // The labels share the diagram's pixel grid (50 pixels wide, 8 to 16 apart),
  // so their size is in pixels too, whatever the desktop's font size.
  QFont small = font();
  small.setPixelSize(kLabelPixels);
  setFont(small);
  ContentChanged();
}

void TimingDiagramWidget::SetLayout(TimingDiagramLayout layout) {
  layout_ = std::move(layout);
  ContentChanged();
}

QString TimingDiagramWidget::ContentText() const {
  QStringList lengths;
  for (int i = 0; i < kMeasureCount; ++i) {
    // Pairs names and markers by index, so kMeasureNames must keep the markers' order.
    lengths << QStringLiteral("%1 %2").arg(kMeasureNames[i],
                                           QString::fromStdString(layout_.markers[i].label.text));
  }
  return QStringLiteral("PARIS and a word space: %1; %2")
      .arg(QString::fromStdString(layout_.word_label.text), lengths.join(", "));
}

QRect TimingDiagramWidget::FocusFrameRect() const {
  // The lowest label sets the frame's height: a top of 56 with a line height of 15 gives 56 + 15 +
  // 4 = 75.
  int bottom = 0;
  for (const LengthMarker& m : layout_.markers) bottom = std::max(bottom, m.label.top);
  return QRect(0, 0, width(), bottom + fontMetrics().height() + 4);
}

void TimingDiagramWidget::PaintContent(QPainter& p) {
  const TimingDiagramLayout& d = layout_;
  for (int i = 0; i < kParisSegments; ++i) {
    Fill(p, d.edges[i], kDiagramBlack);
    Fill(p, d.levels[i], kDiagramBlack);
  }
  for (const LengthMarker& m : d.markers) {
    Fill(p, m.upper, m.colour);
    Fill(p, m.lower, m.colour);
    if (m.has_leader) Fill(p, m.leader, m.colour);
  }
  Fill(p, d.bracket_left_tick, kDiagramRed);
  Fill(p, d.bracket_left_line, kDiagramRed);
  Fill(p, d.bracket_right_line, kDiagramRed);
  Fill(p, d.bracket_right_tick, kDiagramRed);
  Fill(p, d.word_leader, kDiagramRed);

  p.setPen(palette().color(QPalette::WindowText));
  for (const DiagramLabel& l : d.letters) Draw(p, l);
  for (const LengthMarker& m : d.markers) Draw(p, m.label);
  Draw(p, d.word_label);
}

}  // namespace vellicord
