#include "app/workspace.h"

#include <gtest/gtest.h>

#include <memory>

#include <QComboBox>
#include <QTest>

#include "app/practice_window.h"
#include "app/send_window.h"
#include "app/window_test_util.h"
#include "charts/accuracy_chart.h"
#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::Soon;

// The practice window and the sending page over one workspace, with no main
// window: each takes what it needs from the workspace alone.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(testing::ShippedTable(), dir_ / kCodeTableFileName);
    MakeWindows();
  }
  void MakeWindows() {
    workspace_ = std::make_unique<Workspace>(dir_.path(),
                                             [] { return std::make_unique<VirtualDevice>(); });
    practice_ = std::make_unique<PracticeWindow>(*workspace_);
    send_ = std::make_unique<SendWindow>(*workspace_, SidetoneFactory{});
  }

  testing::TempDir dir_;
  ui::ScriptedPrompts prompts_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<PracticeWindow> practice_;
  std::unique_ptr<SendWindow> send_;
};

// What the sending page records goes into the workspace's statistics, which
// the practice window shows as they change, whichever window opened first.
TEST_F(WorkspaceTest, TheSendingPageAndThePracticeWindowShareOneStore) {
  send_->Open();
  practice_->Open();
  auto* keyed = practice_->findChild<AccuracyChart*>("KeyedChart");
  ASSERT_NE(keyed, nullptr);
  EXPECT_FALSE(keyed->ContentText().contains("K "));
  CopyScore score;
  ASSERT_TRUE(ScoreCopy("KM", "KM", &score, nullptr));
  std::string error;
  ASSERT_TRUE(workspace_->Practice().RecordKeyed(score, &error)) << error;
  EXPECT_TRUE(keyed->ContentText().contains("K 100 %")) << keyed->ContentText().toStdString();
  EXPECT_EQ(&practice_->Stats(), &workspace_->Practice().Stats());
}

// Either window may go first, even while the sending page's echo group
// plays through the player they share; the player outlives both and comes
// to rest, and the sound output is free again.
TEST_F(WorkspaceTest, TheWindowsMayGoInEitherOrderWhileTheyPlay) {
  for (const bool send_first : {true, false}) {
    SCOPED_TRACE(send_first ? "sending page first" : "practice window first");
    if (!workspace_) MakeWindows();
    practice_->Open();
    send_->Open();
    send_->SetNextSeed(1);
    send_->findChild<QComboBox*>("SendMode")->setCurrentIndex(1);  // echo: a group plays
    ASSERT_TRUE(Soon([&] { return workspace_->Player().Busy(); }));
    if (send_first) {
      send_.reset();
      practice_.reset();
    } else {
      practice_.reset();
      send_.reset();
    }
    EXPECT_TRUE(Soon([&] { return !workspace_->Player().Busy(); }));
    EXPECT_FALSE(workspace_->Output().Busy());
    workspace_.reset();
  }
}

}  // namespace
}  // namespace vellicord
