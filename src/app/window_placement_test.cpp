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

// A window with scrolling contents opens at their size where the screen has
// room, and never larger than the screen's free area less its frame.
TEST(OpeningSize, AsTheContentsAskWithinTheScreen) {
  const QSize frame(8, 28);
  const struct {
    const char* what;
    QSize wanted, least;
    QRect area;
    QSize size;
  } cases[] = {
      {"room for all", {700, 500}, {600, 400}, {0, 0, 1920, 1050}, {700, 500}},
      {"two thirds at most", {1500, 948}, {739, 582}, {0, 0, 1920, 1050}, {1280, 700}},
      {"not below the least", {1050, 948}, {739, 582}, {0, 0, 960, 1000}, {739, 667}},
      // 1920x1080 at 200 %, a panel taking 30 px.
      {"the least beyond the screen", {1050, 948}, {739, 582}, {0, 30, 960, 510}, {739, 482}},
      {"narrower than the least", {1050, 948}, {739, 582}, {0, 0, 683, 384}, {675, 356}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpeningSize(c.wanted, c.least, c.area, frame), c.size);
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
  // An area that starts below a panel.
  EXPECT_EQ(WithinArea({-50, 0}, {700, 400}, QRect(0, 30, 960, 510)), QPoint(0, 30));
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
