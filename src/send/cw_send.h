// TCWSend: keys text live through a sound device.
//
// The user-interface thread opens the device (OpenDevice synthesises one dot
// and one dash buffer), offers the text one character at a time (SendChar
// queues element codes in a 20-slot ring), and ends with Drain or CloseDevice.
// A worker thread plays the ring: a dot or dash by writing its buffer to the
// device and waiting for the completion, a gap by sleeping on the device's
// clock until the gap's end.
//
// Threads:
// - OpenDevice, CloseDevice, SendChar, PutElement, Drain and the Keying copy:
//   the user-interface thread only (Keying only while the device is closed).
// - Execute and WriteBuffer: the worker thread.
// - OnCompletion: the device's callback thread; it takes no lock.
// QueueLock guards the ring's slots, the advance of either index and the
// clearing of DeviceOpen; the worker holds it for the whole of an element.
//
// Integer results: 0 done, 1 busy (offer again later), 2 wrong state.
// Device failures are reported as a label ("Open ", "DotWrite ", ...) followed
// by the device's error text, to the reporter given at construction; it is
// called on the user-interface thread for OpenDevice and CloseDevice and on
// the worker thread for WriteBuffer, and must not call back into the sender.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/code_table.h"
#include "model/keying.h"
#include "send/audio_device.h"
#include "send/sync.h"

namespace vellicord {

// Element codes of the ring.
enum ElementCode : std::int8_t { kDot = 1, kDush = 2, kCharSpace = 3, kWordSpace = 4 };
inline constexpr int kRingSize = 20;

// Number of frames of a tone buffer of length_ms: length × 44100 × 0.001 in
// extended precision, truncated.
std::size_t BufferFrames(double length_ms);

// Fills frames (interleaved stereo, frames × 2 samples) with a keyed tone of
// nominal length length_ms starting at phase 0 and time 0.
void SynthesizeTone(const KeyingCopy& keying, double length_ms, std::int16_t* samples,
                    std::size_t frames);

class TCWSend {
 public:
  using ErrorReporter = std::function<void(const std::string&)>;

  // With start_suspended the worker does not run until Start.
  TCWSend(const CodeTable& table, std::unique_ptr<AudioDevice> device, ErrorReporter report,
          bool start_suspended = false);
  void Start();
  ~TCWSend();  // stops and joins the worker; closes the device if open
  TCWSend(const TCWSend&) = delete;
  TCWSend& operator=(const TCWSend&) = delete;

  int OpenDevice(unsigned device_id);
  int CloseDevice();
  int SendChar(std::string_view character);
  int PutElement(std::int8_t code);
  int Drain();

  // Free slots of the ring (20 when empty). Any thread; may be stale.
  int FreeCount() const;
  bool DeviceOpen() const { return device_open_.load(std::memory_order_acquire); }

  // The sender's copy of the keying parameters.
  KeyingCopy Keying;

  // The two buffers of the current (or last) open; for inspection.
  const DeviceBuffer& DotBuffer() const { return dot_header_; }
  const DeviceBuffer& DushBuffer() const { return dush_header_; }

 private:
  void Execute();
  void Play(std::int8_t code);
  void WriteBuffer(DeviceBuffer& header, const char* label);
  void OnCompletion();
  void Report(const char* label, int code);

  const CodeTable& table_;
  std::unique_ptr<AudioDevice> device_;
  ErrorReporter report_;

  // User-interface thread (SendChar) state.
  std::string Token;
  bool InGroup = false;
  bool PrevQueuedMark = false;

  // Worker state.
  bool PrevMark = false;
  TimePoint cursor_{};       // nominal end of the last element played
  std::atomic<bool> resync_{true};  // the next element starts the timeline afresh

  std::atomic<bool> device_open_{false};
  std::atomic<bool> device_failed_{false};  // no completion can come: play nothing
  std::vector<std::int16_t> block_;  // both buffers, dot first
  DeviceBuffer dot_header_, dush_header_;

  std::array<std::int8_t, kRingSize> ring_{};
  std::atomic<int> write_index_{0};
  std::atomic<int> read_index_{0};

  std::atomic<bool> buffer_done_{true};
  FairMutex queue_lock_;
  AutoResetEvent completion_event_;
  AutoResetEvent work_event_;  // SendChar wakes an idle worker
  std::atomic<bool> terminate_{false};
  std::thread worker_;
};

}  // namespace vellicord
