// RangeSpinBox: a spin box that takes any whole number typed into it. A
// number inside the range applies at once, as the user types it; one outside
// the range stays in the box as typed and is brought to the nearest end of the
// range when the box is left, Enter is pressed or the box is stepped (Qt's own
// spin box drops the keystroke instead, so "45" in a box of 5 to 40 became 5).
// User-interface thread only.
#pragma once

#include <QSpinBox>

namespace vellicord {

class RangeSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  explicit RangeSpinBox(QWidget* parent = nullptr);

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  void fixup(QString& text) const override;
};

}  // namespace vellicord
