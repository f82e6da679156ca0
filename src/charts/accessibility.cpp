/*
 * Supplies the interfaces through which Qt describes painted widgets and value sliders to
 * assistive technology. Qt calls Factory with an object; the answer is an interface with parts as
 * children, a slider interface in the panel's units, or nullptr, which leaves the object to Qt's
 * other factories. A painted widget's interface makes its parts on demand and registers them with
 * QAccessible, which then finds them by id. The parts hold no content of their own: they go back
 * through the whole to the widget on each question, so a changed chart needs no update here.
 */
#include "charts/accessibility.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QSlider>
#include <QVariant>

namespace vellicord {
namespace {

// The presence of this property on a slider is what makes Factory choose ShownValueSlider.
constexpr const char* kPerPositionProperty = "vellicordPerPosition";
constexpr const char* kDecimalsProperty = "vellicordDecimals";

class ContentInterface;

// One part of a painted widget: no object of its own, it reads its words
// and place from the widget each time it is asked.
class PartInterface : public QAccessibleInterface {
 public:
  PartInterface(const ContentInterface* whole, int index) : whole_(whole), index_(index) {}

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override;

 private:
  // Not owned. The whole removes its parts in its own destructor, so this pointer does not outlive
  // it.
  const ContentInterface* whole_;
  int index_;
};

class ContentInterface : public QAccessibleWidget {
 public:
  ContentInterface(QWidget* widget, const AccessibleContent& content)
      : QAccessibleWidget(widget, content.ContentRole()), content_(content) {}
  ~ContentInterface() override {
    // Registration gave the parts to QAccessible's cache, so they are removed by id and not
    // deleted directly. Left there, they would keep a dangling whole_.
    for (QAccessible::Id id : part_ids_) QAccessible::deleteAccessibleInterface(id);
  }

  const AccessibleContent& Content() const { return content_; }
  QWidget* Widget() const { return widget(); }

  QString text(QAccessible::Text t) const override {
    // A description set on the widget itself wins; the content in words fills in when there is
    // none.
    if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
      return content_.ContentText();
    }
    return QAccessibleWidget::text(t);
  }
  // The parts stand in for any child widget (the keying area's label says
  // what its description says).
  int childCount() const override { return content_.PartCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= content_.PartCount()) return nullptr;
    // Fills the list up to index, so that part_ids_[i] stays the id of part i: asking an empty
    // list for child 2 registers 0, 1 and 2. The list does not shrink when the content does; the
    // range check above and PartInterface::isValid turn away the surplus.
    while (static_cast<int>(part_ids_.size()) <= index) {
      auto* part = new PartInterface(this, static_cast<int>(part_ids_.size()));
      part_ids_.push_back(QAccessible::registerAccessibleInterface(part));
    }
    return QAccessible::accessibleInterface(part_ids_[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Searches the parts made so far and makes none.
    for (std::size_t i = 0; i < part_ids_.size(); ++i) {
      if (QAccessible::accessibleInterface(part_ids_[i]) == child) return static_cast<int>(i);
    }
    return -1;
  }
  QAccessibleInterface* focusChild() const override {
    const int current = content_.CurrentPart();
    return widget()->hasFocus() && current >= 0 ? child(current) : nullptr;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The screen reader asks in screen coordinates, while PartRect answers in the widget's. Where
    // parts overlap, the lowest index wins.
    const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < content_.PartCount(); ++i) {
      if (content_.PartRect(i).contains(at)) return child(i);
    }
    return nullptr;
  }

