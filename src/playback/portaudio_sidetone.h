// The sidetone's stream through PortAudio: the system's default output at
// 44,100 frames/s, 16-bit stereo, with short callbacks and the lowest
// latency the output grants, so that a key-down sounds within a few ms.
//
// Start and Stop on one thread at a time (the window's); the callback only
// calls SidetoneTone::Render.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "playback/sidetone.h"

namespace vellicord {

struct SidetoneStreamSettings {
  unsigned long frames_per_callback = 64;
  // The latency asked of the output, s; 0 for the output's own low latency.
  double latency_s = 0;
};

class PortAudioSidetone : public SidetoneOutput {
 public:
  explicit PortAudioSidetone(SidetoneStreamSettings settings = {}) : settings_(settings) {}
  ~PortAudioSidetone() override { Stop(); }
  PortAudioSidetone(const PortAudioSidetone&) = delete;
  PortAudioSidetone& operator=(const PortAudioSidetone&) = delete;

  // Called in the callback after the tone has rendered each buffer, with
  // when its first frame sounds by the output's report (the steady clock).
  // Set before Start; the latency benchmark mixes its reference clicks in.
  using AfterRender = std::function<void(std::int16_t* interleaved, std::size_t frames,
                                         std::chrono::steady_clock::time_point first_sounds)>;
  void SetAfterRender(AfterRender after) { after_ = std::move(after); }

  bool Start(SidetoneTone* tone, std::string* error) override;
  void Stop() override;
  double LatencyMs() const override { return latency_ms_; }

  // What the callback reaches.
  struct Callee {
    SidetoneTone* tone;
    AfterRender* after;
  };

 private:
  SidetoneStreamSettings settings_;
  AfterRender after_;
  Callee callee_{};
  void* stream_ = nullptr;  // PaStream
  double latency_ms_ = 0;
};

}  // namespace vellicord
