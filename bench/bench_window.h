// The desktop program's main window as the benches drive it: over a scratch
// folder that holds the given code table and nothing else (so it keys with
// the default settings), playing on the sound card through PortAudio.
// User-interface thread only.
#pragma once

#include <filesystem>
#include <memory>

#include <QTemporaryDir>

#include "app/main_window.h"
#include "app/workspace.h"
#include "model/settings_names.h"
#include "send/portaudio_device.h"

namespace vellicord::bench {

class BenchWindow {
 public:
  explicit BenchWindow(const std::filesystem::path& table)
      : dir_(WithTable(folder_, table)),
        workspace_(dir_),
        window_(workspace_, [] { return std::make_unique<PortAudioDevice>(); }) {}

  TFormMain& Window() { return window_; }

 private:
  static std::filesystem::path WithTable(const QTemporaryDir& folder,
                                         const std::filesystem::path& table) {
    const std::filesystem::path dir = folder.path().toStdString();
    std::filesystem::copy_file(std::filesystem::absolute(table), dir / kCodeTableFileName);
    return dir;
  }

  QTemporaryDir folder_;
  std::filesystem::path dir_;
  Workspace workspace_;
  TFormMain window_;
};

}  // namespace vellicord::bench
