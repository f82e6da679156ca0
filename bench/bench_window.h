// The desktop program's main window as the benches drive it: over a scratch
// folder that holds the given code table and, when given, a settings file
// (without one it keys with the default settings), playing on the sound card
// through PortAudio.
// User-interface thread only.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QTemporaryDir>

#include "app/main_window.h"
#include "app/workspace.h"
#include "model/settings_names.h"
#include "playback/portaudio_device.h"

namespace vellicord::bench {

class BenchWindow {
 public:
  explicit BenchWindow(const std::filesystem::path& table, const std::string& settings = {})
      : dir_(WithFiles(folder_, table, settings)),
        workspace_(dir_, [] { return std::make_unique<PortAudioDevice>(); }),
        window_(workspace_) {}

  TFormMain& Window() { return window_; }

 private:
  static std::filesystem::path WithFiles(const QTemporaryDir& folder,
                                         const std::filesystem::path& table,
                                         const std::string& settings) {
    const std::filesystem::path dir = folder.path().toStdString();
    std::filesystem::copy_file(std::filesystem::absolute(table), dir / kCodeTableFileName);
    if (!settings.empty()) std::ofstream(dir / kSettingsFileName, std::ios::binary) << settings;
    return dir;
  }

  QTemporaryDir folder_;
  std::filesystem::path dir_;
  Workspace workspace_;
  TFormMain window_;
};

}  // namespace vellicord::bench
