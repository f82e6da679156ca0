// Where a window opens. The main window opens at its stored place; the
// practice window and the sending page at theirs, else beside the main
// window; a stored place that no screen shows any more (a screen taken away)
// counts as none.
//
// A stored position is the top-left corner of the window's frame, and that
// is where the frame must land. Qt asks the window
// manager for the frame there, but some managers put the window's inside
// there instead and draw the frame around it, so each run would open a
// frame's width further up and left and store that. PlaceFrame checks once
// the manager has framed the window and moves it by the difference.
// User-interface thread only.
#pragma once

#include <optional>
#include <string_view>

#include <QMetaObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVBoxLayout>

class QScreen;
class QScrollArea;
class QWidget;

namespace vellicord {

class ProfileFile;

// The screen that shows a window whose frame's top-left is at corner (its
// title bar, a little in from the corner), or nullptr when none does.
QScreen* ScreenShowing(const QPoint& corner);

// The frame corner stored in a section's Top and Left keys; nullopt unless
// both are there.
std::optional<QPoint> StoredCorner(const ProfileFile& settings, std::string_view section);

// Where a window opens: its stored corner and the screen that shows it, or,
// with no stored corner or none shown, no corner and the main window's
// screen (the primary one without a main window). nullopt without a screen.
struct Opening {
  QRect area;                   // the screen's available area
  std::optional<QPoint> stored;  // the frame corner to open at
};
std::optional<Opening> ChooseOpening(const std::optional<QPoint>& stored, const QWidget* main);

// Where a window of frame size goes beside the main window's frame: to its
// right, else to its left, else as far right as the screen's available
// area allows; always within that area as far as the size allows.
QPoint PlaceBeside(const QRect& main, const QSize& size, const QRect& screen);
// The same beside main's frame (the area's corner without a main window).
QPoint PlaceBesideMain(const QWidget* main, const QSize& size, const QRect& screen);

// The frame corner nearest to at that keeps a frame of size within area
// (its top-left within, where the frame is larger).
QPoint WithinArea(const QPoint& at, const QSize& size, const QRect& area);

// Where to move a window's frame once the manager has placed it, so that
// the frame's top-left is at wanted: nullopt when it is there already, or
// when the window is not framed yet (frame and inside the same).
std::optional<QPoint> FrameCorrection(const QPoint& wanted, const QRect& frame,
                                      const QRect& inside);

// Moves window (a top-level widget not shown yet, or shown) so that its
// frame's top-left is at frame_top_left, and corrects the place once the
// window manager has framed it (once; a window never framed, as without a
// manager, is left where it is).
void PlaceFrame(QWidget* window, const QPoint& frame_top_left);

// A window whose contents sit in a scroll area fits the screen it opens on,
// at any scale: it opens as large as its contents ask, at most two thirds of
// the screen's free area but not below the least they need, and never
// larger than that area less the frame; on a smaller screen they scroll.
// wanted and least are the contents' size hint and least size, frame the
// room the window manager's frame takes (FrameRoom).
QSize OpeningSize(const QSize& wanted, const QSize& least, const QRect& area, const QSize& frame);

// The column of a scroll area's contents. Its height does not follow its
// width, so that the scroll area shrinks it to its least height rather than
// to the height its wrapped labels would like (they hold a line or two).
class PageColumn : public QVBoxLayout {
 public:
  using QVBoxLayout::QVBoxLayout;
  bool hasHeightForWidth() const override { return false; }
};

// The room the window manager's frame takes around window, width and height:
// once shown, the frame's; before, room for a title bar and borders.
QSize FrameRoom(const QWidget& window);

// Scrolls scroll's contents so that a control of them taking the focus (by
// Tab, a shortcut or a click) is in sight with margin_px around it: its
// left edge, so that a control wider than the view keeps the labels on its
// left in sight, and its height. The connection lasts as long as scroll, or
// until disconnected.
QMetaObject::Connection FollowFocus(QScrollArea* scroll, int margin_px);

}  // namespace vellicord
