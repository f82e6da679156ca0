// Where a window opens: a stored position is the top-left corner of the
// window's frame, and that is where the frame must land. Qt asks the window
// manager for the frame there, but some managers put the window's inside
// there instead and draw the frame around it, so each run would open a
// frame's width further up and left and store that. PlaceFrame checks once
// the manager has framed the window and moves it by the difference.
// User-interface thread only.
#pragma once

#include <optional>

#include <QPoint>
#include <QRect>

class QWidget;

namespace vellicord {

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

}  // namespace vellicord
