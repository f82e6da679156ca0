/*
 * Paints the icons at run time with QPainter instead of loading image files. PictureIcon asks
 * Render for one pixmap per scale; Render sets up a transparent pixmap and a scaled painter, and
 * Draw then works in the same 16-unit coordinates whatever the scale. ProgramIcon has its own
 * drawing on a 64-unit grid and uses it only as the fallback for a theme icon.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vellicord {
namespace {

const QColor kInk(40, 40, 48);

void Draw(QPainter& p, Picture picture) {
  p.setRenderHint(QPainter::Antialiasing);
  QPen ink(kInk, 1.0);
  ink.setJoinStyle(Qt::RoundJoin);
  p.setPen(ink);
  switch (picture) {
    case Picture::Open: {
      p.setBrush(QColor(240, 200, 80));
      p.drawPolygon(QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}}));
      p.setBrush(QColor(250, 225, 120));
      // The front flap comes after the back of the folder and hides its lower part.
      p.drawPolygon(QPolygonF({{1.5, 13.5}, {4, 7.5}, {15.5, 7.5}, {13.5, 13.5}}));
      break;
    }
    case Picture::Save:
      p.setBrush(QColor(70, 110, 190));
      p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.setBrush(QColor(200, 200, 210));
      p.drawRect(QRectF(4.5, 9.5, 7, 5));
      break;
    case Picture::Exit:
      p.setBrush(QColor(150, 100, 60));
      p.drawRect(QRectF(3.5, 1.5, 9, 13));
      p.setBrush(kInk);
      p.drawEllipse(QPointF(10, 8.5), 0.9, 0.9);
      break;
    case Picture::Cut:
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(5, 1.5), QPointF(10.5, 10));
      p.drawLine(QPointF(11, 1.5), QPointF(5.5, 10));
      // Changing the pen here affects only the rings, since the blades are already drawn.
      p.setPen(QPen(QColor(200, 40, 40), 1.4));
      p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
      p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
      break;
    case Picture::Copy:
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 1.5, 8, 10));
      // The second sheet's white fill hides the corner of the first where they overlap, from 6.5
      // to 9.5 across.
      p.drawRect(QRectF(6.5, 4.5, 8, 10));
      break;
    case Picture::Paste:
      p.setBrush(QColor(170, 120, 70));
      p.drawRoundedRect(QRectF(2.5, 2.5, 11, 12.5), 1, 1);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 5.5, 7, 8));
      p.setBrush(QColor(180, 180, 190));
      p.drawRect(QRectF(5.5, 1, 5, 3));
      break;
    case Picture::Delete: {
      p.setBrush(QColor(200, 50, 50));
      p.drawPolygon(QPolygonF({{1.5, 8}, {7.5, 2.5}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 10.5},
                               {7.5, 10.5}, {7.5, 13.5}}));
      break;
    }
    case Picture::GenerateText:
      p.setBrush(Qt::white);
      p.drawRect(QRectF(2.5, 1.5, 11, 13));
      for (double y : {4.5, 7.0, 9.5, 12.0}) p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
      break;
    case Picture::MorseCode:
      p.setBrush(QColor(60, 130, 80));
      p.drawRect(QRectF(1.5, 3.5, 6.5, 10));
      p.drawRect(QRectF(8, 3.5, 6.5, 10));
      // drawPoint takes its size from the pen, so this width sets the dots as well as the
      // thickness of the dashes.
      p.setPen(QPen(Qt::white, 1.2));
      p.drawPoint(QPointF(3.5, 7));
      p.drawLine(QPointF(5, 7), QPointF(6.8, 7));
      p.drawLine(QPointF(9.5, 7), QPointF(11.5, 7));
      p.drawPoint(QPointF(13, 7));
      break;
    case Picture::Play:
      p.setBrush(QColor(40, 160, 60));
      p.drawPolygon(QPolygonF({{3.5, 2}, {14, 8}, {3.5, 14}}));
      break;
    case Picture::Stop:
      p.setBrush(QColor(200, 50, 50));
      p.drawRect(QRectF(3, 3, 10, 10));
      break;
    case Picture::WebSite:
      p.setBrush(QColor(110, 170, 230));
      p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
      // Without clearing the brush, the inner ellipse would be filled and outlined like a second
      // disc.
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(8, 8), 3, 6.5);
      p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
      break;
    case Picture::Contact:
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 3.5, 13, 9));
      // A polyline stays open and unfilled, so no line is added back along the top edge.
      p.drawPolyline(QPolygonF({{1.5, 3.5}, {8, 9}, {14.5, 3.5}}));
      break;
  }
}

// A new pixmap has undefined contents, so it is cleared before painting; what Draw leaves
// untouched stays transparent.
QPixmap Render(Picture picture, int scale) {
  QPixmap pixmap(16 * scale, 16 * scale);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.scale(scale, scale);
  Draw(p, picture);
  return pixmap;
}

}  // namespace

QIcon PictureIcon(Picture picture) {
  QIcon icon;
  // Gives pixmaps of 16, 32 and 48 pixels, from which QIcon picks for the size asked.
  for (int scale : {1, 2, 3}) icon.addPixmap(Render(picture, scale));
  return icon;
}

QIcon ProgramIcon() {
  // The drawing of data/vellicord.svg: a dot and a dash on a dark key cap.
  QIcon drawn;
  for (int size : {16, 32, 48, 64, 128}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The divisor must be floating point: 16 / 64.0 is 0.25, while integer division would give 0
    // and collapse the drawing for every size below 64.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x23, 0x3a, 0x5e));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setBrush(QColor(0xff, 0xc8, 0x3d));
    p.drawEllipse(QPointF(17, 32), 7, 7);
    // A radius of 7 is half the height of 14, which makes the ends full half circles to match the
    // dot.
    p.drawRoundedRect(QRectF(29, 25, 26, 14), 7, 7);
    drawn.addPixmap(pixmap);
  }
  return QIcon::fromTheme("vellicord", drawn);
}

}  // namespace vellicord
