// Rendering: a code table and a text from the input, keyed with lengths of a
// few frames so that every run stays small. The WAV header agrees with the
// frames written and the file's size, both channels are equal, a text keyed
// one character per call gives the same file as in one call, the tone table
// gives the same file and stops at the same frame as computing every sample
// on its own, the frames
// counted beforehand are the frames rendered, and a render past the frame
// limit fails without touching the previous file or leaving a temporary one.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_util.h"
#include "model/code_table.h"
#include "model/text.h"
#include "render/cw_write.h"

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

struct Result {
  int open = 1, write = 0, close = 1;
  std::int32_t frames = 0;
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
  return 0;
}
