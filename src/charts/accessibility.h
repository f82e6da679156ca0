// What the painted widgets and the value sliders say to assistive technology
// (a screen reader, over AT-SPI), where Qt's own interfaces say too little.
//
// A painted widget (a chart, the keying area) derives from AccessibleContent:
// it reads as its role, its name and its content in words, and its parts (a
// chart's bars or points) are the accessible children, each one line ("K:
// 75 %, 40 sent") at its place on the screen. A slider whose value a panel
// shows in other units (a ratio of 3.00 at position 30) reports the panel's
// value, in the panel's decimals, once ReportShownValue has said how.
//
// InstallAccessibility() puts the interfaces in place; the application (and
// the window tests) call it once, before the first window.
// User-interface thread only.
#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

class QSlider;

namespace vellicord {

class AccessibleContent {
 public:
  virtual ~AccessibleContent() = default;
  virtual QAccessible::Role ContentRole() const { return QAccessible::Chart; }
  // All of the content in words (the widget's description).
  virtual QString ContentText() const = 0;
  // The parts, in reading order: how many, each one's words, each one's
  // place in the widget (pixels).
  virtual int PartCount() const { return 0; }
  virtual QString PartText(int index) const {
    (void)index;
    return {};
  }
  virtual QRect PartRect(int index) const {
    (void)index;
    return {};
  }
  // The part the keys have come to, or -1.
  virtual int CurrentPart() const { return -1; }
};

// The slider's value is its position times per_position, shown with the
// given decimals (as its panel shows it). To be called before anything
// moves the slider (setting its range may): its accessible interface is
// made at the first move.
void ReportShownValue(QSlider* slider, double per_position, int decimals);

// Tells assistive technology that the current part of a painted widget has
// moved: a focus event of that part (the one event every screen reader
// speaks), while the widget has the focus.
void SayPartFocused(QWidget* widget, int index);

void InstallAccessibility();

}  // namespace vellicord
