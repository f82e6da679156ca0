// Rendering: a code table and a text from the input, keyed with lengths of a
// few frames so that every run stays small. The WAV header agrees with the
// frames written and the file's size, both channels are equal, a text keyed
// one character per call gives the same file as in one call, the tone table
// gives the same file and stops at the same frame as computing every sample
// on its own, the frames counted beforehand are the frames rendered, and a
// render past the frame limit fails without touching the previous file or
// leaving a temporary one. The WAV file holds, byte for byte, the frames the
// renderer hands to any other sink, laid out here independently; a WAV sink
// given those frames in other pieces writes the same file; and a text too
// long for a sink is refused before the sink is begun.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_util.h"
#include "model/code_table.h"
#include "model/text.h"
#include "render/cw_write.h"
#include "render/wave_file_sink.h"

using namespace vellicord;

namespace {

constexpr std::int32_t kFrameLimit = 1500;  // 34 ms of sound
constexpr std::size_t kParamBytes = 8;
constexpr std::size_t kMaxTextBytes = 64;
constexpr char kPrevious[] = "the previous file";

std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return v;
}

// Lengths in steps of 0.02 ms (a little under one frame), up to about 5 ms.
KeyingCopy KeyingFrom(const std::uint8_t* p) {
  KeyingCopy k;
  k.DotLen = 0.02 * (1 + p[0]);
  k.DushLen = 0.02 * (1 + p[1]);
  k.MarkSpaceLen = 0.02 * p[2];
  k.CharSpaceLen = 0.02 * p[3];
  k.WordSpaceLen = 0.02 * p[4];
  k.RiseTime = 0.02 * p[5];
  k.FallTime = 0.02 * p[6];
  k.Tone = 100 + 80 * p[7];
  return k;
}

// Keeps what the renderer hands over, with the WAV file's limit.
class CapturingSink : public FrameSink {
 public:
  std::int64_t FrameLimit() const override { return kFrameLimit; }
  std::string TooLongMessage(const std::string& file) const override { return "too long: " + file; }
  bool Begin(const std::filesystem::path&) override {
    ++begun;
    samples.clear();
    return true;
  }
  bool TakeFrames(const std::int16_t* s, std::size_t count) override {
    samples.insert(samples.end(), s, s + count);
    return true;
  }
  bool Finish() override { return true; }
  void Abandon() override {}
  std::string SinkError() const override { return {}; }

  int begun = 0;
  std::vector<std::int16_t> samples;
};

struct Result {
  int open = 1, write = 0, close = 1;
  std::int64_t frames = 0;
  bool too_long = false;
  std::string file;
};

