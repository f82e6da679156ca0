// TimingDiagramWidget: paints a laid-out timing diagram, one logical pixel
// per unit of the layout, its top-left pixel being the layout's (0, 0). It
// computes nothing itself; the owner hands it each new layout.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "charts/painted_chart.h"
#include "model/timing_diagram.h"

class QPainter;

namespace vellicord {

// Lines are filled one-pixel rectangles, so that a width or height from a
// layout is exactly the number of pixels painted. The sending page's timing
// strip paints with them too.
void Fill(QPainter& p, const VLine& l, std::uint32_t rgb);
void Fill(QPainter& p, const HLine& l, std::uint32_t rgb);

class TimingDiagramWidget : public PaintedChart {
  Q_OBJECT

 public:
  explicit TimingDiagramWidget(QWidget* parent = nullptr);

  void SetLayout(TimingDiagramLayout layout);
  const TimingDiagramLayout& Layout() const { return layout_; }
  // "PARIS and a word space: 5000ms; dash 300ms, dot 100ms, ..."
  QString ContentText() const override;

  QSize sizeHint() const override { return {kDiagramWidth, kDiagramHeight}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void PaintContent(QPainter& p) override;
  // Around the word and its lengths, above the rows of controls that
  // stand over the rest of the diagram.
  QRect FocusFrameRect() const override;

 private:
  TimingDiagramLayout layout_;
};

}  // namespace vellicord
