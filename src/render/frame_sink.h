// FrameSink: where a render's frames go, a file of some format (the WAV
// writer, a compressed file's encoder). The renderer (TCWWrite) always
// renders into one.
//
// Frames come as mono 16-bit samples at 44,100 frames a second; a format
// with more channels repeats them.
//
// Not thread-safe: the one thread that renders drives it, in this order:
// Begin, TakeFrames any number of times, then Finish or Abandon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vellicord {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // The most frames one file may take, and why a longer text is refused,
  // naming the file that was not written.
  virtual std::int64_t FrameLimit() const = 0;
  virtual std::string TooLongMessage(const std::string& file) const = 0;
  // Creates the file (beside path, moved into place by Finish).
  virtual bool Begin(const std::filesystem::path& path) = 0;
  virtual bool TakeFrames(const std::int16_t* samples, std::size_t count) = 0;
  // Completes the file and moves it into place. Nothing is left open
  // either way; on failure the target stays as it was.
  virtual bool Finish() = 0;
  virtual void Abandon() = 0;  // the target stays as it was
  // Why the last failing call failed, naming the file.
  virtual std::string SinkError() const = 0;
};

}  // namespace vellicord
