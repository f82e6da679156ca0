// What the practice charts share: the colours of right and wrong, their
// size, and the percent grid with its line at the pass mark.
#pragma once

#include <QColor>
#include <QSize>

#include "practice/practice_charts.h"

class QPainter;
class QWidget;

namespace vellicord {

// Right and wrong, in the charts and in the scored copy alike; both read on
// light and dark backgrounds.
inline const QColor kRightColour(0x1a, 0x7f, 0x37);
inline const QColor kWrongColour(0xcf, 0x22, 0x2e);
// A character's bar below the pass mark: weak, not wrong.
inline const QColor kBelowPassColour(0xbc, 0x4c, 0x00);

QSize ChartSizeHint(const QWidget& chart);
QSize ChartMinimumSizeHint(const QWidget& chart);

// Lines at 0, 50, the pass mark and 100 % across area, labelled to its left
// (100 % only where the pass mark's label leaves room for it).
void PaintPercentGrid(QPainter& p, const QWidget& chart, const ChartRect& area);

}  // namespace vellicord
