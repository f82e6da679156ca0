// The sender's plain output: a dot and a dash buffer, synthesised once at
// open, each tone that same buffer written again at its place on the
// timeline; gaps are waits on the device's clock. A spoken answer waits its
// delay and writes its voice; the next element follows the voice's end.
//
// Threads: Open and Close on the thread that opens and closes the sender's
// device, while the worker is idle; Play on the worker.
#pragma once

#include <cstdint>
#include <vector>

#include "model/keying.h"
#include "playback/audio_device.h"
#include "playback/device_feed.h"
#include "playback/element_timeline.h"

namespace vellicord {

// Number of frames of a tone buffer of length_ms: length × 44100 × 0.001 in
// extended precision, truncated.
std::size_t BufferFrames(double length_ms);

// Fills frames (interleaved stereo, frames × 2 samples) with a keyed tone of
// nominal length length_ms starting at phase 0 and time 0.
void SynthesizeTone(const KeyingCopy& keying, double length_ms, std::int16_t* samples,
                    std::size_t frames);

class BufferOutput {
 public:
  // keying: the playback's, which Open and Play read.
  BufferOutput(AudioDevice& device, DeviceFeed& feed, ElementTimeline& timeline,
               const KeyingCopy& keying);

  // Synthesises and prepares both buffers (failures added to messages).
  void Open(Messages& messages);
  // Unprepares and releases them; no buffer may be in the device's hands.
  void Close(Messages& messages);
  // Plays one element of the ring at the timeline's cursor and moves the
  // cursor past it.
  void Play(const QueuedElement& element);

  const DeviceBuffer& Dot() const { return dot_; }
  const DeviceBuffer& Dush() const { return dush_; }

 private:
  AudioDevice& device_;
  DeviceFeed& feed_;
  ElementTimeline& timeline_;
  const KeyingCopy& keying_;
  // Plays an answer: its delay, then its voice in writes of at most
  // kMaxWriteFrames, each at its place on the timeline.
  void PlayAnswer(const AnswerSound& answer);

  std::vector<std::int16_t> block_;  // both buffers, dot first
  std::vector<std::int16_t> voice_block_;  // a write of an answer's voice, left and right
  DeviceBuffer dot_, dush_;
};

}  // namespace vellicord
