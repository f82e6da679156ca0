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

TEST(WithinArea, MovesAFrameOntoTheAreaOnlyAsFarAsNeeded) {
  const QRect area(0, 30, 960, 510);
  EXPECT_EQ(WithinArea({37, 60}, {700, 400}, area), QPoint(37, 60));
  EXPECT_EQ(WithinArea({500, 300}, {700, 400}, area), QPoint(260, 140));
  EXPECT_EQ(WithinArea({-50, 0}, {700, 400}, area), QPoint(0, 30));
  EXPECT_EQ(WithinArea({200, 200}, {1000, 600}, area), QPoint(0, 30)) << "larger: its top-left";
}

}  // namespace
}  // namespace vellicord
