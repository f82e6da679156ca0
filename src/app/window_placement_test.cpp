#include "app/window_placement.h"

#include <gtest/gtest.h>

#include "model/profile.h"
#include "test_util.h"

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

// A place kept from an earlier run may be off the screen now (a smaller
// screen, a larger scale): the frame is moved the least that keeps it on.
TEST(WithinArea, KeepsTheFrameOnTheScreen) {
  const QRect area(0, 0, 1920, 1080);
  const QSize frame(600, 500);
  const struct {
    QPoint at;
    QPoint to;
  } cases[] = {
      {{100, 100}, {100, 100}},
      {{1500, 700}, {1320, 580}},
      {{-50, -20}, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(WithinArea(c.at, frame, area), c.to);
  // A frame larger than the screen keeps its title bar in reach.
  EXPECT_EQ(WithinArea({300, 300}, {2500, 1500}, area), QPoint(0, 0));
}

// Only a corner with both keys counts as stored.
TEST(StoredCorner, NeedsTopAndLeft) {
  testing::TempDir dir;
  testing::WriteFile(dir / "v.ini", "[Both]\r\nTop=30\r\nLeft=40\r\n[TopOnly]\r\nTop=30\r\n");
  const ProfileFile settings(dir / "v.ini");
  EXPECT_EQ(StoredCorner(settings, "Both"), QPoint(40, 30));
  EXPECT_EQ(StoredCorner(settings, "TopOnly"), std::nullopt);
  EXPECT_EQ(StoredCorner(settings, "None"), std::nullopt);
}

}  // namespace
}  // namespace vellicord
