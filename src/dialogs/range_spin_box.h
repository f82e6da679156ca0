// RangeSpinBox and RangeDoubleSpinBox: spin boxes that take any number typed
// into them and never misread it. A number inside the range applies at once,
// as the user types it; one outside the range stays in the box as typed and
// is brought to the nearest end of the range when the box is left, Enter is
// pressed or the box is stepped. Qt's own spin boxes drop the keystroke
// instead, so "45" in a box of 5 to 40 became 5, "99" in a box of seconds
// stayed 1 and "1e9" in a box of decibels became 19.
//
// A correction is said: the box shows a note beside itself ("45 is above 40,
// the most this box takes.") and sends Corrected with it. Text that is not a
// number at all stays as typed too, and on leaving the box it keeps the value
// it had, with a note that says so. The box is wide enough for one more digit
// than its range needs, so a number typed beyond it can be read while typing.
// User-interface thread only.
#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QString>

namespace vellicord {

class RangeSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  explicit RangeSpinBox(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The box changed what was typed, or refused it; note says how.
  void Corrected(const QString& note);

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  void fixup(QString& text) const override;

 private:
  void Say(const QString& note) const;
};

class RangeDoubleSpinBox : public QDoubleSpinBox {
  Q_OBJECT

 public:
  explicit RangeDoubleSpinBox(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void Corrected(const QString& note);

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  void fixup(QString& text) const override;

 private:
  void Say(const QString& note) const;
};

}  // namespace vellicord
