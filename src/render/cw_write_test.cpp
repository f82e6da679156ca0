#include "render/cw_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "model/text.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;

std::uint32_t U32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
  return v;
}

// Renders text (in one call, or one character per call) and returns the file.
std::string Render(const CodeTable& table, std::string_view text, bool per_char = false,
                   KeyingCopy keying = {}) {
  TempDir dir;
  TCWWrite w(table);
  w.Keying = keying;
  EXPECT_EQ(w.OpenFile(dir / "out.wav"), 0);
  if (per_char) {
    ForEachChar(text, [&](std::string_view c) { EXPECT_EQ(w.WriteText(c), 0); });
  } else {
    EXPECT_EQ(w.WriteText(text), 0);
  }
  EXPECT_EQ(w.CloseFile(), 0);
  std::string bytes = ReadFile(dir / "out.wav");
  EXPECT_EQ(U32At(bytes, 40), 4u * w.FrameCount());
  EXPECT_EQ(U32At(bytes, 4), 36u + 4u * w.FrameCount());
  EXPECT_EQ(bytes.size(), 44u + 4u * w.FrameCount());
  return bytes;
}

std::uint32_t Frames(const std::string& wav) { return U32At(wav, 40) / 4; }

std::int16_t SampleAt(const std::string& wav, std::size_t frame) {
  std::int16_t left, right;
  std::memcpy(&left, wav.data() + 44 + 4 * frame, 2);
  std::memcpy(&right, wav.data() + 46 + 4 * frame, 2);
  EXPECT_EQ(left, right);
  return left;
}

TEST(CWWriteTest, EmptyTextGivesTheBareHeader) {
  const unsigned char expected[44] = {
      0x52, 0x49, 0x46, 0x46, 0x24, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
      0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x44, 0xac, 0x00, 0x00, 0x10, 0xb1,
      0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Render(CodeTable(), "nocode"),
            std::string(reinterpret_cast<const char*>(expected), 44));
}

// Keying given as a user sets it: speed, ratios, ramps and tone, and the
// effective speed (0 keys plainly).
struct Timing {
  double wpm, dush_ratio, mark_space_ratio, rise_ms, fall_ms, tone_hz, effective_wpm = 0;
};

KeyingCopy KeyingOf(const Timing& t) {
  KeyingParameters p;
  p.Speed = t.wpm;
  p.EffectiveSpeed = t.effective_wpm;
  p.DushRatio = t.dush_ratio;
  p.MarkSpaceRatio = t.mark_space_ratio;
  p.RiseTime = t.rise_ms;
  p.FallTime = t.fall_ms;
  p.Tone = t.tone_hz;
  EXPECT_TRUE(p.ComputeLengths());
  return KeyingCopy::From(p);
}

// FNV-1a over the bytes: any change of a single byte changes it, since
// each step (xor, then multiplication by an odd number) is one to one.
std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) h = (h ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ull;
  return h;
}

// The bytes of a few renders, pinned: any change to the header, the
// samples, the clock or the gaps shows here, whichever way the renderer is
// built inside. The references were written by the renderer as it was when
// the test came; a deliberate change of the sound renews them.
TEST(CWWriteTest, WaveBytesMatchTheReference) {
  const CodeTable table = testing::ShippedCodeTable();
  const struct {
    const char* text;
    Timing timing;
    bool per_char;
    std::uint32_t frames;
    std::uint64_t fnv;
  } cases[] = {
      {"PARIS", {12, 3, 1, 2, 4, 800}, false, 189631, 0xd301c61b37f7d851ull},
      {"PARIS PARIS ", {20, 3, 1, 2, 4, 800, 10}, true, 529201, 0xbf94c94251efb85eull},
      {"CQ [AR] 5NN?", {17.3, 4.7, 0, 0, 4, 1234.5}, false, 303017, 0x11b380aeeed926beull},
      {"EISH 0", {40, 3, 1, 0, 0, 3000}, true, 67474, 0xc34e314c81471b02ull},
      {"ﾓｰﾙｽ [SK] ｲﾛﾊ", {23.7, 2.9, 1.3, 7.5, 0, 650}, true, 289468, 0xe1b3e50897fedbd5ull},
  };
  for (const auto& c : cases) {
    const std::string wav = Render(table, c.text, c.per_char, KeyingOf(c.timing));
    EXPECT_EQ(Frames(wav), c.frames) << c.text;
    EXPECT_EQ(Fnv1a(wav), c.fnv) << c.text;
  }
}

