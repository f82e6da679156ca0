/*
 * Works out where a window opens and how large, then holds its frame to that corner.
 * StoredCorner's result goes to ChooseOpening, whose area is the limit the placing and sizing
 * functions take; those only compute on rectangles. PlaceFrame does the moving and leaves a
 * FrameWatcher on the window, which polls until a frame appears and then applies FrameCorrection.
 */
#include "app/window_placement.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QObject>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "model/profile.h"
#include "model/settings_names.h"

namespace vellicord {
namespace {

constexpr const char* kWatcherName = "FramePlacement";
// How long after the window is shown its manager may take to frame it, and
// how often it is looked at meanwhile: a frame drawn around a window that
// stays put moves nothing, so no event says it came.
constexpr int kFramingMs = 3000;
constexpr int kLookEveryMs = 20;

// Looks at the window from its showing until it is framed, corrects it
// once, and goes.
class FrameWatcher : public QObject {
 public:
  // A child of the window, so window_ outlives it. A window already visible may send no further
  // Show event, so the looking starts here.
  FrameWatcher(QWidget* window, const QPoint& wanted)
      : QObject(window), window_(window), wanted_(wanted) {
    setObjectName(kWatcherName);
    window->installEventFilter(this);
    if (window->isVisible()) Begin();
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) Begin();
    return false;
  }

 private:
  void Begin() {
    // Hiding and showing the window again must not start a second timer; looks_ is above 0 from
    // the first Look on.
    if (looks_ > 0) return;
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { Look(); });
    timer->start(kLookEveryMs);
    Look();
  }

  void Look() {
    ++looks_;
    const QRect frame = window_->frameGeometry();
    const QRect inside = window_->geometry();
    const bool framed = frame != inside;
    if (framed) {
      if (const std::optional<QPoint> to = FrameCorrection(wanted_, frame, inside)) {
        window_->move(*to);
      }
    }
    // Without a frame the 150th look (150 * 20 = 3000) is the last. Look runs inside the timer's
    // own signal and the timer is a child, so deletion waits for the event loop.
    if (framed || looks_ * kLookEveryMs >= kFramingMs) deleteLater();
  }

  QWidget* window_;
  QPoint wanted_;
  int looks_ = 0;
};

}  // namespace

QScreen* ScreenShowing(const QPoint& corner) {
  // Tests a point inside the title bar, so a corner slightly off the screen still counts: (-5, -5)
  // is looked up as (35, 5).
  return QGuiApplication::screenAt(corner + QPoint(40, 10));
}

std::optional<QPoint> StoredCorner(const ProfileFile& settings, std::string_view section) {
  // GetInt's default of 0 could not be told from a stored 0, so both keys are looked for first.
  if (!settings.GetString(section, kTopKey) || !settings.GetString(section, kLeftKey)) {
    return std::nullopt;
  }
  return QPoint(static_cast<int>(settings.GetInt(section, kLeftKey, 0)),
                static_cast<int>(settings.GetInt(section, kTopKey, 0)));
}

std::optional<Opening> ChooseOpening(const std::optional<QPoint>& stored, const QWidget* main) {
  if (stored) {
    if (const QScreen* screen = ScreenShowing(*stored)) {
      return Opening{screen->availableGeometry(), stored};
    }
  }
  const QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  return Opening{screen->availableGeometry(), std::nullopt};
}

QPoint PlaceBeside(const QRect& main, const QSize& size, const QRect& screen) {
  int x = main.right() + 1;
  if (x + size.width() - 1 > screen.right()) x = main.left() - size.width();
  // Neither side has room. On a screen 1000 wide from 0, main at 200 and 600 wide, a width of 300
  // gives 800, then -100, and here 700. The +1s are there because QRect::right() is left + width -
  // 1.
  if (x < screen.left()) x = screen.right() + 1 - size.width();
  x = std::max(x, screen.left());
  const int y = std::max(screen.top(), std::min(main.top(), screen.bottom() + 1 - size.height()));
  return {x, y};
}

QPoint PlaceBesideMain(const QWidget* main, const QSize& size, const QRect& screen) {
  // An empty rectangle's right() is its left - 1, so PlaceBeside begins exactly at the area's left
  // edge.
  return PlaceBeside(main ? main->frameGeometry() : QRect(screen.topLeft(), QSize(0, 0)), size,
                     screen);
}

QPoint WithinArea(const QPoint& at, const QSize& size, const QRect& area) {
  // The lower bound is applied last and wins: 2500 wide in an area of 1920 gives 1920 - 2500 =
  // -580, then 0.
  return {std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())),
          std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height()))};
}

std::optional<QPoint> FrameCorrection(const QPoint& wanted, const QRect& frame,
                                      const QRect& inside) {
  if (frame == inside || frame.topLeft() == wanted) return std::nullopt;
  // The corner itself, not an offset: for a top-level widget move() places the frame.
  return wanted;
}

void PlaceFrame(QWidget* window, const QPoint& frame_top_left) {
  // The newest place asked for is the one kept.
  delete window->findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly);
  window->move(frame_top_left);
  // A visible window gets its first look during this construction, so the move has to come before
  // it. The watcher deletes itself.
  new FrameWatcher(window, frame_top_left);
}

QSize OpeningSize(const QSize& wanted, const QSize& least, const QRect& area, const QSize& frame) {
  // The order sets the priority: the least size overrides the two thirds, and the screen overrides
  // both. Wanted 1050x948, least 739x582, area 960x1000 and frame 8x28 give 640x667, then 739x667,
  // which is within 952x972.
  return wanted.boundedTo(area.size() * 2 / 3).expandedTo(least).boundedTo(area.size() - frame);
}

QSize FrameRoom(const QWidget& window) {
  QMargins margins = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
  // No margins are known before the window is framed, so they are estimated from the style: a
  // border of 4 and a title bar of 20 make 8x24.
  if (margins.isNull()) {
    const int border = std::max(4, window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    margins = QMargins(border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), border,
                       border);
  }
  return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

QMetaObject::Connection FollowFocus(QScrollArea* scroll, int margin_px) {
  // With scroll as the context object the connection ends with it, so the captured pointer is not
  // used afterwards.
  return QObject::connect(qApp, &QApplication::focusChanged, scroll,
                          [scroll, margin_px](QWidget*, QWidget* now) {
                            QWidget* contents = scroll->widget();
                            if (now == nullptr || contents == nullptr ||
                                !contents->isAncestorOf(now)) {
                              return;
                            }
                            // Aims at the middle of the left edge and widens the vertical margin
                            // by half the height: 30 high with a margin of 10 keeps 25 above and
                            // below that point.
                            const QPoint at = now->mapTo(contents, QPoint(0, now->height() / 2));
                            scroll->ensureVisible(at.x(), at.y(), margin_px,
                                                  now->height() / 2 + margin_px);
                          });
}

}  // namespace vellicord
