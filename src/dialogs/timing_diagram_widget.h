// TimingDiagramWidget: paints a laid-out timing diagram, one logical pixel
// per unit of the layout, its top-left pixel being the layout's (0, 0). It
// computes nothing itself; the owner hands it each new layout.
// User-interface thread only.
#pragma once

#include <cstdint>

#include <QWidget>

#include "model/timing_diagram.h"

class QPainter;

namespace vellicord {

// Lines are filled one-pixel rectangles, so that a width or height from a
// layout is exactly the number of pixels painted. The sending page's timing
// strip paints with them too.
void Fill(QPainter& p, const VLine& l, std::uint32_t rgb);
void Fill(QPainter& p, const HLine& l, std::uint32_t rgb);

class TimingDiagramWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TimingDiagramWidget(QWidget* parent = nullptr);

  void SetLayout(TimingDiagramLayout layout);
  const TimingDiagramLayout& Layout() const { return layout_; }

  QSize sizeHint() const override { return {kDiagramWidth, kDiagramHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TimingDiagramLayout layout_;
};

}  // namespace vellicord
