// A sound input through PortAudio: the default input or one named, one
// channel at the device's own rate, as an AudioSource.
//
// PortAudio's callback copies each block into a single-producer
// single-consumer ring (atomics only, no lock, no allocation); Read takes
// from it, waiting in short sleeps. A ring that overflows (the reader too
// slow) drops the block and counts it. The clock is the system's steady
// clock from Open.
//
// Threads: Open, Read, NowMs and the destructor on one thread (the
// listener's); the callback on PortAudio's. Every Pa_ call is made under
// PaLock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "receive/audio_source.h"

namespace vellicord {

class PortAudioInput : public AudioSource {
 public:
  PortAudioInput();
  ~PortAudioInput() override;
  PortAudioInput(const PortAudioInput&) = delete;
  PortAudioInput& operator=(const PortAudioInput&) = delete;

  // Opens the input whose name is device (or, if none is, the one whose
  // name holds it, ignoring case), or the default input when device is
  // empty; false with *error naming the input, the reason and, for a name
  // not found, the inputs there are.
  bool Open(const std::string& device, std::string* error);
  std::string Name() const { return name_; }

  int SampleRate() const override { return rate_; }
  SourceRead Read(std::span<float> out, int wait_ms) override;
  double NowMs() const override;
  // Blocks dropped because the reader fell behind.
  std::uint64_t Overflows() const { return ring_.overflows.load(); }

  // What the callback shares with the reader.
  struct Ring {
    std::vector<float> samples;            // a power of two
    std::atomic<std::uint64_t> written{0};  // by the callback
    std::atomic<std::uint64_t> read{0};     // by the reader
    std::atomic<std::uint64_t> overflows{0};
    int channels = 1;  // of the stream; the first is kept
  };

 private:
  void Close();
  Ring ring_;
  void* stream_ = nullptr;  // a PaStream
  std::string name_;
  int rate_ = 0;
  std::chrono::steady_clock::time_point opened_{};
};

}  // namespace vellicord