TEST(CWWriteTest, FrameCountsFollowTheRunningClock) {
  const CodeTable table = testing::ShippedCodeTable();
  const struct {
    const char* text;
    std::uint32_t frames;
  } cases[] = {
      {"E", 4411},
      {"PARIS ", 220501},
      {"PARIS", 189631},
      {"paris", 189631},
      {"PARIS PARIS", 392491 + 17640},
      {"PARIS\r\nPARIS", 392491 + 17640},  // a line break parts words as a blank does
      {"PARIS \r\n\r\nPARIS", 392491 + 17640},
      {" E", 30870 + 4411},    // a leading blank is a word gap of silence
      {"E  E", 4411 + 2 * 30870 + 4410},
      {"[AR]", 4411 + 4410 * 6 + 13230 * 2},  // .-.-. keyed as one character
      {"[ZZ]", 0},                            // unknown group: not its letters
      {"[AR", 0},                             // unclosed at the end
      {"E]", 4411},                           // a stray "]" is a character without code
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Frames(Render(table, c.text)), c.frames) << c.text;
    EXPECT_EQ(CountTextFrames(table, {}, c.text), c.frames) << c.text;
  }
}

// The words of two lines are parted by a word space, however the lines end
// and whether the text comes whole or a character at a time.
TEST(CWWriteTest, ALineBreakSoundsAsTheBlankBetweenWords) {
  const CodeTable table = testing::ShippedCodeTable();
  for (bool per_char : {false, true}) {
    const std::string blank = Render(table, "K M", per_char);
    for (const char* text : {"K\r\nM", "K\rM", "K\nM", "K\r\n\r\nM", "K \r\nM", "K\r\n M"}) {
      EXPECT_TRUE(Render(table, text, per_char) == blank) << text << (per_char ? " per char" : "");
    }
  }
}

// The count is what rendering writes, for any text and timing: random texts
// from the table's tokens, blanks, line breaks, brackets and strays, at
// lengths that are no whole number of frames.
TEST(CWWriteTest, CountTextFramesMatchesRendering) {
  const CodeTable table = testing::ShippedCodeTable();
  const std::vector<std::string> pieces = {"A", "q", "0", "?", "[AR]", "[ar]", "[", "]", " ",
                                           "\r\n", "ｲ", "ﾛ", "\xE9", "#", "[SOS]", "[A R]"};
  KeyingCopy odd;
  odd.DotLen = 37.123;
  odd.DushLen = 111.369;
  odd.MarkSpaceLen = 0;
  odd.CharSpaceLen = 93.7;
  odd.WordSpaceLen = 263.3;
  std::uint32_t seed = 12345;
  for (int round = 0; round < 16; ++round) {
    std::string text;
    for (int i = 0; i < 30; ++i) {
      seed = seed * 1103515245 + 12345;
      text += pieces[(seed >> 16) % pieces.size()];
    }
    const KeyingCopy keying = round % 2 ? odd : KeyingCopy{};
    EXPECT_EQ(CountTextFrames(table, keying, text), Frames(Render(table, text, true, keying)))
        << text;
  }
}

