// The colours of right and wrong, in the charts and beyond them, a bar of a
// percent and a plot's line (the rest that the charts share is
// PaintedChart's). Drawn, the colours come from contrast.h, which follows the
// desktop's high contrast.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "charts/contrast.h"
#include "practice/practice_charts.h"

namespace vellicord {

// Right and wrong, in the charts and in the scored copy alike; both read on
// light and dark backgrounds. Colour is never the only sign: a wrong
// character is bold and underlined too, a bar below the pass mark hatched,
// a step below it square.
inline const QColor kRightColour(0x1a, 0x7f, 0x37);
inline const QColor kWrongColour(0xcf, 0x22, 0x2e);
// A character's bar below the pass mark: weak, not wrong.
inline const QColor kBelowPassColour(0xbc, 0x4c, 0x00);

// What a percent below the pass mark says besides its colour: " (below 90
// %)", or nothing.
inline QString BelowPassWords(double percent) {
  return percent < kPassPercent ? QStringLiteral(" (below %1 %)").arg(kPassPercent) : QString();
}

// A bar of a percent: in the colour of right, or below the pass mark in its
// own colour and hatched across in `across` (the background's colour).
inline void PaintPercentBar(QPainter& p, const QRectF& bar, bool pass, const QColor& across) {
  p.fillRect(bar, pass ? RightColour() : BelowPassColour());
  if (!pass) p.fillRect(bar, QBrush(across, Qt::BDiagPattern));
}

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
