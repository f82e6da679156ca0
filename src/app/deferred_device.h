// A sound device made on a helper thread: the real device (PortAudio probes
// the sound system when it is made, which can take most of a second) is
// built in the background from start-up on, and the first call that needs it
// waits for it. The sender's first such call is OpenDevice, which the window
// makes off its own thread, so the window shows without waiting.
// Threads: as AudioDevice; any method may wait for the device to exist.
#pragma once

#include <functional>
#include <future>
#include <memory>

#include "playback/audio_device.h"

namespace vellicord {

class DeferredDevice : public AudioDevice {
 public:
  explicit DeferredDevice(std::function<std::unique_ptr<AudioDevice>()> make);
  ~DeferredDevice() override;

  int Open(unsigned device_id, std::function<void()> on_done) override;
  int Prepare(DeviceBuffer& buffer) override;
  int Write(DeviceBuffer& buffer, TimePoint start) override;
  int WriteFrames(std::span<const std::int16_t> samples, TimePoint start) override;
  int Unprepare(DeviceBuffer& buffer) override;
  int Close() override;
  void Cut() override;
  void Commit() override;
  std::string ErrorText(int code) const override;
  TimePoint Now() const override;
  void SleepUntil(TimePoint when) override;
  std::uint64_t Underruns() const override;
  DeviceClock::duration WriteSlack() const override;
  std::optional<DeviceClock::duration> OutputDelay() const override;
  DeviceClock::duration WriteAhead() const override;
  TimePoint EarliestStart() const override;

 private:
  AudioDevice& Device() const;

  std::shared_future<std::unique_ptr<AudioDevice>> device_;
};

}  // namespace vellicord
