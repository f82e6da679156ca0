#include "app/range_spin_box.h"

#include <algorithm>

namespace vellicord {
namespace {

bool IsDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    if (c < QChar('0') || c > QChar('9')) return false;
  }
  return true;
}

}  // namespace

RangeSpinBox::RangeSpinBox(QWidget* parent) : QSpinBox(parent) {
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State RangeSpinBox::validate(QString& text, int& pos) const {
  const QValidator::State state = QSpinBox::validate(text, pos);
  if (state != QValidator::Invalid) return state;
  // Digits out of range are kept for fixup to bring into range.
  return IsDigits(text.trimmed()) ? QValidator::Intermediate : QValidator::Invalid;
}

void RangeSpinBox::fixup(QString& text) const {
  const QString digits = text.trimmed();
  if (!IsDigits(digits)) {
    QSpinBox::fixup(text);
    return;
  }
  bool fits = false;
  const qlonglong typed = digits.toLongLong(&fits);
  // Too many digits for a number at all: far above the range.
  const qlonglong value = fits ? std::clamp<qlonglong>(typed, minimum(), maximum()) : maximum();
  text = textFromValue(static_cast<int>(value));
}

}  // namespace vellicord
