// PaintedChart: what every painted chart of the program shares, so that a
// chart says only what it draws (PaintAxes, PaintContent) and what it shows
// in words (ContentText).
//
// The base owns the chart's name and its words for a screen reader (the
// accessible description is the content text, and for most charts so is the
// tool tip; each bar or point a chart lists in Parts is an accessible child
// of its own), the size it asks for in widths and lines of its font, the
// keyboard focus (a chart is reached by Tab and shows a frame while it holds
// the focus; the arrow keys, Home and End go from part to part, framed and
// read as each is reached), the empty chart (its content text in the middle of the plot,
// "No sessions yet") and the pieces that several plots draw alike: the
// percent grid, a scale's labels and a frame around the plot. Where things
// go is worked out in the core (practice_charts.h and the like); a chart
// only paints it.
// User-interface thread only.
#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

#include "charts/accessibility.h"
#include "practice/practice_charts.h"

class QPainter;

namespace vellicord {

inline QRectF ToQRectF(const ChartRect& r) { return QRectF(r.x, r.y, r.w, r.h); }

class PaintedChart : public QWidget, public AccessibleContent {
  Q_OBJECT

 public:
  // How large a chart asks to be: widths of "M" and lines of its font.
  struct TextSize {
    int ems;
    int lines;
  };
  struct Look {
    bool antialiased = false;
    // The content text is also what pointing at the chart tells.
    bool content_as_tool_tip = true;
    TextSize hint{60, 10};   // sizeHint
    TextSize least{20, 6};   // minimumSizeHint
  };

  // The chart's content in words: what a screen reader reads for it, e.g.
  // "K 95 %, M 80 %". When there is nothing to show, what the empty chart
  // says ("No sessions yet").
  QString ContentText() const override = 0;

  // One bar or point: its words ("K: 75 %, 40 sent") and where it is drawn.
  struct Part {
    QString text;
    QRectF rect;
  };
  // The chart's parts in reading order; none for a chart read only whole.
  virtual std::vector<Part> Parts() const { return {}; }
  // A point's part: the square it is drawn in, with room around it.
  static QRectF AroundPoint(double x, double y) { return {x - 5, y - 5, 10, 10}; }

  int PartCount() const final { return static_cast<int>(Parts().size()); }
  QString PartText(int index) const final;
  QRect PartRect(int index) const final;
  int CurrentPart() const final { return current_part_; }

  // Where the plot goes; an empty chart's words stand in its middle. All of
  // the chart, unless it says otherwise.
  virtual ChartRect PlotArea() const { return Inside(0, 0, 0, 0); }
  // The plot inside margins of the given pixels, never less than a pixel
  // each way.
  ChartRect Inside(double left, double top, double right, double bottom) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  PaintedChart(const QString& object_name, const QString& accessible_name, Look look,
               QWidget* parent);

  // To be called whenever what the chart shows has changed (and once by each
  // chart's constructor): renews its words and its size and repaints it.
  void ContentChanged();

  // The chart is painted in this order on one painter (antialiased if its
  // look says so): its axes, then its content or, while it is empty, its
  // content text in the middle of the plot area; the focus frame last.
  // What is drawn whether or not there is anything to show: grid, scales.
  virtual void PaintAxes(QPainter& p) { (void)p; }
  // What there is to show; not called while the chart is empty.
  virtual void PaintContent(QPainter& p) = 0;
  virtual bool IsEmpty() const { return false; }
  // Where the focus frame goes: all of the chart, unless it says otherwise.
  virtual QRect FocusFrameRect() const { return rect(); }

  QSize InText(TextSize size) const;
  QColor Ink() const;  // the colour of text and axes

  // Lines at 0, 50, the pass mark and 100 % across area, labelled to its
  // left (100 % only where the pass mark's label leaves room for it).
  void PaintPercentGrid(QPainter& p, const ChartRect& area) const;
  // A scale's label at height y, in p's pen: on the left, right-aligned to
  // end at x; on the right, left-aligned from x.
  enum class Side { kLeft, kRight };
  void PaintScaleLabel(QPainter& p, Side side, double x, double y, const QString& text) const;
  // A thin frame around the plot.
  void PaintPlotFrame(QPainter& p, const ChartRect& area) const;

  void paintEvent(QPaintEvent* event) final;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void GoToPart(int index);
  Look look_;
  int current_part_ = -1;  // none until a key goes to one
};

}  // namespace vellicord
