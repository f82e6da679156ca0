#include "dialogs/range_spin_box.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace vellicord {
namespace {

struct Case {
  const char* typed;
  Qt::Key leave;
  double value;
  const char* shown;
  const char* note;  // "" when nothing is said
};

// A box in a window with a line edit to leave it for; typing replaces the
// box's text as Tab into it would (the text selected).
template <typename Box>
class Typing {
 public:
  Typing() {
    window_.setLayout(new QVBoxLayout);
    window_.layout()->addWidget(box);
    window_.layout()->addWidget(other_);
    box->setLocale(QLocale::c());
  }
  void Show() {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  // Types text and leaves the box with key (Tab, Enter or a step up);
  // gives the text shown while typing.
  QString Type(const QString& text, Qt::Key leave = Qt::Key_Tab) {
    other_->setFocus();
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClicks(box, text);
    const QString typed = box->text();
    QTest::keyClick(leave == Qt::Key_Tab ? static_cast<QWidget*>(&window_) : box, leave);
    if (leave == Qt::Key_Tab) other_->setFocus();
    QCoreApplication::processEvents();
    return typed;
  }
  // Each case typed into the box, which holds `start` before it: nothing is
  // dropped while typing (the suffix stays after the caret), then the value,
  // the text and the one note (or none) the case names.
  void Check(const Case* begin, const Case* end, double start, const std::string& suffix) {
    for (const Case* c = begin; c != end; ++c) {
      SCOPED_TRACE(c->typed);
      box->setValue(start);
      QSignalSpy notes(box, &Box::Corrected);
      EXPECT_EQ(Type(c->typed, c->leave).toStdString(), c->typed + suffix);
      EXPECT_DOUBLE_EQ(box->value(), c->value);
      EXPECT_EQ(box->text().toStdString(), c->shown);
      if (*c->note) {
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes[0][0].toString().toStdString(), c->note);
      } else {
        EXPECT_EQ(notes.size(), 0);
      }
    }
  }

  QWidget window_;
  Box* box = new Box;
  QLineEdit* other_ = new QLineEdit;
};


// Whole numbers with a suffix: every keystroke is kept while typing, and the
// number is brought into range, or refused, with a note once the box is left.
TEST(RangeSpinBox, TypedNumbersAreKeptThenBroughtIntoRangeWithANote) {
  Typing<RangeSpinBox> t;
  t.box->setRange(0, 5);
  t.box->setSuffix(" s");
  t.Show();
  const Case cases[] = {
      {"3", Qt::Key_Tab, 3, "3 s", ""},
      {"99", Qt::Key_Tab, 5, "5 s", "99 is above 5 s, the most this box takes."},
      {"99", Qt::Key_Return, 5, "5 s", "99 is above 5 s, the most this box takes."},
      {"-4", Qt::Key_Tab, 0, "0 s", "-4 is below 0 s, the least this box takes."},
      {"99999999999999999999", Qt::Key_Tab, 5, "5 s",
       "99999999999999999999 is above 5 s, the most this box takes."},
      {"2.6", Qt::Key_Tab, 3, "3 s", "2.6 is rounded to 3 s."},
      // "1" applied as it was typed; the letter is refused.
      {"1x", Qt::Key_Tab, 1, "1 s", "'1x' is not a number; the box keeps 1 s."},
      {"9", Qt::Key_Up, 5, "5 s", "9 is above 5 s, the most this box takes."},
  };
  t.Check(std::begin(cases), std::end(cases), 2, " s");
}

// Decimals in a box of decibels: an exponent is read as one, never dropped.
TEST(RangeDoubleSpinBox, TypedNumbersAreReadWholeThenBroughtIntoRange) {
  Typing<RangeDoubleSpinBox> t;
  t.box->setRange(-20, 40);
  t.box->setDecimals(1);
  t.box->setSuffix(" dB");
  t.Show();
  const Case cases[] = {
      {"12.5", Qt::Key_Tab, 12.5, "12.5 dB", ""},
      {"1e9", Qt::Key_Tab, 40, "40.0 dB", "1e9 is above 40.0 dB, the most this box takes."},
      {"-1e3", Qt::Key_Return, -20, "-20.0 dB",
       "-1e3 is below -20.0 dB, the least this box takes."},
      {"1e1", Qt::Key_Tab, 10, "10.0 dB", ""},
      {"3.14", Qt::Key_Tab, 3.1, "3.1 dB", "3.14 is rounded to 3.1 dB."},
      {"ten", Qt::Key_Tab, 3, "3.0 dB", "'ten' is not a number; the box keeps 3.0 dB."},
  };
  t.Check(std::begin(cases), std::end(cases), 3, " dB");
}

// A number one digit longer than the range's can be read while it is typed.
TEST(RangeSpinBox, IsWideEnoughForOneDigitMore) {
  RangeSpinBox box;
  box.setRange(5, 40);
  QSpinBox three_digits;
  three_digits.setRange(5, 400);
  EXPECT_GE(box.sizeHint().width(), three_digits.sizeHint().width());
  EXPECT_GE(box.minimumSizeHint().width(), three_digits.minimumSizeHint().width());
}

}  // namespace
}  // namespace vellicord
