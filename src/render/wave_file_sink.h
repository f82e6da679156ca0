// WaveFileSink: the renderer's WAV file (PCM, 16-bit, two equal channels,
// 44,100 frames/s), written exactly: a 44-byte header, then the frames.
//
// Begin writes a provisional header: both sizes 0 for the sink's first
// file, the previous file's sizes for every later one. Finish writes the
// final sizes over it. The file is written to a temporary file beside the
// target and renamed over it only when Finish succeeds, so a failed or
// abandoned file never destroys an existing one.
//
// Threads: as FrameSink, one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/atomic_file.h"
#include "render/frame_sink.h"

namespace vellicord {

inline constexpr int kWaveHeaderBytes = 44;
// The most frames the 32-bit size fields can describe (36 + 4 × frames fits).
inline constexpr std::int32_t kMaxWaveFrames = 1073741814;

// The 44-byte RIFF/WAVE header of a 16-bit stereo 44.1 kHz PCM file.
std::array<std::uint8_t, kWaveHeaderBytes> MakeWaveHeader(std::uint32_t frames);

class WaveFileSink : public FrameSink {
 public:
  // frame_limit: the most frames a file may take (at most kMaxWaveFrames).
  explicit WaveFileSink(std::int64_t frame_limit = kMaxWaveFrames);

  std::int64_t FrameLimit() const override { return frame_limit_; }
  std::string TooLongMessage(const std::string& file) const override;
  bool Begin(const std::filesystem::path& path) override;
  // Writes the frames at once, each sample in both channels. Frames past the
  // limit are refused (TooLongMessage) and none of them is written; after a
  // failure every call fails until the next Begin.
  bool TakeFrames(const std::int16_t* samples, std::size_t count) override;
  bool Finish() override;
  void Abandon() override;
  std::string SinkError() const override { return error_; }

 private:
  const std::int64_t frame_limit_;
  AtomicFile file_;
  std::filesystem::path path_;
  std::int64_t frames_ = 0;          // written to the current file
  std::uint32_t header_frames_ = 0;  // the sizes in the next provisional header
  std::vector<std::uint32_t> stereo_;  // frames as their 4 bytes in file order
  std::string error_;
};

}  // namespace vellicord