// The clock's shortcut gives, bit for bit, what stepping frame by frame
// gives, from any leftover time and for any length.
TEST(CWWriteTest, EffectiveSpeedSpacesTheWordsAndKeepsTheDots) {
  // 20 WPM with an effective 10: each PARIS with its word space takes 6 s,
  // 264600 frames, while a dot keeps its 60 ms.
  const CodeTable table = testing::ShippedCodeTable();
  KeyingParameters p;
  p.Speed = 20;
  p.EffectiveSpeed = 10;
  ASSERT_TRUE(p.ComputeLengths());
  const KeyingCopy k = KeyingCopy::From(p);
  EXPECT_DOUBLE_EQ(k.DotLen, 60);
  std::string text;
  std::int64_t previous = 0;
  for (int word = 1; word <= 5; ++word) {
    text += "PARIS ";
    const std::int64_t frames = CountTextFrames(table, k, text);
    // The running clock carries the first element's extra frame along.
    EXPECT_EQ(frames - previous, word == 1 ? 264601 : 264600) << word;
    previous = frames;
  }
  // The rendered file has the counted length, and its first mark (a dot of
  // P) lasts 60 ms: 2646 frames and the clock's one extra.
  const std::string wav = Render(table, "PARIS PARIS ", false, k);
  EXPECT_EQ(Frames(wav), CountTextFrames(table, k, "PARIS PARIS "));
  std::size_t first_silence = 1;
  while (SampleAt(wav, first_silence) != 0 || SampleAt(wav, first_silence + 1) != 0) ++first_silence;
  EXPECT_NEAR(static_cast<double>(first_silence), 2646, 2);
}

TEST(CWWriteTest, StepClockEqualsSteppingFrameByFrame) {
  std::uint64_t seed = 99;
  auto uniform = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / 0x1p53;
  };
  const double lengths[] = {0, 1e-9, kFramePeriodMs, 2.0, 37.123, 100, 300, 700, 12345.678};
  for (int i = 0; i < 2000; ++i) {
    const double start = i % 7 == 0 ? 0.0 : uniform() * kFramePeriodMs;
    const double length = i < 900 ? lengths[i % 9] : uniform() * std::pow(10.0, 1 + i % 4);
    double plain = start;
    std::int64_t plain_frames = 0;
    while (plain < length) {
      plain += kFramePeriodMs;
      ++plain_frames;
    }
    plain -= length;
    double fast = start;
    ASSERT_EQ(StepClock(&fast, length, kMaxWaveFrames), plain_frames) << start << " " << length;
    ASSERT_EQ(fast, plain) << start << " " << length;
  }
}

TEST(CWWriteTest, CountTextFramesStopsSoonAfterTheFormatsLimit) {
  const CodeTable table = testing::ShippedCodeTable();
  KeyingCopy slow;
  slow.DotLen = 1e12;  // one dot far beyond the limit
  const std::int64_t frames = CountTextFrames(table, slow, "EEEE");
  EXPECT_GT(frames, kMaxWaveFrames);
  EXPECT_LE(frames, kMaxWaveFrames + 1);
}

TEST(CWWriteTest, OneCallEqualsOneCharacterPerCall) {
  const CodeTable table = testing::ShippedCodeTable();
  const std::string texts[] = {
      "CQ CQ de JA1XYZ [ar] 599? 73 [SK]\r\n",
      "ﾓｰﾙｽ ｼﾝｺﾞｳ [DO] ｲﾛﾊ [SN]",
      "[[AR] [A R] x]y [bt",
  };
  for (const auto& text : texts) EXPECT_EQ(Render(table, text), Render(table, text, true)) << text;
  EXPECT_EQ(Render(table, "paris [ar]"), Render(table, "PARIS [AR]"));
  EXPECT_EQ(Render(table, "[[AR]"), Render(table, "[AR]"));
  EXPECT_EQ(Render(table, "ｲ"), Render(table, "A"));  // both .-
}

