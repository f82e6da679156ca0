#include "render/wave_file_sink.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/tone.h"
#include "render/audio_format.h"

namespace vellicord {
namespace {

void PutLe(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A frame with sample in both channels, as its 4 bytes in file order
// (little-endian left, then right), whatever the machine's byte order.
std::uint32_t StereoFrame(std::int16_t sample) {
  std::uint32_t u = static_cast<std::uint16_t>(sample);
  if constexpr (std::endian::native == std::endian::big) u = (u >> 8) | (u & 0xffu) << 8;
  return u | u << 16;
}

}  // namespace

std::array<std::uint8_t, kWaveHeaderBytes> MakeWaveHeader(std::uint32_t frames) {
  std::array<std::uint8_t, kWaveHeaderBytes> h{};
  const std::uint32_t data_bytes = 4 * frames;
  std::memcpy(&h[0], "RIFF", 4);
  PutLe(&h[4], 36 + data_bytes, 4);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  PutLe(&h[16], 16, 4);          // format chunk size
  PutLe(&h[20], 1, 2);           // PCM
  PutLe(&h[22], 2, 2);           // channels
  PutLe(&h[24], kFrameRate, 4);  // frames per second
  PutLe(&h[28], 4 * kFrameRate, 4);  // bytes per second
  PutLe(&h[32], 4, 2);           // bytes per frame
  PutLe(&h[34], 16, 2);          // bits per sample
  std::memcpy(&h[36], "data", 4);
  PutLe(&h[40], data_bytes, 4);
  return h;
}

WaveFileSink::WaveFileSink(std::int64_t frame_limit)
    : frame_limit_(std::clamp<std::int64_t>(frame_limit, 0, kMaxWaveFrames)) {}

std::string WaveFileSink::TooLongMessage(const std::string& file) const {
  return FormatTooLongMessage(AudioFormat::kWav, frame_limit_, file);
}

bool WaveFileSink::Begin(const std::filesystem::path& path) {
  file_.Abandon();
  path_ = path;
  frames_ = 0;
  error_.clear();
  if (!file_.Open(path)) {
    error_ = file_.Error();
    return false;
  }
  auto header = MakeWaveHeader(header_frames_);
  if (header_frames_ == 0) PutLe(&header[4], 0, 4);  // the first file's RIFF size is 0 too
  if (!file_.WriteAll(header.data(), header.size())) {
    error_ = file_.Error();
    file_.Abandon();
    return false;
  }
  return true;
}

bool WaveFileSink::TakeFrames(const std::int16_t* samples, std::size_t count) {
  if (!file_.is_open()) {
    if (error_.empty()) error_ = "no file is open";
    return false;
  }
  if (!error_.empty()) return false;  // the file has failed: the caller abandons it
  if (static_cast<std::int64_t>(count) > frame_limit_ - frames_) {
    error_ = TooLongMessage(path_.string());
    return false;
  }
  stereo_.resize(count);
  std::uint32_t* out = stereo_.data();
  std::size_t i = 0;
  // In runs of a fixed length, which the compiler turns into vector code.
  constexpr std::size_t kRun = 16;
  for (; i + kRun <= count; i += kRun) {
    for (std::size_t j = 0; j < kRun; ++j) out[i + j] = StereoFrame(samples[i + j]);
  }
  for (; i < count; ++i) out[i] = StereoFrame(samples[i]);
  if (!file_.WriteAll(stereo_.data(), 4 * count)) {
    error_ = file_.Error();
    return false;
  }
  frames_ += static_cast<std::int64_t>(count);
  return true;
}

bool WaveFileSink::Finish() {
  if (!file_.is_open()) {
    if (error_.empty()) error_ = "no file is open";
    return false;
  }
  header_frames_ = static_cast<std::uint32_t>(frames_);
  const auto header = MakeWaveHeader(header_frames_);
  const bool ok = file_.WriteAt(header.data(), header.size(), 0) && file_.Commit();
  if (!ok) error_ = file_.Error();
  file_.Abandon();  // nothing is left open either way
  return ok;
}

void WaveFileSink::Abandon() { file_.Abandon(); }

}  // namespace vellicord
