#include "dialogs/announcer.h"

#include <QAccessible>
#include <QWidget>

#include "charts/accessibility.h"

namespace vellicord::ui {
namespace {

Announcer::Speaker& TheSpeaker() {
  static Announcer::Speaker speaker;
  return speaker;
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// One announcement: a notification of no size that paints nothing, so that
// only assistive technology learns of it; it reads as its text. Each text
// has one of its own, which keeps its words however late a screen reader
// asks for them; a window keeps its latest few.
class Notification : public QWidget, public AccessibleContent {
 public:
  Notification(QWidget* window, const QString& text) : QWidget(window) {
    setObjectName(kName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text);
    resize(0, 0);
  }
  static void Show(QWidget* window, const QString& text) {
    (new Notification(window, text))->show();
    const QList<Notification*> all =
        window->findChildren<Notification*>(kName, Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i + kKept < all.size(); ++i) delete all[i];
  }
  QAccessible::Role ContentRole() const override { return QAccessible::Notification; }
  QString ContentText() const override { return accessibleName(); }

 private:
  static constexpr const char* kName = "vellicordNotification";
  static constexpr qsizetype kKept = 64;
};
#endif

}  // namespace

void Announcer::Announce(QWidget* where, const QString& text) {
  if (!where || text.isEmpty()) return;
  if (TheSpeaker()) TheSpeaker()(text);
  if (!QAccessible::isActive()) return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QAccessibleAnnouncementEvent event(where, text);
  QAccessible::updateAccessibility(&event);
#else
  if (where->window()->isVisible()) Notification::Show(where->window(), text);
#endif
}

void Announcer::SetSpeaker(Speaker speaker) { TheSpeaker() = std::move(speaker); }

}  // namespace vellicord::ui