TEST(CWWriteTest, GroupsWithBlanksAndOddCodes) {
  CodeTable t;
  t.AddEntry(Category::Letter, {"E", "."});
  t.AddEntry(Category::Letter, {"X", "x"});  // no "." or "-"
  t.AddEntry(Category::Special, {"[A R]", "."});
  // The blank inside a group writes no word gap.
  EXPECT_EQ(Frames(Render(t, "[a r]")), 4411u);
  // A code without marks writes only the character gap in front of it and
  // clears PrevMark, so the next character gets no second gap.
  EXPECT_EQ(Frames(Render(t, "EXE")), 4411u + 13230 + 4410);
}

TEST(CWWriteTest, SamplesFollowTheFormulas) {
  KeyingCopy k;
  const std::string wav = Render(testing::ShippedCodeTable(), "T", false, k);  // one 300 ms dash
  const std::uint32_t n = Frames(wav);
  ASSERT_EQ(n, 13231u);
  int peak = 0, lowest = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const double t = i * (1000.0 / 44100);  // the clock starts at 0 in a fresh file
    const double w = std::sin((2.0 * i * kPi * 800) / 44100) * 32000;
    double env = t < 2.0 ? t / 2.0 : t <= 296.0 ? 1.0 : (300.0 - t) / 4.0;
    const int expected = static_cast<int>(w * env);
    ASSERT_NEAR(SampleAt(wav, i), expected, 1) << "frame " << i;
    peak = std::max<int>(peak, SampleAt(wav, i));
    lowest = std::min<int>(lowest, SampleAt(wav, i));
  }
  EXPECT_EQ(SampleAt(wav, 0), 0);
  EXPECT_EQ(peak, 31999);
  EXPECT_EQ(lowest, -31999);

  // No ramps: the second frame is at full amplitude, and so is the last.
  TCWWrite w(CodeTable{});
  w.Keying.RiseTime = 0;
  w.Keying.FallTime = 0;
  EXPECT_EQ(w.ToneSample(0, 0.0, 100), 0);
  EXPECT_EQ(w.ToneSample(1, kFramePeriodMs, 100),
            static_cast<std::int16_t>(std::sin(2 * kPi * 800 / 44100) * 32000));
  EXPECT_EQ(w.ToneSample(10, 99.99, 100),
            static_cast<std::int16_t>(std::sin(20 * kPi * 800 / 44100) * 32000));
  // Rise longer than the mark: the fall takes over where the rise ends.
  w.Keying.RiseTime = 8;
  w.Keying.FallTime = 4;
  const double s = 9.0;
  EXPECT_EQ(w.ToneSample(5, s, 10),
            static_cast<std::int16_t>(std::sin(10 * kPi * 800 / 44100) * 32000 * (10 - s) / 4));
}

// The first frame at which two renders differ, or -1; a size difference
// counts from the shorter file's end.
long FirstDifferentFrame(const std::string& a, const std::string& b) {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (ia == a.end() && ib == b.end()) return -1;
  return (static_cast<long>(ia - a.begin()) - 44) / 4;
}

// Renders text with one synthesis into a writer of the given frame limit;
// the file's bytes if it was written, else why not.
struct Take {
  int write = 0;
  std::int32_t frames = 0;
  bool too_long = false;
  std::string file;
};

Take RenderWith(const CodeTable& table, std::string_view text, const KeyingCopy& keying,
                TCWWrite::Synthesis synthesis, std::int32_t frame_limit = kMaxWaveFrames) {
  TempDir dir;
  TCWWrite w(table, frame_limit);
  w.SetSynthesis(synthesis);
  w.Keying = keying;
  EXPECT_EQ(w.OpenFile(dir / "out.wav"), 0);
  Take take;
  take.write = w.WriteText(text);
  take.frames = w.FrameCount();
  take.too_long = w.TooLong();
  if (w.CloseFile() == 0) take.file = ReadFile(dir / "out.wav");
  return take;
}

