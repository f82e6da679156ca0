#include "app/window_placement.h"

#include <gtest/gtest.h>

namespace vellicord {
namespace {

// A stored position is the frame's corner; the window is moved only when
// its manager framed it somewhere else.
TEST(FrameCorrection, MovesTheFrameToTheStoredCornerOnlyWhenItLandedElsewhere) {
  const QPoint wanted(100, 100);
  const struct {
    const char* what;
    QRect frame;
    QRect inside;
    std::optional<QPoint> to;
  } cases[] = {
      {"not framed yet", QRect(100, 100, 350, 370), QRect(100, 100, 350, 370), std::nullopt},
      {"framed where asked", QRect(100, 100, 352, 392), QRect(101, 120, 350, 370), std::nullopt},
      // The manager put the inside at the corner and its frame around it.
      {"inside at the corner", QRect(80, 80, 390, 410), QRect(100, 100, 350, 370), wanted},
      {"title bar above", QRect(100, 80, 350, 390), QRect(100, 100, 350, 370), wanted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FrameCorrection(wanted, c.frame, c.inside), c.to);
  }
}

}  // namespace
}  // namespace vellicord
