// Spoken answers in a render: a unit, a delay and a text from the input,
// keyed with lengths of a few frames and a voice whose length follows what
// it says. A text keyed in one call and one character per call is cut into
// the same answers at the same elements; the frames counted beforehand are
// the frames rendered, which are the plain render's plus each answer's
// delay and voice; with answers off the frames are the plain render's.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "model/spoken_answers.h"
#include "model/text.h"
#include "render/cw_write.h"

using namespace vellicord;

namespace {

constexpr std::size_t kParamBytes = 4;
constexpr std::size_t kMaxTextBytes = 64;

class LengthVoice : public AnswerVoice {
 public:
  std::vector<std::int16_t> Speak(std::string_view text) override {
    return std::vector<std::int16_t>(3 * text.size() + 1, 1234);
  }
};

class CapturingSink : public FrameSink {
 public:
  std::int64_t FrameLimit() const override { return kMaxWaveFrames; }
  std::string TooLongMessage(const std::string& file) const override { return "too long: " + file; }
  bool Begin(const std::filesystem::path&) override {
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
  std::vector<std::int16_t> samples;
};

// Each answer as "element index:said".
std::vector<std::string> Cut(std::string_view text, SpeakUnit unit, bool per_char) {
  Keyer keyer(fuzz::LettersTable(), BlankCode::kExactlyBlank);
  AnswerCutter cutter(unit);
  std::vector<std::string> out;
  std::size_t elements = 0;
  const auto on_element = [&](Element e, const TextToken& token) {
    if (const std::optional<std::string> said = cutter.Before(e, token)) {
      out.push_back(std::to_string(elements) + ":" + *said);
    }
    ++elements;
    return true;
  };
  if (per_char) {
    ForEachChar(text, [&](std::string_view c) { keyer.Feed(c, on_element); });
  } else {
    keyer.Feed(text, on_element);
  }
  if (const std::optional<std::string> said = cutter.Finish()) {
    out.push_back(std::to_string(elements) + ":" + *said);
  }
  return out;
}

std::vector<std::int16_t> Render(std::string_view text, const KeyingCopy& keying,
                                 const SpokenAnswers& answers, AnswerVoice* voice) {
  TCWWrite writer(fuzz::LettersTable());
  writer.SetAnswers(voice, answers);
  CapturingSink sink;
  const TCWWrite::RenderResult r = writer.Render("out.wav", text, keying, {}, {}, &sink);
  FUZZ_CHECK(r.outcome == TCWWrite::RenderOutcome::kDone, r.error);
  FUZZ_CHECK(writer.FrameCount() == static_cast<std::int64_t>(sink.samples.size()),
             "the frame count is not what the sink took");
  return sink.samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input: the unit, the delay (ms), the dot and the gaps' scale, then the text.
  if (size < kParamBytes || size > kParamBytes + kMaxTextBytes) return 0;
  const SpeakUnit unit = kSpeakUnitNames[data[0] % std::size(kSpeakUnitNames)].unit;
  const SpokenAnswers answers{true, data[1] % 8, unit};
  KeyingCopy keying;
  keying.DotLen = 0.02 * (1 + data[2] % 64);
  keying.DushLen = 3 * keying.DotLen;
  keying.MarkSpaceLen = keying.DotLen;
  keying.CharSpaceLen = 0.02 * (data[3] % 128);
  keying.WordSpaceLen = 2 * keying.CharSpaceLen;
  keying.RiseTime = keying.FallTime = 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + kParamBytes, size - kParamBytes);

  const std::vector<std::string> whole = Cut(text, unit, false);
  FUZZ_CHECK(whole == Cut(text, unit, true), "one call and one character per call cut apart");

  LengthVoice voice;
  const std::vector<std::int16_t> plain = Render(text, keying, {}, nullptr);
  FUZZ_CHECK(Render(text, keying, {false, answers.delay_ms, unit}, &voice) == plain,
             "answers off changed the render");
  const std::vector<std::int16_t> spoken = Render(text, keying, answers, &voice);
  FUZZ_CHECK(CountTextFrames(fuzz::LettersTable(), keying, text, kMaxWaveFrames, {}, answers,
                             &voice) == static_cast<std::int64_t>(spoken.size()),
             "the frames counted are not the frames rendered");
  // Each answer: its delay (a frame either way on the running clock) and
  // its voice.
  std::int64_t added = 0;
  for (const std::string& a : whole) {
    const std::string said = a.substr(a.find(':') + 1);
    added += static_cast<std::int64_t>(3 * said.size() + 1) + AnswerDelayFrames(answers.delay_ms);
  }
  const auto extra = static_cast<std::int64_t>(spoken.size()) - static_cast<std::int64_t>(plain.size());
  const auto n = static_cast<std::int64_t>(whole.size());
  FUZZ_CHECK(extra >= added - n && extra <= added + n,
             "the answers added " + std::to_string(extra) + " frames, not " + std::to_string(added));
  return 0;
}