// The table-driven synthesis writes, byte for byte, what computing every
// sample on its own writes: at whole and fractional speeds, odd ratios, no
// ramps, long ramps, ramps longer than the dot, and tones across the range.
TEST(CWWriteTest, TableSynthesisEqualsPerFrameSynthesis) {
  const CodeTable table = testing::ShippedCodeTable();
  const Timing cases[] = {
      {12, 3, 1, 2, 4, 800},  // the defaults
      {5, 3, 1, 2, 4, 100},
      {40, 3, 1, 0, 0, 3000},
      {17.3, 4.7, 0, 0, 4, 1234.5},  // no gap between marks: the phase carries on
      {23.7, 2.9, 1.3, 7.5, 0, 650},
      {40, 3, 1, 40, 60, 2950},  // both ramps longer than the dot
      {7.1, 3.3, 1, 25, 25, 333.3},
      {31, 5.5, 0.5, 1.7, 3.3, 100.5},
      {5.5, 8, 2, 0, 300, 2999.9},  // the fall longer than the dot, shorter than the dash
  };
  const char* text = "PARIS CQ [AR] 0?";
  for (const auto& c : cases) {
    const KeyingCopy keying = KeyingOf(c);
    const Take fast = RenderWith(table, text, keying, TCWWrite::Synthesis::kTable);
    const Take plain = RenderWith(table, text, keying, TCWWrite::Synthesis::kPerFrame);
    ASSERT_GT(plain.frames, 0);
    EXPECT_EQ(FirstDifferentFrame(fast.file, plain.file), -1)
        << c.wpm << " WPM, tone " << c.tone_hz << " Hz";
  }
}

// The same from a writer driven mark by mark: two marks without a gap (the
// phase does not restart), a tone changed between marks, a mark longer than
// the tone table, gaps of odd and zero length.
TEST(CWWriteTest, TableSynthesisFollowsTheToneAndLongMarks) {
  std::string files[2];
  for (int i = 0; i < 2; ++i) {
    TempDir dir;
    TCWWrite w{CodeTable{}};
    w.SetSynthesis(i == 0 ? TCWWrite::Synthesis::kTable : TCWWrite::Synthesis::kPerFrame);
    ASSERT_EQ(w.OpenFile(dir / "out.wav"), 0);
    EXPECT_TRUE(w.WriteMark(100));
    EXPECT_TRUE(w.WriteMark(37.3));
    EXPECT_TRUE(w.WriteGap(0));
    w.Keying.Tone = 1234.5;
    EXPECT_TRUE(w.WriteMark(300));
    EXPECT_TRUE(w.WriteGap(12.345));
    w.Keying.Tone = 800;
    w.Keying.RiseTime = 0;
    EXPECT_TRUE(w.WriteMark(7000));  // 308,700 frames
    EXPECT_TRUE(w.WriteGap(100));
    EXPECT_TRUE(w.WriteMark(100));
    ASSERT_EQ(w.CloseFile(), 0);
    files[i] = ReadFile(dir / "out.wav");
  }
  EXPECT_GT(Frames(files[0]), 308700u);
  EXPECT_EQ(FirstDifferentFrame(files[0], files[1]), -1);
}