 private:
  // The same object as the widget, seen as its other base, so it may be read only while the widget
  // lives.
  const AccessibleContent& content_;
  // Mutable because child() is const in Qt's interface, yet registers parts when first asked.
  mutable std::vector<QAccessible::Id> part_ids_;
};

bool PartInterface::isValid() const {
  // The whole is tested first: Content() belongs to the widget and must not be asked once that is
  // gone. The second test catches a part whose index the content no longer reaches.
  return whole_->isValid() && index_ < whole_->Content().PartCount();
}

QWindow* PartInterface::window() const { return whole_->window(); }

QAccessibleInterface* PartInterface::parent() const {
  // child() is const and so hands its parts a const pointer, but Qt wants a plain one back.
  return const_cast<ContentInterface*>(whole_);
}

QString PartInterface::text(QAccessible::Text t) const {
  if (t != QAccessible::Name || !isValid()) return {};
  return whole_->Content().PartText(index_);
}

QRect PartInterface::rect() const {
  if (!isValid()) return {};
  const QRect r = whole_->Content().PartRect(index_);
  return QRect(whole_->Widget()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State PartInterface::state() const {
  QAccessible::State s;
  if (!isValid()) {
    s.invalid = true;
    return s;
  }
  s.focusable = true;
  s.selectable = true;
  s.readOnly = true;
  const bool current = whole_->Content().CurrentPart() == index_;
  s.focused = current && whole_->Widget()->hasFocus();
  // Selection marks the current part even while the widget lacks the focus; focused needs both.
  s.selected = current;
  s.invisible = !whole_->Widget()->isVisible();
  return s;
}

// A slider that reports the value its panel shows.
class ShownValueSlider : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ShownValueSlider(QSlider* slider)
      : QAccessibleWidget(slider, QAccessible::Slider),
        per_position_(slider->property(kPerPositionProperty).toDouble()),
        decimals_(slider->property(kDecimalsProperty).toInt()) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    // The cast matters: with two bases, the value interface lies at another address than the
    // widget interface, and a void pointer cannot be adjusted later.
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QString::number(Shown(Slider()->value()), 'f', decimals_);
    return QAccessibleWidget::text(t);
  }

  QVariant currentValue() const override { return Shown(Slider()->value()); }
  void setCurrentValue(const QVariant& value) override {
    // The inverse of Shown, to the nearest position: at 0.1 per position, 3.02 gives 30.2 and so
    // position 30. QSlider holds the result within its range.
    Slider()->setValue(static_cast<int>(std::lround(value.toDouble() / per_position_)));
  }
  QVariant maximumValue() const override { return Shown(Slider()->maximum()); }
  QVariant minimumValue() const override { return Shown(Slider()->minimum()); }
  // A screen reader says as many decimals as the smallest step has: the
  // panel's.
  QVariant minimumStepSize() const override { return std::pow(10.0, -decimals_); }

 private:
  QSlider* Slider() const { return static_cast<QSlider*>(widget()); }
  double Shown(int position) const {
    const double scale = std::pow(10.0, decimals_);
    // Rounding to the panel's decimals removes floating-point residue: position 3 at 0.1 with 2
    // decimals gives 0.3, not 0.30000000000000004.
    return std::round(position * per_position_ * scale) / scale;
  }
  double per_position_;
  int decimals_;
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  // A dynamic_cast, since AccessibleContent is no QObject and qobject_cast cannot find it.
  if (const auto* content = dynamic_cast<const AccessibleContent*>(widget)) {
    return new ContentInterface(widget, *content);
  }
  if (auto* slider = qobject_cast<QSlider*>(widget);
      slider && slider->property(kPerPositionProperty).isValid()) {
    return new ShownValueSlider(slider);
  }
  return nullptr;
}

}  // namespace

// ShownValueSlider copies both properties when it is made, so a later call does not reach an
// existing interface.
void ReportShownValue(QSlider* slider, double per_position, int decimals) {
  slider->setProperty(kPerPositionProperty, per_position);
  slider->setProperty(kDecimalsProperty, decimals);
}

void SayPartFocused(QWidget* widget, int index) {
  if (!widget->hasFocus() || index < 0) return;
  QAccessibleEvent event(widget, QAccessible::Focus);
  // The event names the widget and a child index, the same index that ContentInterface::child
  // takes.
  event.setChild(index);
  QAccessible::updateAccessibility(&event);
}

void InstallAccessibility() {
  static bool installed = false;
  // A second call returns here, so Factory is not installed twice.
  if (installed) return;
  installed = true;
  QAccessible::installFactory(Factory);
}

}  // namespace vellicord
