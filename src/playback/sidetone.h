// The sidetone: the tone a learner hears while holding the key. The sound
// stream's callback asks for frames, and the tone follows the key state set
// from the window: a key-down rises over the rise time from the level it
// finds (silence, or a fall still in progress), a key-up falls over the fall
// time from the level it finds, so neither edge clicks however short the
// key-down. The wave is the renderer's (ToneWave), at phase 0 when a tone
// starts from silence.
//
// Threads: SetKeyDown and SetKeying from any thread (the window's); Render
// from the stream's callback only. They share only atomics; nothing blocks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/keying.h"

namespace vellicord {

class SidetoneTone {
 public:
  SidetoneTone() = default;
  SidetoneTone(const SidetoneTone&) = delete;
  SidetoneTone& operator=(const SidetoneTone&) = delete;

  // The pitch (Hz) and the ramps (ms) of k, from the next Render on.
  void SetKeying(const KeyingCopy& k);
  void SetKeyDown(bool down) { down_.store(down, std::memory_order_release); }
  bool KeyDown() const { return down_.load(std::memory_order_acquire); }

  // Writes frames stereo frames (left, right, left, ...) of 16-bit samples.
  void Render(std::int16_t* interleaved, std::size_t frames);

 private:
  std::atomic<bool> down_{false};
  std::atomic<double> tone_hz_{KeyingCopy{}.Tone};
  std::atomic<double> rise_ms_{KeyingCopy{}.RiseTime};
  std::atomic<double> fall_ms_{KeyingCopy{}.FallTime};
  // The callback's own.
  double level_ = 0;         // envelope, 0 to 1
  std::int32_t phase_ = 0;   // frames into the wave
};

// The low-latency stream that plays a SidetoneTone: open while the sending
// page is open. Start and Stop on the window's thread, one at a time.
class SidetoneOutput {
 public:
  virtual ~SidetoneOutput() = default;
  // Starts asking tone for frames (tone must outlive Stop); false with
  // *error saying why.
  virtual bool Start(SidetoneTone* tone, std::string* error) = 0;
  // Stops the stream; no Render runs after it returns.
  virtual void Stop() = 0;
  // The stream's output latency as reported, ms (0 where unknown).
  virtual double LatencyMs() const { return 0; }
};

using SidetoneFactory = std::function<std::unique_ptr<SidetoneOutput>()>;

// A stream that plays nothing by itself: a test pulls frames from the tone
// as a sound card would, and keeps them.
class VirtualSidetoneOutput : public SidetoneOutput {
 public:
  bool Start(SidetoneTone* tone, std::string* error) override;
  void Stop() override { tone_ = nullptr; }
  bool Started() const { return tone_ != nullptr; }
  // Renders frames more frames into Samples() (nothing when stopped).
  void Pull(std::size_t frames);
  const std::vector<std::int16_t>& Samples() const { return samples_; }
  // Fails the next Start with message.
  void FailNextStart(std::string message) { fail_ = std::move(message); }

 private:
  SidetoneTone* tone_ = nullptr;
  std::vector<std::int16_t> samples_;
  std::string fail_;
};

}  // namespace vellicord