// The frame limit stops both syntheses at the same frame, wherever it falls
// against the 64 KiB buffer (16,384 frames), inside a mark or a gap; a
// failed write of the buffer leaves both with the frames written before it.
TEST(CWWriteTest, TableSynthesisStopsAtTheSameFrame) {
  const CodeTable table = testing::ShippedCodeTable();
  for (const int nth_write : {2, 3, 8}) {  // the first write is the header's
    Take takes[2];
    for (const auto synthesis : {TCWWrite::Synthesis::kTable, TCWWrite::Synthesis::kPerFrame}) {
      InjectFileFault(FileOp::kWrite, nth_write, EIO);
      takes[synthesis == TCWWrite::Synthesis::kPerFrame] = RenderWith(table, "PARIS", {}, synthesis);
    }
    InjectFileFault(FileOp::kCreate, 0, 0);
    EXPECT_EQ(takes[0].write, 1);
    EXPECT_EQ(takes[0].frames, 16384 * (nth_write - 2)) << nth_write;
    EXPECT_EQ(takes[1].write, 1);
    EXPECT_EQ(takes[1].frames, takes[0].frames) << nth_write;
  }
  for (const std::int32_t limit : {1, 4411, 4500, 16383, 16384, 16385, 40000, 189630, 189631}) {
    const Take fast = RenderWith(table, "PARIS", {}, TCWWrite::Synthesis::kTable, limit);
    const Take plain = RenderWith(table, "PARIS", {}, TCWWrite::Synthesis::kPerFrame, limit);
    EXPECT_EQ(fast.write, plain.write) << limit;
    EXPECT_EQ(fast.frames, plain.frames) << limit;
    EXPECT_EQ(fast.too_long, plain.too_long) << limit;
    EXPECT_EQ(fast.file, plain.file) << limit;
    EXPECT_EQ(fast.write, limit < 189631 ? 1 : 0) << limit;
  }
}

// A sink that records the renderer's calls (B Begin, T TakeFrames, F Finish,
// A Abandon) and fails the call of the given number.
class ScriptedSink : public FrameSink {
 public:
  ScriptedSink(std::int64_t limit, int failing_call) : limit_(limit), failing_call_(failing_call) {}
  std::int64_t FrameLimit() const override { return limit_; }
  std::string TooLongMessage(const std::string& file) const override { return "too long: " + file; }
  bool Begin(const std::filesystem::path&) override { return Call('B'); }
  bool TakeFrames(const std::int16_t*, std::size_t count) override {
    if (!Call('T')) return false;
    frames += static_cast<std::int64_t>(count);
    return true;
  }
  bool Finish() override { return Call('F'); }
  void Abandon() override { calls += 'A'; }
  std::string SinkError() const override { return "sink failed at call " + std::to_string(calls.size()); }

  std::string calls;
  std::int64_t frames = 0;

 private:
  bool Call(char c) {
    calls += c;
    return static_cast<int>(calls.size()) != failing_call_;
  }
  std::int64_t limit_;
  int failing_call_;
};

// Render drives any sink in order: Begin, the frames in blocks, then
// Finish, or Abandon once anything failed or the render was cancelled;
// nothing at all for a text too long for the sink. Errors are the sink's.
TEST(CWWriteTest, RenderDrivesTheSinkInOrder) {
  const CodeTable table = testing::ShippedCodeTable();
  const std::string takes(12, 'T');  // PARIS: 189631 frames in blocks of 16384
  const struct {
    std::int64_t limit;
    int failing_call;
    int cancel_after;  // characters; -1 never
    TCWWrite::RenderOutcome outcome;
    std::string calls, error;
    std::int64_t frames;
  } cases[] = {
      {kMaxWaveFrames, 0, -1, TCWWrite::RenderOutcome::kDone, "B" + takes + "F", "", 189631},
      {189631, 0, -1, TCWWrite::RenderOutcome::kDone, "B" + takes + "F", "", 189631},
      {189630, 0, -1, TCWWrite::RenderOutcome::kFailed, "", "too long: out.x", 0},
      {kMaxWaveFrames, 1, -1, TCWWrite::RenderOutcome::kFailed, "B", "sink failed at call 1", 0},
      {kMaxWaveFrames, 3, -1, TCWWrite::RenderOutcome::kFailed, "BTTA", "sink failed at call 3", 16384},
      {kMaxWaveFrames, 14, -1, TCWWrite::RenderOutcome::kFailed, "B" + takes + "F", "sink failed at call 14", 189631},
      {kMaxWaveFrames, 0, 2, TCWWrite::RenderOutcome::kCancelled, "B" + std::string(5, 'T') + "A", "", 81920},
  };
  TCWWrite w(table);
  for (const auto& c : cases) {
    ScriptedSink sink(c.limit, c.failing_call);
    int done = 0;
    const auto r = w.Render("out.x", "PARIS", {}, [&](std::int64_t n) { done = static_cast<int>(n); },
                            [&] { return done == c.cancel_after; }, &sink);
    EXPECT_EQ(r.outcome, c.outcome) << c.calls;
    EXPECT_EQ(r.error, c.error) << c.calls;
    EXPECT_EQ(sink.calls, c.calls);
    EXPECT_EQ(sink.frames, c.frames) << c.calls;
  }
}

