// What the window tests share: waiting on the event loop, and a main window
// over a fresh folder whose sound goes to a virtual device.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QTest>

#include "app/main_window.h"
#include "app/workspace.h"
#include "dialogs/announcer.h"
#include "dialogs/prompts.h"
#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord::testing {

// Runs the event loop until done() holds (QTRY_* would not report to gtest).
template <typename F>
bool Soon(F done) {
  return QTest::qWaitFor(done, 20000);
}

// A temporary folder, its workspace and a main window over it. Message boxes
// and file dialogs go to prompts_; the workspace's sound device is device_.
class WindowFixture : public ::testing::Test {
 protected:
  // The shipped code table into the folder.
  void CopyTable() { std::filesystem::copy_file(ShippedTable(), dir_ / "Vellicord.dat"); }
  // The workspace over the folder as it is now, and a window over it.
  void MakeWorkspaceAndWindow() {
    window_.reset();
    workspace_ = std::make_unique<Workspace>(dir_.path(), [this] {
      auto device = std::make_unique<VirtualDevice>();
      device_ = device.get();
      return device;
    });
    MakeWindow();
  }
  // A window over the same workspace (its settings file as it now is).
  void MakeWindow() {
    window_.reset();
    window_ = std::make_unique<TFormMain>(*workspace_);
  }
  bool Idle() { return !window_->Playback().Busy() && !window_->Saver().Busy(); }

  TempDir dir_;
  ui::ScriptedPrompts prompts_;
  std::unique_ptr<Workspace> workspace_;
  VirtualDevice* device_ = nullptr;
  std::unique_ptr<TFormMain> window_;
};

// What the windows announce while it lives, in order.
struct HeardAnnouncements {
  HeardAnnouncements() {
    ui::Announcer::SetSpeaker([this](const QString& text) { said.push_back(text); });
  }
  ~HeardAnnouncements() { ui::Announcer::SetSpeaker({}); }
  HeardAnnouncements(const HeardAnnouncements&) = delete;
  HeardAnnouncements& operator=(const HeardAnnouncements&) = delete;
  std::vector<QString> said;
};

}  // namespace vellicord::testing
