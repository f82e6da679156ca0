// The colours of right and wrong, in the charts and beyond them, and a
// plot's line (the rest that the charts share is PaintedChart's).
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include "practice/practice_charts.h"

namespace vellicord {

// Right and wrong, in the charts and in the scored copy alike; both read on
// light and dark backgrounds.
inline const QColor kRightColour(0x1a, 0x7f, 0x37);
inline const QColor kWrongColour(0xcf, 0x22, 0x2e);
// A character's bar below the pass mark: weak, not wrong.
inline const QColor kBelowPassColour(0xbc, 0x4c, 0x00);

// A plot's line through its points (anything with x and y), two pixels wide.
template <typename Points>
void PaintPlotLine(QPainter& p, const Points& points, const QColor& ink) {
  if (points.empty()) return;
  QPainterPath line;
  line.moveTo(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) line.lineTo(points[i].x, points[i].y);
  p.setPen(QPen(ink, 2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(line);
}

}  // namespace vellicord