TEST(CWWriteTest, ZeroMarkSpaceWritesNoGapFrames) {
  KeyingCopy k;
  k.MarkSpaceLen = 0;
  // "I" is two dots: 4411 + 4410 frames and no gap between them.
  const std::string wav = Render(testing::ShippedCodeTable(), "I", false, k);
  EXPECT_EQ(Frames(wav), 4411u + 4410);
  EXPECT_EQ(SampleAt(wav, 4411), 0);  // the second dot starts at phase 0
  EXPECT_NE(SampleAt(wav, 4412), 0);
}

TEST(CWWriteTest, ReplacesAnExistingFileOnlyOnSuccess) {
  const CodeTable table = testing::ShippedCodeTable();
  TempDir dir;
  const auto path = dir / "out.wav";
  testing::WriteFile(path, "previous take, must survive failures");

  TCWWrite w(table, /*frame_limit=*/5000);
  ASSERT_EQ(w.OpenFile(path), 0);
  EXPECT_EQ(w.WriteText("E"), 0);  // 4411 frames fit
  EXPECT_EQ(w.WriteText("E"), 1);  // the next ones pass the limit
  EXPECT_TRUE(w.TooLong());
  EXPECT_NE(w.ErrorText().find("too long"), std::string::npos);
  EXPECT_EQ(w.FrameCount(), 5000);
  EXPECT_EQ(w.CloseFile(), 1);
  EXPECT_EQ(ReadFile(path), "previous take, must survive failures");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary file is left behind";

  // An abandoned render leaves the file alone as well.
  ASSERT_EQ(w.OpenFile(path), 0);
  EXPECT_EQ(w.WriteText("E"), 0);
  w.AbandonFile();
  EXPECT_EQ(ReadFile(path), "previous take, must survive failures");

  // A successful one replaces it completely; a second file with the same
  // renderer gets correct sizes too.
  ASSERT_EQ(w.OpenFile(path), 0);
  EXPECT_EQ(w.WriteText("E"), 0);
  EXPECT_EQ(w.CloseFile(), 0);
  EXPECT_EQ(ReadFile(path).size(), 44u + 4 * 4411);
  ASSERT_EQ(w.OpenFile(dir / "second.wav"), 0);
  EXPECT_EQ(w.CloseFile(), 0);
  EXPECT_EQ(ReadFile(dir / "second.wav").size(), 44u);
  EXPECT_EQ(U32At(ReadFile(dir / "second.wav"), 4), 36u);
}

TEST(CWWriteTest, UnwritableOutputsFailWithTheReason) {
  const CodeTable table = testing::ShippedCodeTable();
  TempDir dir;
  const struct {
    std::filesystem::path path;
    const char* reason;
  } cases[] = {
      {dir / "missing" / "out.wav", "No such file or directory"},
      {dir.path(), "Is a directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const auto& c : cases) {
    TCWWrite w(table);
    EXPECT_EQ(w.OpenFile(c.path), 1) << c.path;
    EXPECT_NE(w.ErrorText().find(c.path.string()), std::string::npos) << w.ErrorText();
    EXPECT_NE(w.ErrorText().find(c.reason), std::string::npos) << w.ErrorText();
    EXPECT_EQ(w.WriteText(" "), 1);  // a call that reaches a frame fails
    EXPECT_EQ(w.WriteText("~"), 0);  // one that writes nothing does not
    EXPECT_EQ(w.CloseFile(), 1);
  }
}

}  // namespace
}  // namespace vellicord
