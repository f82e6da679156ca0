#include "render/cw_write.h"

#include <cstring>

#include "model/text.h"

namespace vellicord {
namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

void PutLe(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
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

TCWWrite::TCWWrite(const CodeTable& table, std::int32_t frame_limit)
    : table_(table), frame_limit_(frame_limit) {
  buffer_.reserve(kBufferBytes);
}

TCWWrite::~TCWWrite() = default;

int TCWWrite::OpenFile(const std::filesystem::path& path) {
  file_.Abandon();
  path_ = path;
  buffer_.clear();
  write_failed_ = false;
  too_long_ = false;
  error_.clear();
  frame_count_ = 0;
  ElementTime = 0.0;
  PhaseIndex = 0;
  InGroup = false;
  PrevMark = false;
  if (!file_.Open(path)) {
    error_ = file_.Error();
    write_failed_ = true;
    return 1;
  }
  // The provisional header carries the sizes of the previous file, if any.
  auto header = header_frames_ == 0 ? MakeWaveHeader(0) : MakeWaveHeader(header_frames_);
  if (header_frames_ == 0) PutLe(&header[4], 0, 4);
  if (!file_.WriteAll(header.data(), header.size())) {
    error_ = file_.Error();
    file_.Abandon();
    write_failed_ = true;
    return 1;
  }
  return 0;
}

bool TCWWrite::Flush() {
  if (buffer_.empty()) return true;
  if (!file_.WriteAll(buffer_.data(), buffer_.size())) {
    // Count only the frames that reached the file in full.
    const auto unwritten = static_cast<std::int32_t>(buffer_.size() / 4);
    frame_count_ -= unwritten;
    error_ = file_.Error();
    write_failed_ = true;
    buffer_.clear();
    return false;
  }
  buffer_.clear();
  return true;
}

bool TCWWrite::WriteFrame(std::int16_t sample) {
  if (write_failed_) return false;
  if (frame_count_ >= frame_limit_) {
    too_long_ = true;
    write_failed_ = true;  // a failed render never replaces the target
    error_ = "the text is too long for one WAV file: '" + path_.string() +
             "' would pass the format's limit of " + std::to_string(frame_limit_) + " frames";
    return false;
  }
  const auto u = static_cast<std::uint16_t>(sample);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                 static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)};
  buffer_.insert(buffer_.end(), bytes, bytes + 4);
  ++frame_count_;
  if (buffer_.size() >= kBufferBytes) return Flush();
  return true;
}

int TCWWrite::CloseFile() {
  if (!file_.is_open()) {
    if (error_.empty()) error_ = "no file is open";
    return 1;
  }
  if (write_failed_ || !Flush()) {
    AbandonFile();
    return 1;
  }
  header_frames_ = static_cast<std::uint32_t>(frame_count_);
  const auto header = MakeWaveHeader(header_frames_);
  const bool ok = file_.WriteAt(header.data(), header.size(), 0) && file_.Commit();
  if (!ok) error_ = file_.Error();
  AbandonFile();  // nothing is left open either way
  return ok ? 0 : 1;
}

void TCWWrite::AbandonFile() {
  file_.Abandon();
  buffer_.clear();
  write_failed_ = true;  // no file: frames have nowhere to go
}

std::int16_t TCWWrite::ToneSample(std::int32_t phase_index, double element_time_ms,
                                  double length_ms) const {
  return KeyedSample(Keying, phase_index, element_time_ms, length_ms);
}

bool TCWWrite::WriteMark(double length_ms) {
  while (ElementTime < length_ms) {
    if (!WriteFrame(ToneSample(PhaseIndex, ElementTime, length_ms))) return false;
    ++PhaseIndex;
    ElementTime += kFramePeriodMs;
  }
  ElementTime -= length_ms;
  return true;
}

bool TCWWrite::WriteGap(double length_ms) {
  while (ElementTime < length_ms) {
    if (!WriteFrame(0)) return false;
    ElementTime += kFramePeriodMs;
  }
  ElementTime -= length_ms;
  PhaseIndex = 0;
  return true;
}

int TCWWrite::WriteText(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t n = CharLength(text, pos);
    const std::string c = UpperToken(text.substr(pos, n));
    pos += n;

    if (c == "[") {
      Token = c;
      InGroup = true;
      continue;
    }
    if (InGroup) {
      Token += c;
      if (c != "]") continue;
      InGroup = false;
    } else {
      Token = c;
    }

    const std::string code = table_.FindCode(Token);
    if (code.empty()) continue;
    if (code == " ") {
      if (!WriteGap(Keying.WordSpaceLen)) return 1;
      PrevMark = false;
      continue;
    }
    if (PrevMark) {
      if (!WriteGap(Keying.CharSpaceLen)) return 1;
      PrevMark = false;
    }
    for (char e : code) {
      if (e != '-' && e != '.') continue;
      if (PrevMark && !WriteGap(Keying.MarkSpaceLen)) return 1;
      if (!WriteMark(e == '-' ? Keying.DushLen : Keying.DotLen)) return 1;
      PrevMark = true;
    }
  }
  return 0;
}

}  // namespace vellicord
