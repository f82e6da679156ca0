#include "dialogs/range_spin_box.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <QLocale>
#include <QTimer>
#include <QToolTip>

#include "dialogs/announcer.h"

namespace vellicord {
namespace {

// How long a note stays beside its box.
constexpr int kNoteShownMs = 6000;

// The text without the box's prefix and suffix, trimmed; a suffix typed
// without its leading blank ("45s") is taken off too.
QString Bare(QString text, const QString& prefix, const QString& suffix) {
  if (!prefix.isEmpty() && text.startsWith(prefix)) text.remove(0, prefix.size());
  text = text.trimmed();
  const QString tail = suffix.trimmed();
  if (!tail.isEmpty() && text.endsWith(tail)) text.chop(tail.size());
  return text.trimmed();
}

// The number the text writes, in the box's locale or with a point, an
// exponent allowed ("1e9"); nullopt when it writes none.
std::optional<double> Number(const QString& bare, const QLocale& locale) {
  if (bare.isEmpty()) return std::nullopt;
  bool ok = false;
  double value = locale.toDouble(bare, &ok);
  if (!ok) value = QLocale::c().toDouble(bare, &ok);
  if (!ok || std::isnan(value)) return std::nullopt;
  return value;
}

struct Correction {
  double value = 0;
  QString note;  // empty when what was typed is taken as it is
};

// The one rule of both boxes: what was typed becomes the nearest value the
// box can hold, and a change is said; text that is no number keeps the value
// the box had. shown(v) is how the box writes v, suffix and all.
Correction Correct(const QString& bare, const QLocale& locale, double minimum, double maximum,
                   int decimals, double current, const std::function<QString(double)>& shown) {
  const std::optional<double> number = Number(bare, locale);
  if (!number) {
    if (bare.isEmpty()) return {current, {}};
    return {current, QStringLiteral("'%1' is not a number; the box keeps %2.")
                         .arg(bare, shown(current))};
  }
  if (*number > maximum) {
    return {maximum,
            QStringLiteral("%1 is above %2, the most this box takes.").arg(bare, shown(maximum))};
  }
  if (*number < minimum) {
    return {minimum,
            QStringLiteral("%1 is below %2, the least this box takes.").arg(bare, shown(minimum))};
  }
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::clamp(std::round(*number * scale) / scale, minimum, maximum);
  if (rounded == *number) return {rounded, {}};
  return {rounded, QStringLiteral("%1 is rounded to %2.").arg(bare, shown(rounded))};
}

// Room for one digit more than the range needs.
QSize OneDigitWider(QSize hint, const QFontMetrics& metrics) {
  hint.rwidth() += metrics.horizontalAdvance(QLatin1Char('0'));
  return hint;
}

// Shows the note beside the box, announces it and sends it once the event
// that brought it (a key, the focus leaving, a step) is over.
template <typename Box>
void SayLater(Box* box, const QString& note) {
  QTimer::singleShot(0, box, [box, note] {
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), note, box, QRect(),
                       kNoteShownMs);
    ui::Announcer::Announce(box, note);
    emit box->Corrected(note);
  });
}

// How a box writes v, whose text is text: its special text at the minimum,
// else the text with prefix and suffix.
template <typename Box, typename Value>
QString Shown(const Box& box, Value v, const QString& text) {
  if (v == box.minimum() && !box.specialValueText().isEmpty()) return box.specialValueText();
  return box.prefix() + text + box.suffix();
}

}  // namespace

RangeSpinBox::RangeSpinBox(QWidget* parent) : QSpinBox(parent) {
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QSize RangeSpinBox::sizeHint() const { return OneDigitWider(QSpinBox::sizeHint(), fontMetrics()); }

QSize RangeSpinBox::minimumSizeHint() const {
  return OneDigitWider(QSpinBox::minimumSizeHint(), fontMetrics());
}

QValidator::State RangeSpinBox::validate(QString& text, int& pos) const {
  const QValidator::State state = QSpinBox::validate(text, pos);
  if (state != QValidator::Invalid) return state;
  // Anything else is kept as typed for fixup to bring into range or refuse.
  return QValidator::Intermediate;
}

void RangeSpinBox::fixup(QString& text) const {
  const auto shown = [this](double v) {
    const int whole = static_cast<int>(std::lround(v));
    return Shown(*this, whole, textFromValue(whole));
  };
  const Correction c = Correct(Bare(text, prefix(), suffix()), locale(), minimum(), maximum(), 0,
                               value(), shown);
  text = shown(c.value);
  if (!c.note.isEmpty()) Say(c.note);
}

void RangeSpinBox::Say(const QString& note) const {
  SayLater(const_cast<RangeSpinBox*>(this), note);
}

RangeDoubleSpinBox::RangeDoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QSize RangeDoubleSpinBox::sizeHint() const {
  return OneDigitWider(QDoubleSpinBox::sizeHint(), fontMetrics());
}

QSize RangeDoubleSpinBox::minimumSizeHint() const {
  return OneDigitWider(QDoubleSpinBox::minimumSizeHint(), fontMetrics());
}

QValidator::State RangeDoubleSpinBox::validate(QString& text, int& pos) const {
  const QValidator::State state = QDoubleSpinBox::validate(text, pos);
  if (state != QValidator::Invalid) return state;
  return QValidator::Intermediate;
}

void RangeDoubleSpinBox::fixup(QString& text) const {
  const auto shown = [this](double v) { return Shown(*this, v, textFromValue(v)); };
  const Correction c = Correct(Bare(text, prefix(), suffix()), locale(), minimum(), maximum(),
                               decimals(), value(), shown);
  text = shown(c.value);
  if (!c.note.isEmpty()) Say(c.note);
}

void RangeDoubleSpinBox::Say(const QString& note) const {
  SayLater(const_cast<RangeDoubleSpinBox*>(this), note);
}

}  // namespace vellicord