Result Render(const CodeTable& table, const KeyingCopy& keying, std::string_view text,
              bool per_char, const std::filesystem::path& path,
              TCWWrite::Synthesis synthesis = TCWWrite::Synthesis::kTable) {
  fuzz::WriteBytes(path, kPrevious);
  TCWWrite writer(table, kFrameLimit);
  writer.SetSynthesis(synthesis);
  writer.Keying = keying;
  Result r;
  r.open = writer.OpenFile(path);
  FUZZ_CHECK(r.open == 0, writer.ErrorText());
  if (per_char) {
    ForEachChar(text, [&](std::string_view c) { r.write |= writer.WriteText(c); });
  } else {
    r.write = writer.WriteText(text);
  }
  r.frames = writer.FrameCount();
  r.too_long = writer.TooLong();
  r.close = writer.CloseFile();
  r.file = fuzz::ReadBytes(path);
  if (r.write != 0) {
    FUZZ_CHECK(fuzz::ListScratch() ==
                   (std::vector<std::string>{"Vellicord.dat", path.filename().string()}),
               "a failed render left its temporary file");
    FUZZ_CHECK(r.too_long && r.frames == kFrameLimit, "a write failed below the frame limit");
    FUZZ_CHECK(r.close == 1, "a failed render was committed");
    FUZZ_CHECK(r.file == kPrevious, "a failed render changed the previous file");
    FUZZ_CHECK(writer.ErrorText().find(path.string()) != std::string::npos,
               "the message does not name the file: " + writer.ErrorText());
    return r;
  }
  FUZZ_CHECK(r.close == 0, writer.ErrorText());
  FUZZ_CHECK(r.frames >= 0 && r.frames <= kFrameLimit, "frame count out of range");

  // The header, read field by field, against the frame count and the size.
  const std::string& f = r.file;
  const auto frames = static_cast<std::uint32_t>(r.frames);
  FUZZ_CHECK(f.size() == kWaveHeaderBytes + 4 * frames, "file size and frame count disagree");
  FUZZ_CHECK(f.compare(0, 4, "RIFF") == 0 && f.compare(8, 8, "WAVEfmt ") == 0 &&
                 f.compare(36, 4, "data") == 0,
             "not a RIFF/WAVE header");
  FUZZ_CHECK(Le32(f, 4) == 36 + 4 * frames, "RIFF size disagrees with the frame count");
  FUZZ_CHECK(Le32(f, 40) == 4 * frames, "data size disagrees with the frame count");
  FUZZ_CHECK(Le32(f, 16) == 16 && Le32(f, 20) == (1u | 2u << 16) && Le32(f, 24) == 44100 &&
                 Le32(f, 28) == 4 * 44100 && Le32(f, 32) == (4u | 16u << 16),
             "format chunk is not 16-bit stereo 44.1 kHz PCM");
  for (std::size_t at = kWaveHeaderBytes; at < f.size(); at += 4) {
    FUZZ_CHECK(f.compare(at, 2, f, at + 2, 2) == 0, "the channels differ");
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input: the keying bytes, the code table up to a NUL, then the text.
  if (size < kParamBytes) return 0;
  const KeyingCopy keying = KeyingFrom(data);
  std::string_view rest(reinterpret_cast<const char*>(data) + kParamBytes, size - kParamBytes);
  const std::size_t nul = rest.find('\0');
  if (nul == std::string_view::npos) return 0;
  const std::string_view table_text = rest.substr(0, nul);
  const std::string_view text = rest.substr(nul + 1, kMaxTextBytes);

  const auto table_path = fuzz::ScratchDir() / "Vellicord.dat";
  fuzz::WriteBytes(table_path, table_text);
  CodeTable table;
  table.LoadCodeTable(table_path);  // a broken table keeps what it read

  const auto wav = fuzz::ScratchDir() / "out.wav";
  const Result whole = Render(table, keying, text, false, wav);
  const Result piecewise = Render(table, keying, text, true, wav);
  FUZZ_CHECK(whole.frames == piecewise.frames && whole.file == piecewise.file,
             "one call and one call per character give different files");
  const Result plain = Render(table, keying, text, false, wav, TCWWrite::Synthesis::kPerFrame);
  FUZZ_CHECK(whole.write == plain.write && whole.frames == plain.frames &&
                 whole.too_long == plain.too_long && whole.file == plain.file,
             "the tone table and the per-frame synthesis give different files");

  // The count made before rendering, without writing, agrees with the render.
  const std::int64_t counted = CountTextFrames(table, keying, text);
  if (whole.too_long) {
    FUZZ_CHECK(counted > kFrameLimit, "counted " + std::to_string(counted) + " frames, but the render passed " +
                                          std::to_string(kFrameLimit));
  } else {
    FUZZ_CHECK(counted == whole.frames, "counted " + std::to_string(counted) + " frames, rendered " +
                                            std::to_string(whole.frames));
  }

  // The same text through Render into a sink of the same limit: refused
  // before it is begun when too long, else the frames of the WAV file.
  TCWWrite renderer(table, kFrameLimit);
  CapturingSink capture;
  const TCWWrite::RenderResult r = renderer.Render(wav, text, keying, nullptr, nullptr, &capture);
  if (whole.too_long) {
    FUZZ_CHECK(r.outcome == TCWWrite::RenderOutcome::kFailed && capture.begun == 0 &&
                   r.error == capture.TooLongMessage(wav.string()),
               "a text too long for the sink was not refused up front: " + r.error);
    return 0;
  }
  FUZZ_CHECK(r.outcome == TCWWrite::RenderOutcome::kDone && capture.begun == 1, r.error);
  FUZZ_CHECK(static_cast<std::int64_t>(capture.samples.size()) == whole.frames,
             "the sink took " + std::to_string(capture.samples.size()) + " frames, the file has " +
                 std::to_string(whole.frames));
  std::string expected(kWaveHeaderBytes, '\0');
  const auto header = MakeWaveHeader(static_cast<std::uint32_t>(capture.samples.size()));
  std::memcpy(expected.data(), header.data(), header.size());
  for (const std::int16_t sample : capture.samples) {
    const auto u = static_cast<std::uint16_t>(sample);
    const char bytes[4] = {static_cast<char>(u & 0xff), static_cast<char>(u >> 8),
                           static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
    expected.append(bytes, 4);
  }
  FUZZ_CHECK(whole.file == expected, "the WAV file is not the sink's frames laid out");

  // A WAV sink of its own, given the frames in pieces of 1 to 256 frames as
  // the text's bytes say.
  WaveFileSink sink(kFrameLimit);
  FUZZ_CHECK(sink.Begin(wav), sink.SinkError());
  std::size_t at = 0;
  for (std::size_t piece = 0; at < capture.samples.size(); ++piece) {
    const auto byte = static_cast<std::uint8_t>(text[piece % text.size()]);
    const std::size_t n = std::min<std::size_t>(capture.samples.size() - at, 1 + byte);
    FUZZ_CHECK(sink.TakeFrames(capture.samples.data() + at, n), sink.SinkError());
    at += n;
  }
  FUZZ_CHECK(sink.Finish(), sink.SinkError());
  FUZZ_CHECK(fuzz::ReadBytes(wav) == whole.file, "the WAV sink fed in pieces wrote another file");
  return 0;
}
